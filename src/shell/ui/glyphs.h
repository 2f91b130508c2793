#pragma once
// Pictures the shell draws itself, so they look the same in every style.
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace ui {

QPixmap logoPixmap(int size);
// The same picture on any device (an icon file, a vector drawing), size x size from the painter's origin.
void paintLogo(QPainter& painter, double size);
// Three bars: the image that opens and closes the split view.
QPixmap menuGlyph(int size, const QColor& color);
// Icons of the category buttons by page index (0 About ... 7 Find files).
QIcon categoryIcon(int page);
// A question mark in a blue circle: the styles' own help icon is missing or a
// red cross in some of them.
QIcon helpIcon();
// A green triangle that starts a scan: the styles' black one vanished on dark.
QIcon startIcon();

} // namespace ui
