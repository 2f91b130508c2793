/*
 * Connects the zip component's callbacks to the page's busy job and dialogs for one operation.
 * Progress goes to onProgress, throttled to one report per interval, with the newest report held
 * back until the next one shown or flushProgress. Each report and tick lets events run, and cancel
 * is read from the job. Overwrite answers given "to all" are remembered, and one cancelled decrypt
 * password ends password questions for this observer. Messages are collected for the caller to
 * show once the job is over.
 */
#include "zipmanager/ui/archive_observer.h"

#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"

namespace zipmanager::ui {

ArchiveObserver::ArchiveObserver(::ui::BusyJob& job, QWidget* parent, zip::ZipMaster& archive)
    : job_(job), parent_(parent), archive_(archive) {}

void ArchiveObserver::progress(const zip::ProgressDetails& details) {
    if (onProgress) {
        // A report passes at once with no interval, at the end of a batch, before any report was
        // shown, or once the interval has passed. With 200 ms and reports at 0, 50, 150 and 210
        // ms, the first is shown, 150 replaces 50 as the held one, and 210 is shown and ends the
        // hold.
        if (progressIntervalMs_ <= 0 || details.kind == zip::ProgressType::EndOfBatch ||
            !progressShown_.isValid() || progressShown_.elapsed() >= progressIntervalMs_) {
            holding_ = false;
            onProgress(details);
            progressShown_.start();
        } else {
            heldBack_ = details; // reuses its buffers: no allocation per entry
            holding_ = true;
        }
    }
    // Runs whether or not onProgress is set, so the window keeps handling events during the job.
    job_.letEventsRun();
}

void ArchiveObserver::flushProgress() {
    if (!holding_ || !onProgress) return;
    holding_ = false;
    onProgress(heldBack_);
}

void ArchiveObserver::message(const zip::Error& error) {
    messages_ << QString::fromStdString(error.message);
}

// The Overwrite box wins, then a remembered "to all" answer, then a question. Any answer but Yes
// or YesToAll keeps the file, and each kept file is counted and noted in the messages. The two
// bool arguments are ignored.
bool ArchiveObserver::extractOverwrite(const std::string& path, bool, bool) {
    bool replace = replaceAll_;
    if (!replaceAll_) {
        if (!all_) {
            auto answer = job_.host().dialogs().ask(
                parent_, "Confirm", "Replace the existing file " + QString::fromStdString(path) + "?",
                ::ui::Yes | ::ui::YesToAll | ::ui::NoToAll | ::ui::No);
            if (answer == ::ui::YesToAll) all_ = true;
            if (answer == ::ui::NoToAll) all_ = false;
            replace = answer == ::ui::Yes || answer == ::ui::YesToAll;
        } else {
            replace = *all_;
        }
    }
    if (!replace) {
        ++kept_;
        messages_ << "Kept the existing file " + QString::fromStdString(path) + ".";
    }
    return replace;
}

bool ArchiveObserver::checkTerminate() {
    return job_.cancelled();
}

void ArchiveObserver::tick() {
    job_.letEventsRun();
}

std::optional<std::string> ArchiveObserver::password(zip::PasswordPurpose purpose,
                                                     const std::string& entryName, int attempt) {
    // Only decryption asks; after one Cancel every later request gets nullopt with no dialog. A
    // nonzero attempt puts "Wrong password." before the label.
    if (purpose != zip::PasswordPurpose::Decrypt || gaveUpPassword_) return std::nullopt;
    const QString label = (attempt > 0 ? "Wrong password. " : QString()) + "Password for " +
                          QString::fromStdString(entryName) + ":";
    auto answer = job_.host().dialogs().askPassword(parent_, "Password", label);
    if (!answer) {
        gaveUpPassword_ = true; // one "Cancel" skips the archive's other encrypted entries too
        return std::nullopt;
    }
    archive_.setPassword(answer->toStdString()); // tried first for the entries that follow
    return answer->toStdString();
}

} // namespace zipmanager::ui
