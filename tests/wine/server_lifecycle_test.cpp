// A running VGServer: registration, the plant clock at start, ticks and
// saves while it runs, the orderly end, and a hard kill during its saves.
#include <ctime>

#include "server/plant_file.h"
#include "tests/wine/server_support.h"

namespace vgtest {
namespace {

using namespace vg;

// These three take their value from the header bytes, so the same call works on a plant a test
// built and on one that Stored() hands back.
uint32_t TickCount(const Plant& p) { return Get(p.header.data(), PlantHeader::tickCount); }
uint32_t Flags(const Plant& p) { return Get(p.header.data(), PlantHeader::flags); }
int32_t Clock(const Plant& p) { return Get(p.header.data(), PlantHeader::clock); }

class ServerLifecycle : public ServerFixture {};

TEST_F(ServerLifecycle, RegistersItsHiddenWindowWithThePlantPath) {
    Run(PlantRecipe{}, "FERN.PLT");
    char cls[64] = {}, title[64] = {};
    GetClassNameA(server.window, cls, sizeof cls);
    GetWindowTextA(server.window, title, sizeof title);
    EXPECT_STREQ(cls, "VerdigroveMainWnd");
    EXPECT_STREQ(title, "Verdigrove");
    EXPECT_FALSE(IsWindowVisible(server.window));
    EXPECT_EQ(bench.shared->serverCount, 1);
    EXPECT_EQ(bench.log->registerCalls, 1);
    EXPECT_EQ(std::string(bench.log->registeredPath), path);
    // OpenEventA finds only an event that already exists, so a handle here proves the server made
    // it. The name carries the file name alone, without its folder.
    HANDLE wake = OpenEventA(SYNCHRONIZE, FALSE, "VerdigroveEvent_FERN.PLT");
    EXPECT_NE(wake, nullptr) << "wake event named after the file";
    if (wake) CloseHandle(wake);
}

TEST_F(ServerLifecycle, RefusedRegistrationEndsWithCode1AndNoBox) {
    // Set before the start, because the server registers while it starts up. The process is
    // started directly here instead of through Run.
    bench.log->refuseRegister = 1;
    path = folder + "\\TEST.PLT";
    ASSERT_TRUE(WritePlant(path, MakePlant(PlantRecipe{})));
    ASSERT_TRUE(server.Start(path));
    EXPECT_EQ(server.WaitExit(), 1u);
    EXPECT_EQ(bench.log->registerCalls, 1);
    EXPECT_EQ(FindProcessWindow(server.Id(), "Verdigrove: Error", 0), nullptr);
}

TEST_F(ServerLifecycle, PathWithBlanksIsTakenWhole) {
    folder = FreshFolder("with blanks");
    Run(PlantRecipe{}, "My Fern.PLT");
    EXPECT_EQ(std::string(bench.log->registeredPath), path);
}

TEST_F(ServerLifecycle, CloseSavesWithCleanShutdownTheClockAtNowAndThePicture) {
    PlantRecipe recipe;
    // With no flag set in the file, both flags checked after the close must have come from the
    // server.
    recipe.flags = 0;  // a new plant
    Run(recipe);
    // Taken before the close to give the stored clock its lower bound. The second of slack on
    // either side allows for times cut to whole seconds.
    int32_t before = int32_t(time(nullptr));
    EXPECT_EQ(Close(), 0u);
    Plant stored = Stored();
    EXPECT_TRUE(Flags(stored) & CleanShutdown);
    EXPECT_TRUE(Flags(stored) & WelcomeShown) << "welcome is shown once";
    EXPECT_GE(Clock(stored), before - 1);
    EXPECT_LE(Clock(stored), int32_t(time(nullptr)) + 1);
    EXPECT_EQ(bench.log->unregisterCalls, 1);
    EXPECT_EQ(bench.shared->serverCount, 0);
    EXPECT_NE(GetFileAttributesA((folder + "\\TEST.PIM").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the picture is cached beside the plant";
}

TEST_F(ServerLifecycle, SavesWhileRunningNeverCarryCleanShutdown) {
    // The file starts out with CleanShutdown set, so finding it clear shows that the running
    // server's own save took it out.
    Run(PlantRecipe{60, CleanShutdown | GrowWhileOff});
    EXPECT_FALSE(Flags(Stored()) & CleanShutdown);
}

struct CatchUpCase {
    const char* name;
    uint32_t flags;
    // The table holds an offset and not a time, because its values are built when the tests are
    // registered, which can be long before a case runs.
    int32_t clockOffset;  // seconds from now
    uint32_t ticks;       // simulated in the first cycle
};

class ServerCatchUp : public ServerFixture, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(ServerCatchUp, SimulatesTheMissedTicksInTheFirstCycle) {
    const CatchUpCase& c = GetParam();
    PlantRecipe recipe;
    recipe.tickSeconds = 60;
    recipe.flags = c.flags;
    recipe.clock = int32_t(time(nullptr)) + c.clockOffset;
    Run(recipe);
    // Read straight after Run with no further wait, so the missed ticks must be in the first save
    // and not spread over later ones.
    EXPECT_EQ(TickCount(Stored()), c.ticks);
}

// Only the first case meets all three conditions: a clean shutdown, growth while off and a clock
// in the past. Its 86400 seconds at 60 a tick give 1440 ticks. Each other case breaks one
// condition and must give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerCatchUp,
    ::testing::Values(CatchUpCase{"CleanAndGrowingWhileOffADayBack", CleanShutdown | GrowWhileOff,
                                  -86400, 1440},
                      CatchUpCase{"NotShutDownCleanly", GrowWhileOff, -86400, 0},
                      CatchUpCase{"NotGrowingWhileOff", CleanShutdown, -86400, 0},
                      CatchUpCase{"ClockInTheFuture", CleanShutdown | GrowWhileOff, 3600, 0}),
    [](const ::testing::TestParamInfo<CatchUpCase>& info) { return std::string(info.param.name); });

TEST_F(ServerLifecycle, OneSecondTicksAreSimulatedAndSavedOneByOne) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    Run(recipe);
    std::vector<uint32_t> seen;
    DWORD start = GetTickCount();
    // The unsigned difference stays right when GetTickCount wraps around to zero.
    while (GetTickCount() - start < 5500) {
        if (WaitSaved(1500)) {
            uint32_t t = TickCount(Stored());
            // A save that repeats the last tick count is dropped, so the list holds one entry for
            // each change.
            if (seen.empty() || seen.back() != t) seen.push_back(t);
        }
    }
    ASSERT_GE(seen.size(), 4u) << "about one save per second";
    EXPECT_LE(seen.size(), 7u);
    // Steps of exactly one: two ticks handed to a single cycle would show as a gap, for example 3
    // followed by 5.
    for (size_t i = 1; i < seen.size(); i++) EXPECT_EQ(seen[i], seen[i - 1] + 1) << "at " << i;
}

// Ticks come by run time, not by the number of timer messages: a burst of
// them hands no tick before the minute is up.
TEST_F(ServerLifecycle, SixtySecondTicksComeByTheClockNotByTimerMessages) {
    Run(MakeDrawnPlant(PlantRecipe{}));  // 60-second ticks
    ASSERT_TRUE(WaitFirstFrame());       // the start-up's two cycles are done
    uint32_t ticks = TickCount(Stored());
    // The mark must follow the start-up's saves, or one of them would be taken for a tick caused
    // by the messages.
    MarkWriteTime(path);
    for (int i = 0; i < 120; i++) server.Send(WM_TIMER, 4096);
    PumpFor(500);
    EXPECT_FALSE(SavedSinceMark(path)) << "no tick after 120 timer messages within the minute";
    EXPECT_EQ(TickCount(Stored()), ticks);
}

TEST_F(ServerLifecycle, TimerRehooksWhenTheDesktopWindowIsGone) {
    Run(PlantRecipe{});
    EXPECT_EQ(bench.log->rehookCalls, 0);
    // A window made and destroyed at once leaves a handle value that was real but names no window
    // any more.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    bench.shared->desktopWindow = uint32_t(uintptr_t(gone));
    // The list and the desktop window are looked at every five seconds.
    EXPECT_TRUE(WaitUntil([&] { return bench.log->rehookCalls > 0; }, 8000));
}

TEST_F(ServerLifecycle, PausedWorkerSimulatesNothingUntilResumed) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    Run(recipe);
    ASSERT_TRUE(WaitSaved(3000));
    server.Hook(bench, HookPauseWorker);
    // Lets a cycle that was already under way when the pause came finish its save before the mark
    // is set.
    PumpFor(300);
    MarkWriteTime(path);
    uint32_t paused = TickCount(Stored());
    PumpFor(3000);
    EXPECT_FALSE(SavedSinceMark(path)) << "no cycle while paused";
    EXPECT_EQ(TickCount(Stored()), paused);
    server.Hook(bench, HookResumeWorker);
    ASSERT_TRUE(WaitSaved(3000));
    // Three seconds of pause at one tick a second make at least three ticks, and the first save
    // after the resume must hold them all.
    EXPECT_GE(TickCount(Stored()), paused + 3) << "the ticks of the pause come in one cycle";
}

TEST_F(ServerLifecycle, CloseReleasesAPausedWorker) {
    Run(PlantRecipe{});
    server.Hook(bench, HookPauseWorker);
    // A worker still held by the pause could not finish, so an exit with code 0 shows that closing
    // lets it go.
    EXPECT_EQ(Close(), 0u);
    EXPECT_TRUE(Flags(Stored()) & CleanShutdown);
}

TEST_F(ServerLifecycle, QueryEndSessionShutsDownAtOnceAndTheLoopEndsLater) {
    Run(PlantRecipe{});
    EXPECT_EQ(server.Send(WM_QUERYENDSESSION), 1);
    // The file is read as soon as the message is answered, so the save must be complete before the
    // server replies.
    EXPECT_TRUE(Flags(Stored()) & CleanShutdown);
    EXPECT_EQ(bench.log->unregisterCalls, 0) << "Windows is ending";
    EXPECT_EQ(server.Hook(bench, HookHitTest, MAKELPARAM(450, 360)), 0) << "shut down already";
    EXPECT_EQ(Close(), 0u);
}

// A plant with a header of some megabytes takes a while to write; a kill at any
// moment of it must leave a file that loads.
TEST_F(ServerLifecycle, KillDuringSavesAlwaysLeavesAPlantThatLoads) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    recipe.padding = 2 << 20;
    Plant big = MakePlant(recipe);
    std::string reason;
    // Checked up front, so that a load failing later points to the interrupted save and not to the
    // plant made here.
    ASSERT_EQ(ValidatePlant(big, &reason), 0) << reason;
    Run(big);
    server.Kill();

    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        // A killed server cannot unregister, so its entry in the count is cleared by hand before
        // the next one starts.
        bench.shared->serverCount = 0;
        ServerProcess victim;
        ASSERT_TRUE(victim.Start(path));
        ASSERT_TRUE(victim.WaitRegistered(bench));
        // The kill moves from 1000 ms in round 0 to 2007 ms in round 19, which sweeps it across
        // about one whole tick and so across the save inside it.
        PumpFor(1000 + 53 * round);
        victim.Kill();
        Plant loaded;
        EXPECT_EQ(LoadPlantFile(path.c_str(), loaded), 0);
        // The padding makes the header large, so a file cut short would show here as a smaller
        // size.
        EXPECT_EQ(loaded.header.size(), big.header.size());
    }
}

}  // namespace
}  // namespace vgtest
