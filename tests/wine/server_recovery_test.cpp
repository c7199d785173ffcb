// VGServer with the real hook library when the shared section is written
// over by another program, and when the desktop surface dies again and
// again: every server is listed again, keeps answering, and its plant is
// drawn again.
#include <vector>

#include "common/wallglint_win32.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

bool Listed(const WallglintShared* shared, HWND window) {
    // The count is read once and may be junk. A negative one gives no loop at all, and a huge one
    // such as 1000000 stops at kMaxServers, so the table is never read past its end.
    int32_t n = shared->serverCount;
    for (int32_t i = 0; i < n && i < int32_t(kMaxServers); i++)
        if (shared->servers[i] == uint32_t(uintptr_t(window))) return true;
    return false;
}

// The surface's window as the section names it, when it is one.
HWND SurfaceOfSection(const WallglintShared* shared) {
    HWND w = HWND(uintptr_t(shared->desktopWindow));
    char name[64] = {};
    // The section may hold any number, so it must first name a living window. The class name then
    // rules out a window that belongs to something else.
    if (!IsWindow(w) || !GetClassNameA(w, name, sizeof name)) return nullptr;
    return std::string(name) == kWallglintSurfaceClass ? w : nullptr;
}

// Pixels of an area of the screen that are not the surface's background
// (its top left pixel).
int PlantPixels(const RECT& r) {
    // Sampled anew on each call, so the count stays right if a new surface comes up with another
    // background colour.
    const COLORREF background = ScreenPixels(RECT{2, 2, 3, 3}).at(0);
    int count = 0;
    for (COLORREF c : ScreenPixels(r)) count += c != background;
    return count;
}

// Runs two real servers side by side against the section that this process also has mapped, so a
// test can damage the section directly and watch both servers put it right.
class ServerRecovery : public ::testing::Test {
protected:
    struct Plant {
        std::string path;
        RECT area;  // where its plant shows, with room around it
        ServerProcess server;
    };

    void SetUp() override {
        shared = Wallglint_SharedMem;
        ASSERT_NE(shared, nullptr) << "the hook library is loaded in this process";
        // Windows gives the same number for the same name throughout a session. Keeping it here
        // leaves the tests a good copy when the section's own hookMessage is overwritten.
        hookMessage = RegisterWindowMessageA(kWallglintHookMessageName);
        std::string folder = FreshFolder("recovery");
        const RECT places[] = {{150, 250, 250, 370}, {650, 250, 750, 370}};
        for (int i = 0; i < 2; i++) {
            Plant& p = plants[i];
            p.path = folder + (i == 0 ? "\\LEFT.PLT" : "\\RIGHT.PLT");
            PlantRecipe recipe;
            recipe.place = places[i];
            ASSERT_TRUE(WritePlant(p.path, MakeDrawnPlant(recipe)));
            // The left place 150,250 to 250,370 becomes 50,100 to 350,420, and the right one
            // starts at x 550. The areas do not overlap, so one plant cannot count for the other,
            // and neither covers the background pixel.
            p.area = RECT{places[i].left - 100, places[i].top - 150, places[i].right + 100,
                          places[i].bottom + 50};
            ASSERT_TRUE(p.server.Start(p.path, TestProgramDir() + "\\VGServer.exe"));
        }
        // Waiting begins only after both have been started, so the two servers start up and
        // register at the same time.
        for (Plant& p : plants) {
            ASSERT_TRUE(p.server.WaitListed(shared, 20000)) << "listed: " << p.path;
        }
        ASSERT_TRUE(AllDrawn(20000)) << "the first frames";
    }

    void TearDown() override {
        for (Plant& p : plants) {
            p.server.Post(WM_CLOSE);
            EXPECT_EQ(p.server.WaitExit(), 0u) << p.path;
        }
    }

    // Code 4 answered within a second, and code 11 with its limit (a server
    // that listens to another message number would answer 0), with the
    // number the servers registered.
    bool Answers(const Plant& p) {
        DWORD_PTR hit = 0, limit = 0;
        // The hit test's result is not looked at, only that a reply came in time. A timeout makes
        // SendMessageTimeoutA return 0, and the limit is then not asked for.
        return SendMessageTimeoutA(p.server.window, hookMessage, HookHitTest, MAKELPARAM(2, 2),
                                   SMTO_NORMAL, 1000, &hit) != 0 &&
               SendMessageTimeoutA(p.server.window, hookMessage, HookQueryLimit, 2, SMTO_NORMAL, 1000,
                                   &limit) != 0 &&
               limit == 512;  // maxWidth 0.5 of 1024 pixels
    }

    bool AllDrawn(DWORD ms) {
        return WaitUntil(
            [&] {
                // Each plant has to reach 80 pixels by itself, so one well drawn plant cannot hide
                // a missing one.
                for (const Plant& p : plants)
                    if (PlantPixels(p.area) < 80) return false;
                return true;
            },
            ms);
    }

    WallglintShared* shared = nullptr;
    UINT hookMessage = 0;
    Plant plants[2];
};

struct Junk {
    const char* name;
    // These choose which fields of the section are overwritten. The two values below count only
    // when their own field is chosen.
    bool hookMessage, desktopWindow, serverCount, servers;
    uint32_t desktopValue;  // 0, a handle that is no window, or (1) a foreign window
    int32_t countValue;
};

class ServerSectionJunk : public ServerRecovery, public ::testing::WithParamInterface<Junk> {};

TEST_P(ServerSectionJunk, EveryServerIsListedAnswersAndIsDrawnAgain) {
    const Junk& junk = GetParam();
    // A living window of the wrong class: a check that the handle is a window would accept it, so
    // the servers have to tell it from a surface in some other way.
    HWND foreign = CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    {
        if (junk.hookMessage) shared->hookMessage = 0x1234;
        if (junk.desktopWindow)
            shared->desktopWindow = junk.desktopValue == 1 ? uint32_t(uintptr_t(foreign)) : junk.desktopValue;
        if (junk.servers)
            for (uint32_t i = 0; i < kMaxServers; i++) shared->servers[i] = 0x00C0FFEE + 4 * i;
        if (junk.serverCount) shared->serverCount = junk.countValue;
    }
    // Answers at once, and while it recovers.
    for (const Plant& p : plants) EXPECT_TRUE(Answers(p)) << "code 4 right after: " << p.path;
    // Everything must hold in the same poll. The count has to be exactly 2, so a server listed
    // twice or a junk entry still counted does not pass as recovered.
    bool recovered = WaitUntil(
        [&] {
            for (const Plant& p : plants)
                if (!Listed(shared, p.server.window)) return false;
            return SurfaceOfSection(shared) && shared->hookMessage == hookMessage &&
                   shared->serverCount == 2;
        },
        10000);
    // Stops the test here on failure, because InvalidateRect below would repaint every window on
    // the screen if it were given a null handle.
    ASSERT_TRUE(recovered) << "serverCount " << shared->serverCount << ", desktopWindow "
                           << shared->desktopWindow << ", hookMessage " << shared->hookMessage;
    for (const Plant& p : plants) EXPECT_TRUE(Answers(p)) << "code 4 after: " << p.path;
    // A full repaint draws whoever is listed now.
    InvalidateRect(SurfaceOfSection(shared), nullptr, FALSE);
    EXPECT_TRUE(AllDrawn(5000)) << "both plants drawn again";
    TakeScreenshot((std::string("server_recovery_junk_") + junk.name).c_str());
    // Kept until the end so that its handle stays a living window for the whole recovery.
    DestroyWindow(foreign);
}

// The first seven cases damage one field each, so a failure names the field that is not repaired.
// The last damages all four at once, which leaves the servers no good field to start from.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSectionJunk,
    ::testing::Values(Junk{"HookMessage", true, false, false, false, 0, 0},
                      Junk{"DesktopWindowZero", false, true, false, false, 0, 0},
                      Junk{"DesktopWindowNoWindow", false, true, false, false, 0x7FFF0000, 0},
                      Junk{"DesktopWindowForeign", false, true, false, false, 1, 0},
                      Junk{"ServerCountNegative", false, false, true, false, 0, -5},
                      Junk{"ServerCountHuge", false, false, true, false, 0, 1000000},
                      Junk{"ServersOverwritten", false, false, false, true, 0, 0},
                      Junk{"Everything", true, true, true, true, 0x7FFF0000, 17}),
    [](const ::testing::TestParamInfo<Junk>& info) { return std::string(info.param.name); });

// The same two servers live through all twenty rounds, so anything lost in one round carries over
// into the next.
TEST_F(ServerRecovery, SurfaceKilledTwentyTimesHasEveryPlantDrawnAgainEachTime) {
    DWORD slowest = 0, slowestSurface = 0;
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        // Remembered so that the wait below can tell a new surface from the one about to be
        // killed.
        HWND old = SurfaceOfSection(shared);
        ASSERT_NE(old, nullptr);
        DWORD pid = 0;
        GetWindowThreadProcessId(old, &pid);
        // SYNCHRONIZE is needed as well as the right to terminate, because the handle is also
        // waited on.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        ASSERT_NE(process, nullptr);
        // Taken before the kill, so both measured times include the death of the old process.
        DWORD start = GetTickCount();
        TerminateProcess(process, 9);
        WaitForProcessExit(process, 5000);
        CloseHandle(process);
        bool back = WaitUntil(
            [&] {
                HWND now = SurfaceOfSection(shared);
                return now && now != old;
            },
            15000);
        // The rest of the round and the next kill need a surface, so the test ends here without
        // one.
        ASSERT_TRUE(back) << "a new surface";
        DWORD toSurface = GetTickCount() - start;
        if (toSurface > slowestSurface) slowestSurface = toSurface;
        bool drawn = AllDrawn(15000);
        // Taken at once, before the pixel counts in the message are read, to keep the screen as it
        // was when the wait ran out.
        if (!drawn) TakeScreenshot("server_recovery_not_drawn_again");
        EXPECT_TRUE(drawn) << "every plant drawn again: " << PlantPixels(plants[0].area) << " and "
                           << PlantPixels(plants[1].area) << " plant pixels";
        DWORD spent = GetTickCount() - start;
        if (spent > slowest) slowest = spent;
        // Looked at after the redraw: a plant can be on the screen while its server is missing
        // from the list or no longer replies.
        for (const Plant& p : plants) {
            EXPECT_TRUE(Listed(shared, p.server.window)) << p.path;
            EXPECT_TRUE(Answers(p)) << p.path;
        }
    }
    TakeScreenshot("server_recovery_after_twenty_surfaces");
    // Goes into the test report as a property, while the line printed below also gives the time to
    // the new surface.
    RecordProperty("slowest_redraw_ms", int(slowest));
    std::printf("slowest after a surface kill: new surface %lu ms, every plant drawn %lu ms\n",
                static_cast<unsigned long>(slowestSurface), static_cast<unsigned long>(slowest));
}

}  // namespace
}  // namespace vgtest
