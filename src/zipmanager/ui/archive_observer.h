#pragma once
// The page's side of the zip component while it extracts or tests: lets events
// run, honours the busy job's cancel, asks for a password once per archive
// (again after a wrong one) and asks before replacing a file.
#include "components/zip/zip_master.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
namespace ui {
class BusyJob;
class DialogService;
} // namespace ui

namespace zipmanager::ui {

class ArchiveObserver : public zip::ZipObserver {
public:
    ArchiveObserver(::ui::BusyJob& job, QWidget* parent, zip::ZipMaster& archive);

    // With replaceAll set (the "Overwrite" box), files are replaced without a question.
    void setReplaceAll(bool all) { replaceAll_ = all; }
    std::function<void(const zip::ProgressDetails&)> onProgress;
    // With an interval, onProgress gets the latest report at most once per interval (and the end of
    // the batch always): a window that paints per entry spends more time painting than extracting.
    void setProgressInterval(int milliseconds) { progressIntervalMs_ = milliseconds; }
    // Passes on the latest report that was held back, if any (call when the job is over).
    void flushProgress();

    void progress(const zip::ProgressDetails& details) override;
    void message(const zip::Error& error) override;
    bool extractOverwrite(const std::string& path, bool entryIsNewer, bool proposed) override;
    bool checkTerminate() override;
    void tick() override;
    std::optional<std::string> password(zip::PasswordPurpose purpose, const std::string& entryName,
                                        int attempt) override;

    const QStringList& messages() const { return messages_; }
    int kept() const { return kept_; }

private:
    ::ui::BusyJob& job_;
    QWidget* parent_;
    zip::ZipMaster& archive_;
    QStringList messages_;
    std::optional<bool> all_; // the answer for every further conflict, once given
    bool replaceAll_ = false;
    bool gaveUpPassword_ = false;
    int kept_ = 0;
    int progressIntervalMs_ = 0;
    QElapsedTimer progressShown_;
    zip::ProgressDetails heldBack_;
    bool holding_ = false;
};

} // namespace zipmanager::ui
