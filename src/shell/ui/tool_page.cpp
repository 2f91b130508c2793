/*
 * Stores the host reference the page keeps for its whole life.
 */
#include "shell/ui/tool_page.h"

namespace ui {

ToolPage::ToolPage(ShellServices& host, QWidget* parent) : QWidget(parent), host_(host) {}

} // namespace ui
