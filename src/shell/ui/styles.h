#pragma once
// The visual styles the suite carries. The first name is the system's own look;
// the others are built on Qt's Fusion style with a palette and a style sheet.
#include <QString>
#include <QStringList>

namespace ui {

QStringList styleNames();
// Applies a style to the whole application by its name; false for an unknown name.
bool applyStyle(const QString& name);
// The name last applied (the system style until another is applied).
QString currentStyleName();

} // namespace ui
