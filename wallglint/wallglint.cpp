// Stub: replaced by the real implementation.
#include "common/wallglint_win32.h"

vg::WallglintShared* Wallglint_SharedMem = nullptr;

BOOLEAN __cdecl Wallglint_Register(HWND, const char*) { return FALSE; }
void __cdecl Wallglint_Update(const RECT*) {}
void __cdecl Wallglint_Rehook(const RECT*) {}
void __cdecl Wallglint_Unregister(HWND) {}
