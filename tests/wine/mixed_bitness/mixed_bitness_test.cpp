// A server and a desktop surface of different bitness share one desktop:
// the shared section keeps window handles as 32-bit values, so a 32-bit
// server is listed, drawn and unlisted by a 64-bit surface, and the
// reverse. Runs in a 64-bit prefix with the 32-bit build's programs
// beside this build's (--other-bin=FOLDER).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/wallglint_win32.h"
#include "common/win32/stored_handle.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

std::string g_otherBin;

// True for a process of 32-bit code on 64-bit Windows.
bool IsThirtyTwoBit(HANDLE process) {
    BOOL wow64 = FALSE;
    return IsWow64Process(process, &wow64) && wow64;
}

HWND SurfaceWindow() { return StoredWindow(Wallglint_SharedMem->desktopWindow); }

// Ends every server; the surface then ends by itself.
void ClearDesktop() {
    EndAllServers();
    HWND surface = SurfaceWindow();
    if (IsWindow(surface)) {
        PostMessageA(surface, WM_CLOSE, 0, 0);
        WaitUntil([&] { return !IsWindow(surface); }, 15000);
    }
}

int PlantPixelsOnScreen(const RECT& area) {
    HDC screen = GetDC(nullptr);
    COLORREF background = GetPixel(screen, 2, 2);
    int plant = 0;
    for (LONG y = area.top; y < area.bottom; y += 4)
        for (LONG x = area.left; x < area.right; x += 4) plant += GetPixel(screen, x, y) != background;
    ReleaseDC(nullptr, screen);
    return plant;
}

struct Pairing {
    const char* name;
    bool server32;   // the server from the 32-bit build
    bool surface32;  // the surface from the 32-bit build
};

class MixedBitness : public ::testing::TestWithParam<Pairing> {};

TEST_P(MixedBitness, ServerIsListedDrawnAndUnlistedByTheOtherSurface) {
    const Pairing& p = GetParam();
    ASSERT_FALSE(g_otherBin.empty()) << "--other-bin=FOLDER of the 32-bit build";
    ASSERT_NE(Wallglint_SharedMem, nullptr);
    const std::string own = TestProgramDir();
    const std::string serverProgram = (p.server32 ? g_otherBin : own) + "\\VGServer.exe";
    const std::string surfaceProgram = (p.surface32 ? g_otherBin : own) + "\\WallglintSurface.exe";
    ASSERT_NE(GetFileAttributesA(serverProgram.c_str()), INVALID_FILE_ATTRIBUTES) << serverProgram;
    ClearDesktop();
    ASSERT_FALSE(IsWindow(SurfaceWindow())) << "no surface left from before";

    // The surface first, so that the server's library finds it running.
    PROCESS_INFORMATION surfaceInfo = {};
    ASSERT_TRUE(StartProgram("\"" + surfaceProgram + "\"", SW_SHOWNORMAL, &surfaceInfo)) << surfaceProgram;
    ASSERT_TRUE(WaitUntil(
        [&] {
            DWORD pid = 0;
            GetWindowThreadProcessId(SurfaceWindow(), &pid);
            return pid == surfaceInfo.dwProcessId;
        },
        15000))
        << "the surface puts its window in the shared section";
    EXPECT_EQ(IsThirtyTwoBit(surfaceInfo.hProcess), p.surface32);

    std::string path = FreshFolder("mixed") + "\\MIXED.PLT";
    ASSERT_TRUE(WritePlant(path, MakeDrawnPlant(PlantRecipe{})));
    MarkWriteTime(path);
    ServerProcess server;
    ASSERT_TRUE(server.Start(path, serverProgram));
    EXPECT_EQ(IsThirtyTwoBit(server.info.hProcess), p.server32);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND w : ListedServers()) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == server.Id()) window = server.window = w;
            }
            return window != nullptr;
        },
        15000))
        << "listed in the shared section";
    ASSERT_TRUE(WaitUntil([&] { return SavedSinceMark(path); }, 15000)) << "the plant is saved";
    EXPECT_TRUE(WaitUntil([] { return PlantPixelsOnScreen(RECT{300, 200, 600, 470}) > 5; }, 15000))
        << "the plant is on the screen";
    TakeScreenshot((std::string("mixed_bitness_") + p.name).c_str());
    DWORD surfacePid = 0;
    GetWindowThreadProcessId(SurfaceWindow(), &surfacePid);
    EXPECT_EQ(surfacePid, surfaceInfo.dwProcessId) << "the same surface draws it";

    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return ListedServers().empty(); }, 10000)) << "unlisted at its end";
    // With no server left the surface ends by itself.
    EXPECT_EQ(WaitForSingleObject(surfaceInfo.hProcess, 20000), WAIT_OBJECT_0);
    if (WaitForSingleObject(surfaceInfo.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(surfaceInfo.hProcess, 9);
    CloseHandle(surfaceInfo.hThread);
    CloseHandle(surfaceInfo.hProcess);
}

INSTANTIATE_TEST_SUITE_P(Pairs, MixedBitness,
                         ::testing::Values(Pairing{"server32_surface64", true, false},
                                           Pairing{"server64_surface32", false, true}),
                         [](const ::testing::TestParamInfo<Pairing>& info) { return info.param.name; });

}  // namespace
}  // namespace vgtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--other-bin=", 12) == 0) vgtest::g_otherBin = argv[i] + 12;
    return RUN_ALL_TESTS();
}
