// Every page in each of the three styles, read as a person sees it: the text of
// each main control must stand out from what is behind it.
#include "main_window_fixture.h"

#include "shell/ui/styles.h"
#include "shell/ui/work_form.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>
#include <QStyleOptionSpinBox>
#include <cmath>
#include <map>

namespace {
using orvtest::byName;
using orvtest::MainWindowTest;

double luminance(QRgb c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the control's most common colour (its
// background) and any colour drawn in it often enough to be text or a mark.
double shownContrast(QWidget* w, QRect part = {}) {
    QWidget* window = w->window();
    if (part.isNull()) part = w->rect();
    QImage image = window->grab(QRect(w->mapTo(window, part.topLeft()), part.size())).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (auto [colour, n] : counts)
        if (n > most) background = colour, most = n;
    double best = 1;
    for (auto [colour, n] : counts)
        if (n >= 3) best = std::max(best, contrast(colour, background));
    return best;
}

QString describe(QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    return QString("%1 %2 \"%3\"").arg(w->metaObject()->className(), w->objectName(), text.left(30));
}

// Visible, enabled controls that show text a person must read.
std::vector<QWidget*> mainControls(QWidget* page) {
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->width() < 8 || w->height() < 8) continue;
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if ((label && !label->text().trimmed().isEmpty() && label->pixmap().isNull()) ||
            (button && !button->text().trimmed().isEmpty()) || qobject_cast<QAbstractSpinBox*>(w))
            out.push_back(w);
    }
    return out;
}

TEST_F(MainWindowTest, EveryPageIsReadableInEachStyle) {
    TMain_f* w = start();
    w->resize(1100, 760);
    for (const QString& style : ui::styleNames()) {
        ASSERT_TRUE(ui::applyStyle(style));
        for (int page = 0; page < TMain_f::PageCount; ++page) {
            w->showPage(ui::PageId(page));
            QCoreApplication::processEvents();
            for (QWidget* control : mainControls(byName<QTabWidget>(w, "pgMain")->currentWidget()))
                EXPECT_GE(shownContrast(control), 3.0)
                    << style.toStdString() << ", page " << page << ": " << describe(control).toStdString();
        }
        // The busy window, over every page.
        Work_f->showWith("Working on it...");
        QCoreApplication::processEvents();
        EXPECT_GE(shownContrast(Work_f->findChild<QLabel*>("Label1")), 4.5) << style.toStdString();
        Work_f->hide();
    }
    ui::applyStyle(ui::styleNames().first());
}

// Marks without text: a radio button's dot, an empty check box, spin-box arrows.
TEST_F(MainWindowTest, MarksStandOutInEachStyle) {
    TMain_f* w = start();
    QWidget* page = byName<QTabWidget>(w, "pgMain")->currentWidget();
    auto* radio = new QRadioButton(page);
    radio->setChecked(true);
    auto* check = new QCheckBox(page);
    auto* spin = new QSpinBox(page);
    spin->setSpecialValueText(" ");
    spin->resize(80, spin->sizeHint().height());
    int x = 0;
    for (QWidget* mark : std::initializer_list<QWidget*>{radio, check, spin}) {
        if (mark != spin) mark->resize(mark->sizeHint());
        mark->move(x, 0);
        x += mark->width() + 10;
        mark->show();
        mark->raise();
    }
    // The System style is the desktop's own look; ours must do at least as well.
    for (const QString& style : ui::styleNames().mid(1)) {
        ASSERT_TRUE(ui::applyStyle(style));
        QCoreApplication::processEvents();
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_SpinBoxUp;
        QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
        EXPECT_GE(shownContrast(radio), 3.0) << style.toStdString() << ": radio dot";
        EXPECT_GE(shownContrast(check), 3.0) << style.toStdString() << ": empty check box";
        EXPECT_GE(shownContrast(spin, up), 3.0) << style.toStdString() << ": spin-box arrow";
    }
    ui::applyStyle(ui::styleNames().first());
}

// A disabled button must not look like one that can be pressed.
TEST_F(MainWindowTest, DisabledButtonsLookDisabledInEachStyle) {
    TMain_f* w = start();
    auto* button = new QPushButton("Stop", byName<QTabWidget>(w, "pgMain")->currentWidget());
    button->show();
    for (const QString& style : ui::styleNames()) {
        ASSERT_TRUE(ui::applyStyle(style));
        button->setEnabled(true);
        QCoreApplication::processEvents();
        QImage enabled = button->grab().toImage();
        button->setEnabled(false);
        QCoreApplication::processEvents();
        QImage disabled = button->grab().toImage();
        EXPECT_NE(enabled, disabled) << style.toStdString();
        EXPECT_LT(shownContrast(button), 4.5)
            << style.toStdString() << ": disabled text as strong as enabled";
    }
    ui::applyStyle(ui::styleNames().first());
}

} // namespace
