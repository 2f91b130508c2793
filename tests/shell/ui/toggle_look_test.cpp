// A checked toggle button (the Zip file Manager's View, Flat and Flat list) must
// look pressed in every style: in Verlane Light and Dark it was drawn exactly
// like an unchecked one.
#include "shell/ui/styles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <map>

namespace {

// The colour covering most of the button: its face.
QRgb faceColour(QAbstractButton* button) {
    const QImage image = button->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb face = 0;
    int most = 0;
    for (auto [colour, n] : counts)
        if (n > most) face = colour, most = n;
    return face;
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(ToggleLook, ACheckedButtonLooksPressedInEveryStyle) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* push = new QPushButton("Flat list", &window);
    auto* tool = new QToolButton(&window);
    tool->setText("View");
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{push, tool}) {
        b->setCheckable(true);
        layout->addWidget(b);
    }
    window.show();
    for (const QString& style : ui::styleNames()) {
        SCOPED_TRACE(style.toStdString());
        ASSERT_TRUE(ui::applyStyle(style));
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{push, tool}) {
            SCOPED_TRACE(b->text().toStdString());
            b->setChecked(false);
            const QRgb up = faceColour(b);
            b->setChecked(true);
            const QRgb down = faceColour(b);
            // Plainly visible: more than a shade of rounding between the two faces.
            EXPECT_GT(distance(up, down), 24) << std::hex << up << " / " << down;
        }
    }
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
