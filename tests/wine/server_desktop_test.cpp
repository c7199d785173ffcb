// VGServer with the real hook library: it registers in the shared section,
// its plant appears on the desktop surface, and it leaves the list at the end.
#include "common/wallglint_win32.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

bool Listed(const WallglintShared* shared, HWND window) {
    for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++)
        if (shared->servers[i] == uint32_t(uintptr_t(window))) return true;
    return false;
}

// plantRect as the server stored it in the placement fractions.
RECT StoredRect(const Plant& p) {
    double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const uint8_t* h = p.header.data();
    return RECT{LONG(sw * Get(h, PlantHeader::placeLeft) + 0.5), LONG(sh * Get(h, PlantHeader::placeTop) + 0.5),
                LONG(sw * Get(h, PlantHeader::placeRight) + 0.5),
                LONG(sh * Get(h, PlantHeader::placeBottom) + 0.5)};
}

TEST(ServerDesktop, RegistersDrawsOnTheSurfaceAndLeavesAtTheEnd) {
    WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr) << "the hook library is loaded in this process";
    std::string path = FreshFolder("desktop") + "\\DESKTOP.PLT";
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(PlantRecipe{})));
    MarkWriteTime(path);

    ServerProcess server;
    ASSERT_TRUE(server.Start(path, TestProgramDir() + "\\VGServer.exe"));
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int32_t i = 0; i < shared->serverCount && i < int32_t(kMaxServers); i++) {
                HWND w = HWND(uintptr_t(shared->servers[i]));
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == server.Id()) window = server.window = w;
            }
            return window != nullptr;
        },
        15000))
        << "listed in the shared section";
    HWND surface = HWND(uintptr_t(shared->desktopWindow));
    EXPECT_TRUE(IsWindow(surface));

    ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 10000));
    // The first frame on the screen: plant pixels around its placement
    // (every fourth pixel each way: reading the screen pixel by pixel is slow).
    EXPECT_TRUE(WaitUntil(
        [] {
            HDC screen = GetDC(nullptr);
            COLORREF background = GetPixel(screen, 2, 2);
            int plant = 0;
            for (LONG y = 200; y < 470; y += 4)
                for (LONG x = 300; x < 600; x += 4) plant += GetPixel(screen, x, y) != background;
            ReleaseDC(nullptr, screen);
            return plant > 5;
        },
        15000))
        << "the first frame is on the screen";
    TakeScreenshot("server_desktop_first_frame");
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, sw, sh);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, sw, sh, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);

    // The final save holds the rectangle of the frame on the screen.
    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
    EXPECT_FALSE(Listed(shared, window));
    Plant stored;
    ASSERT_TRUE(ReadPlant(path, stored));
    RECT rect = StoredRect(stored);

    COLORREF background = GetPixel(copy, 2, 2);
    LONG cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    EXPECT_NE(GetPixel(copy, cx, cy), background) << "plant in the middle of " << rect;
    EXPECT_EQ(GetPixel(copy, rect.left - 3, cy), background) << "background beside it";
    EXPECT_EQ(GetPixel(copy, rect.right + 3, cy), background);
    EXPECT_EQ(GetPixel(copy, cx, rect.bottom + 3), background) << "and below it";
    EXPECT_EQ(GetPixel(copy, cx, rect.top - 3), background);
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
}

}  // namespace
}  // namespace vgtest
