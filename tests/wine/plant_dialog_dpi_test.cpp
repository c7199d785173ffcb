// The plant dialog and the welcome box at the screen's DPI (Wine's
// LogPixels: 96 in the main bench, 144 in the bench of dialog_dpi_144),
// made in this process from VGServer.exe's resources by their own code:
// every text inside its control in the control's own font, every control
// inside its dialog and the pages inside the tab control, with fonts and
// pictures in proportion to the DPI. Wine
// has one DPI for every monitor and never sends WM_DPICHANGED, so the move
// to a monitor of another DPI is the message sent by the test with a new
// DPI and rectangle, as Windows sends it: what the dialogs do with it is
// shown, not that Windows sends it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/win32/dpi.h"
#include "plantdialog/dialog_state.h"
#include "plantdialog/plant_dialog.h"
#include "resources/vgserver_ids.h"
#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/dpi_support.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using vg::server;

const char kOwnerClass[] = "VerdigroveDpiTestOwner";

// --- the plant dialog, made in this process ------------------------------------------

struct Descendants {
    std::vector<HWND> windows;
};

BOOL CALLBACK AddDescendant(HWND child, LPARAM list) {
    reinterpret_cast<Descendants*>(list)->windows.push_back(child);
    return TRUE;
}

std::vector<HWND> AllDescendants(HWND window) {
    Descendants d;
    EnumChildWindows(window, AddDescendant, LPARAM(&d));
    return d.windows;
}

class PlantDialogDpi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        BecomeDpiAware();
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        serverModule_ = LoadLibraryExA((TestProgramDir() + "\\VGServer.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
        WNDCLASSA owner = {};
        owner.lpfnWndProc = DefWindowProcA;
        owner.hInstance = GetModuleHandleA(nullptr);
        owner.lpszClassName = kOwnerClass;
        RegisterClassA(&owner);
    }
    static void TearDownTestSuite() {
        if (serverModule_) FreeLibrary(serverModule_);
        serverModule_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(serverModule_, nullptr) << "VGServer.exe beside the tests";
        dpi_ = ScreenDpi();
        saved_.instance = server.instance;
        saved_.mainWindow = server.mainWindow;
        saved_.dialogFont = server.dialogFont;
        saved_.plantIcon = server.plantIcon;
        server.instance = serverModule_;
        // The server's own bold font: "MS Sans Serif", 15 pixels at 96 DPI.
        server.dialogFont = CreateFontA(vg::ScaleToDpi(15, vg::SystemDpi()), 0, 0, 0, 700, FALSE, FALSE, FALSE, 0,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
        server.plantIcon = LoadIconA(nullptr, IDI_APPLICATION);
        server.mainWindow = CreateWindowExA(0, kOwnerClass, "Verdigrove", 0, 0, 0, 0, 0, nullptr, nullptr,
                                            GetModuleHandleA(nullptr), nullptr);
        {
            vg::PlantLock lock;
            server.plant = MakeDrawnPlant(PlantRecipe{});
        }
        frame_ = vg::CreatePlantDialog();
        ASSERT_NE(frame_, nullptr);
        server.plantDialog = frame_;
        tabs_ = GetDlgItem(frame_, IDC_PAGE_TABS);
        for (HWND child = GetWindow(tabs_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::string(name) == "#32770") pages_.push_back(child);
        }
        PumpFor(0);
    }

    void TearDown() override {
        if (frame_ && IsWindow(frame_)) SendMessageA(frame_, WM_COMMAND, IDCANCEL, 0);
        PumpFor(0);
        server.plantDialog = nullptr;
        DestroyWindow(server.mainWindow);
        DeleteObject(server.dialogFont);
        server.instance = saved_.instance;
        server.mainWindow = saved_.mainWindow;
        server.dialogFont = saved_.dialogFont;
        server.plantIcon = saved_.plantIcon;
        vg::PlantLock lock;
        server.plant = vg::Plant{};
    }

    // Each page shown in turn: nothing clipped, every text fits.
    // The fonts: the bold one's and the template's height.
    void CheckLayout(UINT dpi, const std::string& what, LONG boldHeight, LONG templateHeight) {
        ExpectTextsFit(frame_, what + " frame");
        ExpectChildrenInside(frame_, what + " frame");
        RECT display = ClientRect(tabs_);
        SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, LPARAM(&display));
        ASSERT_EQ(pages_.size(), 3u);
        for (HWND page : pages_) {
            const RECT r = RectInParent(page);
            EXPECT_TRUE(Inside(r, ClientRect(tabs_)))
                << what << ": page " << Describe(r) << " outside the tab control " << Describe(ClientRect(tabs_));
            EXPECT_GE(r.top, display.top) << what << ": the page covers the tabs";
            EXPECT_LE(std::abs(r.left - display.left), 1) << what;
            ExpectTextsFit(page, what + " page");
            ExpectChildrenInside(page, what + " page");
        }
        // Fonts and pictures in proportion to the DPI.
        const LOGFONTA ok = FontOf(GetDlgItem(frame_, IDOK));
        EXPECT_EQ(ok.lfWeight, 700) << what;
        EXPECT_EQ(ok.lfHeight, boldHeight) << what << ": the bold font";
        const LOGFONTA cancel = FontOf(GetDlgItem(frame_, IDCANCEL));
        EXPECT_EQ(cancel.lfHeight, templateHeight) << what << ": the dialog's font";
        int w = 0, h = 0;
        HIMAGELIST images = HIMAGELIST(SendMessageA(tabs_, TCM_GETIMAGELIST, 0, 0));
        ASSERT_TRUE(images && ImageList_GetIconSize(images, &w, &h)) << what;
        EXPECT_EQ(w, vg::ScaleToDpi(16, dpi)) << what << ": the tabs' pictures";
        EXPECT_EQ(h, vg::ScaleToDpi(16, dpi)) << what;
        HBITMAP water = HBITMAP(SendDlgItemMessageA(pages_[vg::kPageCare], IDC_WATER_BUTTON, BM_GETIMAGE,
                                                    IMAGE_BITMAP, 0));
        BITMAP picture = {}, natural = {};
        ASSERT_TRUE(water && GetObjectA(water, sizeof picture, &picture)) << what;
        HBITMAP original = HBITMAP(LoadImageA(serverModule_, MAKEINTRESOURCEA(IDB_WATER_BUTTON), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_TRUE(original && GetObjectA(original, sizeof natural, &natural));
        DeleteObject(original);
        EXPECT_EQ(picture.bmWidth, vg::ScaleToDpi(natural.bmWidth, dpi)) << what << ": the water button's picture";
        EXPECT_EQ(picture.bmHeight, vg::ScaleToDpi(natural.bmHeight, dpi)) << what;
        // A picture at a bar's end: its size for the DPI, the whole of it shown.
        HWND dry = GetDlgItem(pages_[vg::kPageCare], IDC_DRY_PICTURE);
        HBITMAP shown = HBITMAP(SendMessageA(dry, STM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_TRUE(shown && GetObjectA(shown, sizeof picture, &picture)) << what;
        original = HBITMAP(LoadImageA(serverModule_, MAKEINTRESOURCEA(IDB_DRY), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_TRUE(original && GetObjectA(original, sizeof natural, &natural));
        DeleteObject(original);
        EXPECT_EQ(picture.bmWidth, vg::ScaleToDpi(natural.bmWidth, dpi)) << what << ": the dry soil's picture";
        EXPECT_EQ(picture.bmHeight, vg::ScaleToDpi(natural.bmHeight, dpi)) << what;
        // The static takes the picture's size, its sunken edge over the
        // picture's rim as at 96 DPI.
        const RECT frame = RectInParent(dry);
        EXPECT_EQ(frame.right - frame.left, picture.bmWidth) << what << ": the static's width";
        EXPECT_EQ(frame.bottom - frame.top, picture.bmHeight) << what << ": the static's height";
    }

    void ShowEachPage(const std::string& name) {
        for (int i = 0; i < 3; i++) {
            SendMessageA(tabs_, TCM_SETCURSEL, i, 0);
            NMHDR note = {tabs_, UINT_PTR(IDC_PAGE_TABS), UINT(TCN_SELCHANGE)};
            SendMessageA(frame_, WM_NOTIFY, IDC_PAGE_TABS, LPARAM(&note));
            RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            PumpFor(300);
            TakeScreenshot((name + "-page" + std::to_string(i)).c_str());
        }
    }

    static HMODULE serverModule_;
    struct {
        HINSTANCE instance;
        HWND mainWindow;
        HFONT dialogFont;
        HICON plantIcon;
    } saved_ = {};
    UINT dpi_ = 96;
    HWND frame_ = nullptr, tabs_ = nullptr;
    std::vector<HWND> pages_;
};

HMODULE PlantDialogDpi::serverModule_ = nullptr;

TEST_F(PlantDialogDpi, WindowDpiIsTheScreens) {
    // The bench's LogPixels really reached the programs.
    if (const char* expected = std::getenv("VG_EXPECT_DPI")) {
        EXPECT_EQ(dpi_, UINT(std::atoi(expected)));
    }
    EXPECT_EQ(vg::WindowDpi(frame_), dpi_);
    EXPECT_EQ(vg::SystemDpi(), dpi_);
    std::printf("screen DPI %u, GetDpiForWindow %s\n", dpi_,
                GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow") ? "present" : "missing");
}

TEST_F(PlantDialogDpi, OpensInProportionAtTheScreensDpi) {
    CheckLayout(dpi_, "at " + std::to_string(dpi_) + " DPI", vg::ScaleToDpi(15, dpi_), TemplateFontHeight(dpi_));
    ShowEachPage(DpiName("plant-dialog", dpi_));
}

// WM_DPICHANGED as Windows sends it when the dialog is dragged onto a
// monitor of half again the DPI, then back.
TEST_F(PlantDialogDpi, FollowsAMoveToAMonitorOfAnotherDpi) {
    const UINT to = dpi_ * 3 / 2;
    RECT before;
    GetWindowRect(frame_, &before);
    std::vector<HWND> windows = AllDescendants(frame_);
    std::vector<RECT> rects;
    for (HWND w : windows) rects.push_back(RectInParent(w));
    const RECT suggested = {10, 10, 10 + MulDiv(before.right - before.left, int(to), int(dpi_)),
                            10 + MulDiv(before.bottom - before.top, int(to), int(dpi_))};
    SendMessageA(frame_, WM_DPICHANGED, MAKEWPARAM(to, to), LPARAM(&suggested));
    PumpFor(0);

    RECT after;
    GetWindowRect(frame_, &after);
    EXPECT_EQ(Describe(after), Describe(suggested)) << "the suggested rectangle is taken";
    for (size_t i = 0; i < windows.size(); i++) {
        char name[32] = {};
        GetClassNameA(windows[i], name, sizeof name);
        if (std::string(name) == "#32770") continue;  // pages: at the new page rectangle
        const RECT r = RectInParent(windows[i]);
        const RECT& was = rects[i];
        EXPECT_LE(std::abs(r.left - MulDiv(was.left, int(to), int(dpi_))), 1) << GetDlgCtrlID(windows[i]);
        EXPECT_LE(std::abs(r.right - MulDiv(was.right, int(to), int(dpi_))), 1) << GetDlgCtrlID(windows[i]);
        EXPECT_LE(std::abs(r.bottom - MulDiv(was.bottom, int(to), int(dpi_))), 1) << GetDlgCtrlID(windows[i]);
    }
    // The fonts scaled from the first monitor's (as a template's font is
    // rounded); the texts are measured in them.
    CheckLayout(to, "moved to " + std::to_string(to) + " DPI", vg::ScaleFontHeight(vg::ScaleToDpi(15, dpi_), to, dpi_),
                vg::ScaleFontHeight(TemplateFontHeight(dpi_), to, dpi_));
    const RECT client = ClientRect(frame_);
    EXPECT_TRUE(Inside(RectInParent(tabs_), client)) << "the tab control in the frame";
    ShowEachPage(DpiName("plant-dialog-moved-to", to));

    // Back on the first monitor: exactly as it opened, fonts included.
    SendMessageA(frame_, WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_), LPARAM(&before));
    PumpFor(0);
    GetWindowRect(frame_, &after);
    EXPECT_EQ(Describe(after), Describe(before));
    for (size_t i = 0; i < windows.size(); i++)
        EXPECT_EQ(Describe(RectInParent(windows[i])), Describe(rects[i])) << "control " << GetDlgCtrlID(windows[i]);
    CheckLayout(dpi_, "back at " + std::to_string(dpi_) + " DPI", vg::ScaleToDpi(15, dpi_), TemplateFontHeight(dpi_));
    EXPECT_EQ(HFONT(SendDlgItemMessageA(frame_, IDOK, WM_GETFONT, 0, 0)), server.dialogFont)
        << "the server's own bold font again";
}

// --- the welcome box -------------------------------------------------------------------

TEST_F(PlantDialogDpi, WelcomeBoxFollowsAMoveAndItsTextsFit) {
    HWND box = vg::CreateWelcomeDialog(server.mainWindow);
    ASSERT_NE(box, nullptr);
    PumpFor(0);
    ExpectTextsFit(box, "welcome box");
    ExpectChildrenInside(box, "welcome box");
    EXPECT_EQ(FontOf(GetDlgItem(box, IDOK)).lfHeight, vg::ScaleToDpi(15, dpi_));
    const UINT to = dpi_ * 3 / 2;
    RECT before;
    GetWindowRect(box, &before);
    const RECT suggested = {before.left, before.top, before.left + MulDiv(before.right - before.left, int(to), int(dpi_)),
                            before.top + MulDiv(before.bottom - before.top, int(to), int(dpi_))};
    SendMessageA(box, WM_DPICHANGED, MAKEWPARAM(to, to), LPARAM(&suggested));
    PumpFor(0);
    const LONG bold = vg::ScaleFontHeight(vg::ScaleToDpi(15, dpi_), to, dpi_);
    EXPECT_EQ(FontOf(GetDlgItem(box, IDOK)).lfHeight, bold);
    EXPECT_EQ(FontOf(GetDlgItem(box, IDC_WELCOME_NAME)).lfHeight, bold);
    EXPECT_EQ(FontOf(GetDlgItem(box, IDC_WELCOME_TEXT)).lfHeight,
              vg::ScaleFontHeight(TemplateFontHeight(dpi_), to, dpi_));
    ExpectTextsFit(box, "welcome box moved");
    ExpectChildrenInside(box, "welcome box moved");
    DestroyWindow(box);
}

}  // namespace
}  // namespace vgtest
