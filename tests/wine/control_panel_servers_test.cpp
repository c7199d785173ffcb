// The control panel with its plants, end to end: started hidden with a start
// list of two plant files, both servers run (listed by the real hook
// library); unchecking a plant and OK closes its server and takes it off the
// start list; OK with a running plant checked starts no second server; Quit
// ends every server.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/wallglint_win32.h"
#include "simulation/plant_layout.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

bool WritePlantFile(const std::string& path, const char* plantName, COLORREF colour) {
    Plant plant = MakePlant(PlantRecipe());
    const std::vector<uint8_t> icon = SmallIcon(colour, true);
    std::memcpy(plant.header.data(), icon.data(), icon.size());
    char* name = reinterpret_cast<char*>(plant.header.data() + PlantHeader::plantName);
    std::memset(name, 0, PlantHeader::plantNameSize);
    std::snprintf(name, PlantHeader::plantNameSize, "%s", plantName);
    return WritePlant(path, plant);
}

std::vector<std::string> StoredStartList(const PanelSettings& settings) {
    std::vector<std::string> names;
    const std::string bytes = ReadWholeFile(settings.Path("StartPlants"));
    for (size_t slot = 0; slot + 16 <= bytes.size(); slot += 16)
        if (bytes[slot]) names.push_back(std::string(bytes.c_str() + slot));
    return names;
}

bool ItemChecked(HWND list, int index) {
    return (SendMessageA(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) ==
           INDEXTOSTATEIMAGEMASK(2);
}

class ControlPanelServers : public ControlPanelTest {
protected:
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
        EndAllServers();
        ControlPanelTest::SetUp();
        aloe = dataDir + "\\ALOE.PLT";
        fern = dataDir + "\\FERN.PLT";
        ASSERT_TRUE(WritePlantFile(aloe, "Aloe", RGB(60, 170, 60)));
        ASSERT_TRUE(WritePlantFile(fern, "Fern", RGB(30, 110, 200)));
        uint8_t list[512] = {};
        std::strcpy(reinterpret_cast<char*>(list), "ALOE.PLT");
        std::strcpy(reinterpret_cast<char*>(list + 16), "FERN.PLT");
        ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    }
    void TearDown() override { EndAllServers(); }

    // Shows the hidden instance the way a second start does.
    HWND ShowAgain(HWND dialog) {
        PanelProcess second;
        if (!second.Start(SW_SHOWNORMAL) || second.WaitExit() != 0) return nullptr;
        if (!WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000)) return nullptr;
        SetForegroundWindow(dialog);
        WaitUntil([&] { return GetForegroundWindow() == dialog; }, 10000);
        return dialog;
    }
    // Gives the list the focus and toggles the check mark of item `index`.
    void ToggleItem(HWND list, int index) {
        RECT r;
        GetWindowRect(list, &r);
        SetCursorPos(r.left + 20, r.bottom - 6);  // below the items
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        PressKey(VK_HOME);
        for (int i = 0; i < index; i++) PressKey(VK_DOWN);
        PressKey(VK_SPACE);
    }

    std::string aloe, fern;
};

TEST_F(ControlPanelServers, HiddenStartRunsTheListAndOkAndQuitControlTheServers) {
    PanelProcess panel;
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ServersOf(aloe).size() == 1 && ServersOf(fern).size() == 1; }, 30000))
        << "both plants of the start list run";
    EXPECT_FALSE(panel.AnyWindowVisible());
    EXPECT_EQ(Settings().Running(), uint32_t(uintptr_t(dialog)));
    const HWND aloeServer = ServersOf(aloe)[0];

    ASSERT_NE(ShowAgain(dialog), nullptr);
    HWND list = GetDlgItem(dialog, 1024);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(ItemChecked(list, 0));
    EXPECT_TRUE(ItemChecked(list, 1));
    SettleWindow(dialog);
    TakeScreenshot("control_panel_plant_list");

    // Fern (the second, sorted by name) unchecked, then OK.
    ToggleItem(list, 1);
    ASSERT_TRUE(WaitUntil([&] { return !ItemChecked(list, 1); }, 10000));
    EXPECT_TRUE(ItemChecked(list, 0));
    ClickAt(GetDlgItem(dialog, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return ServersOf(fern).empty(); }, 30000)) << "its server was closed";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000));
    EXPECT_EQ(StoredStartList(Settings()), std::vector<std::string>({"ALOE.PLT"}));

    // Fern checked again with Aloe still running: Fern starts, Aloe keeps
    // its one server.
    ASSERT_NE(ShowAgain(dialog), nullptr);
    ToggleItem(list, 1);
    ASSERT_TRUE(WaitUntil([&] { return ItemChecked(list, 1); }, 10000));
    ClickAt(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return ServersOf(fern).size() == 1; }, 30000));
    EXPECT_EQ(ServersOf(aloe), std::vector<HWND>({aloeServer})) << "no second server";
    EXPECT_EQ(ListedServers().size(), 2u);

    // Quit ends them all.
    PostMessageA(dialog, WM_COMMAND, 7, 0);
    EXPECT_EQ(panel.WaitExit(60000), 0u);
    EXPECT_TRUE(ListedServers().empty());
    EXPECT_EQ(Settings().Running(), 0u);
}

}  // namespace
}  // namespace vgtest
