#pragma once
// Every question and message box of the suite goes through this service, so
// tests can replace it with scripted answers. No window calls QMessageBox or a
// file dialog directly.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace ui {

// Buttons of a question, combinable.
enum Button : unsigned {
    NoButton = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Abort = 16,
    Retry = 32,
    Ignore = 64,
    YesToAll = 128, // "Yes to all"
    NoToAll = 256,  // "No to all"
};

enum class Icon { None, Information, Question, Warning, Error };

class DialogService {
public:
    virtual ~DialogService() = default;
    // A modal question; returns the button pressed (Cancel or No when closed).
    virtual Button ask(QWidget* parent, const QString& caption, const QString& text, unsigned buttons,
                       Icon icon = Icon::Question) = 0;
    // A modal message with one OK button.
    virtual void inform(QWidget* parent, const QString& caption, const QString& text,
                        Icon icon = Icon::Information) = 0;
    // Folder and file choosers; nullopt when the user cancels.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                                const QString& start) = 0;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter) = 0;
    virtual std::optional<QStringList> openFiles(QWidget* parent, const QString& caption,
                                                 const QString& folder, const QString& filter) = 0;
    // askOverwrite: the system's "replace the existing file?" prompt is shown by the chooser.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix,
                                            bool askOverwrite = true) = 0;
    // A one-line text question (rename and the like).
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                           const QString& initial) = 0;
    // As askText, with the typed characters hidden on screen.
    virtual std::optional<QString> askPassword(QWidget* parent, const QString& caption,
                                               const QString& label) {
        return askText(parent, caption, label, {});
    }
};

// The service in use: the Qt dialogs unless a test installed another.
DialogService& dialogs();
// Installs a service (tests); nullptr restores the Qt dialogs.
void setDialogService(std::shared_ptr<DialogService> service);

// The real dialogs (task-modal message boxes and Qt's file dialogs).
class QtDialogService : public DialogService {
public:
    Button ask(QWidget* parent, const QString& caption, const QString& text, unsigned buttons,
               Icon icon) override;
    void inform(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                        const QString& start) override;
    std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QStringList> openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool askOverwrite) override;
    std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                   const QString& initial) override;
    std::optional<QString> askPassword(QWidget* parent, const QString& caption,
                                       const QString& label) override;
};

} // namespace ui
