#include "platform/session.h"
#include "platform/win32/nt_calls.h"

namespace platform {

// Global atoms live until Windows restarts: exactly "since Windows started".
namespace {
std::wstring atomName(std::string_view name) {
    std::wstring wide = win32::toWide(name);
    if (wide.size() > 255) wide.resize(255); // the longest atom name
    return wide;
}
} // namespace

bool bootMarkerExists(std::string_view name) {
    return GlobalFindAtomW(atomName(name).c_str()) != 0;
}

bool setBootMarker(std::string_view name) {
    std::wstring wide = atomName(name);
    return GlobalFindAtomW(wide.c_str()) != 0 || GlobalAddAtomW(wide.c_str()) != 0;
}

bool removeBootMarker(std::string_view name) {
    std::wstring wide = atomName(name);
    ATOM atom = GlobalFindAtomW(wide.c_str());
    if (atom == 0) return true;
    // An atom is counted: delete until it is gone.
    for (int i = 0; i < 1000 && atom != 0; ++i) {
        GlobalDeleteAtom(atom);
        atom = GlobalFindAtomW(wide.c_str());
    }
    return atom == 0;
}

} // namespace platform
