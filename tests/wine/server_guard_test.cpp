// A VGServer guarded against what arrives from outside: a logoff query
// during its shutdown, a second server for its plant file, rectangles of
// code 8 that no screen can show, a pause whose asker has gone, and other
// programs' queries while a long catch-up runs.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "server/catch_up.h"
#include "server/plant_file.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

uint32_t Flags(const Plant& p) { return Get(p.header.data(), PlantHeader::flags); }
uint32_t TickCount(const Plant& p) { return Get(p.header.data(), PlantHeader::tickCount); }
double HeaderDouble(const Plant& p, Field<double> f) { return Get(p.header.data(), f); }

void SetQueryPath(WallglintShared* shared, const std::string& path) {
    std::memset(shared->queryPath, 0, sizeof shared->queryPath);
    std::memcpy(shared->queryPath, path.data(), path.size() < kQueryPathSize ? path.size() : 0);
}

struct ShownSearch {
    DWORD pid;
    int count;
};

BOOL CALLBACK CountShown(HWND w, LPARAM lp) {
    ShownSearch* s = reinterpret_cast<ShownSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && IsWindowVisible(w)) s->count++;
    return TRUE;
}

// Visible top-level windows of a process (the plant dialog is one).
int ShownWindows(DWORD processId) {
    ShownSearch search = {processId, 0};
    EnumWindows(CountShown, LPARAM(&search));
    return search.count;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

class ServerGuard : public ServerFixture {};

// --- shutdown ----------------------------------------------------------------------

// The hook message with a code; false when the server did not answer.
bool Answered(const ServerProcess& server, const HookBench& bench, WPARAM code, LPARAM lParam,
              LRESULT* answer) {
    DWORD_PTR result = 0;
    bool ok = SendMessageTimeoutA(server.window, bench.shared->hookMessage, code, lParam, SMTO_NORMAL,
                                  10000, &result) != 0;
    *answer = LRESULT(result);
    return ok;
}

// User and kernel time of the process's busiest thread, in milliseconds.
double BusiestThreadMilliseconds(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    auto ms = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    double most = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        FILETIME created, ended, kernel, user;
        if (GetThreadTimes(thread, &created, &ended, &kernel, &user)) most = std::max(most, ms(kernel) + ms(user));
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return most;
}

// A plant off for a year with minute ticks: its first cycle catches up the
// bound of 525,600 ticks, then saves. The fern, as compiled, takes seconds
// at that, and a minute or more when the Automatic Care System keeps it
// growing; without the compiled species a plant of one root, which takes
// under a second.
Plant PlantToCatchUp(uint32_t paddingBytes = 0, bool cared = false) {
    PlantRecipe recipe;
    recipe.tickSeconds = 60;
    recipe.flags = CleanShutdown | GrowWhileOff | WelcomeShown | (cared ? AutoCare : 0u);
    recipe.clock = int32_t(time(nullptr)) - int32_t(kCatchUpTicksLimit) * 60;
    Plant plant;
    const std::string species = EnvPath("VG_SPECIES_DIR");
    if (species.empty() || !ReadPlant(species + "\\FERN.PLT", plant)) plant = MakePlant(recipe);
    ApplySpec(plant, recipe);
    // Unused room at the end of the tables makes every save slow.
    if (paddingBytes) {
        plant.header.resize(plant.header.size() + paddingBytes, 0);
        Set(plant.header.data(), PlantHeader::blockSize, uint32_t(plant.header.size()));
    }
    return plant;
}

// A close during the catch-up: the worker stops between two ticks, and the
// shutdown waits for its saves (slow here: the plant is large) while it
// delivers sent messages, a logoff query among them.
TEST_F(ServerGuard, LogoffQueryDuringAShutdownThatWaitsForTheWorkerIsHarmless) {
    path = folder + "\\TEST.PLT";
    ASSERT_TRUE(WritePlant(path, PlantToCatchUp(96 << 20, true)));
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench, 30000));
    // Code 11 reads the plant: its limit while the server runs, 0 from the
    // start of the shutdown.
    LRESULT answer = 0;
    ASSERT_TRUE(WaitUntil([&] { return Answered(server, bench, HookQueryLimit, 2, &answer); }, 30000));
    EXPECT_EQ(answer, 512);
    // Close once the catch-up is under way, seen in the CPU time its worker uses.
    const double started = BusiestThreadMilliseconds(server.Id());
    ASSERT_TRUE(WaitUntil([&] { return BusiestThreadMilliseconds(server.Id()) > started + 200; }, 30000))
        << "the catch-up did not begin";
    const bool caughtUp = SavedSinceMark(path);
    server.Post(WM_CLOSE);
    bool answered = false;
    ASSERT_TRUE(WaitUntil(
        [&] { return (answered = Answered(server, bench, HookQueryLimit, 2, &answer)) && answer == 0; },
        30000))
        << "the shutdown did not begin: " << (answered ? "answered " : "no answer, ") << answer
        << ", exit code " << server.WaitExit(0);
    ASSERT_TRUE(Answered(server, bench, HookOpenDialog, 0, &answer));
    EXPECT_EQ(ShownWindows(server.Id()), 0) << "code 33 during the shutdown opens nothing";
    SetQueryPath(bench.shared, path);
    ASSERT_TRUE(Answered(server, bench, HookQueryPlantFile, 0, &answer));
    EXPECT_EQ(answer, 1) << "code 14 during the shutdown";
    EXPECT_EQ(server.Send(WM_QUERYENDSESSION), 1);
    server.Send(WM_ENDSESSION, TRUE);
    server.Post(WM_CLOSE);  // a second close on the way out
    EXPECT_EQ(server.WaitExit(120000), 0u) << "the server crashed or hung";

    Plant loaded;
    EXPECT_EQ(LoadPlantFile(path.c_str(), loaded), 0);
    EXPECT_TRUE(Flags(loaded) & CleanShutdown);
    EXPECT_GT(TickCount(loaded), 0u) << "what was caught up was saved";
    if (!caughtUp && TickCount(loaded) < kCatchUpTicksLimit) {
        // Cut short: the ticks not run are still owed at the next start.
        const int64_t owed = int64_t(time(nullptr)) - int64_t(uint32_t(Get(loaded.header.data(), PlantHeader::clock)));
        EXPECT_GE(owed / 60 + 1, int64_t(kCatchUpTicksLimit - TickCount(loaded)));
    }
    EXPECT_NE(GetFileAttributesA((folder + "\\TEST.PIM").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the picture is cached in " << folder;
}

TEST_F(ServerGuard, AfterACancelledLogoffTheServerOwnsNoPlantFileAndOpensNothing) {
    Run(PlantRecipe{});
    ASSERT_EQ(server.Send(WM_QUERYENDSESSION), 1);
    server.Send(WM_ENDSESSION, FALSE);  // the logoff was cancelled: the process lives on
    for (const std::string& query : {path, Upper(path), std::string("C:\\OTHER.PLT"), std::string()}) {
        SetQueryPath(bench.shared, query);
        EXPECT_EQ(server.Hook(bench, HookQueryPlantFile), 1) << query;
    }
    EXPECT_EQ(server.Hook(bench, HookOpenDialog), 0);
    PumpFor(300);
    EXPECT_EQ(ShownWindows(server.Id()), 0) << "no dialog after the shutdown";

    // Its plant file is free for a new server.
    ServerProcess next;
    ASSERT_TRUE(next.Start(path));
    EXPECT_TRUE(next.WaitRegistered(bench)) << "a new server for the plant";
    EXPECT_EQ(Close(), 0u);
    next.Post(WM_CLOSE);
    EXPECT_EQ(next.WaitExit(), 0u);
}

// --- one server per plant file ------------------------------------------------------

TEST_F(ServerGuard, SecondServerForTheSamePlantFileEndsWithCode1AndTouchesNothing) {
    folder = FreshFolder("Second Server");
    Run(PlantRecipe{}, "Fern.plt");
    server.Hook(bench, HookPauseWorker);  // no saves of its own meanwhile
    PumpFor(300);
    std::string dir = folder.substr(folder.find_last_of('\\') + 1);
    std::string parent = folder.substr(0, folder.find_last_of('\\'));
    const std::string tails[] = {
        path,
        Upper(path),
        "\"" + path + "\"",
        parent + "\\" + dir + "\\.\\Fern.plt",
    };
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail);
        MarkWriteTime(path);
        std::string before = ReadWholeFile(path);
        long registrations = bench.log->registerCalls;
        ServerProcess second;
        ASSERT_TRUE(second.Start(tail));
        EXPECT_EQ(second.WaitExit(), 1u);
        EXPECT_EQ(FindProcessWindow(second.Id(), "Verdigrove: Error", 0), nullptr) << "no box";
        EXPECT_EQ(bench.log->registerCalls, registrations);
        EXPECT_FALSE(SavedSinceMark(path));
        EXPECT_EQ(ReadWholeFile(path), before);
    }
    server.Hook(bench, HookResumeWorker);
    EXPECT_EQ(Close(), 0u);
}

// --- code 8 ---------------------------------------------------------------------------

struct BadRect {
    const char* name;
    RECT rect;
};

class ServerBadApplyRect : public ServerGuard, public ::testing::WithParamInterface<BadRect> {};

TEST_P(ServerBadApplyRect, ChangesNothingStored) {
    // Limits in pixels on 1024 x 768: width 51 to 512, height 76 to 576.
    Run(MakeDrawnPlant(PlantRecipe{}));
    ASSERT_TRUE(WaitFirstFrame());
    RECT rect = PlantRect();
    Plant before = Stored();
    SetEditRect(bench.shared, GetParam().rect);
    EXPECT_EQ(server.Hook(bench, HookApplyRect), 0);
    EXPECT_EQ(PlantRect(), rect);
    ASSERT_EQ(Close(), 0u);
    Plant after = Stored();
    // The placement fractions follow plantRect, checked above.
    for (Field<double> f : {PlantHeader::sizeScale, PlantHeader::anchorX, PlantHeader::anchorY})
        EXPECT_DOUBLE_EQ(HeaderDouble(after, f), HeaderDouble(before, f)) << "at " << f.offset;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBadApplyRect,
    ::testing::Values(BadRect{"WholeIntRange", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
                      BadRect{"ExtentOverflows", {-2000000000, 300, 2000000000, 400}},
                      BadRect{"NegativeWidth", {500, 300, 400, 420}},
                      BadRect{"ZeroHeight", {400, 300, 500, 300}},
                      BadRect{"LeftOfTheScreen", {-300, 300, -200, 420}},
                      BadRect{"BelowTheScreen", {400, 800, 500, 920}},
                      BadRect{"OnlyAnEdgeShown", {1020, 300, 1120, 420}},
                      BadRect{"WiderThanTheLimit", {0, 300, 700, 420}},
                      BadRect{"LowerThanTheLimit", {400, 300, 500, 340}}),
    [](const ::testing::TestParamInfo<BadRect>& info) { return std::string(info.param.name); });

TEST_F(ServerGuard, ApplyRectPartlyOffTheScreenWithinTheLimitsIsTaken) {
    Run(MakeDrawnPlant(PlantRecipe{}));
    ASSERT_TRUE(WaitFirstFrame());
    RECT rect = PlantRect();
    RECT moved = rect;
    OffsetRect(&moved, -rect.left - (rect.right - rect.left) / 2, 0);  // half off the left edge
    SetEditRect(bench.shared, moved);
    EXPECT_EQ(server.Hook(bench, HookApplyRect), 0);
    EXPECT_EQ(PlantRect(), moved);
}

// --- the pause of code 12 -----------------------------------------------------------

TEST_F(ServerGuard, PauseEndsWhenTheSurfaceThatAskedForItHasGone) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    Run(recipe);
    server.Hook(bench, HookPauseWorker);
    PumpFor(300);
    MarkWriteTime(path);
    uint32_t paused = TickCount(Stored());
    PumpFor(2500);
    ASSERT_FALSE(SavedSinceMark(path)) << "paused while the surface is there";
    DestroyWindow(bench.surface);
    bench.surface = nullptr;
    ASSERT_TRUE(WaitSaved(5000)) << "growth resumed";
    EXPECT_GT(TickCount(Stored()), paused);
}

// --- catch-up at start ----------------------------------------------------------------

// A plant with a long catch-up ahead: the main thread answers while the
// worker holds the plant lock.
TEST_F(ServerGuard, QueryPlantFileIsAnsweredWhileTheCatchUpRuns) {
    path = folder + "\\CATCHUP.PLT";
    ASSERT_TRUE(WritePlant(path, PlantToCatchUp()));
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench));
    SetQueryPath(bench.shared, path);
    DWORD_PTR answer = 99;
    ASSERT_TRUE(SendMessageTimeoutA(server.window, bench.shared->hookMessage, HookQueryPlantFile, 0,
                                    SMTO_NORMAL, 60000, &answer));
    bool caughtUp = SavedSinceMark(path);  // the first save follows the catch-up
    EXPECT_EQ(answer, 0u);
    EXPECT_FALSE(caughtUp) << "code 14 waited for the catch-up";
    EXPECT_TRUE(WaitSaved(120000)) << "the catch-up ended";
    EXPECT_EQ(TickCount(Stored()), kCatchUpTicksLimit);
    EXPECT_EQ(Close(), 0u);
}

}  // namespace
}  // namespace vgtest
