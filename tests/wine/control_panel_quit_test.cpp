// The control panel never loses a plant and never runs twice, through the
// real Verdigrove.exe: the Delete question names the plant and a Quit while
// it is open deletes nothing; Del is Delete; Quit with a server that never
// answers hides the panel at once and ends within its bound, and a start
// meanwhile waits for it; two hidden starts at once leave one panel, also
// when "(DFC)Running" cannot be written; a normal start puts the checked
// plants on the desktop; a hidden start tells its troubles later.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/wallglint_win32.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"
#include "simulation/plant_layout.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

bool WritePlantFile(const std::string& path, const char* plantName) {
    Plant plant = MakePlant(PlantRecipe());
    char* name = reinterpret_cast<char*>(plant.header.data() + PlantHeader::plantName);
    std::memset(name, 0, PlantHeader::plantNameSize);
    std::snprintf(name, PlantHeader::plantNameSize, "%s", plantName);
    return WritePlant(path, plant);
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ControlPanelKeeps : public ControlPanelTest {
protected:
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
        EndAllServers();
        ControlPanelTest::SetUp();
        aloe = dataDir + "\\ALOE.PLT";
        fern = dataDir + "\\FERN.PLT";
        ASSERT_TRUE(WritePlantFile(aloe, "Aloe"));
        ASSERT_TRUE(WritePlantFile(fern, "Fern"));
        SetStartList("");
    }
    void TearDown() override { EndAllServers(); }

    void SetStartList(const char* first) {
        uint8_t list[512] = {};
        std::strncpy(reinterpret_cast<char*>(list), first, 15);
        ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    }
    // A normal start, its dialog shown and in front.
    HWND StartShown(PanelProcess& panel) {
        if (!panel.Start(SW_SHOWNORMAL)) return nullptr;
        HWND dialog = panel.WaitMainDialog();
        if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000)) return nullptr;
        SetForegroundWindow(dialog);
        WaitUntil([&] { return GetForegroundWindow() == dialog; }, 10000);
        return dialog;
    }
    // Item `index` selected with the keys in the list, which has the focus
    // when the dialog comes up.
    static void SelectItem(int index) {
        PressKey(VK_HOME);
        for (int i = 0; i < index; i++) PressKey(VK_DOWN);
    }
    static bool Selected(HWND list, int index) {
        return (SendMessageA(list, LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    }

    std::string aloe, fern;
};

TEST_F(ControlPanelKeeps, DeleteQuestionNamesThePlantAndAQuitSentMeanwhileDeletesNothing) {
    PanelProcess panel;
    HWND dialog = StartShown(panel);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 1024);
    SelectItem(0);
    ASSERT_TRUE(WaitUntil([&] { return Selected(list, 0); }, 10000));
    ClickAt(GetDlgItem(dialog, IDC_DELETE));
    HWND box = panel.WaitMessageBox();
    ASSERT_NE(box, nullptr);
    const std::string question = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(question.rfind("Delete the plant Aloe (ALOE.PLT)?", 0), 0u) << question;

    // As the setup program and the uninstaller ask the panel to end.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog, WM_COMMAND, IDC_QUIT, 0, SMTO_NORMAL, 5000, &ignored);
    EXPECT_EQ(panel.WaitExit(), 0u);
    EXPECT_TRUE(FileThere(aloe)) << "a question ended by the program's end is no answer";
    EXPECT_TRUE(FileThere(fern));
}

// (Delete after the selection was cleared is tested with the list itself:
// a click beside the items does not clear it in this list view.)
TEST_F(ControlPanelKeeps, DelIsDeleteForTheSelectedPlant) {
    PanelProcess panel;
    HWND dialog = StartShown(panel);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 1024);
    SelectItem(1);
    ASSERT_TRUE(WaitUntil([&] { return Selected(list, 1) && !Selected(list, 0); }, 10000));
    PressKey(VK_DELETE);
    HWND box = panel.WaitMessageBox();
    ASSERT_NE(box, nullptr) << "Del asks as Delete does";
    const std::string question = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(question.rfind("Delete the plant Fern (FERN.PLT)?", 0), 0u) << question;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !FileThere(fern); }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 10000));
    EXPECT_TRUE(FileThere(aloe));
}

// A top-level server window on a thread that never takes a message.
class HungServer {
public:
    HungServer() {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread([this, ready] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "VerdigroveMainWnd";
            RegisterClassA(&wc);
            window = CreateWindowExA(0, wc.lpszClassName, "Verdigrove", 0, 0, 0, 0, 0, nullptr, nullptr,
                                     wc.hInstance, nullptr);
            SetEvent(ready);
            WaitForSingleObject(release, 300000);
            DestroyWindow(window);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    ~HungServer() {
        SetEvent(release);
        thread.join();
        CloseHandle(release);
    }
    HWND window = nullptr;

private:
    HANDLE release = nullptr;
    std::thread thread;
};

TEST_F(ControlPanelKeeps, QuitWithAHungServerHidesAtOnceEndsWithinTheBoundAndASecondStartWaits) {
    HungServer hung;
    ASSERT_NE(hung.window, nullptr);
    PanelProcess first;
    HWND dialog = StartShown(first);
    ASSERT_NE(dialog, nullptr);
    ClickAt(GetDlgItem(dialog, IDC_QUIT));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000));
    EXPECT_EQ(first.WaitExit(0), STILL_ACTIVE) << "hidden before the servers have ended";

    // A start meanwhile finds the ending panel and waits for it.
    PanelProcess second;
    ASSERT_TRUE(second.Start(SW_SHOWNORMAL));

    // The hung server is passed over after the bound, and the user told.
    HWND box = first.WaitMessageBox(kStopBoundMs + 30000);
    ASSERT_NE(box, nullptr);
    const std::string text = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(text.rfind("1 of the plant programs did not end", 0), 0u) << text;
    EXPECT_EQ(second.WaitExit(0), STILL_ACTIVE) << "it waits";
    EXPECT_EQ(second.WaitMainDialog(0), nullptr) << "never two panels at once";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(first.WaitExit(), 0u);

    HWND next = second.WaitMainDialog(30000);
    ASSERT_NE(next, nullptr) << "the second start is the panel now";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(next) != 0; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return Settings().Running() == uint32_t(uintptr_t(next)); }, 10000));
}

// Two hidden starts at the same moment, as at a logon with two shortcuts;
// "(DFC)Running" also read-only, so that it cannot tell the second start.
class ControlPanelTwoStarts : public ControlPanelKeeps, public ::testing::WithParamInterface<bool> {};

TEST_P(ControlPanelTwoStarts, LeaveOnePanelWhoseSettingsSurvive) {
    const std::string running = Settings().Path("(DFC)Running");
    if (GetParam()) {
        Settings().SetRunning(0);
        ASSERT_TRUE(SetFileAttributesA(running.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    PanelProcess a, b;
    ASSERT_TRUE(a.Start(SW_SHOWMINNOACTIVE));
    ASSERT_TRUE(b.Start(SW_SHOWMINNOACTIVE));
    DWORD codeA = STILL_ACTIVE, codeB = STILL_ACTIVE;
    ASSERT_TRUE(WaitUntil(
        [&] {
            codeA = a.WaitExit(0);
            codeB = b.WaitExit(0);
            return codeA != STILL_ACTIVE || codeB != STILL_ACTIVE;
        },
        60000));
    PanelProcess& survivor = codeA == STILL_ACTIVE ? a : b;
    EXPECT_EQ(codeA == STILL_ACTIVE ? codeB : codeA, 0u) << "the second start ends with 0";
    HWND dialog = survivor.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    SettleWindow(dialog);
    EXPECT_EQ(survivor.WaitExit(0), STILL_ACTIVE) << "one panel runs";

    // Shown by a third start, which hands over; OK saves a new unit.
    PanelProcess third;
    ASSERT_TRUE(third.Start(SW_SHOWNORMAL));
    EXPECT_EQ(third.WaitExit(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000));
    SendMessageA(GetDlgItem(dialog, IDC_FAHRENHEIT), BM_CLICK, 0, 0);
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);  // its message box would hold a sent click
    vg::OptionsRecord stored = {};
    EXPECT_TRUE(WaitUntil([&] { return Settings().ReadOptions(&stored) && stored.temperatureUnit == 1; }, 10000));
    HWND box = survivor.WaitMessageBox();
    ASSERT_NE(box, nullptr) << "the restart message";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PostMessageA(dialog, WM_COMMAND, IDC_QUIT, 0);
    EXPECT_EQ(survivor.WaitExit(60000), 0u);
    ASSERT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.temperatureUnit, 1) << "no twin saved over it";
    SetFileAttributesA(running.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(RunningSetting, ControlPanelTwoStarts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ReadOnly") : std::string("Writable");
                         });

// "Please press Quit and restart the program": after that the checked
// plants are on the desktop without OK, as after any normal start.
TEST_F(ControlPanelKeeps, AfterTheRestartMessageANewStartBringsThePlantsBackWithoutOk) {
    SetStartList("ALOE.PLT");
    {
        PanelProcess panel;
        HWND dialog = StartShown(panel);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ServersOf(aloe).size() == 1; }, 30000)) << "started at once";
        EXPECT_TRUE(ServersOf(fern).empty()) << "only the checked plant";
        SendMessageA(GetDlgItem(dialog, IDC_FOLLOW_SCREEN_MODE), BM_CLICK, 0, 0);
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);  // its message box would hold a sent click
        HWND box = panel.WaitMessageBox();
        ASSERT_NE(box, nullptr) << "the restart message";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog); }, 10000));
        ClickAt(GetDlgItem(dialog, IDC_QUIT));
        const DWORD code = panel.WaitExit(60000);
        if (code != 0) TakeScreenshot("restart_message_quit_did_not_end");
        EXPECT_EQ(code, 0u) << "on the screen:\n" << DescribeVisibleWindows();
        EXPECT_TRUE(ListedServers().empty());
    }
    PanelProcess again;
    HWND dialog = StartShown(again);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ServersOf(aloe).size() == 1; }, 30000)) << "back without OK";
    vg::OptionsRecord stored = {};
    ASSERT_TRUE(Settings().ReadOptions(&stored));
    EXPECT_EQ(stored.followScreenMode, 1);
}

// At a hidden start at logon nobody could read a message: what the start
// has to tell waits for the dialog's first showing.
TEST_F(ControlPanelKeeps, AHiddenStartTellsItsTroublesAtTheFirstShowing) {
    uint8_t list[512] = {};
    for (int i = 1; i <= 18; i++) {
        char file[16], name[16];
        std::snprintf(file, sizeof file, "P%02d.PLT", i);
        std::snprintf(name, sizeof name, "Plant %02d", i);
        ASSERT_TRUE(WritePlantFile(dataDir + "\\" + file, name));
        std::memcpy(list + 16 * (i - 1), file, std::strlen(file));
    }
    ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([] { return ListedServers().size() == 17; }, 90000)) << "as many as can run";
    SettleWindow(dialog);
    EXPECT_FALSE(panel.AnyWindowVisible()) << "nothing shown at the hidden start";

    PanelProcess second;
    ASSERT_TRUE(second.Start(SW_SHOWNORMAL));
    EXPECT_EQ(second.WaitExit(), 0u);
    HWND box = panel.WaitMessageBox();
    ASSERT_NE(box, nullptr) << "told at the first showing";
    const std::string text = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(text.find("Plant 18 (P18.PLT)"), std::string::npos) << text;
    EXPECT_TRUE(IsWindowVisible(dialog));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PostMessageA(dialog, WM_COMMAND, IDC_QUIT, 0);
    EXPECT_EQ(panel.WaitExit(60000), 0u);
    EXPECT_TRUE(ListedServers().empty());
}

}  // namespace
}  // namespace vgtest
