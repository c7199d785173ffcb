// The plant dialog's three pages, each created as the frame creates it: a
// hidden child of a tab control, with the page rectangle, over a loaded
// plant in this process's `server`. Checked: every control of 106, 107 and
// 108, the sliders and the temperature label, the fill buttons (messages
// and a real held mouse button), the refresh that follows what the plant
// drank, the brightness take-over, the colours, and what the painted
// controls show on the screen.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plantdialog/dialog_state.h"
#include "plantdialog/painted_controls.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "server_support.h"
#include "simulation/advance.h"
#include "simulation/care_values.h"
#include "simulation/plant_layout.h"
#include "simulation/plant_texts.h"
#include "wine_support.h"

namespace vgtest {
namespace {

using vg::dialogState;
using vg::server;
namespace H = vg::PlantHeader;

// Both the popup that carries the tab control and the window set as server.mainWindow are made
// from this class, so HostProc gets the messages of both.
const char kHostClass[] = "VerdigrovePagesTestHost";

// 1025 posted to the stand-in main window: the wParam of each.
std::vector<WPARAM> mainWindowRefreshes;

// Swallows the refresh message after noting its wParam and leaves everything else to the system.
// The list it fills outlives a single test, so SetUp empties it before each one.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == vg::kRefreshMessage) {
        mainWindowRefreshes.push_back(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The offset counts bytes from the start of the plant header and size is the width of the field. A
// shorter text is padded with zeros and a longer one is cut. A text that fills the field exactly
// is left without a closing zero, so a reader has to respect the field width.
void SetHeaderText(vg::Plant& plant, uint32_t offset, uint32_t size, const char* text) {
    uint8_t* field = vg::HeaderBytes(plant) + offset;
    // The clearing comes first so that no tail of the recipe's own text is left behind a shorter
    // new one.
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min<size_t>(std::strlen(text), size));
}

// The sample plant with the texts and values the pages show.
vg::Plant PagesPlant() {
    // The changes go into a local copy, so no lock is needed here. The caller takes the lock when
    // it moves the result into server.plant.
    vg::Plant plant = MakeDrawnPlant(PlantRecipe{});
    uint8_t* h = vg::HeaderBytes(plant);
    SetHeaderText(plant, H::plantName, H::plantNameSize, "Window Fern");
    SetHeaderText(plant, H::careTips, H::careTipsSize,
                  "Keep the soil moist but never wet. Bright light, no direct sun. "
                  "Fertilize once a month in spring and summer.");
    SetHeaderText(plant, H::potLabel, H::potLabelSize, "Pot color:");
    SetHeaderText(plant, H::saucerLabel, H::saucerLabelSize, "Saucer color:");
    // One tick is an hour, and 25 ticks make 90000 seconds. The Info page is therefore expected to
    // give the age as "1 day, 1 hour".
    vg::Set(h, H::tickSeconds, 3600u);
    vg::Set(h, H::tickCount, 25u);
    vg::Set(h, H::waterLevel, 0.6);
    vg::Set(h, H::fertilizerLevel, 0.4);
    vg::Set(h, H::light, 0.3);
    vg::Set(h, H::temperature, 21.5);
    // Stored as an offset from normal brightness: (0.16 + 1) * 100 is the 116 that the Options
    // page shows in its edit.
    vg::Set(h, H::brightness, 0.16);
    vg::Set(h, H::potColor, 0xB4643200u);          // red 180, green 100, blue 50
    vg::Set(h, H::saucerColor, 0x3C78C800u);       // red 60, green 120, blue 200
    // The defaults differ from the two current colours, so pressing Set Default makes a change
    // that can be seen. As above, red is in the top byte: 0xA0522D00 is RGB(0xA0, 0x52, 0x2D).
    vg::Set(h, H::defaultPotColor, 0xA0522D00u);
    vg::Set(h, H::defaultSaucerColor, 0xF0F0F000u);
    return plant;
}

// dialogState as the frame loads it at opening.
void LoadDialogState() {
    const uint8_t* h = vg::HeaderBytes(server.plant);
    // The whole record is reset first, so that fields not assigned below, such as changeCode,
    // don't carry over from an earlier test or an earlier round of a loop.
    dialogState = vg::PlantDialogState{};
    // The working level and the level last seen in the plant start out equal. A refresh later
    // takes the fall since the seen level off the working level, which keeps what the user has
    // added.
    dialogState.water = dialogState.waterSeen = vg::Get(h, H::waterLevel);
    dialogState.fertilizer = dialogState.fertilizerSeen = vg::Get(h, H::fertilizerLevel);
    dialogState.light = vg::Get(h, H::light);
    dialogState.temperature = vg::Get(h, H::temperature);
    // Holds the masked flag bit itself, not 0 or 1, so tests compare it with vg::GrowWhileOff or
    // with zero. The next field does the same with vg::AutoCare.
    dialogState.growWhileOff = vg::Get(h, H::flags) & vg::GrowWhileOff;
    dialogState.automaticCare = vg::Get(h, H::flags) & vg::AutoCare;
    // Rounds instead of truncating, because 1.16 * 100 can come out just below 116 in floating
    // point and would then be cut to 115.
    dialogState.brightnessPercent = int32_t(std::lround((vg::Get(h, H::brightness) + 1) * 100));
    dialogState.potColor = vg::Get(h, H::potColor);
    dialogState.saucerColor = vg::Get(h, H::saucerColor);
}

// The buffer starts zeroed, so a null window gives an empty string. Text beyond 599 characters is
// cut, which is well above the longest text the tables expect.
std::string WindowText(HWND window) {
    char text[600] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// An id that the page doesn't have gives an empty string here and no failure of its own. The
// comparison in the test is what reports it.
std::string ItemText(HWND page, int id) { return WindowText(GetDlgItem(page, id)); }

// A control's rectangle in its page's client coordinates.
RECT RectInPage(HWND control) {
    // Also used on a page itself. Its parent is the tab control, so the result can then be
    // compared directly with pageRect_.
    RECT r;
    GetWindowRect(control, &r);
    // A null source window means screen coordinates. The count of 2 maps the rectangle's two
    // corners together.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The colour of a pixel of a window's client area, as shown.
COLORREF ClientPixel(HWND window, int x, int y) {
    // Reads what has been painted so far and causes no painting. Callers run UpdateWindow or
    // Repaint first, otherwise they would read the pixels of the previous state.
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

// The black frame of a static, as the system draws it.
void ExpectFramePixel(COLORREF pixel) {
    // Either of two system colours is accepted as the frame. On failure the pixel is printed in
    // hex, with blue in the high byte and red in the low one.
    EXPECT_TRUE(pixel == GetSysColor(COLOR_WINDOWFRAME) || pixel == GetSysColor(COLOR_3DDKSHADOW))
        << std::hex << pixel;
}

// For tests that write to dialogState or to a control's data directly, where nothing else marks
// the control as out of date. UpdateWindow delivers the paint message before it returns, so pixels
// can be read on the next line.
void Repaint(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Copies the area into a bitmap once and samples from that, so all samples come from the same
// moment. Every second pixel in both directions is taken, row by row: 440 by 330 gives 220 * 165 =
// 36300 values. Two results can be compared only if width and height were the same.
std::vector<COLORREF> WindowPixels(HDC dc, int width, int height) {
    std::vector<COLORREF> pixels;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) pixels.push_back(GetPixel(memory, x, y));
    // The bitmap has to be out of the device context before DeleteObject, since a selected bitmap
    // can't be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// True when the screen under a window shows the window's own pixels.
bool ScreenShowsWindow(HWND window) {
    // Takes the window's pixels once from its own device context and once from the screen at the
    // same place, then compares the two sample lists.
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // GetWindowDC includes the border, so its origin is the corner that GetWindowRect gives. A
    // client device context would be shifted against the screen copy.
    HDC own = GetWindowDC(window);
    const std::vector<COLORREF> drawn = WindowPixels(own, width, height);
    ReleaseDC(window, own);
    HDC screen = GetDC(nullptr);
    HDC shifted = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(shifted, bitmap);
    // Moves the window's part of the screen to the origin of a bitmap, so that WindowPixels
    // samples the same positions for both. CAPTUREBLT takes in layered windows lying on top as
    // well, which then makes the comparison fail.
    BitBlt(shifted, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    const std::vector<COLORREF> shown = WindowPixels(shifted, width, height);
    SelectObject(shifted, old);
    DeleteObject(bitmap);
    DeleteDC(shifted);
    ReleaseDC(nullptr, screen);
    // A single differing sample is enough for false. Screenshot therefore polls this function and
    // doesn't call it just once.
    return drawn == shown;
}

// Puts test values into the global server state, builds a host window with a tab control, and lets
// each test open one page at a time in it. The previous server fields are kept in saved_ and put
// back afterwards. The parameterised fixtures further down derive from it and get the same
// surroundings for each of their cases.
class PlantPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The tab, trackbar and up-down classes must be registered before any window uses them. A
        // dialog whose template names an unknown class normally can't be created.
        INITCOMMONCONTROLSEX controls = {sizeof controls,
                                         ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        // Loaded as data only: the templates and bitmaps can be read, but none of the program's
        // code runs. A failed load leaves the handle null, and SetUp then fails every test with a
        // message.
        serverModule_ = LoadLibraryExA((TestProgramDir() + "\\VGServer.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
        WNDCLASSA host = {};
        host.lpfnWndProc = HostProc;
        host.hInstance = GetModuleHandleA(nullptr);
        host.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        host.lpszClassName = kHostClass;
        // The derived fixtures are suites of their own and run this again. The class then exists
        // already, the call fails, and the first registration goes on serving, so the result is
        // not looked at.
        RegisterClassA(&host);
    }
    static void TearDownTestSuite() {
        if (serverModule_) FreeLibrary(serverModule_);
        // Cleared so that the next suite sharing this static starts from null and not from a
        // handle already freed.
        serverModule_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(serverModule_, nullptr) << "VGServer.exe beside the tests";
        saved_.instance = server.instance;
        saved_.mainWindow = server.mainWindow;
        saved_.dialogFont = server.dialogFont;
        saved_.plantIcon = server.plantIcon;
        saved_.options = server.options;
        // OpenPage takes the dialog templates from server.instance, so it has to be the loaded
        // program and not the test's own module.
        server.instance = serverModule_;
        // Fresh options keep the label texts predictable: the Care page table relies on
        // temperatures being shown in Celsius.
        server.options = vg::OptionsRecord{};
        // Made anew for each test. The Info page test compares this very handle with the font of
        // the plant name, so it must stay alive until the page is gone.
        server.dialogFont = CreateFontA(15, 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
        // A system icon is shared, which is why TearDown has no call to destroy it.
        server.plantIcon = LoadIconA(nullptr, IDI_APPLICATION);
        // Never shown and without size. It only has to exist as the target of messages that a page
        // posts to the main window.
        server.mainWindow = CreateWindowExA(0, kHostClass, "Verdigrove", 0, 0, 0, 0, 0, nullptr,
                                            nullptr, GetModuleHandleA(nullptr), nullptr);
        mainWindowRefreshes.clear();
        {
            // The inner block ends the lock right after the assignment, so it isn't held while
            // windows are created and their procedures run.
            vg::PlantLock lock;
            server.plant = PagesPlant();
        }
        // Topmost, so that other windows don't cover the page. Both the pixel checks and the real
        // mouse input need the page to be visible at its place on the screen.
        host_ = CreateWindowExA(WS_EX_TOPMOST, kHostClass, "Plant pages", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                40, 40, 440, 330, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
        tab_ = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 8, 8,
                               420, 310, host_, nullptr, GetModuleHandleA(nullptr), nullptr);
        // The height of the tab row depends on this font, so it is set before the page rectangle
        // is worked out below.
        SendMessageA(tab_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        const char* names[] = {"Care", "Options", "Info"};
        // The order matters: OpenPage gets the tab index by subtracting IDD_CARE_PAGE from the
        // resource id, so 106, 107 and 108 select tabs 0, 1 and 2.
        for (int i = 0; i < 3; i++) {
            TCITEMA item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(names[i]);
            SendMessageA(tab_, TCM_INSERTITEMA, i, LPARAM(&item));
        }
        GetClientRect(tab_, &pageRect_);
        // With FALSE the call turns the control's whole area into the area left for a page. It
        // needs the tabs in place, as they take up the strip that is cut off.
        SendMessageA(tab_, TCM_ADJUSTRECT, FALSE, LPARAM(&pageRect_));
        pageRect_.top += 1;
        SetForegroundWindow(host_);
        // Comes after the plant is in place, because it copies from server.plant. Tests can still
        // change dialogState between here and OpenPage to give a page other starting values.
        LoadDialogState();
    }

    void TearDown() override {
        // Several tests destroy their page themselves, so the handle may be out of date. The page
        // goes before the server fields are restored, because the Options page still writes to
        // dialogState while it is being destroyed.
        if (page_ && IsWindow(page_)) DestroyWindow(page_);
        // Destroying the host takes the tab control with it, so tab_ needs no call of its own.
        if (host_) DestroyWindow(host_);
        DestroyWindow(server.mainWindow);
        // Only after the windows are gone, since controls may use the font up to that point.
        DeleteObject(server.dialogFont);
        server.instance = saved_.instance;
        server.mainWindow = saved_.mainWindow;
        server.dialogFont = saved_.dialogFont;
        server.plantIcon = saved_.plantIcon;
        server.options = saved_.options;
        // Held to the end of the function, so the plant is emptied under the lock.
        vg::PlantLock lock;
        server.plant = vg::Plant{};
    }

    // Creates a page as the frame does, checks that it came hidden at the
    // page rectangle's corner, then shows it.
    HWND OpenPage(int resource, DLGPROC procedure) {
        // Only one page is tracked at a time. A test that opens a second one destroys the first
        // beforehand, otherwise its handle would be overwritten here.
        tabIndex_ = resource - IDD_CARE_PAGE;
        SendMessageA(tab_, TCM_SETCURSEL, tabIndex_, 0);
        // The rectangle's address reaches the page in WM_INITDIALOG, which is handled before this
        // call returns. The position can therefore be checked straight away.
        page_ = CreateDialogParamA(server.instance, MAKEINTRESOURCEA(resource), tab_, procedure,
                                   LPARAM(&pageRect_));
        // Callers wrap OpenPage in ASSERT_NE, so a page that can't be created ends the test before
        // its controls are used.
        if (!page_) return nullptr;
        EXPECT_FALSE(GetWindowLongA(page_, GWL_STYLE) & WS_VISIBLE) << "pages are created hidden";
        RECT r = RectInPage(page_);
        EXPECT_EQ(r.left, pageRect_.left);
        EXPECT_EQ(r.top, pageRect_.top);
        // The test's tab control holds the whole page: nothing is clipped.
        RECT tabClient;
        GetClientRect(tab_, &tabClient);
        EXPECT_LE(r.right, tabClient.right);
        EXPECT_LE(r.bottom, tabClient.bottom);
        // Must follow the style check above, which would otherwise find the page visible through
        // the test's own doing.
        ShowWindow(page_, SW_SHOW);
        UpdateWindow(page_);
        PumpFor(0);
        return page_;
    }

    // Dialog units of the page to pixels.
    // (The dialog manager converts the position and the size each on
    // its own, as here.)
    RECT DialogRect(int x, int y, int w, int h) const {
        // Width and height travel in the right and bottom fields, so each is scaled and rounded by
        // itself. With a horizontal base unit of 6, x 29 becomes 44 and width 125 becomes 188,
        // ending at 232, while converting the end 154 directly would give 231. The page must be
        // open, since its font sets the units.
        RECT r = {x, y, w, h};
        MapDialogRect(page_, &r);
        return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
    }

    // The centre of a control on the screen.
    POINT ScreenCentre(HWND control) const {
        // In screen coordinates, as SetCursorPos expects them.
        RECT r;
        GetWindowRect(control, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Once the screen shows what the window has drawn (Wine hands window
    // contents to the X server a little later).
    void Screenshot(const char* name) {
        // Paints the host and all its children at once, so the comparison that follows isn't made
        // against a half-painted window.
        RedrawWindow(host_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const bool shown = WaitUntil([&] { return ScreenShowsWindow(host_); }, 5000);
        // A timeout is reported, but the picture is still taken and can show what was on the
        // screen.
        EXPECT_TRUE(shown) << "the screen did not catch up with the window";
        TakeScreenshot(name);
    }

    static HMODULE serverModule_;
    struct {
        HINSTANCE instance;
        HWND mainWindow;
        HFONT dialogFont;
        HICON plantIcon;
        vg::OptionsRecord options;
    } saved_ = {};
    // page_ is the page opened last. It isn't cleared when a test destroys that page, which is why
    // TearDown asks IsWindow.
    HWND host_ = nullptr, tab_ = nullptr, page_ = nullptr;
    RECT pageRect_ = {};
    int tabIndex_ = 0;
};

HMODULE PlantPagesTest::serverModule_ = nullptr;

// --- the controls of each page -------------------------------------------------------

enum Placement {
    Exact,         // the rectangle of the template
    Corner,        // pictures and icons size themselves: the top-left corner
    UpDownBuddy,   // the edit gives room to its up-down control on its right
    UpDownControl, // the up-down control lies at the right end of its edit
};

// One expected control, with position and size in dialog units. The rows must stand in the order
// of the template, because the test walks the page's children and the table side by side.
struct ControlRow {
    int id;              // -1: no id
    const char* className;
    DWORD style;         // bits that must be set; the low type bits must match
    const char* text;    // as the page shows it for the fixture plant; null: not checked
    int x, y, w, h;
    Placement placement;
};

const char kDeg[] = "\xB0";

// Four groups of the same build, each 34 units below the last: 3, 37, 71 and 105. The degree text
// is written as two literals because a C directly after \xB0 would be read as another hex digit.
// The fixture's 21.5 degrees shows as 22.
const std::vector<ControlRow> kCareControls = {
    {-1, "Button", BS_GROUPBOX, "Water", 4, 3, 206, 30, Exact},
    {1033, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 12, 15, 12, 11, Corner},
    {1001, "Static", SS_LEFT | SS_SUNKEN | SS_NOTIFY, "", 29, 17, 125, 7, Exact},
    {1027, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 160, 15, 12, 11, Corner},
    {1050, "Button", BS_PUSHBUTTON | BS_BITMAP, "", 178, 12, 25, 16, Exact},
    {-1, "Button", BS_GROUPBOX, "Fertilizer", 4, 37, 206, 30, Exact},
    {1030, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 12, 49, 12, 11, Corner},
    {1000, "Static", SS_LEFT | SS_SUNKEN | SS_NOTIFY, "", 29, 51, 125, 7, Exact},
    {1024, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 159, 49, 12, 11, Corner},
    {1049, "Button", BS_PUSHBUTTON | BS_BITMAP, "", 177, 46, 25, 16, Exact},
    {-1, "Button", BS_GROUPBOX, "Light", 4, 71, 206, 30, Exact},
    {1031, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 12, 83, 12, 11, Corner},
    {1020, "msctls_trackbar32", TBS_HORZ | TBS_BOTH | TBS_NOTICKS, nullptr, 29, 83, 125, 11, Exact},
    {1025, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 159, 83, 12, 11, Corner},
    {1029, "Static", SS_BLACKFRAME | SS_SUNKEN | SS_NOTIFY, "", 177, 82, 25, 12, Exact},
    {-1, "Button", BS_GROUPBOX, "Temperature", 4, 105, 206, 30, Exact},
    {1032, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 12, 117, 12, 11, Corner},
    {1021, "msctls_trackbar32", TBS_HORZ | TBS_BOTH | TBS_NOTICKS, nullptr, 29, 117, 125, 11, Exact},
    {1026, "Static", SS_BITMAP | SS_SUNKEN | SS_NOTIFY, nullptr, 159, 117, 12, 11, Corner},
    {1047, "Static", SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY, "22 \xB0" "C", 177, 116, 25, 12, Exact},
};

// The up-down control takes the control before it as its buddy (UDS_AUTOBUDDY), so the edit has to
// come directly ahead of it. The double ampersand is how a caption asks for a single visible one.
const std::vector<ControlRow> kOptionsControls = {
    {-1, "Button", BS_GROUPBOX, "Plant Options", 4, 3, 206, 44, Exact},
    {1008, "Button", BS_AUTOCHECKBOX, "Grow while computer is off", 14, 16, 99, 10, Exact},
    {1004, "Button", BS_AUTOCHECKBOX, "Automatic Care System", 14, 31, 89, 10, Exact},
    {-1, "Button", BS_GROUPBOX, "Appearance", 4, 53, 100, 82, Exact},
    {-1, "Static", SS_LEFT, "Brightness:", 14, 67, 40, 8, Exact},
    {1013, "Edit", ES_AUTOHSCROLL, "116", 62, 65, 30, 12, UpDownBuddy},
    {1022, "msctls_updown32",
     UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, nullptr, 84,
     65, 11, 12, UpDownControl},
    {1052, "Static", SS_LEFT, "Pot color:", 14, 84, 31, 8, Exact},
    {1011, "Static", SS_BLACKFRAME | SS_SUNKEN | SS_NOTIFY, "", 62, 83, 30, 10, Exact},
    {1053, "Static", SS_LEFT, "Saucer color:", 14, 100, 43, 8, Exact},
    {1012, "Static", SS_BLACKFRAME | SS_SUNKEN | SS_NOTIFY, "", 62, 99, 30, 10, Exact},
    {1003, "Button", BS_PUSHBUTTON, "Set Default", 30, 115, 50, 13, Exact},
    {-1, "Button", BS_GROUPBOX, "Size && Position", 114, 53, 96, 33, Exact},
    {1006, "Button", BS_PUSHBUTTON, "Set Default", 138, 66, 50, 13, Exact},
};

// The health text and bar are left unchecked here, because they depend on the health computed from
// the plant's elements. InfoShowsNameAgeHealthAndTips compares them with that computation.
const std::vector<ControlRow> kInfoControls = {
    {-1, "Button", BS_GROUPBOX, "Plant Information", 4, 3, 133, 39, Exact},
    {1014, "Static", SS_ICON, nullptr, 14, 15, 20, 20, Corner},
    {1045, "Static", SS_LEFT, "Window Fern", 43, 15, 88, 8, Exact},
    {-1, "Static", SS_LEFT, "Age:", 43, 26, 16, 8, Exact},
    {1043, "Static", SS_LEFT, "1 day, 1 hour", 60, 26, 72, 8, Exact},
    {-1, "Button", BS_GROUPBOX, "Health", 146, 3, 64, 39, Exact},
    {1048, "Static", SS_WHITERECT | WS_BORDER, nullptr, 152, 16, 51, 10, Exact},
    {1046, "Static", SS_CENTER, nullptr, 152, 29, 50, 8, Exact},
    {-1, "Button", BS_GROUPBOX, "Care Tips", 4, 48, 206, 88, Exact},
    {1044, "Static", SS_LEFT,
     "Keep the soil moist but never wet. Bright light, no direct sun. "
     "Fertilize once a month in spring and summer.",
     14, 59, 186, 70, Exact},
};

// The name becomes the ending of the test's name, so it may hold only letters, digits and
// underscores. The table is referred to by pointer and not copied.
struct PageCase {
    const char* name;
    int resource;
    DLGPROC procedure;
    const std::vector<ControlRow>* controls;
};

class PageControlsTest : public PlantPagesTest, public ::testing::WithParamInterface<PageCase> {};

// Walks the page's child windows in step with the table. A control too few stops the test inside
// the loop and one too many is caught after it; other differences are collected, so one run
// reports them all.
TEST_P(PageControlsTest, EveryControlAsTheTemplateGivesIt) {
    const PageCase& c = GetParam();
    ASSERT_NE(OpenPage(c.resource, c.procedure), nullptr);

    RECT pageClient;
    GetClientRect(page_, &pageClient);
    // All three pages share one size, 214 by 140 dialog units, whatever that makes in pixels with
    // the font in use.
    const RECT size = DialogRect(0, 0, 214, 140);
    EXPECT_EQ(pageClient.right, size.right);
    EXPECT_EQ(pageClient.bottom, size.bottom);
    EXPECT_TRUE(GetWindowLongA(page_, GWL_STYLE) & WS_CHILD);

    HWND control = GetWindow(page_, GW_CHILD);
    for (const ControlRow& row : *c.controls) {
        SCOPED_TRACE("control " + std::to_string(row.id) + " " + (row.text ? row.text : ""));
        ASSERT_NE(control, nullptr) << "missing";
        // Only the low 16 bits are compared, so that a control without an id matches the table's
        // -1 whether the system reports it as -1 or as 65535.
        EXPECT_EQ(GetDlgCtrlID(control) & 0xFFFF, row.id & 0xFFFF);
        char className[64] = {};
        GetClassNameA(control, className, sizeof className);
        EXPECT_STRCASEEQ(className, row.className);
        const DWORD style = DWORD(GetWindowLongA(control, GWL_STYLE));
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_TRUE(style & WS_VISIBLE);
        // The kind of a static or button is a number in the low bits, not a set of flags, so it is
        // compared as a whole. Testing for set bits alone would let a group box (7) pass as an
        // automatic check box (3). Other classes get the mask 0, which makes the next check always
        // hold.
        const DWORD typeMask = std::strcmp(row.className, "Static") == 0   ? SS_TYPEMASK
                               : std::strcmp(row.className, "Button") == 0 ? BS_TYPEMASK
                                                                           : 0;
        EXPECT_EQ(style & typeMask, row.style & typeMask);
        // A border becomes a client edge in a dialog with the 3D look.
        const DWORD required = row.style & ~WS_BORDER;
        EXPECT_EQ(style & required, required) << std::hex << style;
        if (row.style & WS_BORDER) {
            EXPECT_TRUE((style & WS_BORDER) || (GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        }
        if (row.text) {
            EXPECT_EQ(WindowText(control), row.text);
        }

        // Pictures and picture buttons show their bitmaps.
        if ((row.style & SS_TYPEMASK) == SS_BITMAP && std::strcmp(row.className, "Static") == 0) {
            EXPECT_NE(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        }
        // The class has to be checked too, because style bits mean different things in each class.
        // BS_BITMAP has the same value as ES_AUTOHSCROLL, so the brightness edit would otherwise
        // be asked for a button image.
        if (row.style & BS_BITMAP && std::strcmp(row.className, "Button") == 0) {
            EXPECT_NE(SendMessageA(control, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        }

        const RECT expected = DialogRect(row.x, row.y, row.w, row.h);
        const RECT live = RectInPage(control);
        switch (row.placement) {
        case Exact:
            EXPECT_EQ(live, expected);
            break;
        case Corner:
            EXPECT_EQ(live.left, expected.left);
            EXPECT_EQ(live.top, expected.top);
            break;
        case UpDownBuddy:  // narrowed from the right only
            EXPECT_EQ(live.left, expected.left);
            EXPECT_EQ(live.top, expected.top);
            EXPECT_EQ(live.bottom, expected.bottom);
            // Strictly smaller: an edit that kept its full width would mean that the up-down
            // control was never attached to it.
            EXPECT_LT(live.right, expected.right);
            break;
        case UpDownControl: {  // at the right end of the edit as the template gives it
            // The numbers of the edit's row in kOptionsControls, repeated. A change to that row
            // has to be made here as well.
            const RECT edit = DialogRect(62, 65, 30, 12);
            EXPECT_EQ(live.top, edit.top);
            EXPECT_EQ(live.bottom, edit.bottom);
            // The right edge may be off by two pixels, which leaves room for differences in how
            // the border is counted.
            EXPECT_NEAR(live.right, edit.right, 2);
            break;
        }
        }
        control = GetWindow(control, GW_HWNDNEXT);
    }
    // After the last row the walk must have run out of siblings.
    EXPECT_EQ(control, nullptr) << "a control beyond the table";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageControlsTest,
    ::testing::Values(PageCase{"Care", IDD_CARE_PAGE, vg::CarePageProc, &kCareControls},
                      PageCase{"Options", IDD_OPTIONS_PAGE, vg::OptionsPageProc, &kOptionsControls},
                      PageCase{"Info", IDD_INFO_PAGE, vg::InfoPageProc, &kInfoControls}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Care page -------------------------------------------------------------------------

TEST_F(PlantPagesTest, CareSlidersStartFromTheWorkingCopy) {
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND light = GetDlgItem(page_, IDC_LIGHT_SLIDER);
    HWND temperature = GetDlgItem(page_, IDC_TEMPERATURE_SLIDER);
    // The light slider counts thousandths, so the level 0.3 is position 300 of 1000.
    EXPECT_EQ(SendMessageA(light, TBM_GETPOS, 0, 0), 300);
    EXPECT_EQ(SendMessageA(light, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(light, TBM_GETRANGEMAX, 0, 0), 1000);
    EXPECT_EQ(SendMessageA(light, TBM_GETPAGESIZE, 0, 0), 50);
    // The temperature slider counts tenths of a degree: 21.5 is position 215, and the maximum of
    // 500 stands for 50 degrees Celsius.
    EXPECT_EQ(SendMessageA(temperature, TBM_GETPOS, 0, 0), 215);
    EXPECT_EQ(SendMessageA(temperature, TBM_GETRANGEMAX, 0, 0), 500);
    EXPECT_EQ(SendMessageA(temperature, TBM_GETPAGESIZE, 0, 0), 10);
    EXPECT_EQ(dialogState.light, 0.3);  // untouched: OK stores 0.3 again
    EXPECT_DOUBLE_EQ(dialogState.temperature, 21.5);
}

TEST_F(PlantPagesTest, TemperatureLabelInEitherUnit) {
    struct Case {
        int32_t unit;
        int position;
        const char* text;
    };
    // Unit 1 is Fahrenheit: 21.5 * 9 / 5 + 32 = 70.7, shown as 71. The ends of the slider, 0 and
    // 50 degrees, give 32 and 122. Slider positions are in tenths of a degree Celsius in both
    // units.
    const Case cases[] = {{0, 215, "22 \xB0" "C"}, {1, 215, "71 \xB0" "F"}, {0, 0, "0 \xB0" "C"},
                          {1, 0, "32 \xB0" "F"},   {0, 500, "50 \xB0" "C"}, {1, 500, "122 \xB0" "F"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Unit and temperature are both set before the page is opened, because the label must be
        // right from the start, with no slider movement.
        server.options.temperatureUnit = c.unit;
        dialogState.temperature = vg::TemperatureFromSlider(c.position);
        ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
        EXPECT_EQ(ItemText(page_, IDC_TEMPERATURE_LABEL), c.text);
        DestroyWindow(page_);
    }
}

TEST_F(PlantPagesTest, TemperatureLabelIsSetWheneverThePageIsShown) {
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    EXPECT_EQ(ItemText(page_, IDC_TEMPERATURE_LABEL), "22 \xB0" "C");
    server.options.temperatureUnit = 1;
    // Hiding sends WM_SHOWWINDOW just as showing does, so the label already changes to the new
    // unit here. Its text can be read while the page is hidden.
    ShowWindow(page_, SW_HIDE);
    EXPECT_EQ(ItemText(page_, IDC_TEMPERATURE_LABEL), "71 \xB0" "F");
    server.options.temperatureUnit = 0;
    ShowWindow(page_, SW_SHOW);
    EXPECT_EQ(ItemText(page_, IDC_TEMPERATURE_LABEL), "22 \xB0" "C");
}

TEST_F(PlantPagesTest, SlidersMoveTheWorkingCopyByKeys) {
    server.options.temperatureUnit = 0;
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND light = GetDlgItem(page_, IDC_LIGHT_SLIDER);
    HWND temperature = GetDlgItem(page_, IDC_TEMPERATURE_SLIDER);
    // Page Down moves a slider by its page size; Right by one step.
    SendMessageA(light, WM_KEYDOWN, VK_NEXT, 0);
    // The key message is sent, not posted, and the slider tells the page before it returns.
    // Position and working copy can be compared at once: 300 + 50 = 350, which is 0.35.
    EXPECT_EQ(SendMessageA(light, TBM_GETPOS, 0, 0), 350);
    EXPECT_DOUBLE_EQ(dialogState.light, 0.35);
    SendMessageA(temperature, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(SendMessageA(temperature, TBM_GETPOS, 0, 0), 225);
    EXPECT_DOUBLE_EQ(dialogState.temperature, 22.5);
    // The half is rounded to the even neighbour, so 21.5 and 22.5 both read 22. The label staying
    // the same doesn't mean the slider had no effect.
    EXPECT_EQ(ItemText(page_, IDC_TEMPERATURE_LABEL), "22 \xB0" "C");  // 22.5 as %.0f prints it
    SendMessageA(temperature, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_DOUBLE_EQ(dialogState.temperature, 22.6);
    SendMessageA(light, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(dialogState.light, 1.0);
}

TEST_F(PlantPagesTest, FillButtonStepsOnceOnAQuickClick) {
    struct Case {
        double start, after;
    };
    // A step adds 0.01 and the result is then kept within 0 and 1. So 0.995 ends at 1.0 and not
    // 1.005, and -0.02 becomes -0.01 and is lifted to 0. A level below zero can really occur, as
    // RefreshFollowsWhatThePlantDrank shows.
    const Case cases[] = {{0.995, 1.0}, {0.5, 0.51}, {1.0, 1.0}, {-0.02, 0.0}};
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND water = GetDlgItem(page_, IDC_WATER_BUTTON);
    HWND fertilizer = GetDlgItem(page_, IDC_FERTILIZE_BUTTON);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        dialogState.water = c.start;
        dialogState.fertilizer = c.start;
        // Press and release at once, well within one timer period.
        SendMessageA(water, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        // No messages are fetched between press and release, so no timer message can arrive and
        // the step seen is the one made by the press itself.
        SendMessageA(water, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        EXPECT_EQ(dialogState.water, c.after);
        // KillTimer returns FALSE when there is no such timer, which makes it a test for whether
        // the repeat is still running.
        EXPECT_FALSE(KillTimer(water, vg::kFillTimer)) << "the release stops the repeat";
        // In fast clicking, every second press arrives as a double-click message instead of a
        // button-down. It has to fill by one step too.
        SendMessageA(fertilizer, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
        SendMessageA(fertilizer, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        EXPECT_EQ(dialogState.fertilizer, c.after);
        EXPECT_FALSE(KillTimer(fertilizer, vg::kFillTimer));
    }
    EXPECT_DOUBLE_EQ(dialogState.water, 0.0);
}

TEST_F(PlantPagesTest, FillButtonStopsWhenItLosesTheMouse) {
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND button = GetDlgItem(page_, IDC_WATER_BUTTON);
    dialogState.water = 0.3;
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ASSERT_EQ(GetCapture(), button);
    // Another window takes the mouse before the button is released (a
    // menu, a message box): no release comes, and the filling must stop.
    SetCapture(host_);
    // SetCapture tells the previous holder through WM_CAPTURECHANGED before it returns, so the
    // timer must already be gone here.
    EXPECT_FALSE(KillTimer(button, vg::kFillTimer)) << "still filling without the mouse";
    ReleaseCapture();
    // Exactly the one step from the press: 0.3 + 0.01.
    EXPECT_DOUBLE_EQ(dialogState.water, 0.31);
}

TEST_F(PlantPagesTest, HeldFillButtonStepsEveryTenthOfASecond) {
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND button = GetDlgItem(page_, IDC_WATER_BUTTON);
    HWND bar = GetDlgItem(page_, IDC_WATER_BAR);
    dialogState.water = 0.2;
    Repaint(bar);
    const POINT centre = ScreenCentre(button);
    // Real input goes to whatever lies under the cursor, so the press has to wait until the cursor
    // has arrived.
    SetCursorPos(centre.x, centre.y);
    ASSERT_TRUE(WaitUntil([&] { POINT p; GetCursorPos(&p); return p.x == centre.x && p.y == centre.y; }, 3000));

    INPUT press = {};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    // Taken before the press is sent, so the measured time can only come out too long. That is
    // harmless, because only a lower limit is checked.
    const DWORD pressed = GetTickCount();
    SendInput(1, &press, sizeof press);
    // 0.205 lies halfway between the start and the first step at 0.21. The 0.305 below lies in the
    // same way between the tenth step and the eleventh, so rounding errors can't decide the
    // outcome.
    ASSERT_TRUE(WaitUntil([&] { return dialogState.water > 0.205; }, 5000)) << "the first step at once";
    // Ten more steps come from the timer, not faster than its period (a
    // slow machine only makes the time longer).
    ASSERT_TRUE(WaitUntil([&] { return dialogState.water > 0.305; }, 10000));
    const DWORD elapsed = GetTickCount() - pressed;

    INPUT release = press;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof release);
    // The release is handled some time after SendInput, and further steps may still come until
    // then. The level is therefore read only once the button is up.
    ASSERT_TRUE(WaitUntil([&] { return !(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED); }, 5000));
    EXPECT_FALSE(KillTimer(button, vg::kFillTimer)) << "the release stops the repeat";
    // Ten timer periods lie between the first step and the eleventh. The 50 ms allowance covers
    // the coarse steps of the tick count.
    EXPECT_GE(elapsed, 10u * vg::kFillPeriodMs - 50);
    const double held = dialogState.water;
    // Works out how many steps fit and compares with exactly that many: 0.31 gives 11 steps and
    // 0.2 + 0.11. More than eleven steps are allowed, a fraction of a step is not.
    EXPECT_NEAR(held, 0.2 + 0.01 * std::lround((held - 0.2) / 0.01), 1e-9) << "whole steps only";

    // The bar shows the new level: blue up to its share of the width.
    Repaint(bar);
    RECT client;
    GetClientRect(bar, &client);
    const int fill = vg::LevelBarFill(held, client.right);
    // The last filled pixel is fill - 1. The unfilled side is read at fill + 1, one pixel clear of
    // the edge.
    EXPECT_EQ(ClientPixel(bar, fill - 1, client.bottom / 2), vg::kWaterBarColour);
    EXPECT_NE(ClientPixel(bar, fill + 1, client.bottom / 2), vg::kWaterBarColour);
    Screenshot("plant_pages_care_filled");
}

TEST_F(PlantPagesTest, RefreshFollowsWhatThePlantDrank) {
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    dialogState.water = 0.7;  // the user has added 0.1 to the plant's 0.6
    {
        vg::PlantLock lock;
        vg::Set(vg::HeaderBytes(server.plant), H::waterLevel, 0.55);
        vg::Set(vg::HeaderBytes(server.plant), H::fertilizerLevel, 0.38);
    }
    SendMessageA(page_, vg::kRefreshMessage, 0, 0);
    // The plant fell from 0.6 to 0.55, so the same 0.05 comes off the user's 0.7. The seen level
    // moves to 0.55, which keeps that fall from being counted again at the next refresh.
    EXPECT_DOUBLE_EQ(dialogState.water, 0.65);
    EXPECT_EQ(dialogState.waterSeen, 0.55);
    // Nothing was added here, so the working level simply follows the plant: 0.4 - (0.4 - 0.38).
    EXPECT_DOUBLE_EQ(dialogState.fertilizer, 0.38);
    EXPECT_EQ(dialogState.fertilizerSeen, 0.38);

    // Nothing drunk since: the next refresh changes nothing.
    SendMessageA(page_, vg::kRefreshMessage, 0, 0);
    EXPECT_DOUBLE_EQ(dialogState.water, 0.65);

    // The bars show the lowered levels.
    for (int id : {IDC_WATER_BAR, IDC_FERTILIZER_BAR}) {
        HWND bar = GetDlgItem(page_, id);
        // Deliberately no Repaint: UpdateWindow paints only what has been marked as out of date.
        // If the refresh had not invalidated the bar, the old level would still be there and the
        // checks below would fail.
        UpdateWindow(bar);
        RECT client;
        GetClientRect(bar, &client);
        const double level = id == IDC_WATER_BAR ? 0.65 : 0.38;
        const COLORREF colour = id == IDC_WATER_BAR ? vg::kWaterBarColour : vg::kFertilizerBarColour;
        const int fill = vg::LevelBarFill(level, client.right);
        EXPECT_EQ(ClientPixel(bar, 0, 1), colour);
        EXPECT_EQ(ClientPixel(bar, fill - 1, client.bottom - 1), colour);
        EXPECT_NE(ClientPixel(bar, fill, 1), colour);
        EXPECT_NE(ClientPixel(bar, client.right - 1, 1), colour);
    }

    // Drunk below zero: the level stays below zero and the bar is empty.
    {
        vg::PlantLock lock;
        vg::Set(vg::HeaderBytes(server.plant), H::waterLevel, -0.15);
    }
    SendMessageA(page_, vg::kRefreshMessage, 0, 0);
    // The plant fell from 0.55 to -0.15, which is 0.70, and 0.65 - 0.70 = -0.05. A refresh doesn't
    // lift the level to zero; only a fill step does that.
    EXPECT_NEAR(dialogState.water, -0.05, 1e-12);
    HWND bar = GetDlgItem(page_, IDC_WATER_BAR);
    UpdateWindow(bar);
    EXPECT_NE(ClientPixel(bar, 0, 1), vg::kWaterBarColour);
    Screenshot("plant_pages_care");
}

TEST_F(PlantPagesTest, LightIndicatorGreyFollowsTheLight) {
    struct Case {
        double light;
        int grey;
    };
    // The grey doesn't rise in proportion to the light, which would give 15 for 0.0625. The three
    // points fit 255 times the fourth root of the light, cut to a whole number: the root of 0.0625
    // is 0.5, and 127.5 becomes 127.
    const Case cases[] = {{0, 0}, {1, 255}, {0.0625, 127}};
    ASSERT_NE(OpenPage(IDD_CARE_PAGE, vg::CarePageProc), nullptr);
    HWND indicator = GetDlgItem(page_, IDC_LIGHT_INDICATOR);
    RECT client;
    GetClientRect(indicator, &client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        dialogState.light = c.light;
        Repaint(indicator);
        EXPECT_EQ(ClientPixel(indicator, client.right / 2, client.bottom / 2), RGB(c.grey, c.grey, c.grey));
        // Position (1, 1) is the first pixel inside the one-pixel frame, so the grey has to reach
        // right up to it. Column 0 in the next check is the frame itself.
        EXPECT_EQ(ClientPixel(indicator, 1, 1), RGB(c.grey, c.grey, c.grey));
        ExpectFramePixel(ClientPixel(indicator, 0, client.bottom / 2));
    }
    // Moving the slider repaints the indicator at once.
    SendMessageA(GetDlgItem(page_, IDC_LIGHT_SLIDER), WM_KEYDOWN, VK_HOME, 0);
    // Paints only if the slider's handler has invalidated the indicator, so this also checks the
    // link between the two.
    UpdateWindow(indicator);
    EXPECT_EQ(ClientPixel(indicator, client.right / 2, client.bottom / 2), RGB(0, 0, 0));
}

// --- Options page ------------------------------------------------------------------------

TEST_F(PlantPagesTest, OptionsTakeOverWhenThePageGoes) {
    struct Case {
        const char* typed;  // null: left as it was
        bool grow, care;
        int32_t percent;
    };
    // Each round starts at 116. Numbers from 80 to 120 are taken over, 120 included. Numbers
    // outside, such as 130 and 79, give 100, while an empty edit leaves the 116 alone.
    const Case cases[] = {
        {"130", true, false, 100}, {"95", false, true, 95}, {"", true, true, 116},
        {nullptr, false, false, 116}, {"79", false, false, 100}, {"120", false, false, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(untouched)");
        // Every round changes dialogState, so it is loaded again to bring back the 116 that the
        // untouched and empty cases depend on.
        LoadDialogState();
        ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
        EXPECT_EQ(ItemText(page_, IDC_BRIGHTNESS_EDIT), "116");
        if (c.typed) SetDlgItemTextA(page_, IDC_BRIGHTNESS_EDIT, c.typed);
        CheckDlgButton(page_, IDC_GROW_WHILE_OFF, c.grow ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page_, IDC_AUTOMATIC_CARE, c.care ? BST_CHECKED : BST_UNCHECKED);
        // Destroying the page is what makes it hand over its values. This happens inside the call,
        // so the results can be checked right after.
        DestroyWindow(page_);
        EXPECT_EQ(dialogState.brightnessPercent, c.percent);
        EXPECT_EQ(dialogState.growWhileOff, c.grow ? vg::GrowWhileOff : 0u);
        EXPECT_EQ(dialogState.automaticCare, c.care ? vg::AutoCare : 0u);
    }
}

TEST_F(PlantPagesTest, OptionsCheckBoxesShowTheWorkingCopy) {
    // The two options are set to opposite values, so check boxes wired the wrong way round would
    // be noticed.
    dialogState.growWhileOff = vg::GrowWhileOff;
    dialogState.automaticCare = 0;
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(page_, IDC_GROW_WHILE_OFF), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, IDC_AUTOMATIC_CARE), BST_UNCHECKED);
}

TEST_F(PlantPagesTest, BrightnessArrowsStopAtTheRange) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    HWND updown = GetDlgItem(page_, IDC_BRIGHTNESS_UPDOWN);
    HWND edit = GetDlgItem(page_, IDC_BRIGHTNESS_EDIT);
    EXPECT_EQ(HWND(SendMessageA(updown, UDM_GETBUDDY, 0, 0)), edit);
    // The message returns the upper limit in the low word and the lower limit in the high word.
    EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0), MAKELONG(120, 80));
    struct Case {
        const char* start;
        int key;
        const char* after;
    };
    // The arrows count on from what the edit shows, typed or set.
    const Case cases[] = {{"116", VK_UP, "117"}, {"119", VK_UP, "120"}, {"120", VK_UP, "120"},
                          {"81", VK_DOWN, "80"}, {"80", VK_DOWN, "80"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SetWindowTextA(edit, c.start);
        // The key goes to the edit, not to the up-down control. UDS_ARROWKEYS lets the up-down
        // control pick up the arrow keys of its buddy.
        SendMessageA(edit, WM_KEYDOWN, c.key, 0);
        SendMessageA(edit, WM_KEYUP, c.key, 0);
        EXPECT_EQ(WindowText(edit), c.after);
    }
}

TEST_F(PlantPagesTest, SwatchesShowTheColours) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    struct Case {
        int id;
        COLORREF colour;
    };
    // The header keeps red in the top byte, a COLORREF keeps it in the lowest. 0xB4643200 must
    // therefore appear as RGB(180, 100, 50) and not with its bytes taken over as they are.
    const Case cases[] = {{IDC_POT_SWATCH, RGB(180, 100, 50)}, {IDC_SAUCER_SWATCH, RGB(60, 120, 200)}};
    for (const Case& c : cases) {
        HWND swatch = GetDlgItem(page_, c.id);
        UpdateWindow(swatch);
        RECT client;
        GetClientRect(swatch, &client);
        EXPECT_EQ(ClientPixel(swatch, client.right / 2, client.bottom / 2), c.colour);
        EXPECT_EQ(ClientPixel(swatch, 1, 1), c.colour);
        ExpectFramePixel(ClientPixel(swatch, 0, 0));
    }
    Screenshot("plant_pages_options");
}

TEST_F(PlantPagesTest, DefaultColoursRestoreThePlantsColoursAndBrightness) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT_COLORS, BN_CLICKED),
                 LPARAM(GetDlgItem(page_, IDC_DEFAULT_COLORS)));
    EXPECT_EQ(dialogState.potColor, 0xA0522D00u);
    EXPECT_EQ(dialogState.saucerColor, 0xF0F0F000u);
    EXPECT_EQ(dialogState.changeCode, vg::kChangeColour);
    // At this point the 100 is checked only in the edit. The working copy is checked after the
    // page is destroyed, when the edit is taken over.
    EXPECT_EQ(ItemText(page_, IDC_BRIGHTNESS_EDIT), "100");
    HWND pot = GetDlgItem(page_, IDC_POT_SWATCH);
    UpdateWindow(pot);
    EXPECT_EQ(ClientPixel(pot, 3, 3), RGB(0xA0, 0x52, 0x2D));
    DestroyWindow(page_);
    EXPECT_EQ(dialogState.brightnessPercent, 100);

    // Colours already at their defaults: no colour change is noted.
    dialogState.changeCode = vg::kChangeNone;
    // dialogState isn't loaded again, so the page opens with the default colours already in place.
    // Pressing the button now has nothing to alter and must not report a change.
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT_COLORS, BN_CLICKED), 0);
    EXPECT_EQ(dialogState.changeCode, vg::kChangeNone);
}

TEST_F(PlantPagesTest, DefaultPlacementAsksTheMainWindow) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT_PLACEMENT, BN_CLICKED),
                 LPARAM(GetDlgItem(page_, IDC_DEFAULT_PLACEMENT)));
    // The request is posted, so it arrives only once messages are handled. The comparison below
    // then demands exactly one request, with the right wParam.
    ASSERT_TRUE(WaitUntil([] { return !mainWindowRefreshes.empty(); }, 3000));
    EXPECT_EQ(mainWindowRefreshes, std::vector<WPARAM>{vg::ResetPlacement});
}

// Answers the next colour dialog of the page with a button, from a timer
// that runs inside the dialog's own message loop.
HWND colourDialogOwner = nullptr;
// The id of the button that the timer presses: IDOK or IDCANCEL. It is set before each dialog is
// opened.
int colourDialogAnswer = IDCANCEL;
// Goes up each time the timer finds a visible colour dialog and answers it. Tests set it to zero
// before they start the timer.
int colourDialogsSeen = 0;

// Called for each top-level window of the thread until one fits. It writes the handle through the
// pointer passed in the second parameter, which stays null if nothing fits. The class #32770 is
// that of all system dialogs, so the owner has to be checked as well.
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // A dialog owned by a child window is owned by its top-level window.
    const HWND owner = GetWindow(window, GW_OWNER);
    if (std::strcmp(className, "#32770") == 0 && window != colourDialogOwner &&
        (owner == colourDialogOwner || owner == GetAncestor(colourDialogOwner, GA_ROOT))) {
        *reinterpret_cast<HWND*>(found) = window;
        // Ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

void CALLBACK AnswerColourDialog(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, LPARAM(&dialog));
    // The dialog may not exist yet or may still be setting itself up. The timer keeps running, so
    // the next tick tries again.
    if (!dialog || !IsWindowVisible(dialog)) return;
    colourDialogsSeen++;
    // Posted, so the dialog handles the button from its own message loop after this callback has
    // returned.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(colourDialogAnswer, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, colourDialogAnswer)));
}

TEST_F(PlantPagesTest, DoubleClickOnASwatchChoosesItsColour) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    colourDialogOwner = page_;
    colourDialogsSeen = 0;
    // Must be running before the double-click is sent, because that call doesn't return until the
    // dialog is closed. Without a window the timer gets a new id, which is needed to stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerColourDialog);
    dialogState.potColor = 0xB4643277u;  // byte 0 plays no part and is kept

    colourDialogAnswer = IDCANCEL;
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_POT_SWATCH, STN_DBLCLK),
                 LPARAM(GetDlgItem(page_, IDC_POT_SWATCH)));
    // The sent message has returned, so the dialog is closed and the checks need no waiting.
    EXPECT_EQ(colourDialogsSeen, 1);
    EXPECT_EQ(dialogState.potColor, 0xB4643277u);
    EXPECT_EQ(dialogState.changeCode, vg::kChangeNone);

    // OK with the colour the dialog started from: the same bytes, noted as
    // a colour change.
    colourDialogAnswer = IDOK;
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_POT_SWATCH, STN_DBLCLK),
                 LPARAM(GetDlgItem(page_, IDC_POT_SWATCH)));
    // The count runs on from the cancelled dialog, so two means that one more was opened.
    EXPECT_EQ(colourDialogsSeen, 2);
    // A COLORREF has no room for the low byte 0x77, so it survives only if the page puts it back
    // when storing the chosen colour.
    EXPECT_EQ(dialogState.potColor, 0xB4643277u);
    EXPECT_EQ(dialogState.changeCode, vg::kChangeColour);
    KillTimer(nullptr, timer);
}

TEST_F(PlantPagesTest, RealDoubleClickOnASwatchOpensTheColourDialog) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    colourDialogOwner = page_;
    colourDialogsSeen = 0;
    colourDialogAnswer = IDCANCEL;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerColourDialog);
    const POINT centre = ScreenCentre(GetDlgItem(page_, IDC_SAUCER_SWATCH));
    SetCursorPos(centre.x, centre.y);
    ASSERT_TRUE(WaitUntil([&] { POINT p; GetCursorPos(&p); return p.x == centre.x && p.y == centre.y; }, 3000));
    INPUT clicks[4] = {};
    // Press, release, press, release. All four go out in one SendInput call, which keeps them
    // close enough together to count as a double-click.
    for (int i = 0; i < 4; i++) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    SendInput(4, clicks, sizeof clicks[0]);
    EXPECT_TRUE(WaitUntil([] { return colourDialogsSeen == 1; }, 5000));
    KillTimer(nullptr, timer);
    EXPECT_EQ(dialogState.saucerColor, 0x3C78C800u) << "cancelled: unchanged";
    EXPECT_EQ(dialogState.changeCode, vg::kChangeNone);
}

// Real mouse input on the saucer swatch: one click opens the chooser once,
// and so does a double-click (its second half opens no second chooser).
struct SwatchClickCase {
    const char* name;
    int clicks;
};

class PlantPagesSwatchClick : public PlantPagesTest, public ::testing::WithParamInterface<SwatchClickCase> {};

TEST_P(PlantPagesSwatchClick, OpensTheColourDialogOnce) {
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    colourDialogOwner = page_;
    colourDialogsSeen = 0;
    colourDialogAnswer = IDCANCEL;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerColourDialog);
    const POINT centre = ScreenCentre(GetDlgItem(page_, IDC_SAUCER_SWATCH));
    SetCursorPos(centre.x, centre.y);
    ASSERT_TRUE(WaitUntil([&] { POINT p; GetCursorPos(&p); return p.x == centre.x && p.y == centre.y; }, 3000));
    // Room for two clicks. Only the first 2 * clicks entries are filled and sent: two events for
    // the single click, four for the double.
    INPUT clicks[4] = {};
    const int events = 2 * GetParam().clicks;
    for (int i = 0; i < events; i++) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
    SendInput(UINT(events), clicks, sizeof clicks[0]);
    EXPECT_TRUE(WaitUntil([] { return colourDialogsSeen >= 1; }, 5000)) << "no colour dialog";
    // A second one would come within the double-click time of the first.
    EXPECT_FALSE(WaitUntil([] { return colourDialogsSeen > 1; }, GetDoubleClickTime() + 1500))
        << colourDialogsSeen << " colour dialogs";
    KillTimer(nullptr, timer);
    EXPECT_EQ(dialogState.saucerColor, 0x3C78C800u) << "cancelled: unchanged";
}

INSTANTIATE_TEST_SUITE_P(Clicks, PlantPagesSwatchClick,
                         ::testing::Values(SwatchClickCase{"Single", 1}, SwatchClickCase{"Double", 2}),
                         [](const ::testing::TestParamInfo<SwatchClickCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PlantPagesTest, PartWithoutLabelKeepsItsColour) {
    {
        vg::PlantLock lock;
        // Done before the page is opened, so that the page already finds the pot without a label
        // when it is created.
        SetHeaderText(server.plant, H::potLabel, H::potLabelSize, "");
    }
    ASSERT_NE(OpenPage(IDD_OPTIONS_PAGE, vg::OptionsPageProc), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_POT_LABEL)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_SAUCER_LABEL)));
    EXPECT_EQ(ItemText(page_, IDC_SAUCER_LABEL), "Saucer color:");
    // An empty frame: the inside shows the page, not the pot colour.
    HWND pot = GetDlgItem(page_, IDC_POT_SWATCH);
    UpdateWindow(pot);
    EXPECT_NE(ClientPixel(pot, 4, 4), RGB(180, 100, 50));

    colourDialogOwner = page_;
    colourDialogsSeen = 0;
    // With OK as the answer, a dialog that did open would be counted and would also leave a colour
    // change behind. Cancel would hide the second sign.
    colourDialogAnswer = IDOK;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerColourDialog);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_POT_SWATCH, STN_DBLCLK), LPARAM(pot));
    KillTimer(nullptr, timer);
    EXPECT_EQ(colourDialogsSeen, 0);
    EXPECT_EQ(dialogState.changeCode, vg::kChangeNone);

    // Set Default still restores the pot's default colour.
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT_COLORS, BN_CLICKED), 0);
    EXPECT_EQ(dialogState.potColor, 0xA0522D00u);
}

// --- Info page ---------------------------------------------------------------------------

TEST_F(PlantPagesTest, InfoShowsNameAgeHealthAndTips) {
    ASSERT_NE(OpenPage(IDD_INFO_PAGE, vg::InfoPageProc), nullptr);
    EXPECT_EQ(ItemText(page_, IDC_PLANT_NAME), "Window Fern");
    // Compares the handles, so a different font that merely looks the same would not pass.
    EXPECT_EQ(HFONT(SendDlgItemMessageA(page_, IDC_PLANT_NAME, WM_GETFONT, 0, 0)), server.dialogFont);
    EXPECT_EQ(ItemText(page_, IDC_PLANT_AGE), "1 day, 1 hour");
    double health;
    {
        vg::PlantLock lock;
        // The expected value comes from the same calculation that the program uses, so this test
        // checks that the page shows it correctly and not the health formula itself.
        health = vg::plantHealth(server.plant);
    }
    EXPECT_EQ(ItemText(page_, IDC_HEALTH_TEXT), vg::FormatPlantHealth(health));
    // The bar keeps its percentage in the window's user data, and its painting goes by that value.
    // HealthBarColourAndLength sets it directly for this reason.
    EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(page_, IDC_HEALTH_BAR), GWLP_USERDATA),
              vg::HealthPercent(health));
    EXPECT_NE(SendDlgItemMessageA(page_, IDC_PLANT_ICON, STM_GETICON, 0, 0), 0);

    // A worker cycle later the age moves on by one tick.
    {
        vg::PlantLock lock;
        // 26 hours are one day and two hours, which also brings in the plural.
        vg::Set(vg::HeaderBytes(server.plant), H::tickCount, 26u);
    }
    SendMessageA(page_, vg::kRefreshMessage, 0, 0);
    EXPECT_EQ(ItemText(page_, IDC_PLANT_AGE), "1 day, 2 hours");
    Screenshot("plant_pages_info");
}

TEST_F(PlantPagesTest, InfoHealthDeadAndUnknown) {
    struct Case {
        const char* name;
        bool noCountedElements;  // only the root: health unknown
        const char* text;
    };
    const Case cases[] = {{"dead", false, "Dead"}, {"unknown", true, "Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            vg::PlantLock lock;
            // A fresh plant for each round, because the previous one was altered.
            server.plant = PagesPlant();
            uint8_t* h = vg::HeaderBytes(server.plant);
            if (c.noCountedElements) {
                vg::Set(h, H::elementCount, 1u);
            } else {
                // Starts at 1 and so leaves out the root, element 0. With a waterDrift of 1 on all
                // the others, the page is expected to call the plant dead.
                for (uint32_t i = 1; i < vg::ElementCount(server.plant); i++)
                    vg::Set(vg::ElementAt(server.plant, i), vg::ElementRecord::waterDrift, int8_t(1));
            }
        }
        ASSERT_NE(OpenPage(IDD_INFO_PAGE, vg::InfoPageProc), nullptr);
        EXPECT_EQ(ItemText(page_, IDC_HEALTH_TEXT), c.text);
        HWND bar = GetDlgItem(page_, IDC_HEALTH_BAR);
        // Dead and unknown both give 0 percent and an empty bar; only the text tells them apart.
        EXPECT_EQ(GetWindowLongPtrA(bar, GWLP_USERDATA), 0);
        UpdateWindow(bar);
        EXPECT_EQ(ClientPixel(bar, 0, 2), GetSysColor(COLOR_BTNFACE)) << "an empty bar";
        DestroyWindow(page_);
    }
}

TEST_F(PlantPagesTest, HealthBarColourAndLength) {
    struct Case {
        int percent;
        COLORREF colour;
    };
    // The cases sit on both sides of each limit: green from 71 upwards, yellow from 31 to 70, red
    // from 30 downwards.
    const Case cases[] = {{71, vg::kHealthGreen}, {70, vg::kHealthYellow}, {31, vg::kHealthYellow},
                          {30, vg::kHealthRed},   {0, vg::kHealthRed},     {100, vg::kHealthGreen}};
    ASSERT_NE(OpenPage(IDD_INFO_PAGE, vg::InfoPageProc), nullptr);
    HWND bar = GetDlgItem(page_, IDC_HEALTH_BAR);
    RECT client;
    GetClientRect(bar, &client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Goes around the page's own calculation, so that every percentage can be tried without
        // building a plant for it.
        SetWindowLongPtrA(bar, GWLP_USERDATA, c.percent);
        Repaint(bar);
        // The product is cut to a whole pixel, and split is the first pixel not coloured. In a bar
        // 77 pixels wide, 71 percent gives 5467 / 100 = 54, so columns 0 to 53 are coloured.
        const int split = c.percent * client.right / 100;
        const int y = client.bottom / 2;
        // At 0 percent there is no coloured pixel, and split - 1 would lie outside the bar.
        if (split > 0) {
            EXPECT_EQ(ClientPixel(bar, 0, y), c.colour);
            EXPECT_EQ(ClientPixel(bar, split - 1, y), c.colour);
        } else {
            EXPECT_EQ(ClientPixel(bar, 0, y), face) << "an empty bar";
        }
        // At 100 percent the colour reaches the right edge and no background is left to check.
        if (split < client.right) {
            EXPECT_EQ(ClientPixel(bar, split, y), face);
            EXPECT_EQ(ClientPixel(bar, client.right - 1, y), face);
        }
    }
}

}  // namespace
}  // namespace vgtest

