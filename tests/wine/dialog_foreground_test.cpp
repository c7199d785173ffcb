// A plant of a fresh installation, double-clicked on the desktop with the
// real mouse (real VGServer, hook library and surface): its dialog opens
// in front and active, ready for the keyboard.
#include <string>

#include "common/wallglint_win32.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

// Queues press, release, press, release in one SendInput call: even indices press, odd ones
// release. With no pause between them and the cursor set once beforehand, both clicks fall at the
// same point within the double-click time.
void DoubleClickOn(POINT p) {
    SetCursorPos(p.x, p.y);
    INPUT clicks[4] = {};
    for (int i = 0; i < 4; i++) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    SendInput(4, clicks, sizeof clicks[0]);
}

TEST(PlantDialogForeground, ADoubleClickedPlantsDialogIsActive) {
    ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
    const std::string species = EnvPath("VG_SPECIES_DIR");
    ASSERT_FALSE(species.empty()) << "VG_SPECIES_DIR is not set";
    const std::string folder = FreshFolder("dialog_foreground");
    const std::string path = folder + "\\STARTER1.PLT";
    ASSERT_TRUE(CopyFileA((species + "\\..\\plants\\STARTER1.PLT").c_str(), path.c_str(), FALSE));
    Plant plant;
    ASSERT_TRUE(ReadPlant(path, plant));
    // The flag is OR-ed in so that the plant's other flags survive, and it has to be in the file
    // before the server starts and reads it.
    Set(plant.header.data(), PlantHeader::flags, Get(plant.header.data(), PlantHeader::flags) | WelcomeShown);
    ASSERT_TRUE(WritePlant(path, plant));
    // Marked after the test's own write, so that the wait below is met by a save of the server and
    // not by this one.
    MarkWriteTime(path);

    ServerProcess server;
    ASSERT_TRUE(server.Start(path, TestProgramDir() + "\\VGServer.exe"));
    server.window = FindProcessWindow(server.Id(), "Verdigrove", 20000);
    ASSERT_NE(server.window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 20000)) << "the plant runs";

    // Just above the world origin: the pot.
    const POINT pot = {LONG(GetSystemMetrics(SM_CXSCREEN) * Get(plant.header.data(), PlantHeader::anchorX)),
                       LONG(GetSystemMetrics(SM_CYSCREEN) * Get(plant.header.data(), PlantHeader::anchorY)) - 12};
    HDC screen = GetDC(nullptr);
    // A pixel near the screen's corner stands for the bare desktop. Every "is it drawn" check
    // below compares with it, so nothing may cover that corner.
    const COLORREF background = GetPixel(screen, 2, 2);
    EXPECT_TRUE(WaitUntil([&] { return GetPixel(screen, pot.x, pot.y) != background; }, 20000)) << "drawn";
    ReleaseDC(nullptr, screen);

    HWND dialog = nullptr;
    // Each try waits up to 5 seconds for the dialog, so a click that had no effect costs time but
    // not the test; the loop ends with the first dialog found.
    for (int attempt = 0; attempt < 3 && !dialog; attempt++) {
        DoubleClickOn(pot);
        dialog = FindProcessWindow(server.Id(), "Spider Plant", 5000);
    }
    ASSERT_NE(dialog, nullptr) << "no plant dialog after a double-click at " << pot.x << ", " << pot.y;
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 5000)) << "the dialog shows";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }, 5000))
        << "the foreground window is " << GetForegroundWindow();
    GUITHREADINFO gui = {};
    // GetGUIThreadInfo fails unless cbSize is filled in first.
    gui.cbSize = sizeof gui;
    // Being in the foreground is a matter of the whole desktop, being active one of the thread.
    // The dialog belongs to another process, so its own thread is asked; GetActiveWindow would
    // answer for the test's thread.
    EXPECT_TRUE(WaitUntil(
        [&] { return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndActive == dialog; },
        5000))
        << "active in its thread: " << gui.hwndActive;
    // On the screen, not only in its backing store, before the picture.
    RECT frame = {};
    GetWindowRect(dialog, &frame);
    screen = GetDC(nullptr);
    EXPECT_TRUE(WaitUntil([&] { return GetPixel(screen, frame.left + 40, frame.top + 40) != background; }, 5000))
        << "the dialog is drawn at " << frame.left << ", " << frame.top;
    // Its caption drawn active, not grey: a point right of the title.
    const POINT caption = {frame.right - 80, frame.top + GetSystemMetrics(SM_CYFRAME) + 4};
    // A caption can be painted as a gradient, so both inactive end colours are ruled out.
    const COLORREF inactive = GetSysColor(COLOR_INACTIVECAPTION), inactiveEnd = GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
    COLORREF seen = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Kept outside the lambda so that a failure prints the last colour read.
            seen = GetPixel(screen, caption.x, caption.y);
            return seen != inactive && seen != inactiveEnd && seen != background;
        },
        5000))
        << "caption colour " << std::hex << seen << " at " << std::dec << caption.x << ", " << caption.y;
    ReleaseDC(nullptr, screen);
    TakeScreenshot("dialog_foreground");

    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
}

}  // namespace
}  // namespace vgtest
