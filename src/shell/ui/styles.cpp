/*
 * Switches the whole application between three looks by name. Index 0 brings back the style and
 * palette the application had before any switch; the other two put Qt's Fusion style under a fixed
 * light or dark palette plus a style sheet read from the resources. systemLook records that first
 * look once, on the first call to applyStyle, so nothing else may change the application's style
 * or palette before then. current keeps the last name applied.
 */
#include "shell/ui/styles.h"

#include "shell/ui/resources.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace ui {

namespace {
// The factory key of a style ("QFusionStyle" -> "Fusion"); styles made by the
// platform do not always carry their name.
QString styleKey(const QStyle* style) {
    // A name the style carries wins; only an empty one falls back to trimming the class name.
    QString key = style->name();
    if (key.isEmpty()) {
        key = QString::fromLatin1(style->metaObject()->className());
        if (key.startsWith('Q')) key.remove(0, 1);
        // chop(5) drops exactly the five letters of "Style".
        if (key.endsWith("Style")) key.chop(5);
    }
    return key;
}

QStyle* createStyle(const QString& key) {
    QStyle* style = QStyleFactory::create(key);
    // An unknown key, such as one trimmed from a class the factory does not know, falls back to
    // Fusion.
    return style ? style : QStyleFactory::create("Fusion");
}

struct SystemLook {
    QString styleName;
    QPalette palette;
};

// What the application looked like before any style was applied.
const SystemLook& systemLook() {
    // A function-local static, filled on the first call only: later calls return the same recorded
    // look even after applyStyle has changed the application.
    static const SystemLook look{styleKey(QApplication::style()), QApplication::palette()};
    return look;
}

QString& current() {
    // Starts at the first name, the system look, until applyStyle stores another.
    static QString name = styleNames().first();
    return name;
}

QPalette lightPalette() {
    QPalette p;
    const QColor text(0x1f, 0x23, 0x28), window(0xf3, 0xf4, 0xf6), base(Qt::white);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf6, 0xf8, 0xfa));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x86, 0x8c));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfc));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe4, 0xe6, 0xea));
    p.setColor(QPalette::Mid, QColor(0xc4, 0xc8, 0xce));
    p.setColor(QPalette::Dark, QColor(0x9a, 0xa0, 0xa6));
    p.setColor(QPalette::Shadow, QColor(0x60, 0x64, 0x6a));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xdb));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x1a, 0x5f, 0xc8));
    p.setColor(QPalette::LinkVisited, QColor(0x6f, 0x42, 0xc1));
    // setColor without a group sets every group, so only these three text roles get a separate
    // greyed colour when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xa0, 0xa4, 0xaa));
    return p;
}

QPalette darkPalette() {
    QPalette p;
    const QColor text(0xe3, 0xe5, 0xe8), window(0x2b, 0x2d, 0x31), base(0x1f, 0x21, 0x24);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x27, 0x29, 0x2d));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3d, 0x42));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8f, 0x96));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x36, 0x39, 0x3e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x53));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x43, 0x48));
    p.setColor(QPalette::Mid, QColor(0x30, 0x32, 0x36));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1b, 0x1e));
    p.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0e));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xe0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6e, 0xa8, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb3, 0x92, 0xf0));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x74, 0x78, 0x7e));
    // Unlike the light palette, the dark one also gives disabled buttons their own colour.
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x30, 0x32, 0x36));
    return p;
}

QString styleSheet(const QString& file) {
    const QString path = resourceFile("styles/" + file);
    // The sheets name their pictures "styles:check-dark.svg": they are found beside them.
    if (!path.isEmpty()) QDir::setSearchPaths("styles", {QFileInfo(path).absolutePath()});
    QFile f(path);
    // A file that cannot be opened yields an empty sheet, which applyStyle then sets, leaving
    // Fusion and the palette as the whole look.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

QStringList styleNames() {
    return {"System", "Verlane Light", "Verlane Dark"};
}

bool applyStyle(const QString& name) {
    const SystemLook& system = systemLook();
    // indexOf gives -1 for an unknown name, and nothing is changed then.
    int index = int(styleNames().indexOf(name));
    if (index < 0) return false;
    auto* app = qApp;
    if (index == 0) {
        // The sheet is cleared first so no rule of the previous look stays over the restored style
        // and palette.
        app->setStyleSheet({});
        app->setStyle(createStyle(system.styleName));
        app->setPalette(system.palette);
        // Qt leaves a dock widget with the style sheet's palette; it takes its parent's again.
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<QDockWidget*>(w) && !w->testAttribute(Qt::WA_SetPalette))
                w->setPalette(QPalette());
    } else {
        // A new Fusion style is made on every switch; QApplication::setStyle takes ownership of
        // it.
        app->setStyle(createStyle("Fusion"));
        app->setPalette(index == 1 ? lightPalette() : darkPalette());
        app->setStyleSheet(styleSheet(index == 1 ? "light.qss" : "dark.qss"));
    }
    // Stored only after a known name was applied, so currentStyleName never reports a name that
    // was refused.
    current() = name;
    return true;
}

QString currentStyleName() {
    return current();
}

} // namespace ui
