// The plant dialog's frame and the welcome box, in real VGServer processes
// beside the stand-in hook library: the live windows against their control
// tables, tabs and tooltips, the placement beside plants at the screen's
// edges, OK, Cancel, Esc and F1 through real input, the commit into the
// plant file, the "Verdigrove" button, the last tab, and the welcome box of
// a new plant.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/config_store.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

constexpr const char* kPlantTitle = "Test Plant";
constexpr const char* kWelcomeTitle = "Welcome to Verdigrove";

// --- windows of another process -----------------------------------------------

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The live text, also of an edit control (WM_GETTEXT is carried across).
std::string TextOf(HWND window) {
    char text[512] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}

struct DescendantSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchDescendant(HWND child, LPARAM lParam) {
    DescendantSearch* s = reinterpret_cast<DescendantSearch*>(lParam);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}

// The first descendant with this control id, pages included.
HWND Descendant(HWND window, int id) {
    DescendantSearch s = {id, nullptr};
    EnumChildWindows(window, MatchDescendant, LPARAM(&s));
    return s.found;
}

// A control's rectangle in its dialog's client coordinates.
RECT RectInParent(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Memory in another process, for the common controls' messages that
// carry pointers.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size)
        : process_(process),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~RemoteMemory() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    char* At(size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const {
        return WriteProcessMemory(process_, At(offset), data, size, nullptr) != 0;
    }
    bool Read(size_t offset, void* data, size_t size) const {
        return ReadProcessMemory(process_, At(offset), data, size, nullptr) != 0;
    }
    bool Valid() const { return address_ != nullptr; }

private:
    HANDLE process_;
    void* address_;
};

// --- dialog units ------------------------------------------------------------------

void AppendWord(std::vector<WORD>& t, WORD w) { t.push_back(w); }
void AppendText(std::vector<WORD>& t, const wchar_t* s) {
    do t.push_back(WORD(*s)); while (*s++);
}

INT_PTR CALLBACK EmptyDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// Dialog units to pixels as a dialog with the font "MS Sans Serif" 8 pt
// has them: the conversion the dialog manager made for the live windows.
class DialogUnits {
public:
    DialogUnits() {
        std::vector<WORD> t;
        DLGTEMPLATE head = {WS_POPUP | DS_SETFONT, 0, 0, 0, 0, 100, 100};
        const WORD* w = reinterpret_cast<const WORD*>(&head);
        t.insert(t.end(), w, w + sizeof head / 2);
        AppendWord(t, 0);  // no menu
        AppendWord(t, 0);  // standard class
        AppendText(t, L"");
        AppendWord(t, 8);
        AppendText(t, L"MS Sans Serif");
        dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATE>(t.data()), nullptr,
                                             EmptyDialogProc, 0);
    }
    ~DialogUnits() {
        if (dialog_) DestroyWindow(dialog_);
    }
    // Position and size are converted each on its own, as for a template.
    RECT Pixels(int x, int y, int w, int h) const {
        RECT r = {x, y, w, h};
        MapDialogRect(dialog_, &r);
        return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
    }

private:
    HWND dialog_ = nullptr;
};

// --- input -------------------------------------------------------------------------

void MouseButton(DWORD flags) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

POINT CentreOnScreen(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickAt(POINT p) {
    SetCursorPos(p.x, p.y);
    WaitUntil(
        [&] {
            POINT now;
            return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
        },
        1000);
    PumpFor(50);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    PumpFor(50);
    MouseButton(MOUSEEVENTF_LEFTUP);
    PumpFor(50);
}

void Click(HWND control) { ClickAt(CentreOnScreen(control)); }

void PressKey(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
    PumpFor(30);
}

void TypeText(const char* text) {
    for (const char* c = text; *c; c++) PressKey(WORD(VkKeyScanA(*c) & 0xFF));
}

// --- settings of the bench's user ------------------------------------------------

void WriteSelectedTab(int32_t index) {
    ConfigWrite("SelTabIndex", kNoIndex, &index, sizeof index, kScopeUser);
}

int32_t ReadSelectedTab() {
    int32_t index = -100;
    ConfigRead("SelTabIndex", kNoIndex, &index, sizeof index, kScopeUser);
    return index;
}

void WriteTemperatureUnit(int32_t unit) {
    OptionsRecord options;
    ConfigRead("Options", kNoIndex, &options, sizeof options, kScopeUser);
    options.temperatureUnit = unit;
    ConfigWrite("Options", kNoIndex, &options, sizeof options, kScopeUser);
}

// A 32 x 32 icon at 4 bits per pixel: a green square on white, as a plant
// file begins.
std::vector<uint8_t> GreenIcon() {
    const uint32_t imageSize = 40 + 16 * 4 + 32 * 16 + 32 * 4;
    std::vector<uint8_t> ico(6 + 16 + imageSize, 0);
    auto put16 = [&](size_t at, uint32_t v) { std::memcpy(&ico[at], &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&ico[at], &v, 4); };
    put16(2, 1);
    put16(4, 1);
    ico[6] = 32;
    ico[7] = 32;
    put16(10, 1);
    put16(12, 4);
    put32(14, imageSize);
    put32(18, 22);
    put32(22, 40);
    put32(26, 32);
    put32(30, 64);  // colour rows and mask
    put16(34, 1);
    put16(36, 4);
    const size_t palette = 22 + 40;
    ico[palette + 4 + 1] = 160;                                     // 1: green
    for (int i = 0; i < 3; i++) ico[palette + 8 + i] = 255;        // 2: white
    const size_t rows = palette + 64;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const int index = (x >= 6 && x < 26 && y >= 6 && y < 26) ? 1 : 2;
            ico[rows + y * 16 + x / 2] |= uint8_t(x % 2 ? index : index << 4);
        }
    return ico;  // mask all 0: opaque
}

// --- the fixture -------------------------------------------------------------------

// Care and appearance values of the test plants, all distinct.
struct CareValues {
    double water = 0.5, fertilizer = 0.4, light = 0.3, temperature = 18;
    double idealWater = 0.9, idealFertilizer = 0.7, idealLight = 0.8, idealTemperature = 23;
    double brightness = 0;
    uint32_t potColor = 0x10203000, saucerColor = 0x40506000;
    uint32_t defaultPotColor = 0x11223300, defaultSaucerColor = 0x44556600;
    uint32_t tickCount = 0;
};

class PlantDialog : public ServerFixture {
protected:
    void SetUp() override {
        InitDataDirectories();
        WriteSelectedTab(kPageCare);
        WriteTemperatureUnit(0);
    }
    void TearDown() override {
        WriteSelectedTab(kPageCare);
        WriteTemperatureUnit(0);
    }

    static Plant MakeCarePlant(PlantRecipe recipe, const CareValues& v) {
        Plant plant = MakeDrawnPlant(recipe);
        uint8_t* h = HeaderBytes(plant);
        std::vector<uint8_t> icon = GreenIcon();
        std::memcpy(h, icon.data(), icon.size());
        Set(h, PlantHeader::waterLevel, v.water);
        Set(h, PlantHeader::fertilizerLevel, v.fertilizer);
        Set(h, PlantHeader::light, v.light);
        Set(h, PlantHeader::temperature, v.temperature);
        Set(h, PlantHeader::idealWater, v.idealWater);
        Set(h, PlantHeader::idealFertilizer, v.idealFertilizer);
        Set(h, PlantHeader::idealLight, v.idealLight);
        Set(h, PlantHeader::idealTemperature, v.idealTemperature);
        Set(h, PlantHeader::brightness, v.brightness);
        Set(h, PlantHeader::potColor, v.potColor);
        Set(h, PlantHeader::saucerColor, v.saucerColor);
        Set(h, PlantHeader::defaultPotColor, v.defaultPotColor);
        Set(h, PlantHeader::defaultSaucerColor, v.defaultSaucerColor);
        Set(h, PlantHeader::tickCount, v.tickCount);
        return plant;
    }

    // A plant that has greeted its user already.
    void Start(PlantRecipe recipe = PlantRecipe{}, const CareValues& values = CareValues{}) {
        recipe.flags |= WelcomeShown;
        care = values;
        Run(MakeCarePlant(recipe, values));
        ASSERT_TRUE(WaitFirstFrame());
        rect = PlantRect();
    }

    HWND Open() {
        server.Hook(bench, HookOpenDialog);
        dialog = FindProcessWindow(server.Id(), kPlantTitle, 5000);
        if (dialog) WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 3000);
        return dialog;
    }

    // The dialog in front, so that keys and clicks reach it.
    bool BringToFront() {
        return WaitUntil(
            [&] {
                if (GetForegroundWindow() == dialog) return true;
                SetForegroundWindow(dialog);
                return false;
            },
            3000);
    }

    HWND Control(int id) { return Descendant(dialog, id); }

    // The plant painted into the surface, for the screenshots; true once
    // its pixels show (the first frame may still be on its way).
    bool DrawPlant() {
        RGNDATAHEADER head = {};
        head.dwSize = sizeof head;
        head.iType = RDH_RECTANGLES;
        head.nCount = 1;
        head.nRgnSize = sizeof(RECT);
        RECT all = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        std::memcpy(bench.shared->clipRegion, &head, sizeof head);
        std::memcpy(bench.shared->clipRegion + sizeof head, &all, sizeof all);
        RECT visible;
        IntersectRect(&visible, &rect, &all);
        return WaitUntil(
            [&] {
                InvalidateRect(bench.surface, nullptr, TRUE);
                UpdateWindow(bench.surface);
                GdiFlush();
                MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
                ScreenPixels(RECT{0, 0, 1, 1});
                server.Hook(bench, HookDraw);
                if (dialog) RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
                PumpFor(200);
                RECT frame = {};
                if (dialog) GetWindowRect(dialog, &frame);
                std::vector<COLORREF> pixels = ScreenPixels(visible);
                size_t i = 0;
                for (LONG y = visible.top; y < visible.bottom; y++)
                    for (LONG x = visible.left; x < visible.right; x++, i++)
                        if (!PtInRect(&frame, POINT{x, y}) && pixels[i] != HookBench::kBackground)
                            return true;
                return false;
            },
            8000);
    }

    bool WaitClosed() {
        return WaitUntil([&] { return !IsWindow(dialog); }, 5000);
    }

    void SelectTab(int index) {
        HWND tabs = Control(IDC_PAGE_TABS);
        RECT item = {};
        RemoteMemory remote(server.info.hProcess, sizeof item);
        ASSERT_TRUE(remote.Valid());
        ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, index, LPARAM(remote.At(0))));
        remote.Read(0, &item, sizeof item);
        POINT p = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(tabs, &p);
        ClickAt(p);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == index; }, 3000));
        // The page is shown when the dialog has handled the change, a little
        // after the selection moves; a click before that lands on the old page.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Page(index)) != 0; }, 3000));
    }

    HWND Page(int index) {
        static const int kFirstControl[kPageCount] = {IDC_WATER_BAR, IDC_GROW_WHILE_OFF,
                                                      IDC_HEALTH_BAR};
        HWND control = Control(kFirstControl[index]);
        return control ? GetParent(control) : nullptr;
    }

    // Types the text into the brightness edit of the Options page.
    bool TypeBrightness(const std::string& typed) {
        SelectTab(kPageOptions);
        HWND edit = Control(IDC_BRIGHTNESS_EDIT);
        Click(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        TypeText(typed.c_str());
        return WaitUntil([&] { return TextOf(edit) == typed; }, 3000);
    }

    // The plant as stored after the server has ended (its last save).
    Plant StoredAfterClose() {
        EXPECT_EQ(Close(), 0u);
        Plant plant;
        EXPECT_TRUE(ReadPlant(path, plant));
        return plant;
    }

    CareValues care;
    RECT rect = {};
    HWND dialog = nullptr;
};

double HeaderDoubleOf(const Plant& p, Field<double> f) { return Get(HeaderBytes(p), f); }
uint32_t HeaderWordOf(const Plant& p, Field<uint32_t> f) { return Get(HeaderBytes(p), f); }

// --- the live windows against their tables -------------------------------------------

struct ControlRow {
    int id;
    const char* className;
    DWORD styleMask;  // the bits of the style that must match
    DWORD style;
    const char* text;  // null: not compared
    RECT units;        // x, y, w, h in dialog units
    bool sizeFixed;    // false: an icon static takes its icon's size
};

const ControlRow kFrameControls[] = {
    {IDOK, "Button", 0x0F, BS_DEFPUSHBUTTON, "OK", {119, 166, 50, 14}, true},
    {IDCANCEL, "Button", 0x0F, BS_PUSHBUTTON, "Cancel", {174, 166, 50, 14}, true},
    {IDC_CONTROL_PANEL_BUTTON, "Button", 0x0F, BS_PUSHBUTTON, "Verdigrove", {5, 166, 50, 14}, true},
    {IDC_PAGE_TABS, WC_TABCONTROLA, 0, 0, nullptr, {4, 3, 220, 159}, true},
};

const ControlRow kWelcomeControls[] = {
    {IDC_WELCOME_ICON, "Static", SS_TYPEMASK, SS_ICON, nullptr, {5, 5, 20, 20}, false},
    {IDC_WELCOME_NAME, "Static", SS_TYPEMASK, SS_LEFT, kPlantTitle, {35, 5, 155, 10}, true},
    {IDC_WELCOME_TEXT, "Static", SS_TYPEMASK, SS_LEFT,
     "Your new plant needs to be watered and fertilized and you should adjust light and "
     "temperature of the plant environment. All this can be done in the Verdigrove dialog, "
     "which is displayed when you double-click the plant.",
     {35, 15, 155, 40}, true},
    {IDOK, "Button", 0x0F, BS_DEFPUSHBUTTON, "OK", {73, 60, 50, 14}, true},
};

template <size_t N>
void ExpectControls(HWND dialog, const ControlRow (&rows)[N]) {
    DialogUnits units;
    for (const ControlRow& row : rows) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        HWND control = GetDlgItem(dialog, row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), row.className);
        EXPECT_EQ(DWORD(GetWindowLongA(control, GWL_STYLE)) & row.styleMask, row.style);
        EXPECT_TRUE(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE);
        if (row.text) {
            EXPECT_EQ(TextOf(control), row.text);
        }
        RECT expected = units.Pixels(row.units.left, row.units.top, row.units.right, row.units.bottom);
        RECT actual = RectInParent(control);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        if (row.sizeFixed) {
            EXPECT_EQ(actual.right, expected.right);
            EXPECT_EQ(actual.bottom, expected.bottom);
        }
    }
}

void ExpectClientSize(HWND dialog, int widthUnits, int heightUnits) {
    DialogUnits units;
    RECT expected = units.Pixels(0, 0, widthUnits, heightUnits);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
}

// Tooltip texts by control id, frame and pages.
const struct {
    int id;
    const char* text;
} kTooltips[] = {
    {1, "Save Changes"}, {2, "Cancel Changes"}, {1000, "Fertilizer Level"},
    {1001, "Water Level"}, {1003, "Default Colors"}, {1004, "ACS"},
    {1006, "Default Size and Position"}, {1008, "Grow Always"}, {1011, "Custom Color"},
    {1012, "Custom Color"}, {1013, "Brightness Correction"}, {1020, "Light Level"},
    {1021, "Temperature"}, {1024, "Pure Fertilizer"}, {1025, "Blazing Sunllight"},
    {1026, "Hot"}, {1027, "Wet"}, {1029, "Light Level Indicator"}, {1030, "Barren"},
    {1031, "Darkness"}, {1032, "Cold"}, {1033, "Dry"}, {1047, "Average Temperature"},
    {1048, "Plant Health"}, {1049, "Fertilize"}, {1050, "Water"},
    {1059, "Show Verdigrove Main Dialog"},
};

struct OwnedSearch {
    HWND owner;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchOwned(HWND window, LPARAM lParam) {
    OwnedSearch* s = reinterpret_cast<OwnedSearch*>(lParam);
    if (GetWindow(window, GW_OWNER) != s->owner || ClassOf(window) != s->className) return TRUE;
    s->found = window;
    return FALSE;
}

struct ToolEntry {
    int id;
    std::string text;
    bool operator<(const ToolEntry& o) const {
        return id != o.id ? id < o.id : text < o.text;
    }
    bool operator==(const ToolEntry& o) const { return id == o.id && text == o.text; }
};

std::ostream& operator<<(std::ostream& out, const ToolEntry& e) {
    return out << e.id << " \"" << e.text << "\"";
}

TEST_F(PlantDialog, FrameMatchesItsTable) {
    Start();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(TextOf(dialog), kPlantTitle) << "caption = plant name";
    const DWORD style = DWORD(GetWindowLongA(dialog, GWL_STYLE));
    for (DWORD bit : {DWORD(WS_POPUP), DWORD(WS_VISIBLE), DWORD(WS_CAPTION), DWORD(WS_SYSMENU),
                      DWORD(DS_MODALFRAME), DWORD(DS_CONTEXTHELP), DWORD(DS_SETFOREGROUND)})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    const DWORD exStyle = DWORD(GetWindowLongA(dialog, GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_CONTEXTHELP);
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << "a button on the task bar";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), server.window);
    ExpectClientSize(dialog, 229, 185);
    ExpectControls(dialog, kFrameControls);
    // The small icon, the plant file's, shows in the caption: the icon's
    // green is there.
    RECT caption;
    GetWindowRect(dialog, &caption);
    caption.bottom = caption.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME) + 2;
    caption.right = caption.left + 30;
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<COLORREF> top = ScreenPixels(caption);
            return std::find(top.begin(), top.end(), RGB(0, 160, 0)) != top.end();
        },
        5000))
        << "no icon in the caption";

    // Three tabs with their texts and images 0, 1, 2.
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_NE(SendMessageA(tabs, TCM_GETIMAGELIST, 0, 0), 0);
    const char* texts[] = {"Care", "Options", "Info"};
    RemoteMemory remote(server.info.hProcess, 256);
    ASSERT_TRUE(remote.Valid());
    for (int i = 0; i < 3; i++) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = remote.At(sizeof item);
        item.cchTextMax = 64;
        item.iImage = -1;
        remote.Write(0, &item, sizeof item);
        ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, i, LPARAM(remote.At(0))));
        char text[64] = {};
        remote.Read(0, &item, sizeof item);
        remote.Read(sizeof item, text, sizeof text - 1);
        EXPECT_STREQ(text, texts[i]);
        EXPECT_EQ(item.iImage, i);
    }

    // The pages lie inside the tab control's display area; only Care shows.
    RECT display;
    GetClientRect(tabs, &display);
    remote.Write(0, &display, sizeof display);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(remote.At(0)));
    remote.Read(0, &display, sizeof display);
    for (int i = 0; i < kPageCount; i++) {
        SCOPED_TRACE(texts[i]);
        HWND page = Page(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetParent(page), tabs);
        RECT r = RectInParent(page);
        EXPECT_EQ(r.left, display.left);
        EXPECT_EQ(r.top, display.top + 1);
        EXPECT_EQ(IsWindowVisible(page) != 0, i == kPageCare);
    }

    // A tooltip for every control in the table that exists, with its text.
    OwnedSearch search = {dialog, TOOLTIPS_CLASSA, nullptr};
    EnumWindows(MatchOwned, LPARAM(&search));
    HWND tooltip = search.found;
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(GetWindowLongA(tooltip, GWL_STYLE) & TTS_ALWAYSTIP);
    std::multiset<ToolEntry> expected, registered;
    for (const auto& tip : kTooltips) {
        HWND control = Descendant(dialog, tip.id);
        if (control) expected.insert(ToolEntry{tip.id, tip.text});
    }
    EXPECT_GE(expected.size(), 25u) << "the pages' controls are there";
    const int count = int(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.lpszText = remote.At(sizeof tool);
        remote.Write(0, &tool, sizeof tool);
        remote.Write(sizeof tool, "", 1);
        ASSERT_TRUE(SendMessageA(tooltip, TTM_ENUMTOOLSA, i, LPARAM(remote.At(0))));
        char text[80] = {};
        remote.Read(0, &tool, sizeof tool);
        remote.Read(sizeof tool, text, 79);
        EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
        EXPECT_TRUE(tool.uFlags & TTF_SUBCLASS);
        HWND control = HWND(tool.uId);
        EXPECT_EQ(tool.hwnd, GetParent(control));
        registered.insert(ToolEntry{GetDlgCtrlID(control), text});
    }
    EXPECT_EQ(std::vector<ToolEntry>(registered.begin(), registered.end()),
              std::vector<ToolEntry>(expected.begin(), expected.end()));
    TakeScreenshot("plant_dialog_care");

    EXPECT_EQ(server.Hook(bench, HookCloseDialog), 0);
    EXPECT_TRUE(WaitClosed());
}

TEST_F(PlantDialog, EachPageShowsOnItsTab) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    const char* names[] = {"plant_dialog_care_tab", "plant_dialog_options", "plant_dialog_info"};
    for (int index : {kPageOptions, kPageInfo, kPageCare}) {
        SCOPED_TRACE(names[index]);
        SelectTab(index);
        for (int i = 0; i < kPageCount; i++)
            EXPECT_EQ(IsWindowVisible(Page(i)) != 0, i == index) << "page " << i;
        PumpFor(200);
        TakeScreenshot(names[index]);
    }
    Click(Control(IDOK));
    EXPECT_TRUE(WaitClosed());
    EXPECT_EQ(ReadSelectedTab(), kPageCare);
}

// --- placement beside the plant -----------------------------------------------------

// Where the frame's corner goes along one axis, from the plant's rectangle
// P, its centre c and the frame's size s.
enum class Corner { AtCentre, BeforeCentre, BeforePlant };

int ExpectedCorner(Corner rule, int plantStart, int centre, int size) {
    switch (rule) {
    case Corner::AtCentre: return centre;
    case Corner::BeforeCentre: return centre - size;
    case Corner::BeforePlant: return plantStart - size;
    }
    return 0;
}

struct PlacementCase {
    const char* name;
    RECT plant;  // on the 1024 x 768 screen
    Corner horizontal, vertical;
};

// Right of and below the centre where the frame fits, otherwise left of or
// above it; a centre right of the desktop puts the frame's right edge on
// the plant's left edge.
const PlacementCase kPlacements[] = {
    {"UpperLeft", {20, 20, 120, 140}, Corner::AtCentre, Corner::AtCentre},
    {"UpperRight", {900, 20, 1000, 140}, Corner::BeforeCentre, Corner::AtCentre},
    {"LowerLeft", {20, 600, 120, 740}, Corner::AtCentre, Corner::BeforeCentre},
    {"LowerRight", {900, 600, 1000, 740}, Corner::BeforeCentre, Corner::BeforeCentre},
    {"CentreRightOfDesktop", {980, 300, 1120, 420}, Corner::BeforePlant, Corner::AtCentre},
};

class PlantDialogPlacement : public PlantDialog,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlantDialogPlacement, OpensBesideThePlantOnTheDesktop) {
    const PlacementCase& c = GetParam();
    PlantRecipe recipe;
    recipe.place = c.plant;
    recipe.maxWidth = 0.9;
    recipe.maxHeight = 0.9;
    Start(recipe);
    ASSERT_NE(Open(), nullptr);
    const RECT plant = EditRect(bench.shared);
    ASSERT_EQ(plant, rect) << "the plant's rectangle is the one being edited";
    if (c.horizontal == Corner::BeforePlant) {
        ASSERT_GT((plant.left + plant.right) / 2, GetSystemMetrics(SM_CXSCREEN));
    }

    RECT frame;
    GetWindowRect(dialog, &frame);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const int cx = (plant.left + plant.right) / 2, cy = (plant.top + plant.bottom) / 2;
    EXPECT_EQ(frame.left, ExpectedCorner(c.horizontal, plant.left, cx, w));
    EXPECT_EQ(frame.top, ExpectedCorner(c.vertical, plant.top, cy, h));
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(frame.bottom, GetSystemMetrics(SM_CYSCREEN));

    EXPECT_TRUE(DrawPlant()) << "the plant shows beside the dialog";
    TakeScreenshot((std::string("plant_dialog_beside_") + c.name).c_str());
    server.Hook(bench, HookCloseDialog);
    EXPECT_TRUE(WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(ScreenEdges, PlantDialogPlacement, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

// A taskbar along any edge: the work area ends before it, and the frame
// placed beside the plant is moved inside it, so OK can be pressed.
TEST(PlantDialogPosition, IsKeptInsideTheWorkArea) {
    const RECT frame = {0, 0, 300, 280};
    const struct {
        RECT area;
        POINT corner, kept;
    } cases[] = {
        {{0, 0, 1024, 728}, {450, 500}, {450, 448}},     // taskbar below
        {{0, 40, 1024, 768}, {100, 10}, {100, 40}},      // taskbar above
        {{60, 0, 1024, 768}, {20, 300}, {60, 300}},      // taskbar on the left
        {{0, 0, 964, 768}, {700, 300}, {664, 300}},      // taskbar on the right
        {{1024, 0, 2048, 728}, {900, 600}, {1024, 448}}, // a second monitor
        {{0, 0, 200, 200}, {50, 50}, {0, 0}},            // larger than the area
    };
    for (const auto& c : cases) {
        POINT p = FrameKeptInside(c.corner, frame, c.area);
        EXPECT_EQ(p.x, c.kept.x) << c.corner.x << "," << c.corner.y;
        EXPECT_EQ(p.y, c.kept.y) << c.corner.x << "," << c.corner.y;
    }
}

// The corner as computed, where the frame must be kept on the desktop.
TEST(PlantDialogPosition, IsKeptOnTheDesktop) {
    const RECT frame = {100, 100, 400, 380};  // 300 x 280
    const struct {
        RECT plant;
        POINT corner;
    } cases[] = {
        {{-200, -150, -100, -50}, {0, 0}},       // centre above and left: after the plant, clamped
        {{-80, -60, 40, 40}, {40, 40}},           // centre left of and above: the plant's far edges
        {{1100, 900, 1200, 1000}, {724, 488}},    // beyond the lower right: clamped
        {{200, 100, 300, 300}, {250, 200}},       // room right and below
        {{400, 500, 500, 700}, {450, 320}},       // no room below: above the centre
    };
    for (const auto& c : cases) {
        POINT p = FramePositionBesidePlant(frame, 1024, 768, c.plant);
        EXPECT_EQ(p.x, c.corner.x) << c.plant.left << "," << c.plant.top;
        EXPECT_EQ(p.y, c.corner.y) << c.plant.left << "," << c.plant.top;
    }
}

// --- closing -------------------------------------------------------------------------

enum class CloseBy { CancelButton, EscapeKey, CloseBox };

enum class MoveBy { HookLibrary, SetDefaultButton };

struct DropCase {
    const char* name;
    CloseBy by;
    MoveBy move;
};

class PlantDialogDrop : public PlantDialog, public ::testing::WithParamInterface<DropCase> {};

// The plant moved while the dialog was open returns to where it was, and
// nothing that was edited reaches the plant.
TEST_P(PlantDialogDrop, RestoresThePlantAndKeepsNothing) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    const RECT opened = rect;
    Click(Control(IDC_WATER_BUTTON));

    if (GetParam().move == MoveBy::HookLibrary) {
        // As the library does when the user drags the plant.
        const RECT moved = {opened.left - 150, opened.top - 100, opened.right - 150,
                            opened.bottom - 100};
        SetEditRect(bench.shared, moved);
        server.Hook(bench, HookApplyRect);
        ASSERT_EQ(PlantRect(), moved);
    } else {
        SelectTab(kPageOptions);
        Click(Control(IDC_DEFAULT_PLACEMENT));
        ASSERT_TRUE(WaitUntil([&] { return !(PlantRect() == opened); }, 5000))
            << "the plant goes to its default place";
    }

    switch (GetParam().by) {
    case CloseBy::CancelButton: Click(Control(IDCANCEL)); break;
    case CloseBy::EscapeKey: PressKey(VK_ESCAPE); break;
    case CloseBy::CloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(PlantRect(), opened);
    EXPECT_EQ(bench.shared->editingServer, 0u);
    EXPECT_EQ(HookBench::dialogClosedNotices, 1);

    Plant stored = StoredAfterClose();
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::waterLevel), care.water);
    // The plant file places the plant where it was at opening.
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench));
    RECT again = PlantRect();
    EXPECT_NEAR(again.left, opened.left, 1);
    EXPECT_NEAR(again.top, opened.top, 1);
    EXPECT_NEAR(again.right, opened.right, 1);
    EXPECT_NEAR(again.bottom, opened.bottom, 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, PlantDialogDrop,
                         ::testing::Values(
                             DropCase{"CancelButton", CloseBy::CancelButton, MoveBy::HookLibrary},
                             DropCase{"EscapeKey", CloseBy::EscapeKey, MoveBy::HookLibrary},
                             DropCase{"CloseBox", CloseBy::CloseBox, MoveBy::HookLibrary},
                             DropCase{"CancelAfterSetDefault", CloseBy::CancelButton,
                                      MoveBy::SetDefaultButton}),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

// Waits until the main window has handled everything posted before now:
// a refresh (code 9) posted behind it reports itself with one update.
bool WaitPostedHandled(ServerProcess& server, const HookBench& bench, long* updatesBefore) {
    long before = bench.log->updateCalls;
    PostMessageA(server.window, bench.shared->hookMessage, HookRefresh, 0);
    bool handled = WaitUntil([&] { return bench.log->updateCalls > before; }, 5000);
    *updatesBefore = before;
    return handled;
}

TEST_F(PlantDialog, OkWithoutChangesPostsNothing) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    const long updates = bench.log->updateCalls;
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    long beforeRefresh = 0;
    ASSERT_TRUE(WaitPostedHandled(server, bench, &beforeRefresh));
    EXPECT_EQ(beforeRefresh, updates) << "no banner, no redraw before the refresh";
    EXPECT_EQ(bench.log->updateCalls, updates + 1);

    Plant stored = StoredAfterClose();
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::waterLevel), care.water);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::temperature), care.temperature);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::brightness), care.brightness);
    EXPECT_EQ(HeaderWordOf(stored, PlantHeader::potColor), care.potColor);
}

// A brightness that its percent only approximates is not taken for a
// change, and stays as stored.
TEST_F(PlantDialog, OkKeepsAnUnchangedBrightness) {
    CareValues values;
    values.brightness = 0.16;  // shown as 116
    Start(PlantRecipe{}, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    SelectTab(kPageOptions);
    EXPECT_EQ(TextOf(Control(IDC_BRIGHTNESS_EDIT)), "116");
    const long updates = bench.log->updateCalls;
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    long beforeRefresh = 0;
    ASSERT_TRUE(WaitPostedHandled(server, bench, &beforeRefresh));
    EXPECT_EQ(beforeRefresh, updates) << "nothing to redraw";
    EXPECT_EQ(HeaderDoubleOf(StoredAfterClose(), PlantHeader::brightness), 0.16);
}

TEST_F(PlantDialog, OkAfterAColourChangeRedrawsWithTheBanner) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    SelectTab(kPageOptions);
    Click(Control(IDC_DEFAULT_COLORS));
    const long updates = bench.log->updateCalls;
    MarkWriteTime(path);
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    EXPECT_TRUE(WaitSaved(5000)) << "drawn anew and saved";
    EXPECT_TRUE(WaitUntil([&] { return bench.log->updateCalls >= updates + 2; }, 5000))
        << "banner, then the new frame";
    Plant stored = Stored();
    EXPECT_EQ(HeaderWordOf(stored, PlantHeader::potColor), care.defaultPotColor);
    EXPECT_EQ(HeaderWordOf(stored, PlantHeader::saucerColor), care.defaultSaucerColor);
}

TEST_F(PlantDialog, OkWithAutomaticCareStoresTheIdealValues) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    Click(Control(IDC_WATER_BUTTON));  // overwritten by the ideal values
    SelectTab(kPageOptions);
    Click(Control(IDC_AUTOMATIC_CARE));
    ASSERT_TRUE(WaitUntil(
        [&] { return SendMessageA(Control(IDC_AUTOMATIC_CARE), BM_GETCHECK, 0, 0) == BST_CHECKED; },
        3000));
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    Plant stored = StoredAfterClose();
    EXPECT_TRUE(HeaderWordOf(stored, PlantHeader::flags) & AutoCare);
    EXPECT_FALSE(HeaderWordOf(stored, PlantHeader::flags) & GrowWhileOff);
    EXPECT_TRUE(HeaderWordOf(stored, PlantHeader::flags) & WelcomeShown) << "other bits stay";
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::waterLevel), care.idealWater);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::fertilizerLevel), care.idealFertilizer);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::light), care.idealLight);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::temperature), care.idealTemperature);
}

// --- help -----------------------------------------------------------------------------

struct HelpCase {
    const char* name;
    const char* browserName;  // the recording browser, under this name
    int page;
    const char* parameter;    // after the program, as recorded
};

class PlantDialogHelp : public PlantDialog, public ::testing::WithParamInterface<HelpCase> {
protected:
    void SetUp() override {
        PlantDialog::SetUp();
        std::string dir = FreshFolder("browser");
        browser = dir + "\\" + GetParam().browserName;
        ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\vg_help_browser.exe").c_str(), browser.c_str(),
                              FALSE));
        record = dir + "\\record.txt";
        SetEnvironmentVariableA("VG_HELP_RECORD", record.c_str());
        documentation = std::string(installDir) + "\\Verdigrove.htm";
        if (GetFileAttributesA(documentation.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ASSERT_TRUE(WriteWholeFile(documentation, std::string("<html></html>\n")));
            madeDocumentation = true;
        }
        // ".htm" opens in the recording browser while the test runs.
        char previous[256] = {};
        LONG size = sizeof previous;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", previous, &size) == ERROR_SUCCESS)
            previousClass = previous;
        std::string command = "\"" + browser + "\" %1";
        RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, "VgTestHelpPage", 0);
        RegSetValueA(HKEY_CLASSES_ROOT, "VgTestHelpPage\\shell\\open\\command", REG_SZ,
                     command.c_str(), 0);
    }
    void TearDown() override {
        if (previousClass.empty())
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
        else
            RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, previousClass.c_str(), 0);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "VgTestHelpPage\\shell\\open\\command");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "VgTestHelpPage\\shell\\open");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "VgTestHelpPage\\shell");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "VgTestHelpPage");
        SetEnvironmentVariableA("VG_HELP_RECORD", nullptr);
        if (madeDocumentation) DeleteFileA(documentation.c_str());
        PlantDialog::TearDown();
    }
    std::string previousClass;
    std::string browser, record, documentation;
    bool madeDocumentation = false;
};

TEST_P(PlantDialogHelp, F1OpensTheDocumentationAtThePage) {
    const HelpCase& c = GetParam();
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    if (c.page != kPageCare) SelectTab(c.page);
    PressKey(VK_F1);
    std::string recorded;
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(record, &recorded) && !recorded.empty(); },
                          10000))
        << "the browser was not started";
    const std::string expected = std::string("\"") + installDir + "\\Verdigrove.htm" + c.parameter;
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded;
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
    Click(Control(IDOK));
    EXPECT_TRUE(WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, PlantDialogHelp,
    ::testing::Values(HelpCase{"FragmentBrowserOnOptions", "opera.exe", kPageOptions, "#PlantOptions\""},
                      HelpCase{"FragmentBrowserOnInfo", "opera.exe", kPageInfo, "#PlantInfo\""},
                      HelpCase{"OtherBrowserOnCare", "browse.exe", kPageCare, "\""}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

// --- the "Verdigrove" button --------------------------------------------------------------

BOOL CALLBACK FindPanelWindow(HWND w, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() || !IsWindowVisible(w) || !GetDlgItem(w, 1024)) return TRUE;
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
}

// A visible control panel main dialog (it holds the plant list 1024) of
// another process.
HWND FindPanelDialog() {
    HWND found = nullptr;
    EnumWindows(FindPanelWindow, LPARAM(&found));
    return found;
}

TEST_F(PlantDialog, VerdigroveButtonKeepsTheChangesAndStartsTheControlPanel) {
    Start();
    // The control panel gets a data folder of its own; the server read the
    // install record already.
    InstallRecordOverride record;
    ASSERT_TRUE(record.Write(installDir, FreshFolder("panel from the dialog")));
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    ASSERT_TRUE(TypeBrightness("95")) << TextOf(Control(IDC_BRIGHTNESS_EDIT));
    Click(Control(IDC_CONTROL_PANEL_BUTTON));
    ASSERT_TRUE(WaitClosed());

    HWND panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (panel = FindPanelDialog()) != nullptr; }, 20000))
        << "no control panel shown";
    DWORD pid = 0;
    GetWindowThreadProcessId(panel, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    char image[MAX_PATH] = {};
    DWORD size = sizeof image;
    ASSERT_TRUE(QueryFullProcessImageNameA(process, 0, image, &size));
    EXPECT_EQ(std::string(installDir) + "\\Verdigrove.exe", image);
    PostMessageA(panel, WM_COMMAND, 7, 0);  // Quit
    EXPECT_EQ(WaitForSingleObject(process, 15000), DWORD(WAIT_OBJECT_0)) << "the control panel quits";
    CloseHandle(process);

    EXPECT_NEAR(HeaderDoubleOf(StoredAfterClose(), PlantHeader::brightness), -0.05, 1e-9)
        << "the changes are kept";
}

// --- the last tab, and a second double-click ----------------------------------------------

TEST_F(PlantDialog, ReopensAtTheLastTab) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    SelectTab(kPageInfo);
    Click(Control(IDCANCEL));
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(ReadSelectedTab(), kPageInfo) << "stored on every close";

    ASSERT_NE(Open(), nullptr);
    HWND tabs = Control(IDC_PAGE_TABS);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), kPageInfo);
    EXPECT_TRUE(IsWindowVisible(Page(kPageInfo)));
    EXPECT_FALSE(IsWindowVisible(Page(kPageCare)));
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
}

TEST_F(PlantDialog, StoredTabOutsideTheRangeOpensCare) {
    Start();
    WriteSelectedTab(7);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SendMessageA(Control(IDC_PAGE_TABS), TCM_GETCURSEL, 0, 0), kPageCare);
    EXPECT_TRUE(IsWindowVisible(Page(kPageCare)));
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(ReadSelectedTab(), kPageCare);
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(PlantDialog, OpeningAgainBringsTheOpenDialogToTheFront) {
    Start();
    ASSERT_NE(Open(), nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VgDialogFrontTest";
    RegisterClassA(&wc);
    HWND other = CreateWindowExA(0, wc.lpszClassName, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                 0, 1024, 768, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] {
            SetForegroundWindow(other);
            return GetForegroundWindow() == other;
        },
        3000));
    const HWND first = dialog;
    EXPECT_EQ(server.Hook(bench, HookOpenDialog), 0);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == first; }, 3000));
    EXPECT_EQ(FindProcessWindow(server.Id(), kPlantTitle, 0), first) << "no second dialog";
    DestroyWindow(other);
    server.Hook(bench, HookCloseDialog);
    EXPECT_TRUE(WaitClosed());
}

// --- through the pages ---------------------------------------------------------------------

COLORREF ScreenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

// One step when pressed, then one per 100 ms while held: the bar reaches
// 0.21 after 20 more steps, not sooner than the timer allows.
TEST_F(PlantDialog, HoldingTheWaterButtonFillsStepByStep) {
    CareValues values;
    values.water = 0;
    Start(PlantRecipe{}, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    HWND bar = Control(IDC_WATER_BAR);
    RECT client;
    GetClientRect(bar, &client);
    // The column that turns blue when the level reaches 0.21.
    POINT probe = {LONG(client.right * 0.205), client.bottom / 2};
    ClientToScreen(bar, &probe);
    const COLORREF water = RGB(0, 0, 200);
    ASSERT_NE(ScreenPixel(probe), water);

    POINT button = CentreOnScreen(Control(IDC_WATER_BUTTON));
    SetCursorPos(button.x, button.y);
    PumpFor(30);
    const DWORD pressed = GetTickCount();
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    const bool filled = WaitUntil([&] { return ScreenPixel(probe) == water; }, 15000);
    MouseButton(MOUSEEVENTF_LEFTUP);
    const DWORD held = GetTickCount() - pressed;
    ASSERT_TRUE(filled) << "the bar did not reach 0.21";
    EXPECT_GE(held, 1700u) << "20 steps of 100 ms after the first";
    PumpFor(300);
    TakeScreenshot("plant_dialog_care_filled");

    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    EXPECT_NEAR(HeaderDoubleOf(StoredAfterClose(), PlantHeader::waterLevel), 0.21, 0.015);
}

// What the plant drinks while the dialog is open comes off the shown level,
// so that OK does not give it back.
TEST_F(PlantDialog, OkKeepsWhatThePlantDrankWhileOpen) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    CareValues values;
    values.water = 0.8;
    Start(recipe, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    ASSERT_TRUE(WaitSaved(5000));
    ASSERT_TRUE(WaitSaved(5000));
    const double drunkTo = HeaderDoubleOf(Stored(), PlantHeader::waterLevel);
    ASSERT_LT(drunkTo, values.water) << "the plant drinks";
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    EXPECT_LE(HeaderDoubleOf(StoredAfterClose(), PlantHeader::waterLevel), drunkTo + 1e-9);
}

struct TemperatureCase {
    const char* name;
    int32_t unit;
    const char* label;
};

class PlantDialogTemperature : public PlantDialog,
                               public ::testing::WithParamInterface<TemperatureCase> {};

// The unit set in the options after the server started applies at the
// next opening.
TEST_P(PlantDialogTemperature, SliderShowsTheTemperatureInTheUnitOfTheOptions) {
    Start();
    WriteTemperatureUnit(GetParam().unit);
    ASSERT_NE(Open(), nullptr);
    HWND slider = Control(IDC_TEMPERATURE_SLIDER);
    ASSERT_NE(slider, nullptr);
    SendMessageA(slider, TBM_SETPOS, TRUE, 215);
    SendMessageA(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 215), LPARAM(slider));
    HWND label = Control(IDC_TEMPERATURE_LABEL);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(label) == GetParam().label; }, 3000)) << TextOf(label);
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(Units, PlantDialogTemperature,
                         ::testing::Values(TemperatureCase{"Celsius", 0, "22 \xB0" "C"},
                                           TemperatureCase{"Fahrenheit", 1, "71 \xB0" "F"}),
                         [](const ::testing::TestParamInfo<TemperatureCase>& info) {
                             return std::string(info.param.name);
                         });

struct BrightnessCase {
    const char* name;
    const char* typed;
    double stored;
    bool redrawn;
};

class PlantDialogBrightness : public PlantDialog,
                              public ::testing::WithParamInterface<BrightnessCase> {};

TEST_P(PlantDialogBrightness, TypedBrightnessIsStoredOnOk) {
    const BrightnessCase& c = GetParam();
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    ASSERT_TRUE(TypeBrightness(c.typed)) << TextOf(Control(IDC_BRIGHTNESS_EDIT));
    const long updates = bench.log->updateCalls;
    Click(Control(IDOK));
    ASSERT_TRUE(WaitClosed());
    long beforeRefresh = 0;
    ASSERT_TRUE(WaitPostedHandled(server, bench, &beforeRefresh));
    // The dialog posted its 1025 before we posted the refresh, so once the
    // refresh is handled the banner's update (if any) is counted too.
    EXPECT_EQ(bench.log->updateCalls - updates > 1, c.redrawn) << "banner before the refresh";
    EXPECT_NEAR(HeaderDoubleOf(StoredAfterClose(), PlantHeader::brightness), c.stored, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Values, PlantDialogBrightness,
                         ::testing::Values(BrightnessCase{"InRange", "95", -0.05, true},
                                           BrightnessCase{"AboveRange", "130", 0.0, false}),
                         [](const ::testing::TestParamInfo<BrightnessCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PlantDialog, InfoPageShowsTheAgeOfTheTicks) {
    PlantRecipe recipe;
    recipe.tickSeconds = 3600;
    CareValues values;
    values.tickCount = 25;
    Start(recipe, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    SelectTab(kPageInfo);
    EXPECT_EQ(TextOf(Control(IDC_PLANT_AGE)), "1 day, 1 hour");
    EXPECT_EQ(TextOf(Control(IDC_PLANT_NAME)), kPlantTitle);
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
}

// --- the welcome box ---------------------------------------------------------------------

TEST_F(PlantDialog, WelcomeBoxGreetsANewPlantOnce) {
    PlantRecipe recipe;
    recipe.flags = 0;  // WelcomeShown clear: a new plant
    const Plant started = MakeCarePlant(recipe, CareValues{});
    Run(started);
    HWND welcome = FindProcessWindow(server.Id(), kWelcomeTitle, 5000);
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(welcome) != 0; }, 3000));
    EXPECT_EQ(GetWindow(welcome, GW_OWNER), server.window);
    ExpectClientSize(welcome, 197, 79);
    ExpectControls(welcome, kWelcomeControls);
    EXPECT_NE(SendDlgItemMessageA(welcome, IDC_WELCOME_ICON, STM_GETICON, 0, 0), 0);
    RECT box;
    GetWindowRect(welcome, &box);
    // Beside its plant as it started, by the plant dialog's rule.
    const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT plant = PlantRectFromPlacement(started.header.data(), sw, sh);
    const POINT corner = FramePositionBesidePlant(box, sw, sh, plant);
    EXPECT_EQ(box.left, corner.x) << "beside its plant " << plant;
    EXPECT_EQ(box.top, corner.y) << "beside its plant " << plant;
    PumpFor(200);
    TakeScreenshot("welcome_box");

    // Both may be open at once; closing the box changes nothing.
    ASSERT_NE(Open(), nullptr);
    // The dialog's own coming to the front is a posted message: once a
    // message posted after it has been handled, it cannot take the front
    // back from the box below.
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    const LRESULT page = SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
    PostMessageA(tabs, TCM_SETCURSEL, page == 0 ? 1 : 0, 0);
    WaitUntil([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) != page; }, 10000);
    SendMessageA(tabs, TCM_SETCURSEL, page, 0);
    // The box in front, with nothing over its OK button where the click goes.
    HWND ok = GetDlgItem(welcome, IDOK);
    // Active in its own thread too, with the focus inside it: the key goes
    // to the focus the server's thread has when it reads the key.
    auto activeInItsThread = [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(welcome, nullptr), &info) && info.hwndActive == welcome &&
               info.hwndFocus && (info.hwndFocus == welcome || IsChild(welcome, info.hwndFocus));
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            SetForegroundWindow(welcome);
            BringWindowToTop(welcome);
            return GetForegroundWindow() == welcome && WindowFromPoint(CentreOnScreen(ok)) == ok &&
                   activeInItsThread();
        },
        10000));
    // Enter closes the box, not the plant dialog beside it.
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(welcome); }, 5000));
    EXPECT_TRUE(IsWindow(dialog)) << "the plant dialog stays open";
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());

    Plant stored = StoredAfterClose();
    EXPECT_TRUE(HeaderWordOf(stored, PlantHeader::flags) & WelcomeShown);
    EXPECT_DOUBLE_EQ(HeaderDoubleOf(stored, PlantHeader::waterLevel), CareValues{}.water);

    // The next start of the same file shows nothing.
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench));
    ASSERT_TRUE(WaitSaved());
    EXPECT_EQ(FindProcessWindow(server.Id(), kWelcomeTitle, 0), nullptr);
}

// --- the keyboard, through real key presses -----------------------------------------

// The control that has the keyboard focus in the server's dialog.
HWND FocusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void PressWith(WORD modifier, WORD key) {
    INPUT in[4] = {};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[3].ki.wVk = modifier;
    in[1].ki.wVk = in[2].ki.wVk = key;
    in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, in, sizeof in[0]);
    PumpFor(30);
}

// Tab walks the Care page's controls and the frame's buttons, Shift+Tab
// walks back (the tab control holds the pages: Ctrl+Tab turns them).
TEST_F(PlantDialog, TabWalksTheCarePageAndTheButtons) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    std::set<int> visited;
    std::vector<HWND> order;
    for (int i = 0; i < 14; i++) {
        PressKey(VK_TAB);
        HWND focus = nullptr;
        WaitUntil([&] { return (focus = FocusOf(dialog)) != nullptr && (order.empty() || focus != order.back()); },
                  3000);
        ASSERT_NE(focus, nullptr);
        visited.insert(GetDlgCtrlID(focus));
        order.push_back(focus);
    }
    for (int id : {IDC_WATER_BUTTON, IDC_FERTILIZE_BUTTON, IDC_LIGHT_SLIDER, IDC_TEMPERATURE_SLIDER,
                   IDOK, IDCANCEL, IDC_CONTROL_PANEL_BUTTON})
        EXPECT_EQ(visited.count(id), 1u) << "control " << id << " is never reached";
    TakeScreenshot("plant_dialog_keyboard_focus");
    // One step back is the control before the last.
    PressWith(VK_SHIFT, VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == order[order.size() - 2]; }, 3000));
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
}

// Space on the focused water button takes one step; Ctrl+Tab goes to the
// next page; the arrows move a slider.
TEST_F(PlantDialog, SpaceFillsArrowsSlideAndCtrlTabTurnsThePage) {
    CareValues values;
    values.water = 0.3;
    Start(PlantRecipe{}, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    // Tab by Tab, each waited for: a busy machine is slow to move the focus.
    auto tabTo = [&](HWND target) {
        for (int i = 0; i < 14 && FocusOf(dialog) != target; i++) {
            HWND from = FocusOf(dialog);
            PressKey(VK_TAB);
            WaitUntil([&] { return FocusOf(dialog) != from; }, 3000);
        }
        return FocusOf(dialog) == target;
    };
    HWND water = Control(IDC_WATER_BUTTON);
    ASSERT_TRUE(tabTo(water)) << "Tab never reaches the water button";
    PressKey(VK_SPACE);

    HWND light = Control(IDC_LIGHT_SLIDER);
    const LRESULT before = SendMessageA(light, TBM_GETPOS, 0, 0);
    ASSERT_TRUE(tabTo(light));
    PressKey(VK_RIGHT);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(light, TBM_GETPOS, 0, 0) == before + 1; }, 5000));

    HWND tabs = Control(IDC_PAGE_TABS);
    PressWith(VK_CONTROL, VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == kPageOptions; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Page(kPageOptions)) != 0; }, 5000));
    PressWith(VK_CONTROL, VK_TAB);
    PressWith(VK_CONTROL, VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == kPageCare; }, 5000));

    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
    Plant stored = StoredAfterClose();
    EXPECT_NEAR(HeaderDoubleOf(stored, PlantHeader::waterLevel), 0.31, 1e-9) << "one step";
    EXPECT_NE(HeaderDoubleOf(stored, PlantHeader::light), values.light);
}

// Space held on the water button goes on filling, as the mouse does.
TEST_F(PlantDialog, HoldingSpaceOnTheWaterButtonFills) {
    CareValues values;
    values.water = 0;
    Start(PlantRecipe{}, values);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    HWND water = Control(IDC_WATER_BUTTON);
    for (int i = 0; i < 14 && FocusOf(dialog) != water; i++) PressKey(VK_TAB);
    ASSERT_EQ(FocusOf(dialog), water);
    HWND bar = Control(IDC_WATER_BAR);
    RECT client;
    GetClientRect(bar, &client);
    POINT probe = {LONG(client.right * 0.105), client.bottom / 2};  // blue at 0.11
    ClientToScreen(bar, &probe);
    const COLORREF blue = RGB(0, 0, 200);
    ASSERT_NE(ScreenPixel(probe), blue);
    INPUT key = {};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_SPACE;
    SendInput(1, &key, sizeof key);
    const bool filled = WaitUntil([&] { return ScreenPixel(probe) == blue; }, 15000);
    key.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof key);
    ASSERT_TRUE(filled) << "the bar did not reach 0.11";
    PumpFor(300);
    const double level = [&] {
        server.Hook(bench, HookCloseDialog);
        EXPECT_TRUE(WaitClosed());
        return HeaderDoubleOf(StoredAfterClose(), PlantHeader::waterLevel);
    }();
    EXPECT_GE(level, 0.105);
    EXPECT_LE(level, 0.2) << "filling stopped with the key";
}

// Enter presses OK, also from the brightness field of the Options page.
TEST_F(PlantDialog, EnterOnTheOptionsPageKeepsTheTypedBrightness) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    ASSERT_TRUE(TypeBrightness("112"));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitClosed()) << "Enter did not press OK";
    EXPECT_NEAR(HeaderDoubleOf(StoredAfterClose(), PlantHeader::brightness), 0.12, 1e-9);
}

// --- Cancel and the plant's own growth ------------------------------------------------

// Cancel after the plant grew while the dialog was open keeps its size and
// anchor: growth is not a change of the user's to undo.
TEST_F(PlantDialog, CancelAfterGrowthKeepsTheSizeAndAnchor) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    Start(recipe);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    const Plant opened = Stored();
    const RECT openedRect = PlantRect();
    ASSERT_TRUE(WaitUntil([&] { return !(PlantRect() == openedRect); }, 60000))
        << "the plant did not grow";
    Click(Control(IDCANCEL));
    ASSERT_TRUE(WaitClosed());
    Plant stored = StoredAfterClose();
    for (Field<double> f : {PlantHeader::sizeScale, PlantHeader::anchorX, PlantHeader::anchorY})
        EXPECT_EQ(HeaderDoubleOf(stored, f), HeaderDoubleOf(opened, f));
}

// A move and Cancel: the size scale and anchor of the opening come back
// exactly, not as a ratio of rectangles.
TEST_F(PlantDialog, CancelAfterAMoveRestoresTheSizeAndAnchorExactly) {
    Start();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(BringToFront());
    const Plant opened = Stored();
    const RECT moved = {rect.left - 100, rect.top - 60, rect.left - 100 + (rect.right - rect.left) * 3 / 2,
                        rect.top - 60 + (rect.bottom - rect.top) * 3 / 2};
    SetEditRect(bench.shared, moved);
    server.Hook(bench, HookApplyRect);
    ASSERT_EQ(PlantRect(), moved);
    Click(Control(IDCANCEL));
    ASSERT_TRUE(WaitClosed());
    Plant stored = StoredAfterClose();
    for (Field<double> f : {PlantHeader::sizeScale, PlantHeader::anchorX, PlantHeader::anchorY})
        EXPECT_EQ(HeaderDoubleOf(stored, f), HeaderDoubleOf(opened, f));
}

// --- texts of the plant ------------------------------------------------------------------

// An ampersand in the name shows as itself, and the degree sign is the
// character U+00B0 whatever the code page.
TEST_F(PlantDialog, PlantTextsShowAsTheyAre) {
    PlantRecipe recipe;
    recipe.flags |= WelcomeShown;
    Plant plant = MakeCarePlant(recipe, CareValues{});
    std::memset(HeaderBytes(plant) + PlantHeader::plantName, 0, PlantHeader::plantNameSize);
    std::strcpy(reinterpret_cast<char*>(HeaderBytes(plant) + PlantHeader::plantName), "Salt & Pepper");
    Run(plant);
    ASSERT_TRUE(WaitFirstFrame());
    server.Hook(bench, HookOpenDialog);
    dialog = FindProcessWindow(server.Id(), "Salt & Pepper", 5000);
    ASSERT_NE(dialog, nullptr);
    // Shown and in front before its tab is clicked.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, 5000));
    ASSERT_TRUE(BringToFront());
    HWND name = Control(IDC_PLANT_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(GetWindowLongA(name, GWL_STYLE) & SS_NOPREFIX) << "the & would be an underline";
    EXPECT_TRUE(GetWindowLongA(Control(IDC_CARE_TIPS), GWL_STYLE) & SS_NOPREFIX);
    wchar_t label[32] = {};
    GetWindowTextW(Control(IDC_TEMPERATURE_LABEL), label, 32);
    EXPECT_NE(std::wstring(label).find(L"\u00B0"), std::wstring::npos);
    SelectTab(kPageInfo);
    PumpFor(200);
    TakeScreenshot("plant_dialog_ampersand");
    server.Hook(bench, HookCloseDialog);
    ASSERT_TRUE(WaitClosed());
}

}  // namespace
}  // namespace vgtest
