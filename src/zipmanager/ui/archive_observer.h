#pragma once
// The page's side of the zip component while it extracts or tests: lets events
// run, honours the busy job's cancel, asks for a password once per archive
// (again after a wrong one) and asks before replacing a file.
#include "components/zip/zip_master.h"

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
};

} // namespace zipmanager::ui
