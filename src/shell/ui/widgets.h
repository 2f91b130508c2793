#pragma once
// Small widgets the shell's windows are built from.
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

class QButtonGroup;
class QTimer;

namespace ui {

// A spinning sector ring that shows work is going on. Stopped, it draws nothing.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QColor color, int diameter, QWidget* parent = nullptr);
    void start();
    void stop();
    bool animating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    int diameter_;
    int frame_ = 0;
    QTimer* timer_;
};

// A label that reacts to a click (link labels, the split-view image).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A titled group of radio buttons with an item index, laid out in columns.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QStringList items() const { return items_; }
signals:
    void itemIndexChanged(int index);

private:
    QStringList items_;
    QButtonGroup* group_;
};

// A drop-down list of named colours with a swatch beside each name.
class ColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);
    QColor selectedColor() const;
    void selectColor(const QColor& color); // adds it as "Custom" when not listed
};

// The scroll-bar system colour: the first group colour's default.
QColor scrollBarColor();

// A tooltip that shows text exactly as it is: Qt would render a name such as
// "<b>x</b>" as markup, so the text goes in escaped, inside markup of our own.
QString plainToolTip(const QString& text);

} // namespace ui
