// orv-render-icons OUT: draws the suite's logo into an icon theme tree below OUT
// (hicolor/NxN/apps/org.verlane.Verlane.png at the usual sizes, and
// hicolor/scalable/apps/org.verlane.Verlane.svg), from the same drawing the window shows.
#include "shell/ui/glyphs.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-render-icons OUT\n");
        return 2;
    }
    // Drawing needs no screen: a build machine has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    const QString name = "org.verlane.Verlane";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = QString("%1/%2x%2/apps").arg(out).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        ui::paintLogo(p, size);
        p.end();
        if (!QDir().mkpath(dir) || !image.save(dir + "/" + name + ".png")) {
            std::fprintf(stderr, "orv-render-icons: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    const QString dir = out + "/scalable/apps";
    QSvgGenerator svg;
    svg.setFileName(dir + "/" + name + ".svg");
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle("Verlane");
    QDir().mkpath(dir);
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "orv-render-icons: cannot write %s\n", qPrintable(dir));
        return 1;
    }
    ui::paintLogo(p, 64);
    p.end();
    return 0;
}
