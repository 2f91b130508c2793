#pragma once
// Logging off and restarting from a window: the person is asked first, the
// session is then asked politely, and a refusal is shown.
class QWidget;

namespace ui {

enum class SessionEnd { LogOff, Restart };

// True when the session took the request; false when the person said no or the session refused.
bool endSession(QWidget* parent, SessionEnd what);

} // namespace ui
