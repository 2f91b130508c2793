#pragma once
// "Export file list...": writes the web page or CSV report of the archive a
// zip component has open into a folder the user picks, named after the
// archive. An existing file is replaced only after asking; the success message
// shows only when the file was written, a failure names the file instead.
#include "zipmanager/contents_report.h"

namespace ui {
class ShellServices;
}

namespace zipmanager::ui {

// False when nothing was written (no archive, cancelled, refused, failed). order: the
// entries' indexes as the grid shows them (empty: the archive's order).
bool exportContentsReport(::ui::ShellServices& host, const zip::ZipMaster& archive, ReportFormat format,
                          const std::vector<int>& order = {});

} // namespace zipmanager::ui
