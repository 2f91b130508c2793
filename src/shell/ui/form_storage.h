#pragma once
// When a window's stored properties are restored and saved: restored once, just
// before the window is first shown (so its own show handling already sees them),
// and saved when it closes (after its close handling allowed it) or, if that never
// happened, when it is destroyed. What is restored and saved is the window's own
// business: it passes two functions.
#include "shell/stored_settings.h"

#include <QObject>

#include <functional>

class QWidget;

namespace ui {

class FormStorage : public QObject {
    Q_OBJECT
public:
    FormStorage(QWidget* form, std::function<void()> restore, std::function<void()> save);
    ~FormStorage() override;

    bool restored() const { return restored_; }
    // Runs the restore now if it has not run yet (for windows shown in unusual ways).
    void restoreNow();
    void saveNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    std::function<void()> restore_;
    std::function<void()> save_;
    bool restored_ = false;
    bool closing_ = false;
    bool savedSinceShow_ = false;
};

// Window placement to and from the stored form.
shell::WindowPlacement capturePlacement(const QWidget* window);
void applyPlacement(QWidget* window, const shell::WindowPlacement& placement);

} // namespace ui
