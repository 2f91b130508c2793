#pragma once
// Markers that live until the machine restarts: the stand-in for a global atom,
// which tells a program whether it already ran since the system started.
// Names compare ignoring ASCII case, as atom names do.
#include <string_view>

namespace platform {

// True when the marker was set since the machine last started.
bool bootMarkerExists(std::string_view name);

// Sets the marker; false when it could not be stored.
bool setBootMarker(std::string_view name);

// Removes the marker; true when it is gone afterwards.
bool removeBootMarker(std::string_view name);

} // namespace platform
