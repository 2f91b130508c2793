/*
 * Exports a contents report for the open archive: the user picks a folder, starting in the
 * archive's own folder, and the file name comes from reportFileName. A target that is the archive
 * itself is refused, and an existing target is replaced only after a Yes. When order gives a full
 * permutation, the entries are written in that order. The user is told about any write failure or
 * about success.
 */
#include "zipmanager/ui/report_export.h"

#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"

#include <QDir>

namespace zipmanager::ui {

bool exportContentsReport(::ui::ShellServices& host, const zip::ZipMaster& archive, ReportFormat format,
                          const std::vector<int>& order) {
    if (archive.zipFileName().empty())
        return false; // the commands are disabled then; a late click does nothing
    const QString archivePath = QString::fromStdString(archive.zipFileName());
    // left(lastIndexOf('/') + 1) keeps the folder with its trailing slash; a path with no '/'
    // gives left(0), an empty start folder.
    auto folder = host.dialogs().chooseFolder(host.window(), "Selected folder",
                                              archivePath.left(archivePath.lastIndexOf('/') + 1));
    if (!folder) return false;
    const QString out =
        QDir(*folder).filePath(QString::fromStdString(reportFileName(archive.zipFileName(), format)));
    std::error_code error;
    // With the error_code overload, a target that does not exist yet gives false instead of
    // throwing, so only an existing file that is the archive itself stops the export.
    if (std::filesystem::equivalent(out.toStdString(), archive.zipFileName(), error)) {
        // An archive named like a report (data.csv) must never be replaced by its own report.
        host.dialogs().inform(host.window(), "Information",
                              out + " is the archive itself. Choose another folder for the report.",
                              ::ui::Icon::Warning);
        return false;
    }
    // If existence cannot be checked, exists reports false and the export goes on without asking.
    if (std::filesystem::exists(out.toStdString(), error) &&
        host.dialogs().ask(host.window(), "Confirm", out + " already exists. Do you want to replace it?",
                           ::ui::Yes | ::ui::No) != ::ui::Yes)
        return false;
    platform::Status written;
    {
        ::ui::BusyJob job(host, "Exporting " + out);
        ::ui::WaitCursor cursor;
        ReportSource source = reportSource(archive);
        // The grid's order is used only when every index maps to an entry: with three entries,
        // {2,0,1} reorders them, while {2,0,7} keeps only two and leaves the archive's order.
        if (!order.empty()) {
            std::vector<zip::ZipEntry> shown;
            shown.reserve(order.size());
            for (int i : order)
                if (i >= 0 && static_cast<std::size_t>(i) < source.entries.size())
                    shown.push_back(source.entries[static_cast<std::size_t>(i)]);
            if (shown.size() == source.entries.size()) source.entries = std::move(shown);
        }
        written = writeReport(out.toStdString(), source, format);
    }
    // The job and wait cursor end with the scope above, before any message box opens.
    if (!written) {
        host.dialogs().inform(host.window(), "Information", QString::fromStdString(written.failure().text()),
                              ::ui::Icon::Warning);
        return false;
    }
    host.dialogs().inform(host.window(), "Information", out + " exported successfully.");
    return true;
}

} // namespace zipmanager::ui
