#pragma once
// Internal to the platform layer: each backend folder supplies the real services
// that platform/desktop.h hands out until a test replaces them.
#include "platform/desktop.h"

namespace platform::backend {

std::shared_ptr<Desktop> makeDesktop();
std::shared_ptr<Processes> makeProcesses();
std::shared_ptr<SessionControl> makeSessionControl();

} // namespace platform::backend
