/*
 * Asks the person to confirm logging off or restarting, then sends the request through the
 * platform's session control and shows a warning when the session refuses.
 */
#include "shell/ui/session_end.h"

#include "platform/desktop.h"
#include "shell/ui/dialog_service.h"

namespace ui {

bool endSession(QWidget* parent, SessionEnd what) {
    const bool logOff = what == SessionEnd::LogOff;
    const QString caption = logOff ? "Log off" : "Restart";
    const QString question = logOff
                                 ? "Log off now? Programs that are still open will be asked to close and may "
                                   "ask you to save your work first."
                                 : "Restart the computer now? Programs that are still open will be asked to "
                                   "close and may ask you to save your work first.";
    // Any answer other than Yes returns false before the session is asked.
    if (dialogs().ask(parent, caption, question, Yes | No, Icon::Question) != Yes) return false;
    platform::SessionControl& session = platform::sessionControl();
    if (logOff ? session.logOff() : session.restart()) return true;
    // With no reason given, the message ends in a full stop; otherwise the reason follows a colon,
    // as in "The session was not ended: " followed by the platform's text.
    QString why = QString::fromStdString(session.lastRefusal());
    dialogs().inform(parent, caption,
                     QString(logOff ? "The session was not ended" : "The computer was not restarted") +
                         (why.isEmpty() ? QString(".") : ": " + why),
                     Icon::Warning);
    return false;
}

} // namespace ui
