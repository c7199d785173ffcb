// Window handles kept as 32-bit values (the shared section, the control
// panel's "(DFC)Running"), so that 32-bit and 64-bit processes read each
// other's. Windows makes a handle's upper half the sign of its lower half:
// truncating keeps it whole, sign-extending gives it back.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vg {

inline uint32_t StoreWindow(HWND window) { return static_cast<uint32_t>(HandleToLong(window)); }
inline HWND StoredWindow(uint32_t value) { return static_cast<HWND>(LongToHandle(static_cast<LONG>(value))); }

}  // namespace vg
