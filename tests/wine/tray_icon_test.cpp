// The control panel's notification-area icon and its care notices, end to
// end: the real Verdigrove.exe started hidden, as at logon, with real
// VGServer processes. A stand-in notification area, a hidden window of the
// shell tray's class "Shell_TrayWnd" in this process, receives what
// Shell_NotifyIcon sends (under Wine: WM_COPYDATA with shell32's own
// record of the icon); it proves what the panel asks of the shell, not how
// a shell shows it. Menus are driven with real keys, notices with the
// panel's own timer message.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/wallglint_win32.h"
#include "controlpanel/tray_icon.h"
#include "simulation/care_state.h"
#include "simulation/plant_layout.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

// The record Wine's shell32 hands the shell tray for every call.
struct WineNotifyData {
    // The handle is a 32-bit LONG here; Proc widens it through LONG_PTR before the cast, so that
    // it compares equal to the HWND other calls return for the same window.
    LONG window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    WCHAR tip[128];
    DWORD state;
    DWORD stateMask;
    WCHAR info[256];
    UINT timeout;
    WCHAR infoTitle[64];
    DWORD infoFlags;
    GUID guid;
};

// A copy that owns its strings. The WM_COPYDATA buffer is valid only while its message is handled,
// and the tests read the calls long after that.
struct TrayCall {
    DWORD message;  // NIM_ADD, NIM_MODIFY, NIM_DELETE
    HWND window;
    UINT id, flags, callbackMessage;
    std::wstring tip, info, infoTitle;
    bool accepted;
};

// The recorded state is static because Proc is a plain callback without an object. One instance at
// a time is the rule: a second one would clear and share the first one's records.
class StandInTray {
public:
    StandInTray() {
        // Cleared before the window exists, since calls can arrive from then on and must not mix
        // with those of an earlier test.
        calls.clear();
        icons.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Shell_TrayWnd";
        // The class is not unregistered, so from the second test on this fails and the window is
        // created from the class already there, with the same Proc. The result is therefore not
        // checked.
        RegisterClassA(&wc);
        // Topmost, so that it comes before Wine's own tray window.
        window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Shell_TrayWnd", "", WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~StandInTray() {
        if (window) DestroyWindow(window);
    }
    // FindWindowExA goes through the top-level windows in Z order, so the window found here is the
    // one a search by class name alone reaches. It is false too when the window could not be
    // created.
    bool First() const { return window && FindWindowExA(nullptr, nullptr, "Shell_TrayWnd", nullptr) == window; }

    static std::vector<TrayCall> calls;
    // Icons shown, as (window, id): a shell refuses to add one twice or to
    // change one it does not have.
    static std::vector<std::pair<HWND, UINT>> icons;
    // Explorer ended and started again: its notification area is empty.
    static void Restart() { icons.clear(); }
    HWND window = nullptr;

    // The calls of the icon's window, of one kind.
    static std::vector<TrayCall> Of(DWORD message, UINT flag = 0) {
        // With flag 0 the flags do not matter; otherwise one common bit is enough. Refused calls
        // are included, and the order of arrival is kept, so back() is the latest.
        std::vector<TrayCall> found;
        for (const TrayCall& c : calls)
            if (c.message == message && (!flag || (c.flags & flag))) found.push_back(c);
        return found;
    }
    static std::vector<TrayCall> Notices() {
        // NIF_INFO with an empty text takes a balloon away instead of showing one, and a refused
        // call shows nothing, so neither counts as a notice.
        std::vector<TrayCall> found;
        for (const TrayCall& c : Of(NIM_MODIFY, NIF_INFO))
            if (!c.info.empty() && c.accepted) found.push_back(c);
        return found;
    }
    // The tooltip shown now.
    static std::wstring Tip() {
        // A later call replaces the tip of an earlier one, and calls without NIF_TIP leave it as
        // it was. The result is empty until a tip has been sent.
        std::wstring tip;
        for (const TrayCall& c : calls)
            if ((c.message == NIM_ADD || c.message == NIM_MODIFY) && (c.flags & NIF_TIP)) tip = c.tip;
        return tip;
    }

private:
    // This runs on the test's thread, and only while that thread waits for or takes messages. The
    // panel stands still inside Shell_NotifyIcon until then, so a test must not block in a plain
    // wait while the panel may call the tray.
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // A shorter record cannot be read as WineNotifyData; it is answered with FALSE and
            // leaves no trace in calls.
            if (copy->cbData >= sizeof(WineNotifyData)) {
                const WineNotifyData* d = static_cast<const WineNotifyData*>(copy->lpData);
                // The kind of call travels in dwData, outside the record. The lengths are bounded
                // because a text that fills its array has no terminating zero.
                TrayCall c{DWORD(copy->dwData), HWND(LONG_PTR(d->window)), d->id, d->flags, d->callbackMessage,
                           std::wstring(d->tip, wcsnlen(d->tip, 128)), std::wstring(d->info, wcsnlen(d->info, 256)),
                           std::wstring(d->infoTitle, wcsnlen(d->infoTitle, 64)), true};
                const std::pair<HWND, UINT> key(c.window, c.id);
                auto shown = std::find(icons.begin(), icons.end(), key);
                // An add succeeds when the key is absent, a change or removal when it is present.
                // After Restart the first add is accepted, and the next one for the same window
                // and id is refused.
                if (c.message == NIM_ADD) c.accepted = shown == icons.end();
                if (c.message == NIM_MODIFY || c.message == NIM_DELETE) c.accepted = shown != icons.end();
                if (c.message == NIM_ADD && c.accepted) icons.push_back(key);
                if (c.message == NIM_DELETE && c.accepted) icons.erase(shown);
                // Recorded after the decision, so that the stored copy carries the right answer.
                calls.push_back(c);
                // This becomes the result of the sender's WM_COPYDATA, which is how a refusal gets
                // back to the other process.
                return c.accepted;
            }
            return FALSE;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
};
std::vector<TrayCall> StandInTray::calls;
std::vector<std::pair<HWND, UINT>> StandInTray::icons;

struct PlantSpec {
    const char* fileName;
    const char* plantName;
    double water;
    // A fraction of the full level, like water: 0.02 takes two hundredths of the full level each
    // tick.
    double waterPerTick;  // 0: the level stays
};

bool WritePlantFile(const std::string& path, const PlantSpec& spec) {
    PlantRecipe recipe;
    // With ticks of one second, waterPerTick is also the loss per second, which the waiting times
    // of the tests build on.
    recipe.tickSeconds = 1;
    Plant plant = MakePlant(recipe);
    uint8_t* h = plant.header.data();
    char* name = reinterpret_cast<char*>(h + PlantHeader::plantName);
    std::memset(name, 0, PlantHeader::plantNameSize);
    // The field is zeroed first so that no bytes of the old name remain behind a shorter one;
    // snprintf cuts a name that is too long and still ends it with a zero.
    std::snprintf(name, PlantHeader::plantNameSize, "%s", spec.plantName);
    Set(h, PlantHeader::waterLevel, spec.water);
    // Fertilizer lies exactly on its ideal, so water is the level by which the test plants differ.
    Set(h, PlantHeader::fertilizerLevel, 0.6);
    Set(h, PlantHeader::idealWater, 0.6);
    Set(h, PlantHeader::idealFertilizer, 0.6);
    if (spec.waterPerTick > 0) {
        // The profile's curves are the constant 1; water use is their product.
        const int32_t kind = Get(plant.elements.data(), ElementRecord::kind);
        // Both values are byte offsets from the start of the header: the first element leads to
        // its kind, and the kind to its profile, whose curve is borrowed below.
        const int32_t profile = Get(h + kind, ElementKind::profile);
        CurveRef one = Get(h + profile, KindProfile::growthByWater);
        Set(h, PlantHeader::waterUseByTemperature, one);
        Set(h, PlantHeader::useBySeason, one);
        // Changed after the two writes above, which stored the curve with its own factor. The
        // product is then 1 times 1 times waterPerTick; setting the factor earlier would multiply
        // it in three times.
        one.factor = spec.waterPerTick;
        Set(h, PlantHeader::waterUseByCount, one);
    }
    return WritePlant(path, plant);
}

class TrayIcon : public ControlPanelTest {
protected:
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
        // Servers still running from before would be counted by ListedServers and upset the exact
        // counts the tests wait for.
        EndAllServers();
        ControlPanelTest::SetUp();
        // The tray is a member and so exists before SetUp runs. This must hold before a panel
        // starts, or its first NIM_ADD would go to another tray window.
        ASSERT_TRUE(tray.First()) << "Shell_NotifyIcon would not reach the stand-in";
    }
    void TearDown() override {
        // A test that stopped at a failed assertion leaves its panel running. It is asked to quit
        // as Quit does, and the fixture's own WaitExit is used because the leaving panel may still
        // call the tray.
        if (panel.info.hProcess && panel.WaitExit(0) == STILL_ACTIVE) {
            if (HWND dialog = panel.WaitMainDialog(1000)) PostMessageA(dialog, WM_COMMAND, 7, 0);
            WaitExit();
        }
        EndAllServers();
    }

    void Sow(const std::vector<PlantSpec>& specs) {
        // The start list has slots of 16 bytes, each holding a file name and its ending zero;
        // unused slots stay zero. Two plants fill offsets 0 and 16, and 512 bytes have room for
        // 32. A name may have at most 15 characters.
        uint8_t list[512] = {};
        for (size_t i = 0; i < specs.size(); i++) {
            ASSERT_TRUE(WritePlantFile(dataDir + "\\" + specs[i].fileName, specs[i]));
            std::strcpy(reinterpret_cast<char*>(list + 16 * i), specs[i].fileName);
        }
        ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    }

    // Starts the panel hidden and waits for its icon and every server.
    void StartHidden(size_t plants) {
        ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
        ASSERT_TRUE(WaitUntil([&] { return !StandInTray::Of(NIM_ADD).empty(); }, 30000)) << "no icon";
        const TrayCall add = StandInTray::Of(NIM_ADD)[0];
        // The panel's notification window, taken from its own call. CheckCare, OpenMenu and the
        // click tests send to it, so StartHidden has to come before them.
        icon = add.window;
        DWORD owner = 0;
        GetWindowThreadProcessId(icon, &owner);
        ASSERT_EQ(owner, panel.Id()) << "the icon belongs to the control panel";
        EXPECT_EQ(add.flags & (NIF_ICON | NIF_MESSAGE | NIF_TIP), UINT(NIF_ICON | NIF_MESSAGE | NIF_TIP));
        EXPECT_EQ(add.callbackMessage, kTrayCallbackMessage);
        ASSERT_TRUE(WaitUntil([&] { return ListedServers().size() == plants; }, 30000)) << "servers";
        // The tooltip follows within its period.
        const std::wstring tip = plants == 1 ? L"Verdigrove: 1 plant"
                                             : L"Verdigrove: " + std::to_wstring(plants) + L" plants";
        EXPECT_TRUE(WaitUntil([&] { return StandInTray::Tip() == tip; }, 20000))
            << "tooltip " << std::string(StandInTray::Tip().begin(), StandInTray::Tip().end());
    }

    HWND ServerOf(const char* fileName) {
        std::vector<HWND> servers = ServersOf(dataDir + "\\" + fileName);
        // Null stands for no server and also for more than one, so a plant that runs twice fails
        // the callers' checks as well.
        return servers.size() == 1 ? servers[0] : nullptr;
    }
    DWORD ProcessOf(HWND window) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        return id;
    }
    // The care word of a running plant, as the panel asks for it.
    uint32_t Care(HWND server) {
        // Without an answer within five seconds this stays 0, which reads as a plant with no care
        // flags set. Callers that need a flag therefore keep asking or fail.
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(server, Wallglint_SharedMem->hookMessage, HookQueryCare, 0, SMTO_ABORTIFHUNG, 5000,
                            &answer);
        return uint32_t(answer);
    }
    // The panel's care check, at once (its timer message, sent).
    void CheckCare() {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(icon, WM_TIMER, kTrayCareTimer, 0, SMTO_ABORTIFHUNG, 30000, &result);
        PumpFor(50);
    }
    // Right click on the icon, as the shell tells it; waits for the menu.
    HWND OpenMenu() {
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 40, GetSystemMetrics(SM_CYSCREEN) - 10);
        // Posted, because a popup menu runs its own message loop until it closes and a send would
        // wait for that. The event travels in lParam.
        PostMessageA(icon, kTrayCallbackMessage, 1, WM_RBUTTONUP);
        HWND menu = nullptr;
        WaitUntil(
            [&] {
                // "#32768" is the system's class for menus, which other processes use as well,
                // hence the check of the owner. Each search goes on behind the window found
                // before; without a menu in time the result is null.
                for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32768", nullptr)) != nullptr;)
                    if (IsWindowVisible(w) && ProcessOf(w) == panel.Id()) menu = w;
                return menu != nullptr;
            },
            10000);
        return menu;
    }
    // The panel's exit, while this thread answers the stand-in tray's
    // messages (Shell_NotifyIcon waits for them).
    DWORD WaitExit(DWORD ms = 30000) {
        WaitUntil([&] { return panel.WaitExit(0) != STILL_ACTIVE; }, ms);
        // Still STILL_ACTIVE when the time ran out, so comparing with 0 catches both a panel that
        // hangs and one that ends with an error.
        return panel.WaitExit(0);
    }
    void Quit() {
        HWND dialog = panel.WaitMainDialog();
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, 7, 0);
        EXPECT_EQ(WaitExit(), 0u);
    }

    // Declared before the panel so that it is destroyed after it: the tray window outlasts the
    // panel object.
    StandInTray tray;
    PanelProcess panel;
    HWND icon = nullptr;
};

TEST_F(TrayIcon, HiddenStartAddsTheIconTaskbarCreatedAddsItAgainQuitRemovesIt) {
    Sow({{"SPIDER.PLT", "Spider Plant", 0.6, 0}, {"FERN.PLT", "Fern", 0.6, 0}});
    StartHidden(2);
    EXPECT_FALSE(panel.AnyWindowVisible()) << "hidden at logon, icon or not";

    // Explorer started again: every top-level window hears "TaskbarCreated".
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    StandInTray::Restart();
    // Restart empties the icons but keeps the calls, so the new add is recognised by the count
    // going up by one.
    const size_t adds = StandInTray::Of(NIM_ADD).size();
    SendMessageTimeoutA(icon, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ASSERT_EQ(StandInTray::Of(NIM_ADD).size(), adds + 1);
    EXPECT_TRUE(StandInTray::Of(NIM_ADD).back().accepted);
    EXPECT_EQ(StandInTray::Of(NIM_ADD).back().window, icon);
    // The message without a restart: the shell refuses a second icon, and
    // the panel keeps the one it has.
    SendMessageTimeoutA(icon, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ASSERT_FALSE(StandInTray::calls.empty());
    EXPECT_FALSE(StandInTray::Of(NIM_ADD).back().accepted);
    // After the refused add the panel falls back to changing the icon it has. That call is
    // accepted because the icon is still in the list.
    EXPECT_EQ(StandInTray::calls.back().message, DWORD(NIM_MODIFY));
    EXPECT_TRUE(StandInTray::calls.back().accepted);
    EXPECT_EQ(StandInTray::icons.size(), 1u);

    Quit();
    ASSERT_EQ(StandInTray::Of(NIM_DELETE).size(), 1u) << "Quit removes the icon";
    EXPECT_TRUE(StandInTray::icons.empty());
    EXPECT_EQ(StandInTray::Of(NIM_DELETE)[0].window, icon);
    EXPECT_EQ(StandInTray::Of(NIM_DELETE)[0].id, StandInTray::Of(NIM_ADD)[0].id);
}

TEST_F(TrayIcon, TheEndOfTheSessionRemovesTheIcon) {
    Sow({{"SPIDER.PLT", "Spider Plant", 0.6, 0}});
    StartHidden(1);
    // The system's own order: first the question, then WM_ENDSESSION, whose TRUE says that the
    // session really ends. Both are sent, so the removal has been recorded when the count is read.
    SendMessageTimeoutA(icon, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    SendMessageTimeoutA(icon, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ASSERT_EQ(StandInTray::Of(NIM_DELETE).size(), 1u);
    EXPECT_EQ(StandInTray::Of(NIM_DELETE)[0].window, icon);
}

TEST_F(TrayIcon, LeftClickShowsTheControlPanel) {
    Sow({{"SPIDER.PLT", "Spider Plant", 0.6, 0}});
    StartHidden(1);
    HWND dialog = panel.WaitMainDialog();
    ASSERT_NE(dialog, nullptr);
    for (UINT event : {UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK)}) {
        // Hidden again before each event, so that the window seen afterwards was shown by this
        // click and not by the one before.
        ShowWindowAsync(dialog, SW_HIDE);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 10000));
        PostMessageA(icon, kTrayCallbackMessage, 1, event);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 10000)) << event;
    }
}

TEST_F(TrayIcon, MenuListsTheRunningPlantsAndAnEntryOpensThatPlantsDialog) {
    Sow({{"SPIDER.PLT", "Spider Plant", 0.64, 0}, {"FERN.PLT", "Fern", 0.6, 0}});
    StartHidden(2);
    HWND spider = ServerOf("SPIDER.PLT"), fern = ServerOf("FERN.PLT");
    ASSERT_TRUE(spider && fern);

    // One entry per running plant, by name: Fern, then Spider Plant; each
    // is told apart by the dialog it opens.
    HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "no menu";
    SettleWindow(menu);
    TakeScreenshot("tray-menu");
    // A menu opened this way starts with no entry selected, so one Down reaches the first entry
    // and two reach the second.
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, 10000));
    HWND fernDialog = FindProcessWindow(ProcessOf(fern), "Fern", 15000);
    EXPECT_NE(fernDialog, nullptr) << "the first entry is the fern";
    // Looked for once without waiting, after the fern's dialog is up: the key must not have opened
    // the other plant's dialog too.
    EXPECT_EQ(FindProcessWindow(ProcessOf(spider), "Spider Plant", 0), nullptr);
    // A new dialog brings itself to the front once it is up; the next menu
    // comes after that, or the dialog would take its keys.
    WaitUntil([&] { return GetForegroundWindow() == fernDialog; }, 5000);

    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    SettleWindow(menu);
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    HWND spiderDialog = FindProcessWindow(ProcessOf(spider), "Spider Plant", 15000);
    EXPECT_NE(spiderDialog, nullptr) << "the second entry opens the spider plant's dialog";
    WaitUntil([&] { return GetForegroundWindow() == spiderDialog; }, 5000);
    TakeScreenshot("tray-menu-dialogs");

    // Quit from the menu: its last entry.
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    SettleWindow(menu);
    // With nothing selected, Up wraps round to the last entry, so the test need not know how many
    // entries there are.
    PressKey(VK_UP);
    PressKey(VK_RETURN);
    EXPECT_EQ(WaitExit(), 0u) << "Quit in the menu ends the control panel";
    EXPECT_EQ(StandInTray::Of(NIM_DELETE).size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return ListedServers().empty(); }, 30000)) << "and its plants";
}

TEST_F(TrayIcon, AThirstyPlantGetsOneNoticeAndItsClickOpensTheCarePage) {
    // The spider plant loses 0.02 a second from 0.5 and reaches 0.36 after seven ticks (0.5 - 7 *
    // 0.02). The first check, which expects no notice, has to fall within that time.
    Sow({{"SPIDER.PLT", "Spider Plant", 0.5, 0.02}, {"FERN.PLT", "Fern", 0.6, 0}});
    StartHidden(2);
    HWND spider = ServerOf("SPIDER.PLT");
    ASSERT_NE(spider, nullptr);
    CheckCare();
    EXPECT_TRUE(StandInTray::Notices().empty()) << "no plant needs care yet";

    // The water falls a fiftieth a second, below 36 % within seconds.
    ASSERT_TRUE(WaitUntil([&] { return (Care(spider) >> 24) & CareThirsty; }, 30000)) << "never thirsty";
    for (int i = 0; i < 4; i++) CheckCare();
    const std::vector<TrayCall> notices = StandInTray::Notices();
    ASSERT_EQ(notices.size(), 1u) << "one notice, however often the plants are asked";
    // The space after \x2014 matters: a hex digit directly behind it would be read as part of the
    // character's number.
    EXPECT_TRUE(notices[0].info ==
                L"Spider Plant is thirsty \x2014 double-click the plant or click here to water it");
    EXPECT_TRUE(notices[0].infoTitle == L"Verdigrove");
    EXPECT_EQ(notices[0].window, icon);

    // A click on the notice: the plant's dialog, on the Care tab.
    int32_t infoTab = 2;
    ASSERT_TRUE(WriteWholeFile(Settings().Path("SelTabIndex"), &infoTab, sizeof infoTab));
    PostMessageA(icon, kTrayCallbackMessage, 1, NIN_BALLOONUSERCLICK);
    HWND dialog = FindProcessWindow(ProcessOf(spider), "Spider Plant", 15000);
    ASSERT_NE(dialog, nullptr) << "the notice opened no dialog";
    HWND tabs = FindWindowExA(dialog, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_NE(tabs, nullptr);
    // This message carries no pointer, so it works on a control of another process.
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0) << "the Care tab";
}

struct QuietCase {
    const char* name;
    bool optionOff;
    bool fullScreen;
};

class TrayQuiet : public TrayIcon, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(TrayQuiet, NoNotice) {
    const QuietCase& c = GetParam();
    if (c.optionOff) {
        int32_t off = 0;
        ASSERT_TRUE(WriteWholeFile(Settings().Path(kCareNoticesName), &off, sizeof off));
    }
    // A level of 0.2 is below the 0.36 limit from the start, and a use of 0 keeps it there, so the
    // plant asks for care during the whole test.
    Sow({{"SPIDER.PLT", "Spider Plant", 0.2, 0}});
    StartHidden(1);
    HWND spider = ServerOf("SPIDER.PLT");
    ASSERT_NE(spider, nullptr);
    // Without this the silence expected below could come from a plant that needs nothing.
    ASSERT_TRUE((Care(spider) >> 24) & CareThirsty);

    HWND cover = nullptr;
    if (c.fullScreen) {
        cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "full screen", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(cover, nullptr);
        SetForegroundWindow(cover);
        // The cover must really be in front before the checks, or a notice could come rightly and
        // fail the test.
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == cover; }, 10000));
    }
    for (int i = 0; i < 2; i++) CheckCare();
    EXPECT_TRUE(StandInTray::Notices().empty());

    // And once the reason has gone, the notice comes.
    if (cover) DestroyWindow(cover);
    if (c.optionOff) {
        // Written while the panel runs: the notice that follows shows that the option takes effect
        // without a new start.
        int32_t on = 1;
        ASSERT_TRUE(WriteWholeFile(Settings().Path(kCareNoticesName), &on, sizeof on));
    }
    CheckCare();
    // The two silent checks must not have used up the notice: a plant passed over while the reason
    // held is still reported afterwards, once.
    EXPECT_EQ(StandInTray::Notices().size(), 1u);
}

// The case's name becomes part of the test's name, where googletest accepts letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(Reasons, TrayQuiet,
                         ::testing::Values(QuietCase{"OptionOff", true, false},
                                           QuietCase{"FullScreenProgram", false, true}),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// A stand-in plant server, registered with the hook library from this
// process, answers code 40 with a word of the case: the panel's rules on
// what a care state asks for, and the notice's words.
struct RuleCase {
    const char* name;
    uint32_t care;
    const wchar_t* notice;  // null: none
};

class TrayCareRules : public TrayIcon, public ::testing::WithParamInterface<RuleCase> {
protected:
    void TearDown() override {
        if (standIn) {
            // Taken off the list while the window handle is still valid, and before the base class
            // ends the servers that are listed.
            Wallglint_Unregister(standIn);
            DestroyWindow(standIn);
        }
        TrayIcon::TearDown();
    }
    static LRESULT CALLBACK StandInProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == Wallglint_SharedMem->hookMessage) {
            // The path asked about lies in the shared memory. The answer is 0 for a match,
            // ignoring case, and 1 for another file; turned round, the panel would take the plant
            // as not running.
            if (wParam == HookQueryPlantFile)
                return _strnicmp(Wallglint_SharedMem->queryPath, standInPath.c_str(), kQueryPathSize) ? 1 : 0;
            if (wParam == HookQueryCare) return LRESULT(standInCare);
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
    HWND standIn = nullptr;
    static std::string standInPath;
    static uint32_t standInCare;
};
std::string TrayCareRules::standInPath;
uint32_t TrayCareRules::standInCare = 0;

TEST_P(TrayCareRules, NoticeAsTheCareStateAsks) {
    const RuleCase& c = GetParam();
    // The plant is checked in the start list; the stand-in runs it already,
    // so the panel starts no server of its own for it.
    ASSERT_TRUE(WritePlantFile(dataDir + "\\IVY.PLT", {"IVY.PLT", "Ivy", 0.6, 0}));
    // The rest of the array is zero, so the list holds this one name in its first slot.
    uint8_t list[512] = "IVY.PLT";
    ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    // Set before the window is registered, because StandInProc answers from these two values as
    // soon as it is asked.
    standInPath = dataDir + "\\IVY.PLT";
    standInCare = c.care;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPlantServerClass;  // the hook library lists only windows of this class
    RegisterClassA(&wc);
    standIn = CreateWindowExA(0, wc.lpszClassName, "Verdigrove", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_NE(standIn, nullptr);
    ASSERT_TRUE(Wallglint_Register(standIn, standInPath.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return ListedServers().size() == 1; }, 10000));
    StartHidden(1);
    ASSERT_TRUE(IsWindow(standIn)) << "the panel closed the stand-in";
    CheckCare();
    // The second check shows that a care state that stays the same brings no second notice.
    CheckCare();
    ASSERT_TRUE(IsWindow(standIn));
    ASSERT_EQ(ListedServers().size(), 1u);
    const std::vector<TrayCall> notices = StandInTray::Notices();
    if (!c.notice) {
        EXPECT_TRUE(notices.empty());
        return;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].info == c.notice)
        << std::string(notices[0].info.begin(), notices[0].info.end());
}

constexpr uint32_t Word(uint32_t water, uint32_t fertilizer, uint32_t health, uint32_t flags) {
    // One byte each, from the lowest up, so every value must stay below 256. Word(20, 60, 90, 0)
    // is 0x005A3C14, and the flags come back with a shift by 24.
    return water | fertilizer << 8 | health << 16 | flags << 24;
}

// The cases fix the order and the limits: thirst goes before hunger and poor health, and health 69
// brings a notice while 70 does not. Automatic care and death silence even a thirsty plant, and a
// health of 0 without the dead flag, as in the all-zero word, brings none.
INSTANTIATE_TEST_SUITE_P(
    States, TrayCareRules,
    ::testing::Values(
        RuleCase{"Thirsty", Word(20, 60, 90, CareThirsty),
                 L"Ivy is thirsty \x2014 double-click the plant or click here to water it"},
        RuleCase{"ShortOfFertilizer", Word(60, 10, 90, CareHungry),
                 L"Ivy needs fertilizer \x2014 double-click the plant or click here to feed it"},
        RuleCase{"ThirstFirst", Word(20, 10, 40, CareThirsty | CareHungry),
                 L"Ivy is thirsty \x2014 double-click the plant or click here to water it"},
        RuleCase{"Ailing", Word(60, 60, 69, 0),
                 L"Ivy is not doing well \x2014 double-click the plant or click here to care for it"},
        RuleCase{"Healthy", Word(60, 60, 70, 0), nullptr},
        RuleCase{"AutomaticCare", Word(20, 10, 40, CareAutomatic | CareThirsty | CareHungry), nullptr},
        RuleCase{"Dead", Word(20, 60, 0, CareDead | CareThirsty), nullptr},
        RuleCase{"HealthUnknown", Word(60, 60, kCareHealthUnknown, 0), nullptr},
        RuleCase{"OldServerAnswersZero", 0, nullptr}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Without the stand-in: the icon goes to Wine's own shell tray, which shows
// the notice as a balloon; before the plant is thirsty it shows none.
class TrayIconWine : public ControlPanelTest {
protected:
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr);
        EndAllServers();
        ControlPanelTest::SetUp();
    }
    void TearDown() override {
        if (panel.info.hProcess && panel.WaitExit(0) == STILL_ACTIVE)
            if (HWND dialog = panel.WaitMainDialog(1000)) PostMessageA(dialog, WM_COMMAND, 7, 0);
        // No tray window lives in this process here, so a plain wait cannot hold up the leaving
        // panel.
        panel.WaitExit(30000);
        EndAllServers();
    }
    static DWORD ProcessOf(HWND window) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        return id;
    }
    HWND Balloon() const {
        // A balloon is a tooltip control with the style TTS_BALLOON. Those of the panel and of
        // this process are left out, so that what remains can be the shell's.
        for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, TOOLTIPS_CLASSA, nullptr)) != nullptr;)
            if (IsWindowVisible(w) && (GetWindowLongA(w, GWL_STYLE) & TTS_BALLOON) && ProcessOf(w) != panel.Id() &&
                ProcessOf(w) != GetCurrentProcessId())
                return w;
        return nullptr;
    }
    PanelProcess panel;
};

TEST_F(TrayIconWine, TheShellShowsTheNoticeOfAThirstyPlant) {
    ASSERT_NE(FindWindowExA(nullptr, nullptr, "Shell_TrayWnd", nullptr), nullptr) << "Wine's shell tray";
    uint8_t list[512] = {};
    ASSERT_TRUE(WritePlantFile(dataDir + "\\SPIDER.PLT", {"SPIDER.PLT", "Spider Plant", 0.5, 0.02}));
    std::strcpy(reinterpret_cast<char*>(list), "SPIDER.PLT");
    ASSERT_TRUE(WriteWholeFile(Settings().Path("StartPlants"), list, sizeof list));
    ASSERT_TRUE(panel.Start(SW_SHOWMINNOACTIVE));
    HWND icon = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The class name alone is not enough: the window must belong to the panel just
            // started, or the timer message would go elsewhere.
            icon = FindWindowExA(nullptr, nullptr, kTrayWindowClass, nullptr);
            return icon && ProcessOf(icon) == panel.Id();
        },
        30000));
    std::vector<HWND> servers;
    ASSERT_TRUE(WaitUntil([&] { return (servers = ServersOf(dataDir + "\\SPIDER.PLT")).size() == 1; }, 30000));
    auto check = [&] {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(icon, WM_TIMER, kTrayCareTimer, 0, SMTO_ABORTIFHUNG, 30000, &result);
    };
    check();
    PumpFor(500);
    // Checked while the water is still near 0.5. It also rules out a balloon from before, which
    // the search further down would take for the new one.
    EXPECT_EQ(Balloon(), nullptr) << "a notice before the plant needs care";
    ASSERT_TRUE(WaitUntil(
        [&] {
            DWORD_PTR care = 0;
            SendMessageTimeoutA(servers[0], Wallglint_SharedMem->hookMessage, HookQueryCare, 0, SMTO_ABORTIFHUNG,
                                5000, &care);
            return ((care >> 24) & CareThirsty) != 0;
        },
        30000));
    // The panel is asked only after the server itself reports thirst, so a balloon that stays away
    // is not a matter of timing in the plant.
    check();
    HWND balloon = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (balloon = Balloon()) != nullptr; }, 15000)) << "no balloon";
    SettleWindow(balloon);
    TakeScreenshot("tray-notice");
}

}  // namespace
}  // namespace vgtest
