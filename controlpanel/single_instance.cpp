// One control panel per user: the main dialog's handle is kept in the
// setting "(DFC)Running", and a new instance asks that window to identify
// itself before it takes it for a running control panel.

#include "common/win32/stored_handle.h"
#include "controlpanel/panel.h"

namespace vg {

namespace {

constexpr const char* kRunningName = "(DFC)Running";
// A window that does not answer within this time is not ours. A running
// control panel may be busy for a few seconds closing servers; a window
// that has stopped taking messages is given up at once.
constexpr UINT kIdentifyTimeoutMs = 10000;

bool AnswersIdentification(HWND window) {
    if (!IsWindow(window)) return false;
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutA(window, kIdentifyMessage, 0, 0,
                                             SMTO_ABORTIFHUNG, kIdentifyTimeoutMs, &answer);
    return sent != 0 && LRESULT(answer) == kIdentifyAnswer;
}

}  // namespace

HWND FindRunningPanel() {
    uint32_t stored = 0;
    if (ConfigRead(kRunningName, kNoIndex, &stored, sizeof stored, kScopeUser) != sizeof stored)
        return nullptr;
    HWND window = StoredWindow(stored);
    if (stored == 0 || !AnswersIdentification(window)) return nullptr;
    return window;
}

void WriteRunningHandle(HWND dialog) {
    const uint32_t stored = StoreWindow(dialog);
    ConfigWrite(kRunningName, kNoIndex, &stored, sizeof stored, kScopeUser);
}

}  // namespace vg
