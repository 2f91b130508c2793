/*
 * Draws the shell's own icons and pixmaps with QPainter on transparent square canvases, so they
 * look the same whatever style is active. Each function takes a canvas from canvas(), paints with
 * antialiasing and the round-ended pens from pen(), and returns a pixmap or an icon. paintLogo
 * works on any painter, and logoPixmap only runs it on a fresh canvas. drawnAtSizes paints one
 * drawing callback at 16, 24 and 32 pixels into a single QIcon. categoryIcon uses fixed
 * coordinates for a 24-pixel canvas, while the other pictures scale with the size they are given.
 */
#include "shell/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ui {

namespace {
// A new QPixmap's contents are undefined, so it is filled with transparent first; anything the
// caller does not paint stays see-through.
QPixmap canvas(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// Round caps and joins make short strokes end smoothly and give the logo's V a rounded tip; w is
// the stroke width in pixels.
QPen pen(const QColor& c, double w) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

// Paints at the painter's origin and does not save or restore the painter, so the render hint, pen
// and brush set here stay on it afterwards. At size 64 the corner radius is 14.08 and the V's
// stroke is 7.68 pixels.
void paintLogo(QPainter& p, double size) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(0x3b, 0xa5, 0xf5));
    g.setColorAt(1, QColor(0x1f, 0x5f, 0xc8));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    p.setPen(pen(Qt::white, size * 0.12));
    QPainterPath v;
    v.moveTo(size * 0.25, size * 0.28);
    v.lineTo(size * 0.5, size * 0.74);
    v.lineTo(size * 0.75, size * 0.28);
    // The brush is cleared before stroking the open path; otherwise the gradient brush would fill
    // the area between the V's two ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
}

QPixmap logoPixmap(int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    paintLogo(p, size);
    return pm;
}

// Three bars at 30%, 50% and 70% of the height, running from 20% to 80% of the width; the stroke
// is size / 10, so 32 gives 3.2-pixel bars.
QPixmap menuGlyph(int size, const QColor& color) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(color, size / 10.0));
    for (double y : {0.3, 0.5, 0.7})
        p.drawLine(QPointF(size * 0.2, size * y), QPointF(size * 0.8, size * y));
    return pm;
}

QIcon categoryIcon(int page) {
    const int s = 24;
    QPixmap pm = canvas(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0x5c, 0x6b, 0xc0), QColor(0xd3, 0x4b, 0x3f), QColor(0xe0, 0x9a, 0x1e),
                              QColor(0x60, 0x7d, 0x8b), QColor(0x2e, 0x7d, 0xd7), QColor(0x3a, 0xa6, 0x5a),
                              QColor(0x8e, 0x5c, 0xc4), QColor(0x1f, 0x9e, 0xa8)};
    // page & 7 keeps the colour index inside the eight entries for any int, so page 9 takes
    // colours[1]; only pages 0 to 7 get a white mark from the switch.
    QColor c = colours[page & 7];
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    // Inset by one pixel so the antialiased edge of the disc is not clipped by the 24-pixel
    // canvas.
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    p.setPen(pen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    switch (page) {
    case 0: // About: "i"
        p.drawLine(QPointF(12, 10.5), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7));
        break;
    case 1: // Shredder: strips
        for (double x : {8.0, 12.0, 16.0})
            p.drawLine(QPointF(x, 7), QPointF(x, 17));
        break;
    case 2: // Zip: box with a zipper
        p.drawRect(QRectF(7, 7, 10, 10));
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        break;
    case 3: // Settings: sliders
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 15), QPointF(17, 15));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 9), 1.6, 1.6);
        p.drawEllipse(QPointF(14, 15), 1.6, 1.6);
        break;
    case 4: // Duplicates: two sheets
        p.drawRect(QRectF(6, 8, 8, 9));
        p.drawRect(QRectF(10, 6, 8, 9));
        break;
    case 5: // Cleaner: a sparkle
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        break;
    case 6: // Startup: play
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(9.5, 7), QPointF(17, 12), QPointF(9.5, 17)}));
        break;
    case 7: // Find: magnifier
        p.drawEllipse(QPointF(11, 11), 4, 4);
        p.drawLine(QPointF(14, 14), QPointF(18, 18));
        break;
    default:
        break;
    }
    return QIcon(pm);
}

namespace {
// One picture drawn at the sizes toolbars ask for.
QIcon drawnAtSizes(const std::function<void(QPainter&, double)>& draw) {
    // Each size gets its own canvas and painter, and draw receives the size as a double so its
    // proportional coordinates scale with it.
    QIcon icon;
    for (int s : {16, 24, 32}) {
        QPixmap pm = canvas(s);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, s);
        icon.addPixmap(pm);
    }
    return icon;
}
} // namespace

QIcon helpIcon() {
    return drawnAtSizes([](QPainter& p, double s) {
        p.setBrush(QColor(0x2e, 0x7d, 0xd7));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        QFont f = p.font();
        f.setBold(true);
        // The pixel size is truncated: 16 gives 11, 24 gives 17 and 32 gives 23 pixels.
        f.setPixelSize(int(s * 0.72));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, "?");
    });
}

QIcon startIcon() {
    return drawnAtSizes([](QPainter& p, double s) {
        p.setBrush(QColor(0x2e, 0xa0, 0x4f));
        // The outline is s / 16 wide, so one pixel at 16 and two pixels at 32.
        p.setPen(pen(QColor(0x1b, 0x6e, 0x33), s / 16.0));
        p.drawPolygon(QPolygonF(
            {QPointF(s * 0.22, s * 0.12), QPointF(s * 0.88, s * 0.5), QPointF(s * 0.22, s * 0.88)}));
    });
}

} // namespace ui
