/*
 * Builds a fixed 420 by 240 frameless splash window: a logo, a bold title, a wait line and the
 * status label stacked in the centre, all with white text over a vertical gradient painted in
 * paintEvent, and the window centred on the primary screen.
 */
#include "shell/ui/splash.h"

#include "shell/ui/glyphs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TSplash_f::TSplash_f() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("Splash_f");
    setFixedSize(420, 240);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 18);
    auto* logo = new QLabel(this);
    logo->setPixmap(ui::logoPixmap(64));
    v->addWidget(logo, 0, Qt::AlignHCenter);
    auto* name = new QLabel("Verlane for Windows 10", this);
    QFont f = name->font();
    f.setPointSize(16);
    f.setBold(true);
    name->setFont(f);
    v->addWidget(name, 0, Qt::AlignHCenter);
    v->addStretch();
    v->addWidget(new QLabel("Loading ... Please wait.", this), 0, Qt::AlignHCenter);
    lblStatus = new QLabel("Loading....", this);
    lblStatus->setObjectName("lblStatus");
    v->addWidget(lblStatus, 0, Qt::AlignHCenter);
    // Runs after every label has been made, so each one, lblStatus included, gets white text for
    // the dark gradient; a label added later would keep its default colour.
    for (QLabel* l : findChildren<QLabel*>()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    // Moves the window so its own centre lands on the screen's centre; with no primary screen it
    // stays where Qt puts it.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TSplash_f::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1d, 0x3c, 0x6e));
    g.setColorAt(1, QColor(0x12, 0x24, 0x44));
    // The whole rect is filled on every paint, and nothing else in this class paints the window's
    // background.
    p.fillRect(rect(), g);
}
