/*
 * Draws the Startup Manager's images at run time with QPainter instead of loading files.
 * stateImage paints a 16 by 16 lamp coloured through lightFor(state), adds a glyph for states 3 to
 * 5 and a corner box for duplicates. rowImage places that image beside the entry's own icon, and
 * trafficLight stacks three lamps with at most one lit. lampColour is the palette both kinds of
 * lamp share.
 */
#include "startup/ui/startup_images.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace startupui {

namespace {

QColor lampColour(Light light, bool on) {
    switch (light) {
    case Light::Red:
        return on ? QColor(230, 30, 30) : QColor(90, 40, 40);
    case Light::Yellow:
        return on ? QColor(250, 200, 20) : QColor(90, 80, 40);
    case Light::Green:
        return on ? QColor(40, 200, 60) : QColor(40, 80, 45);
    case Light::Off:
        break;
    }
    return Qt::gray;
}

} // namespace

// States 1 and 2 get green and yellow, 0 and below get no light, and every state from 3 up is red,
// so 3, 4 and 5 differ only by their glyph.
Light lightFor(int state) {
    return state <= 0 ? Light::Off : state == 1 ? Light::Green : state == 2 ? Light::Yellow : Light::Red;
}

QPixmap stateImage(int state, bool duplicate) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(lampColour(lightFor(state), true));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    if (state == 4) {
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "?");
    } else if (state == 5) {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else if (state == 3) {
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    }
    // The duplicate mark is drawn last, on top of the lamp's top-right corner.
    if (duplicate) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10.5, 0.5, 5, 5));
    }
    return pixmap;
}

QPixmap trafficLight(Light lit) {
    QPixmap pixmap(19, 55);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 45, 45));
    p.drawRoundedRect(QRectF(0, 0, 19, 55), 4, 4);
    const Light lamps[] = {Light::Red, Light::Yellow, Light::Green};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lampColour(lamps[i], lamps[i] == lit));
        p.drawEllipse(QRectF(3, 3 + i * 17, 13, 13));
    }
    return pixmap;
}

// The 36-pixel width holds the 16-pixel state image, a 4-pixel gap and the 16-pixel icon at x 20;
// if no icon is found, that part stays transparent.
QPixmap rowImage(int state, bool duplicate, const std::string& icon) {
    QPixmap out(kRowImageWidth, 16);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, stateImage(state, duplicate));
    if (!icon.empty()) {
        QString name = QString::fromStdString(icon);
        QIcon own = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
        if (!own.isNull()) p.drawPixmap(20, 0, own.pixmap(16, 16));
    }
    return out;
}

} // namespace startupui
