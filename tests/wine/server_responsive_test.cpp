// A server that never freezes and cannot be hurt from outside: a long
// catch-up leaves the main thread free (hook codes answered, the dialog
// opens), its result is that of one advance, the end with the dialog open
// is prompt, OK reaches the file at once, and messages any program can post
// or send do no harm.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "resources/vgserver_ids.h"
#include "server/plant_file.h"
#include "simulation/advance.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

constexpr uint32_t kYearOfMinutes = 525600;

uint32_t TickCountOf(const Plant& p) { return Get(p.header.data(), PlantHeader::tickCount); }

// The hook message with a code, and how long the answer took (ms); false
// when no answer came within two seconds.
bool TimedHook(const ServerProcess& server, const HookBench& bench, WPARAM code, LPARAM lParam,
               DWORD* ms, LRESULT* result = nullptr) {
    DWORD_PTR answer = 0;
    const DWORD start = GetTickCount();
    const bool answered = SendMessageTimeoutA(server.window, bench.shared->hookMessage, code, lParam,
                                              SMTO_NORMAL, 2000, &answer) != 0;
    *ms = GetTickCount() - start;
    if (result) *result = LRESULT(answer);
    return answered;
}

struct DialogSearch {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM lParam) {
    DialogSearch* s = reinterpret_cast<DialogSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (process == s->process && std::string(name) == "#32770" && IsWindowVisible(window))
        s->found.push_back(window);
    return TRUE;
}

// The visible dialog boxes of a process.
std::vector<HWND> DialogsOf(DWORD process) {
    DialogSearch s = {process, {}};
    EnumWindows(CollectDialog, LPARAM(&s));
    return s.found;
}

// The plant of the shipped fern when it was built, else the drawn sample:
// clean shutdown, growing while off, greeted, cared for by the Automatic
// Care System so that it grows all through its year.
Plant YearBehindPlant(int32_t now) {
    Plant plant;
    const std::string species = EnvPath("VG_SPECIES_DIR");
    PlantRecipe recipe;
    if (species.empty() || !ReadPlant(species + "\\FERN.PLT", plant)) plant = MakeDrawnPlant(recipe);
    ApplySpec(plant, recipe);
    uint8_t* h = plant.header.data();
    Set(h, PlantHeader::tickSeconds, 60u);
    Set(h, PlantHeader::clock, int32_t(now - int32_t(kYearOfMinutes) * 60));
    Set(h, PlantHeader::flags, uint32_t(CleanShutdown | GrowWhileOff | WelcomeShown | AutoCare));
    return plant;
}

class ServerResponsive : public ServerFixture {
protected:
    // Writes the plant and starts its server, without waiting for a save.
    void StartOnly(const Plant& plant) {
        path = folder + "\\TEST.PLT";
        ASSERT_TRUE(WritePlant(path, plant));
        MarkWriteTime(path);
        ASSERT_TRUE(server.Start(path));
        ASSERT_TRUE(server.WaitRegistered(bench)) << "the server did not register";
    }

    HWND OpenDialog(DWORD ms) {
        server.Hook(bench, HookOpenDialog);
        HWND found = nullptr;
        WaitUntil(
            [&] {
                std::vector<HWND> d = DialogsOf(server.Id());
                if (d.size() == 1) found = d[0];
                return found != nullptr;
            },
            ms);
        return found;
    }
};

// During the catch-up of a year the main thread answers drawing,
// hit-testing and the control panel's query at once, and a double-click
// opens the dialog; the figures of the plant lock come with the close.
TEST_F(ServerResponsive, AYearBehindAnswersAndOpensTheDialogDuringItsCatchUp) {
    const std::string stats = folder + "\\lock-stats.txt";
    SetEnvironmentVariableA("VG_LOCK_STATS", stats.c_str());
    StartOnly(YearBehindPlant(int32_t(time(nullptr))));
    SetEnvironmentVariableA("VG_LOCK_STATS", nullptr);
    std::memcpy(bench.shared->queryPath, path.c_str(), path.size() + 1);

    DWORD longest = 0;
    int rounds = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 4000 && !SavedSinceMark(path)) {
        for (WPARAM code : {WPARAM(HookDraw), WPARAM(HookHitTest), WPARAM(HookQueryPlantFile)}) {
            DWORD ms = 0;
            LRESULT answer = 1;
            ASSERT_TRUE(TimedHook(server, bench, code, MAKELPARAM(450, 360), &ms, &answer))
                << "code " << code << " not answered within 2 s";
            EXPECT_LE(ms, 500u) << "code " << code;
            if (code == HookQueryPlantFile) {
                EXPECT_EQ(answer, 0);
            }
            if (ms > longest) longest = ms;
        }
        rounds++;
        PumpFor(20);
    }
    ASSERT_FALSE(SavedSinceMark(path)) << "the catch-up ended too soon to be probed";
    ASSERT_GT(rounds, 10);

    const DWORD asked = GetTickCount();
    HWND dialog = OpenDialog(1000);
    const DWORD opened = GetTickCount() - asked;
    ASSERT_NE(dialog, nullptr) << "no dialog within 1 s of code 33";
    EXPECT_FALSE(SavedSinceMark(path)) << "the catch-up was still running";
    TakeScreenshot("server_dialog_during_catch_up");
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 3000));

    EXPECT_EQ(Close(), 0u);
    std::string figures;
    ASSERT_TRUE(ReadWholeFile(stats, &figures)) << "no lock figures";
    std::cout << "[ figures  ] " << rounds << " rounds of codes 1, 4, 14; longest answer " << longest
              << " ms; dialog after " << opened << " ms\n"
              << figures;
    RecordProperty("lock_figures", figures);

    // The stop cut the catch-up short: the rest is still owed to the plant.
    Plant stored = Stored();
    const int64_t owed = int64_t(time(nullptr)) - int64_t(Get(stored.header.data(), PlantHeader::clock));
    EXPECT_GT(owed, 3600) << "clock moved to now although ticks were left";
    EXPECT_LT(TickCountOf(stored), kYearOfMinutes);
}

// The catch-up in parts gives the plant one advance gives: the same
// element records, care values and clock after the same ticks.
TEST_F(ServerResponsive, CatchUpGivesWhatOneAdvanceGives) {
    constexpr uint32_t kTicks = 2000;
    // The fern as compiled (the native build's vgplant grows the same bytes
    // as advancePlant here, see SimCrossBuild), else a plant of one root.
    Plant plant;
    const std::string species = EnvPath("VG_SPECIES_DIR");
    if (species.empty() || !ReadPlant(species + "\\FERN.PLT", plant)) plant = MakePlant(PlantRecipe{});
    Set(plant.header.data(), PlantHeader::tickSeconds, 60u);
    const int32_t now = int32_t(time(nullptr));
    // In the middle of a tick, so a second either side gives the same count.
    Set(plant.header.data(), PlantHeader::clock, int32_t(now - int32_t(kTicks) * 60 - 30));
    Set(plant.header.data(), PlantHeader::flags, uint32_t(CleanShutdown | GrowWhileOff | WelcomeShown));
    const DWORD started = GetTickCount();
    StartOnly(plant);
    ASSERT_TRUE(WaitSaved(60000)) << "no first save";
    Plant stored = Stored();
    ASSERT_EQ(TickCountOf(stored), kTicks);

    // The server seeds its generator with the start time and its window.
    bool matched = false;
    for (int32_t t = now - 2; t <= now + int32_t((GetTickCount() - started) / 1000) + 2 && !matched; t++) {
        Plant expected = plant;
        expected.randomState = uint32_t(t) + uint32_t(uintptr_t(server.window));
        advancePlant(expected, kTicks);
        const size_t bytes = size_t(ElementCount(expected)) * ElementSize(expected);
        if (ElementCount(expected) != ElementCount(stored) || stored.elements.size() < bytes) continue;
        if (std::memcmp(expected.elements.data(), stored.elements.data(), bytes) != 0) continue;
        matched = true;
        for (Field<double> f : {PlantHeader::waterLevel, PlantHeader::fertilizerLevel,
                                PlantHeader::waterTarget, PlantHeader::nutrientTarget})
            EXPECT_EQ(Get(stored.header.data(), f), Get(expected.header.data(), f));
        EXPECT_EQ(Get(stored.header.data(), PlantHeader::clock),
                  Get(expected.header.data(), PlantHeader::clock));
    }
    EXPECT_TRUE(matched) << "no seed gives the server's plant";
    if (!species.empty()) {
        EXPECT_GT(ElementCount(stored), 10u) << "the fern grew";
    }
}

// A plant whose clock stands in 1970 (all flags set) starts, answers, and
// catches up at most a year of minute ticks.
TEST_F(ServerResponsive, ClockIn1970CatchesUpOnlyItsBound) {
    Plant plant = MakePlant(PlantRecipe{});
    Set(plant.header.data(), PlantHeader::clock, int32_t(86400));
    Set(plant.header.data(), PlantHeader::flags, uint32_t(0xFFFFFFFFu));
    StartOnly(plant);
    DWORD ms = 0;
    std::memcpy(bench.shared->queryPath, path.c_str(), path.size() + 1);
    ASSERT_TRUE(TimedHook(server, bench, HookQueryPlantFile, 0, &ms));
    EXPECT_LE(ms, 500u);
    ASSERT_TRUE(WaitSaved(120000)) << "the catch-up did not end";
    Plant stored = Stored();
    EXPECT_EQ(TickCountOf(stored), kYearOfMinutes);
    const int64_t lag = int64_t(time(nullptr)) - int64_t(Get(stored.header.data(), PlantHeader::clock));
    EXPECT_GE(lag, 0);
    EXPECT_LT(lag, 600) << "the clock ends near now";
}

// WM_CLOSE with the dialog open: the dialog's own report of its close is
// taken during the shutdown, which then goes on at once.
TEST_F(ServerResponsive, CloseWithTheDialogOpenEndsPromptly) {
    Run(MakeDrawnPlant(PlantRecipe{}));
    ASSERT_TRUE(WaitFirstFrame());
    ASSERT_NE(OpenDialog(5000), nullptr);
    const DWORD start = GetTickCount();
    server.Post(WM_CLOSE);
    ASSERT_EQ(server.WaitExit(4000), 0u) << "the server waited for a report it had dropped";
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(HookBench::dialogClosedNotices, 1);
    EXPECT_EQ(bench.shared->editingServer, 0u);
    std::cout << "[ figures  ] close with the dialog open: " << took << " ms\n";

    // Without a dialog, for comparison.
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench));
    ASSERT_TRUE(WaitSaved());
    const DWORD plain = GetTickCount();
    server.Post(WM_CLOSE);
    ASSERT_EQ(server.WaitExit(4000), 0u);
    std::cout << "[ figures  ] close without a dialog: " << GetTickCount() - plain << " ms\n";
}

// OK reaches the plant file at once: a server killed a second later has
// saved the new water (its ticks are a minute apart).
TEST_F(ServerResponsive, OkIsSavedAtOnce) {
    Plant plant = MakeDrawnPlant(PlantRecipe{});
    Set(plant.header.data(), PlantHeader::waterLevel, 0.25);
    Run(plant);
    ASSERT_TRUE(WaitFirstFrame());
    HWND dialog = OpenDialog(5000);
    ASSERT_NE(dialog, nullptr);
    HWND care = nullptr;
    for (HWND page = FindWindowExA(GetDlgItem(dialog, IDC_PAGE_TABS), nullptr, nullptr, nullptr); page;
         page = FindWindowExA(GetDlgItem(dialog, IDC_PAGE_TABS), page, nullptr, nullptr))
        if (GetDlgItem(page, IDC_WATER_BUTTON)) care = page;
    ASSERT_NE(care, nullptr);
    // One step of the water button, as its click gives.
    SendMessageA(GetDlgItem(care, IDC_WATER_BUTTON), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(GetDlgItem(care, IDC_WATER_BUTTON), WM_LBUTTONUP, 0, 0);
    PumpFor(50);
    MarkWriteTime(path);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    const bool saved = WaitUntil([&] { return SavedSinceMark(path); }, 5000);
    PumpFor(100);  // the save's write under way
    server.Kill();
    ASSERT_TRUE(saved) << "no save soon after OK";
    Plant stored;
    ASSERT_TRUE(ReadPlant(path, stored));
    EXPECT_GT(Get(stored.header.data(), PlantHeader::waterLevel), 0.25 + 0.005);
}

// Messages with pointers, posted as any program can post them, and a code
// 34 sent from outside while the dialog is open: the server lives, keeps
// one dialog, and that dialog closes normally.
TEST_F(ServerResponsive, MessagesFromOutsideDoNoHarm) {
    Run(MakeDrawnPlant(PlantRecipe{}));
    ASSERT_TRUE(WaitFirstFrame());
    HWND dialog = OpenDialog(5000);
    ASSERT_NE(dialog, nullptr);
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    HWND page = FindWindowExA(tabs, nullptr, nullptr, nullptr);
    const LPARAM junk = LPARAM(0x00001234);
    for (HWND target : {dialog, server.window, tabs, page}) {
        for (UINT message : {UINT(WM_NOTIFY), UINT(WM_COPYDATA), UINT(WM_SETTEXT), UINT(WM_DRAWITEM),
                             UINT(WM_WINDOWPOSCHANGING), UINT(WM_INITDIALOG), UINT(WM_USER + 7),
                             UINT(0x1300 + 4) /* TCM_GETITEMA */})
            PostMessageA(target, message, 0, junk);
    }
    std::memcpy(bench.shared->queryPath, path.c_str(), path.size() + 1);
    DWORD ms = 0;
    LRESULT answer = 1;
    ASSERT_TRUE(TimedHook(server, bench, HookQueryPlantFile, 0, &ms, &answer)) << "the server died";
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(IsWindow(dialog));

    // Code 34 from outside is not the dialog's report; 33 brings the same
    // dialog to the front.
    server.Hook(bench, HookDialogClosed);
    EXPECT_EQ(bench.shared->editingServer, uint32_t(uintptr_t(server.window)));
    server.Hook(bench, HookOpenDialog);
    PumpFor(300);
    std::vector<HWND> dialogs = DialogsOf(server.Id());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], dialog);

    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 3000));
    EXPECT_EQ(bench.shared->editingServer, 0u);
    EXPECT_TRUE(DialogsOf(server.Id()).empty()) << "no frame left behind";
    EXPECT_EQ(Close(), 0u);
}

}  // namespace
}  // namespace vgtest
