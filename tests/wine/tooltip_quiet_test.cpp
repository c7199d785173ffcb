// The plant dialog's tooltips and buttons in this process: once a tip has
// gone by itself while the pointer rests on its control, the tooltip stops
// looking for the pointer (no more timer messages), and moving over a
// control shows tips as before; a push button of the common controls with
// the pointer resting on it is not woken a hundred times a second, and
// once lit it is not woken at all, yet goes dark at the first move that
// takes the pointer elsewhere.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "plantdialog/plant_dialog.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

HWND watched = nullptr;
int timerMessages = 0;
constexpr UINT kSystemTimer = 0x0118;  // WM_SYSTIMER: the system's own timers, mouse tracking among them

LRESULT CALLBACK CountTimers(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && (m->message == WM_TIMER || m->message == kSystemTimer) && m->hwnd == watched)
        timerMessages++;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The real pointer, moved by input as a user moves it.
void MovePointer(POINT p) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = LONG((p.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = LONG((p.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class TooltipQuiet : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        frame = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "tips", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 300, 200,
                                300, 120, nullptr, nullptr, nullptr, nullptr);
        for (int k = 0; k < 2; k++)
            buttons[k] = CreateWindowExA(0, "BUTTON", k ? "Two" : "One", WS_CHILD | WS_VISIBLE, 20 + 140 * k, 30,
                                         120, 50, frame, HMENU(INT_PTR(100 + k)), nullptr, nullptr);
        tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, frame, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(tooltip, nullptr);
        for (HWND b : buttons) {
            TOOLINFOA tool = {};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = frame;
            tool.uId = UINT_PTR(b);
            tool.lpszText = const_cast<char*>("a tip");
            ASSERT_TRUE(SendMessageA(tooltip, TTM_ADDTOOLA, 0, LPARAM(&tool)));
        }
        // Quick to show, quick to go by itself.
        SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
        SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 400);
        vg::QuietTooltip(tooltip);
        watched = tooltip;
        timerMessages = 0;
        hook = SetWindowsHookExA(WH_GETMESSAGE, CountTimers, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override {
        if (hook) UnhookWindowsHookEx(hook);
        watched = nullptr;
        if (frame) DestroyWindow(frame);
    }

    // Moves onto the button (once more now and then, should a move be
    // lost) until its tip shows.
    bool TipShownOver(HWND button) {
        POINT p = Centre(button);
        int step = 0;
        return WaitUntil(
            [&] {
                if (step++ % 25 == 0) MovePointer(POINT{p.x + (step / 25 % 2), p.y});
                return IsWindowVisible(tooltip) != FALSE;
            },
            5000);
    }

    HWND frame = nullptr, tooltip = nullptr;
    HWND buttons[2] = {};
    HHOOK hook = nullptr;
};

TEST_F(TooltipQuiet, NoTimerOnceTheTipHasGoneWithThePointerResting) {
    ASSERT_TRUE(TipShownOver(buttons[0])) << "the first button's tip";
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(tooltip); }, 5000)) << "the tip goes by itself";
    PumpFor(200);  // the quieting is posted
    timerMessages = 0;
    PumpFor(1000);  // the pointer rests
    EXPECT_EQ(timerMessages, 0) << "the tooltip still polls the pointer";

    // Tips still come: over the second button, and over the first again.
    EXPECT_TRUE(TipShownOver(buttons[1])) << "the second button's tip";
    EXPECT_TRUE(TipShownOver(buttons[0])) << "the first button's tip again";
}

// The buttons of the programs: the common controls of version 6, as the
// programs' manifest asks for them.
TEST(CalmButton, RestingPointerOnAButtonWakesItRarely) {
    ACTCTXA context = {};
    context.cbSize = sizeof context;
    const std::string manifest = EnvPath("VG_SOURCE_DIR") + "\\resources\\app.manifest";
    context.lpSource = manifest.c_str();
    HANDLE actctx = CreateActCtxA(&context);
    ASSERT_NE(actctx, INVALID_HANDLE_VALUE) << manifest;
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(actctx, &cookie));
    HWND frame = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "buttons", WS_POPUP | WS_VISIBLE, 300, 200, 300, 120,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 120, 50, frame,
                                  HMENU(INT_PTR(101)), nullptr, nullptr);
    HWND tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, frame, nullptr,
                                   nullptr, nullptr);
    vg::RegisterTooltips(frame, tooltip);
    watched = button;
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountTimers, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    POINT p = Centre(button);
    MovePointer(p);
    PumpFor(300);
    MovePointer(POINT{p.x + 1, p.y});
    PumpFor(700);  // the hover comes, then the pointer rests
    timerMessages = 0;
    PumpFor(1000);
    const int resting = timerMessages;
    UnhookWindowsHookEx(hook);
    watched = nullptr;
    DestroyWindow(frame);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(actctx);
    std::printf("timer messages to the button in one second: %d\n", resting);
    EXPECT_LE(resting, 5) << "the button's mouse tracking polls the pointer";
}

// A lit button of the programs (common controls of version 6) beside
// another, on a frame that does not track the mouse, moved over with the
// real pointer.
class CalmButtonLeave : public ::testing::Test {
protected:
    void SetUp() override {
        ACTCTXA context = {};
        context.cbSize = sizeof context;
        const std::string manifest = EnvPath("VG_SOURCE_DIR") + "\\resources\\app.manifest";
        context.lpSource = manifest.c_str();
        actctx = CreateActCtxA(&context);
        ASSERT_NE(actctx, INVALID_HANDLE_VALUE) << manifest;
        ASSERT_TRUE(ActivateActCtx(actctx, &cookie));
        frame = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "buttons", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 300, 200,
                                340, 140, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        for (int k = 0; k < 2; k++)
            buttons[k] = CreateWindowExA(0, "BUTTON", k ? "Two" : "One", WS_CHILD | WS_VISIBLE, 20 + 160 * k, 30,
                                         120, 50, frame, HMENU(INT_PTR(100 + k)), nullptr, nullptr);
        tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, frame, nullptr,
                                  nullptr, nullptr);
        vg::RegisterTooltips(frame, tooltip);
        SetWindowSubclass(frame, CountClicks, 1, DWORD_PTR(&clicks));
        watched = buttons[0];
        timerMessages = 0;
        hook = SetWindowsHookExA(WH_GETMESSAGE, CountTimers, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override {
        if (hook) UnhookWindowsHookEx(hook);
        watched = nullptr;
        if (frame) {
            RemoveWindowSubclass(frame, CountClicks, 1);
            DestroyWindow(frame);
        }
        if (cookie) DeactivateActCtx(0, cookie);
        if (actctx != INVALID_HANDLE_VALUE) ReleaseActCtx(actctx);
    }

    static LRESULT CALLBACK CountClicks(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 100)
            (*reinterpret_cast<int*>(data))++;
        return DefSubclassProc(w, message, wParam, lParam);
    }

    static bool Hot(HWND button) { return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_HOT) != 0; }

    // Moves onto the button (a pixel aside now and then, should a move be
    // lost) until it is lit.
    bool LitUnder(HWND button) {
        POINT p = Centre(button);
        int step = 0;
        return WaitUntil(
            [&] {
                if (step++ % 25 == 0) MovePointer(POINT{p.x + (step / 25 % 2), p.y});
                return Hot(button);
            },
            5000);
    }

    HANDLE actctx = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie = 0;
    HWND frame = nullptr, tooltip = nullptr;
    HWND buttons[2] = {};
    HHOOK hook = nullptr;
    int clicks = 0;
};

TEST_F(CalmButtonLeave, ALitButtonWithThePointerRestingIsNotWoken) {
    ASSERT_TRUE(LitUnder(buttons[0]));
    PumpFor(300);
    timerMessages = 0;
    PumpFor(2000);
    EXPECT_EQ(timerMessages, 0) << "the leave check polls the pointer";
    EXPECT_TRUE(Hot(buttons[0])) << "the button went dark with the pointer on it";
}

// The light goes at the first move elsewhere, seen from the move itself:
// no timer message comes to the button before it is dark.
TEST_F(CalmButtonLeave, TheLightEndsAtTheFirstMoveElsewhere) {
    enum Target { kBackground, kOtherButton, kOffTheFrame };
    const struct {
        const char* where;
        Target target;
    } cases[] = {
        {"onto the frame between the buttons", kBackground},
        {"onto the other button", kOtherButton},
        {"off the frame", kOffTheFrame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(LitUnder(buttons[0])) << "the button lights up";
        PumpFor(100);
        RECT f;
        GetWindowRect(frame, &f);
        POINT to = {};
        switch (c.target) {
        case kBackground: {
            RECT b;
            GetWindowRect(buttons[0], &b);
            to = POINT{b.right + 20, b.top + 10};
            break;
        }
        case kOtherButton: to = Centre(buttons[1]); break;
        case kOffTheFrame: to = POINT{f.left - 150, f.top - 120}; break;
        }
        timerMessages = 0;
        MovePointer(to);
        EXPECT_TRUE(WaitUntil([&] { return !Hot(buttons[0]); }, 5000)) << "the button stays lit";
        EXPECT_EQ(timerMessages, 0) << "the leave was found by the timer, not by the move";
        if (c.target == kOtherButton) {
            EXPECT_TRUE(WaitUntil([&] { return Hot(buttons[1]); }, 5000)) << "the other button lights up";
        }
        MovePointer(POINT{f.left - 150, f.top - 120});
        EXPECT_TRUE(WaitUntil([&] { return !Hot(buttons[1]); }, 5000));
    }
}

TEST_F(CalmButtonLeave, ALitButtonIsClickedOnceAndLightsAgain) {
    ASSERT_TRUE(LitUnder(buttons[0]));
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof in[0]);
    EXPECT_TRUE(WaitUntil([&] { return clicks > 0; }, 5000)) << "no click";
    PumpFor(200);
    EXPECT_EQ(clicks, 1);
    // Away, seen from the move as before the click, and back: lit again.
    RECT f;
    GetWindowRect(frame, &f);
    timerMessages = 0;
    MovePointer(POINT{f.left - 150, f.top - 120});
    EXPECT_TRUE(WaitUntil([&] { return !Hot(buttons[0]); }, 5000));
    EXPECT_EQ(timerMessages, 0) << "the leave after the click was found by the timer";
    EXPECT_TRUE(LitUnder(buttons[0])) << "the button lights up again";
}

// A dialog closed by a click on a lit button: the buttons made after it
// light up as before.
TEST_F(CalmButtonLeave, ButtonsLightUpAfterALitOneIsDestroyed) {
    ASSERT_TRUE(LitUnder(buttons[0]));
    RECT r;
    GetWindowRect(buttons[0], &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    DestroyWindow(buttons[0]);
    buttons[0] = CreateWindowExA(0, "BUTTON", "Again", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, frame, HMENU(INT_PTR(100)), nullptr, nullptr);
    vg::RegisterTooltips(frame, tooltip);
    EXPECT_TRUE(LitUnder(buttons[0])) << "the new button under the pointer";
    EXPECT_TRUE(LitUnder(buttons[1])) << "the other button";
}

}  // namespace
}  // namespace vgtest
