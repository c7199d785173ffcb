// The control panel's plant list against real plant files, a real list view
// and real VGServer processes registered with the real hook library: the
// list's names, icons and check marks, applying it (servers started and
// closed, the start list rebuilt, the limits told to the user), Add through
// the open-file dialog, Delete, and the Startup shortcut read back.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/config_store.h"
#include "common/wallglint_win32.h"
#include "controlpanel/panel.h"
#include "controlpanel/plant_list.h"
#include "resources/verdigrove_ids.h"
#include "simulation/plant_layout.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

// What the main dialog supplies to the plant list: the panel record, its
// message box (recorded here, answered as the test says) and the Active
// Desktop check.
namespace vg {

// The plant list code under test and this file's fixture share this one record. SetUp gives it a
// window, an empty image list and a blank start list, tests change `startList`, `quitting` and
// `options` directly, and TearDown destroys the window and images and nulls their handles so the
// next test starts from known values.
PanelState panel;

}  // namespace vg

namespace {

// One call of ShowMessage. `id` and `type` are kept as passed, so a test can tell which question
// was asked and with which buttons without depending on the wording of the string.
struct ShownMessage {
    UINT id;
    UINT type;
    std::string text;     // the first argument, when the string takes one
    std::string message;  // the string formatted with the arguments
};
// Grows by one entry for each box in the order shown, and SetUp empties it. A test that loops over
// cases clears it itself, otherwise the counts it asserts would include the boxes of earlier
// cases.
std::vector<ShownMessage> shownMessages;
// Given to every box until a test changes it. A test that expects a question sets this before the
// call, because ShowMessage returns at once and leaves no moment to answer later.
int messageAnswer = IDOK;
bool activeDesktop = false;

}  // namespace

namespace vg {

// Replaces the modal box: it records the call and returns `messageAnswer` without waiting for
// anyone. The format comes from the string table of the test program itself; if the string cannot
// be loaded, `format` stays empty and both text fields are recorded empty.
int ShowMessage(UINT stringId, UINT type, ...) {
    ShownMessage shown{stringId, type, "", ""};
    char format[1024] = "";
    if (LoadStringA(GetModuleHandleA(nullptr), stringId, format, sizeof format) > 0) {
        char text[2048];
        va_list args;
        va_start(args, type);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        shown.message = text;
    }
    // The arguments are walked a second time from a fresh va_start, since vsnprintf has used up
    // the first list. Reading a `const char*` is valid only while each string containing %s is
    // passed its text as the first argument, so a new string with a number in front of the text
    // would break this.
    if (std::strstr(format, "%s")) {
        va_list args;
        va_start(args, type);
        shown.text = va_arg(args, const char*);
        va_end(args);
    }
    shownMessages.push_back(shown);
    return messageAnswer;
}

// Lets a test switch the condition through a plain variable. SetUp puts it back to false, so the
// one test that turns it on does not affect the others.
bool ActiveDesktopOn() { return activeDesktop; }

}  // namespace vg

namespace vgtest {
namespace {

using namespace vg;

// --- plant files -------------------------------------------------------------------

struct PlantFileSpec {
    const char* fileName;
    const char* plantName;
    COLORREF colour;
    // Also decides which recipe WritePlantFile uses: with a rectangle the plant is built drawn at
    // that place, so it can be looked for on the screen; without one its server runs but there is
    // nothing to see.
    RECT place = {};  // empty: a plant that draws nothing
};

// Builds a plant in memory, then overwrites two parts of its header before saving: the icon at the
// very start, and the name field. The name is cleared first so no bytes of the recipe's name
// remain behind a shorter one, and snprintf cuts a long name so that its terminating zero stays
// inside the field.
bool WritePlantFile(const std::string& folder, const PlantFileSpec& spec) {
    PlantRecipe recipe;
    if (!IsRectEmpty(&spec.place)) recipe.place = spec.place;
    Plant plant = IsRectEmpty(&spec.place) ? MakePlant(recipe) : MakeDrawnPlant(recipe);
    std::vector<uint8_t> icon = SmallIcon(spec.colour);
    std::memcpy(plant.header.data(), icon.data(), icon.size());
    char* name = reinterpret_cast<char*>(plant.header.data() + PlantHeader::plantName);
    std::memset(name, 0, PlantHeader::plantNameSize);
    std::snprintf(name, PlantHeader::plantNameSize, "%s", spec.plantName);
    return WritePlant(folder + "\\" + spec.fileName, plant);
}

// Drops the last n bytes, to make a truncated file from a good one. With 10 bytes and n = 8 the
// first 2 remain; with n equal to or above the size the result is empty, because the subtraction
// is guarded against wrapping below zero.
std::string Cut(const std::string& bytes, size_t n) { return bytes.substr(0, bytes.size() > n ? bytes.size() - n : 0); }

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// --- servers, as the hook library lists them ----------------------------------------

int SurfaceWindows() {
    // Each search continues after the window found last, so several surfaces of the same class are
    // all counted. The loop ends when the search returns null.
    int count = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "WallglintSurface", nullptr)) != nullptr;) ++count;
    return count;
}

// Whether the screen shows something other than the surface's background
// (read at the bottom right corner) inside each rectangle.
bool PlantsOnScreen(const std::vector<RECT>& rects) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const std::vector<COLORREF> px = ScreenPixels(RECT{0, 0, sw, sh});
    // A capture that does not cover the full screen counts as "not seen", which also keeps the
    // indexing below in range. Callers poll this function, so one failed capture leads to another
    // try.
    if (px.size() != size_t(sw) * size_t(sh)) return false;
    // Pixels are stored row by row, so on a 1024 x 768 screen the reference point (1022, 766) is
    // index 766 * 1024 + 1022 = 785406. No plant may be placed over that corner, or its colour
    // would be taken as the background.
    const COLORREF background = px[(sh - 2) * sw + sw - 2];
    bool all = true;
    for (const RECT& r : rects) {
        bool seen = false;
        // The rectangle is clipped to the screen before it is scanned, so one that hangs over an
        // edge stays within the pixel array. One differing pixel is enough, and `seen` stops both
        // loops; a rectangle wholly off the screen is never seen and makes the result false.
        for (LONG y = std::max(0L, r.top); y < std::min(LONG(sh), r.bottom) && !seen; y++)
            for (LONG x = std::max(0L, r.left); x < std::min(LONG(sw), r.right) && !seen; x++)
                seen = px[y * sw + x] != background;
        all = all && seen;
    }
    return all;
}

// --- the list, in a window standing for the main dialog ---------------------------

class PlantListTest : public ::testing::Test {
protected:
    // The order matters. Servers left from earlier tests end first, since they are listed in the
    // shared section these tests count in; then the surface has to go; only after that are the
    // window, the list and the folder settings prepared.
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr) << "the hook library is loaded in this process";
        EndAllServers();
        // A surface that an earlier test left may still be on its way out.
        WaitUntil([] { return SurfaceWindows() == 0; }, 15000);
        // Registers the list view's window class. Without it the creation of `list` below can
        // fail, because the class is not a built-in one of the system.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        panel.instance = GetModuleHandleA(nullptr);
        panel.mainDialog = CreateWindowExA(0, "#32770", "Verdigrove", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 320,
                                           220, nullptr, nullptr, panel.instance, nullptr);
        list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 280,
                               150, panel.mainDialog, HMENU(UINT_PTR(kPlantListControl)), panel.instance, nullptr);
        ASSERT_NE(list, nullptr);
        // Starts with no images and grows by one at a time. The tests compare its image count with
        // the number of listed plants, so it has to be empty before the first fill.
        panel.imageList = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
        std::memset(panel.startList, 0, sizeof panel.startList);
        // Points the plant list at this test's own folder. `folder` is a member with an
        // initialiser, so it has been created fresh before SetUp runs, and the paths made by
        // PathOf lie in the same place.
        std::snprintf(userDataDir, sizeof userDataDir, "%s", folder.c_str());
        std::snprintf(installDir, sizeof installDir, "%s", EnvPath("VG_INSTALL_DIR").c_str());
        shownMessages.clear();
        messageAnswer = IDOK;
        activeDesktop = false;
        panel.quitting = false;
    }
    // Servers end before the window goes, so none outlives its test. Destroying the main dialog
    // destroys its child list as well. The image list is freed here by hand because the list has
    // the LVS_SHAREIMAGELISTS style, with which a list view does not free its images.
    void TearDown() override {
        EndAllServers();
        if (panel.mainDialog) DestroyWindow(panel.mainDialog);
        panel.mainDialog = nullptr;
        if (panel.imageList) ImageList_Destroy(panel.imageList);
        panel.imageList = nullptr;
    }

    // Adds files to the folder and leaves what is already there. The assertion ends this helper at
    // the first failed file and names it.
    void Write(std::initializer_list<PlantFileSpec> plants) {
        for (const PlantFileSpec& p : plants) ASSERT_TRUE(WritePlantFile(folder, p)) << p.fileName;
    }
    // Fills the slots from the front, 16 bytes each, so the second name starts at byte 16. At most
    // 15 characters are copied, and the memset before it supplies the zero behind them. The caller
    // must not pass more names than there are slots.
    void SetStartList(std::initializer_list<const char*> names) {
        std::memset(panel.startList, 0, sizeof panel.startList);
        int slot = 0;
        for (const char* n : names) std::strncpy(reinterpret_cast<char*>(panel.startList + 16 * slot++), n, 15);
    }
    // Reads the slots back in order and skips empty ones, so a gap between two names does not show
    // in the result. strnlen bounds the read for a name that fills its slot with no zero at the
    // end.
    std::vector<std::string> StartList() const {
        std::vector<std::string> names;
        for (uint32_t slot = 0; slot < kStartSlots; slot++) {
            const char* n = reinterpret_cast<const char*>(panel.startList + slot * kStartSlotSize);
            if (n[0]) names.push_back(std::string(n, strnlen(n, kStartSlotSize)));
        }
        return names;
    }
    // Paints the dialog and its children at once instead of waiting for a message loop, which
    // these tests do not run. Screenshots and the scroll bar checks rely on it.
    void PaintNow() {
        RedrawWindow(panel.mainDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    std::string PathOf(const char* fileName) const { return folder + "\\" + fileName; }

    int Count() const { return ListView_GetItemCount(list); }
    std::string TextAt(int i) const {
        char text[64] = "";
        ListView_GetItemText(list, i, 0, text, sizeof text);
        return text;
    }
    // Finds an item by its exact text, with letter case, and returns the first match or -1.
    // Positions shift whenever the list is refilled or sorted, so tests look an item up again
    // rather than keep its index.
    int Find(const char* text) const {
        for (int i = 0; i < Count(); i++)
            if (TextAt(i) == text) return i;
        return -1;
    }
    // An item's `lParam` is an index into PlantEntries, not its row, because sorting moves rows
    // and leaves the entries where they are. The cast to size_t turns a negative value into a huge
    // one, so the single comparison rejects both ends of the range.
    std::string FileAt(int i) const {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ListView_GetItem(list, &item);
        const auto& entries = PlantEntries();
        return size_t(item.lParam) < entries.size() ? entries[size_t(item.lParam)].fileName : "";
    }
    bool CheckedAt(int i) const { return ListView_GetCheckState(list, i) != 0; }
    // Changes the mark as a click would, but nothing is started or closed until the test calls
    // ApplyStartList.
    void Check(const char* text, bool on) {
        int i = Find(text);
        ASSERT_GE(i, 0) << text;
        ListView_SetCheckState(list, i, on ? TRUE : FALSE);
    }
    // Sets the selected state and the selection mark together. They are separate things in a list
    // view, and a later test clears the first while the second stays, to see which one Delete
    // follows.
    void Select(const char* text) {
        int i = Find(text);
        ASSERT_GE(i, 0) << text;
        ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetSelectionMark(list, i);
    }
    // Waits for exactly n servers of one file, so it also serves for waiting until there are none.
    // With a short `ms` and an n that should not occur it works as a negative check: the full time
    // passes and false is the expected answer.
    bool WaitServersOf(const char* fileName, size_t n, DWORD ms = 30000) {
        std::string path = PathOf(fileName);
        return WaitUntil([&] { return ServersOf(path).size() == n; }, ms);
    }
    // Item i's icon drawn on white: its 16 x 16 pixels, or none without an icon.
    std::vector<COLORREF> IconPixelsAt(int i) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        ListView_GetItem(list, &item);
        std::vector<COLORREF> pixels;
        // An index outside the image list, such as -1 for no image, gives an empty vector. The
        // callers tell "no icon" from "a white icon" by that.
        if (item.iImage < 0 || item.iImage >= ImageList_GetImageCount(panel.imageList)) return pixels;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 16, 16};
        // The background is made white first, so transparent parts of the icon read as white and a
        // test can count the pixels that the icon itself colours.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        ImageList_Draw(panel.imageList, item.iImage, dc, 0, 0, ILD_NORMAL);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) pixels.push_back(GetPixel(dc, x, y));
        // The bitmap must be taken out of the device context before it is deleted, since GDI does
        // not delete a bitmap that is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return pixels;
    }
    // Takes the pixel at (8, 8), index 8 * 16 + 8 = 136, in the middle of the icon. That is enough
    // for the single-colour icons of WritePlantFile. CLR_INVALID stands for no icon and equals no
    // colour made with RGB.
    COLORREF IconColourAt(int i) {
        std::vector<COLORREF> pixels = IconPixelsAt(i);
        return pixels.empty() ? CLR_INVALID : pixels[8 * 16 + 8];
    }

    std::string folder = FreshFolder("panel data");  // a blank in every plant path
    HWND list = nullptr;
};

// --- filling the list -------------------------------------------------------------

TEST_F(PlantListTest, ShowsEachReadablePlantByNameSortedWithItsIconAndStartListMark) {
    // File names in another order than the plant names.
    Write({{"A.PLT", "Zinnia", RGB(200, 0, 0)},
           {"B.plt", "Aloe", RGB(0, 160, 0)},
           {"C.PLT", "Fern", RGB(0, 0, 220)},
           {"D.PLT", "", RGB(200, 200, 0)}});
    // One byte below the 3568 that a plant needs to be listed. NOTES.TXT is longer than that, so
    // only its extension can keep it out, and SPARE.PLTOLD holds a complete plant for the same
    // reason.
    ASSERT_TRUE(WriteWholeFile(folder + "\\SHORT.PLT", std::string(3567, 'x')));
    ASSERT_TRUE(WriteWholeFile(folder + "\\NOTES.TXT", std::string(4000, 'x')));
    // A longer extension, which "*.plt" can match through the short name.
    ASSERT_TRUE(WriteWholeFile(folder + "\\SPARE.PLTOLD", ReadWholeFile(PathOf("A.PLT"))));
    // Covers three cases at once: two names in a letter case other than that of their files, and
    // one name without a file, which must not produce an item.
    SetStartList({"c.plt", "B.PLT", "GONE.PLT"});

    SetUpPlantList(list);

    ASSERT_EQ(Count(), 4) << "the short file and the other extensions are left out";
    std::vector<std::string> texts;
    for (int i = 0; i < Count(); i++) texts.push_back(TextAt(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"Aloe", "D.PLT", "Fern", "Zinnia"}))
        << "sorted by name; a plant without one goes by its file name";

    struct Row {
        const char* text;
        const char* file;
        bool checked;
        COLORREF colour;
    } rows[] = {{"Aloe", "B.plt", true, RGB(0, 160, 0)},
                {"Fern", "C.PLT", true, RGB(0, 0, 220)},
                {"Zinnia", "A.PLT", false, RGB(200, 0, 0)},
                {"D.PLT", "D.PLT", false, RGB(200, 200, 0)}};
    for (const Row& r : rows) {
        int i = Find(r.text);
        ASSERT_GE(i, 0) << r.text;
        EXPECT_EQ(FileAt(i), r.file) << r.text;
        EXPECT_EQ(CheckedAt(i), r.checked) << r.text << ": start list names match in any letter case";
        EXPECT_EQ(IconColourAt(i), r.colour) << r.text << ": the plant file's own icon";
    }
    // Four images for four items: the files that were passed over left no icon behind.
    EXPECT_EQ(ImageList_GetImageCount(panel.imageList), 4);

    LONG style = GetWindowLongA(list, GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    for (LONG bit : {LVS_NOCOLUMNHEADER, LVS_SINGLESEL, LVS_SHOWSELALWAYS, LVS_SORTASCENDING, LVS_SHAREIMAGELISTS})
        EXPECT_TRUE(style & bit) << std::hex << bit;
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_CHECKBOXES);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), client.right - GetSystemMetrics(SM_CXVSCROLL))
        << "the one column fits beside a vertical scroll bar";
    EXPECT_EQ(ListView_GetImageList(list, LVSIL_SMALL), panel.imageList);

    // Refilling starts again from what is on disk.
    DeleteFileA(PathOf("A.PLT").c_str());
    // Both counts drop from 4 to 3. If a refill appended to the old contents instead of starting
    // over, the image list would grow past the number of items.
    FillPlantList();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(ImageList_GetImageCount(panel.imageList), 3);
    EXPECT_EQ(Find("Zinnia"), -1);

    PaintNow();
    TakeScreenshot("control_panel_plant_list");
}

// The server takes no path of 256 characters or more, nor can queryPath
// hold one: such a plant is not listed, so it is never started or asked for.
TEST_F(PlantListTest, PlantWhosePathIsTooLongForTheServerIsLeftOut) {
    SetUpPlantList(list);
    // The longest path that is accepted, the first that is not, and 259, the longest that fits a
    // MAX_PATH buffer with its zero.
    for (size_t length : {255u, 256u, 259u}) {
        ASSERT_TRUE(FreshDirectory(folder));
        // The stem takes what remains after the folder, one backslash and the four characters of
        // ".PLT". For a folder of 40 characters and a length of 255 that is 255 - 40 - 1 - 4 = 210
        // letters. The folder must be shorter than 250 characters, or the subtraction wraps.
        std::string stem(length - folder.size() - 1 - 4, 'L');
        std::string file = stem + ".PLT";
        ASSERT_EQ(PathOf(file.c_str()).size(), length);
        ASSERT_TRUE(WritePlantFile(folder, {file.c_str(), "Long", RGB(0, 160, 0)})) << length;
        FillPlantList();
        EXPECT_EQ(Count(), length <= kMaxPlantPath ? 1 : 0) << length;
    }
}

// The compiled species carry 32 x 32 icons of their own, scaled to 16 x 16.
TEST_F(PlantListTest, ShowsTheCompiledSpeciesWithTheirIcons) {
    // Where the species come from is set by the environment. If it is missing or holds no plant
    // files the test is skipped rather than failed, so the remaining tests can run without them.
    std::string species = EnvPath("VG_SPECIES_DIR");
    std::vector<std::pair<std::string, std::string>> plants;  // file, plant name
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((species + "\\*.PLT").c_str(), &found);
    if (species.empty() || search == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no compiled species";
    do {
        std::string bytes = ReadWholeFile(species + "\\" + found.cFileName);
        // The same lower bound as for the list, so that `plants` holds what the list should show
        // and the counts can be compared directly.
        if (bytes.size() < 3568) continue;
        plants.push_back({found.cFileName, std::string(bytes.c_str() + PlantHeader::plantName)});
        CopyFileA((species + "\\" + found.cFileName).c_str(), PathOf(found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    SetUpPlantList(list);
    ASSERT_EQ(size_t(Count()), plants.size());
    for (const auto& [file, name] : plants) {
        int i = Find(name.empty() ? file.c_str() : name.c_str());
        ASSERT_GE(i, 0) << file << " as " << name;
        EXPECT_EQ(FileAt(i), file);
        std::vector<COLORREF> pixels = IconPixelsAt(i);
        ASSERT_EQ(pixels.size(), 256u) << file << ": an icon";
        // More than 32 of the 256 pixels must differ from white, an eighth of the icon. This tells
        // a scaled picture from an empty one without tying the test to the drawing of any species.
        EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](COLORREF c) { return c != RGB(255, 255, 255); }),
                  32)
            << file << ": the icon shows the plant";
    }
    PaintNow();
    TakeScreenshot("control_panel_species_list");
}

// --- applying the list ------------------------------------------------------------

TEST_F(PlantListTest, ApplyStartsCheckedPlantsAndClosesUncheckedOnes) {
    // Two places well apart, so each plant can be found in its own part of the screen. Moss has no
    // place: its server is checked through the shared list and not by its pixels.
    const RECT rosePlace = {450, 300, 550, 420}, ivyPlace = {700, 300, 800, 420};
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0), rosePlace},
           {"IVY.PLT", "Ivy", RGB(0, 160, 0), ivyPlace},
           {"MOSS.PLT", "Moss", RGB(0, 90, 0)}});
    SetStartList({"ROSE.PLT", "IVY.PLT"});
    SetUpPlantList(list);

    ApplyStartList();
    EXPECT_TRUE(WaitServersOf("ROSE.PLT", 1)) << "Rose runs";
    EXPECT_TRUE(WaitServersOf("IVY.PLT", 1)) << "Ivy runs";
    EXPECT_TRUE(WaitUntil([&] { return PlantsOnScreen({rosePlace, ivyPlace}); }, 20000))
        << "both plants on the desktop";
    TakeScreenshot("control_panel_two_plants_started");
    EXPECT_EQ(ListedServers().size(), 2u);
    // The start list was set as Rose, Ivy and comes back as Ivy, Rose: applying rebuilds it from
    // the sorted items instead of editing the old slots.
    EXPECT_EQ(StartList(), (std::vector<std::string>{"IVY.PLT", "ROSE.PLT"})) << "in the order of the list";
    EXPECT_TRUE(IsServerRunning(PathOf("ROSE.PLT").c_str()));
    EXPECT_TRUE(IsServerRunning(PathOf("rose.plt").c_str())) << "letter case does not matter";
    EXPECT_FALSE(IsServerRunning(PathOf("MOSS.PLT").c_str()));
    EXPECT_TRUE(shownMessages.empty());

    // Unchecking Ivy closes its server; checking Moss beside the running
    // Rose starts Moss only.
    std::vector<HWND> ivy = ServersOf(PathOf("IVY.PLT"));
    // Ivy's window is noted while it is still listed, because after the next apply it can no
    // longer be found through its path. The count is asserted before the element is read.
    ASSERT_EQ(ivy.size(), 1u);
    Check("Ivy", false);
    Check("Moss", true);
    ApplyStartList();
    EXPECT_FALSE(IsWindow(ivy[0])) << "StopServers waits for the window to end";
    EXPECT_TRUE(ServersOf(PathOf("IVY.PLT")).empty());
    EXPECT_EQ(StartList(), (std::vector<std::string>{"MOSS.PLT", "ROSE.PLT"}));
    EXPECT_TRUE(WaitServersOf("MOSS.PLT", 1));
    // Waits three seconds for a second Rose server that must not come. An immediate count would
    // prove little, since a newly started process needs time to register.
    EXPECT_FALSE(WaitServersOf("ROSE.PLT", 2, 3000)) << "no second server for a running plant";
    EXPECT_EQ(ServersOf(PathOf("ROSE.PLT")).size(), 1u);
    EXPECT_EQ(ListedServers().size(), 2u);
}

// The marks are changed in both directions before applying, so a partial apply would show: either
// Ivy would leave the start list or Rose would enter it. The last check waits, as a server that
// was wrongly started would register with a delay.
TEST_F(PlantListTest, ApplyWithActiveDesktopChangesNothing) {
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}, {"IVY.PLT", "Ivy", RGB(0, 160, 0)}});
    SetStartList({"IVY.PLT"});
    SetUpPlantList(list);
    Check("Rose", true);
    Check("Ivy", false);
    activeDesktop = true;
    ApplyStartList();
    EXPECT_EQ(StartList(), (std::vector<std::string>{"IVY.PLT"}));
    ASSERT_EQ(shownMessages.size(), 1u) << "the user is told that nothing was applied";
    EXPECT_EQ(shownMessages[0].id, UINT(IDS_APPLY_SKIPPED));
    EXPECT_FALSE(WaitUntil([] { return !ListedServers().empty(); }, 3000)) << "nothing started";
}

TEST_F(PlantListTest, CheckedPlantWithTooLongFileNameRunsAndTheUserIsTold) {
    // The second file name has 19 characters and so does not fit a 16-byte slot of the start list.
    // The plant can still be started from its path, which is why it runs now but is not
    // remembered.
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}, {"WINDOWSILLFERN1.PLT", "Sill Fern", RGB(0, 160, 0)}});
    SetUpPlantList(list);
    Check("Rose", true);
    Check("Sill Fern", true);
    ApplyStartList();
    EXPECT_EQ(StartList(), (std::vector<std::string>{"ROSE.PLT"}));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].id, UINT(IDS_PLANTS_NOT_REMEMBERED));
    EXPECT_EQ(shownMessages[0].type, UINT(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_NE(shownMessages[0].text.find("Sill Fern (WINDOWSILLFERN1.PLT)"), std::string::npos)
        << shownMessages[0].text;
    EXPECT_EQ(shownMessages[0].text.find("ROSE"), std::string::npos);
    EXPECT_EQ(shownMessages[0].message.rfind("These checked plants cannot be remembered", 0), 0u)
        << shownMessages[0].message;
    EXPECT_TRUE(WaitServersOf("WINDOWSILLFERN1.PLT", 1)) << "it still runs now";
    EXPECT_TRUE(CheckedAt(Find("Sill Fern")));
}

// 33 checked plants: 32 are remembered and the 33rd is named; 17 run, the
// hook library's limit, and the others are named. Then every server stops.
TEST_F(PlantListTest, BeyondTheLimitsPlantsAreNamedToTheUserAndStopServersEndsAll) {
    std::vector<std::string> files;
    for (int i = 1; i <= 33; i++) {
        char file[16], name[16];
        // The two digits matter: the list sorts by text, and "Plant 02" comes before "Plant 10"
        // where "Plant 2" would not. Row order is therefore number order, and the expected start
        // list is simply the first 32 files.
        std::snprintf(file, sizeof file, "P%02d.PLT", i);
        std::snprintf(name, sizeof name, "Plant %02d", i);
        ASSERT_TRUE(WritePlantFile(folder, {file, name, RGB(0, 5 * i, 0)}));
        files.push_back(file);
    }
    SetUpPlantList(list);
    ASSERT_EQ(Count(), 33);
    for (int i = 0; i < Count(); i++) ListView_SetCheckState(list, i, TRUE);
    PaintNow();
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) << "the column fits beside the vertical bar";

    ApplyStartList();
    EXPECT_EQ(StartList(), std::vector<std::string>(files.begin(), files.begin() + 32));
    EXPECT_TRUE(WaitUntil([] { return ListedServers().size() == kMaxServers; }, 90000))
        << ListedServers().size() << " servers listed";
    // Two separate boxes for one apply, the one about remembering first. Plant 33 is over both
    // limits and is named in both; plants 18 to 32 are remembered and appear only in the second.
    ASSERT_EQ(shownMessages.size(), 2u);
    EXPECT_EQ(shownMessages[0].id, UINT(IDS_PLANTS_NOT_REMEMBERED));
    EXPECT_NE(shownMessages[0].text.find("Plant 33 (P33.PLT)"), std::string::npos) << shownMessages[0].text;
    EXPECT_EQ(shownMessages[0].text.find("P32.PLT"), std::string::npos);
    EXPECT_EQ(shownMessages[1].id, UINT(IDS_PLANTS_CANNOT_RUN));
    EXPECT_NE(shownMessages[1].message.find("At most 17 plants"), std::string::npos) << shownMessages[1].message;
    EXPECT_NE(shownMessages[1].message.find("Plant 18 (P18.PLT)"), std::string::npos);
    for (int i = 1; i <= 33; i++) {
        bool named = shownMessages[1].text.find(files[i - 1]) != std::string::npos;
        // Checks both sides of the limit for each plant: 17 is the last one that must not be named
        // and 18 the first one that must.
        EXPECT_EQ(named, i > 17) << files[i - 1] << " in: " << shownMessages[1].text;
    }
    for (int i = 1; i <= 17; i++) EXPECT_EQ(ServersOf(PathOf(files[i - 1].c_str())).size(), 1u) << files[i - 1];
    for (int i = 0; i < Count(); i++) EXPECT_TRUE(CheckedAt(i)) << "every plant stays checked";

    // The handles are copied before stopping, since the list is empty afterwards. An empty list
    // alone would not show that the windows themselves are gone.
    std::vector<HWND> running = ListedServers();
    StopServers(nullptr);
    EXPECT_TRUE(ListedServers().empty());
    for (HWND w : running) EXPECT_FALSE(IsWindow(w));
}

// --- stopping a server that does not end at once -----------------------------------

// A server window on a thread of this process, listed in the shared section:
// it answers code 14 for its path and ends at the given WM_CLOSE (never: 0).
class StubbornServer {
public:
    // The window is created inside the thread because Windows delivers a window's messages to the
    // thread that made it. The test's own thread is then free to wait inside StopServers while
    // this one answers. A later instance finds the class already registered, which does no harm.
    StubbornServer(const std::string& path, int endAtClose) : path(path), endAtClose(endAtClose) {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread([this, ready] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Procedure;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "VerdigroveMainWnd";  // only servers' windows are closed
            RegisterClassA(&wc);
            window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
            SetEvent(ready);
            MSG msg;
            while (window && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        });
        // Waits until the thread has stored `window`; listing it earlier would enter a null
        // handle. The event can be closed after this because the thread does not use it again once
        // it is set.
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
        WallglintShared* shared = Wallglint_SharedMem;
        // The shared section stores window handles as 32-bit numbers, which is enough because
        // Windows keeps only 32 significant bits in a handle, in 64-bit programs too.
        shared->servers[shared->serverCount++] = uint32_t(uintptr_t(window));
    }
    ~StubbornServer() {
        // DestroyWindow works only on the thread that created the window, so the destructor asks
        // that thread through a message. The join must come before the object goes, since the
        // window procedure uses it up to the last message. Unlist at the end does nothing if the
        // entry is already gone.
        if (IsWindow(window)) PostMessageA(window, WM_APP, 0, 0);
        thread.join();
        Unlist(listedAs);
    }
    // Set to null when the window is destroyed, which also lets the message loop end. `listedAs`
    // keeps the handle after that, so a test can still ask whether this window exists.
    HWND window = nullptr;
    HWND listedAs = nullptr;  // the handle it was listed with
    volatile long closes = 0;

private:
    static void Unlist(HWND w) {
        WallglintShared* shared = Wallglint_SharedMem;
        for (int32_t i = 0; i < shared->serverCount; i++)
            if (shared->servers[i] == uint32_t(uintptr_t(w))) {
                // Moves the last entry into the gap and clears the freed slot, so the used slots
                // stay together. Removing A from A, B, C leaves C, B and a count of 2; removing
                // the last entry copies it onto itself and then clears it.
                shared->servers[i] = shared->servers[--shared->serverCount];
                shared->servers[shared->serverCount] = 0;
                return;
            }
    }
    static LRESULT CALLBACK Procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<StubbornServer*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // The first point at which the object passed to CreateWindowExA is available. It is stored
        // with the window for all later messages, and the message goes on to DefWindowProcA, whose
        // result lets the creation continue.
        if (message == WM_NCCREATE) {
            self = static_cast<StubbornServer*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            SetWindowLongPtrA(w, GWLP_USERDATA, LONG_PTR(self));
            self->listedAs = w;
        }
        // Messages can arrive before WM_NCCREATE, when no object is attached yet. They get the
        // default treatment.
        if (!self) return DefWindowProcA(w, message, wParam, lParam);
        WallglintShared* shared = Wallglint_SharedMem;
        if (message == shared->hookMessage && wParam == HookQueryPlantFile)
            return _strnicmp(self->path.c_str(), shared->queryPath, kQueryPathSize) != 0;
        if (message == WM_CLOSE) {
            // With `endAtClose` 2 the first close gives n = 1, which is below 2 and is swallowed;
            // the second gives n = 2 and ends the window. With 0 each close is counted and
            // swallowed. Returning without DefWindowProcA is essential, since its handling of
            // WM_CLOSE destroys the window.
            long n = InterlockedIncrement(&self->closes);
            if (self->endAtClose == 0 || n < self->endAtClose) return 0;
            Unlist(w);  // as the hook library does when a server ends
            DestroyWindow(w);
            return 0;
        }
        if (message == WM_APP) {
            Unlist(w);
            DestroyWindow(w);
            return 0;
        }
        if (message == WM_DESTROY) {
            self->window = nullptr;
            PostQuitMessage(0);
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
    std::string path;
    int endAtClose;
    std::thread thread;
};

TEST_F(PlantListTest, StopServersClosesAgainUntilTheServerEnds) {
    struct Case {
        int endAtClose;
        long closes;  // WM_CLOSE messages it gets
        bool ended;
    } cases[] = {{1, 1, true}, {2, 2, true}, {0, 10, false}};
    // The rows show that one close suffices for a willing server, that a second is sent when the
    // first has no effect, and that StopServers gives up after ten. The path is passed in lower
    // case to check that letter case is ignored. Each round's server is destroyed before the next,
    // so the shared count ends at zero.
    for (const Case& c : cases) {
        std::string path = PathOf("SLOW.PLT");
        StubbornServer stubborn(path, c.endAtClose);
        ASSERT_TRUE(IsWindow(stubborn.listedAs));
        StopServers(PathOf("slow.plt").c_str());
        EXPECT_EQ(stubborn.closes, c.closes) << c.endAtClose;
        EXPECT_EQ(!IsWindow(stubborn.listedAs), c.ended) << c.endAtClose;
        EXPECT_EQ(IsServerRunning(path.c_str()), !c.ended) << c.endAtClose;
    }
    EXPECT_EQ(Wallglint_SharedMem->serverCount, 0);
}

TEST_F(PlantListTest, StopServersPassesOverListedWindowsThatHaveEnded) {
    WallglintShared* shared = Wallglint_SharedMem;
    // Created and destroyed at once to get a handle that no longer refers to a window. It is
    // listed before the live server, so StopServers has to get past it to reach the other.
    HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    shared->servers[shared->serverCount++] = uint32_t(uintptr_t(gone));
    {
        StubbornServer other(PathOf("OTHER.PLT"), 1);
        StopServers(nullptr);
        EXPECT_EQ(other.closes, 1);
        EXPECT_FALSE(IsWindow(other.listedAs));
        EXPECT_FALSE(IsServerRunning(PathOf("OTHER.PLT").c_str()));
    }
    EXPECT_EQ(shared->serverCount, 1) << "only the ended window is still listed";
    // Nobody else removes this entry, because the window behind it is gone. It is cleared here so
    // that later tests find an empty list.
    shared->servers[0] = 0;
    shared->serverCount = 0;
}

// A listed server whose thread takes no message: asking it times out.
TEST_F(PlantListTest, ASilentServerCountsAsThePlantsOnlyBesideAServerOfThatName) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND silent = nullptr;
    std::thread thread([&] {
        silent = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(ready);
        // While it waits here the thread handles no messages, so a question sent to its window
        // gets no answer. The limit of two minutes lets the thread end even if the event were
        // never set.
        WaitForSingleObject(release, 120000);
        DestroyWindow(silent);
    });
    WaitForSingleObject(ready, 10000);
    WallglintShared* shared = Wallglint_SharedMem;
    shared->servers[shared->serverCount++] = uint32_t(uintptr_t(silent));

    EXPECT_FALSE(IsServerRunning(PathOf("ROSE.PLT").c_str())) << "no server of a ROSE.PLT is there";
    // A named event of this form marks that a server for ROSE.PLT exists. With it present the
    // silent window may be that server and the answer turns to true; IVY.PLT has no such event, so
    // the same window does not count for it.
    HANDLE wake = CreateEventA(nullptr, TRUE, TRUE, "VerdigroveEvent_ROSE.PLT");
    EXPECT_TRUE(IsServerRunning(PathOf("ROSE.PLT").c_str())) << "the silent one may be it: no second server";
    EXPECT_FALSE(IsServerRunning(PathOf("IVY.PLT").c_str()));
    CloseHandle(wake);

    // The entry is taken out before the thread is released, so the shared list does not hold the
    // handle of a destroyed window.
    shared->servers[--shared->serverCount] = 0;
    SetEvent(release);
    thread.join();
    CloseHandle(release);
    CloseHandle(ready);
}

// --- Delete -------------------------------------------------------------------------

TEST_F(PlantListTest, DeleteClosesTheRunningServerThenRemovesPlantAndImageFile) {
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}, {"IVY.PLT", "Ivy", RGB(0, 160, 0)}});
    SetStartList({"ROSE.PLT", "IVY.PLT"});
    SetUpPlantList(list);
    ApplyStartList();
    ASSERT_TRUE(WaitServersOf("ROSE.PLT", 1));
    ASSERT_TRUE(WaitServersOf("IVY.PLT", 1));
    // The window is remembered now, because after the deletion it cannot be looked up by its path
    // any more.
    HWND rose = ServersOf(PathOf("ROSE.PLT"))[0];
    ASSERT_TRUE(WriteWholeFile(PathOf("ROSE.PIM"), std::string("picture")));

    // Cancel keeps everything.
    Select("Rose");
    // The refused deletion comes first, on the same plant with its server running. The later
    // checks then prove that the confirmed answer alone made the difference.
    messageAnswer = IDCANCEL;
    DeleteSelectedPlant();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].id, UINT(IDS_CONFIRM_DELETE_PLANT));
    EXPECT_EQ(shownMessages[0].type, UINT(MB_ICONQUESTION | MB_OKCANCEL));
    EXPECT_EQ(shownMessages[0].message.rfind("Delete the plant Rose (ROSE.PLT)?", 0), 0u) << shownMessages[0].message;
    EXPECT_TRUE(IsWindow(rose));
    EXPECT_TRUE(FileThere(PathOf("ROSE.PLT")));
    EXPECT_EQ(Count(), 2);

    messageAnswer = IDOK;
    Select("Rose");
    DeleteSelectedPlant();
    EXPECT_FALSE(IsWindow(rose)) << "its server is closed first";
    EXPECT_FALSE(FileThere(PathOf("ROSE.PLT")));
    EXPECT_FALSE(FileThere(PathOf("ROSE.PIM"))) << "the image file the server left goes too";
    EXPECT_TRUE(FileThere(PathOf("IVY.PLT")));
    EXPECT_EQ(ServersOf(PathOf("IVY.PLT")).size(), 1u) << "the other plant runs on";
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(TextAt(0), "Ivy");
}

TEST_F(PlantListTest, DeleteWithoutSelectionAsksNothing) {
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}});
    SetUpPlantList(list);
    DeleteSelectedPlant();
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_TRUE(FileThere(PathOf("ROSE.PLT")));
}

// --- Add ----------------------------------------------------------------------------

TEST_F(PlantListTest, AddCopiesLoadablePlantsAndRefusesBrokenOnes) {
    std::string source = FreshFolder("panel-source");
    ASSERT_TRUE(WritePlantFile(source, {"ORCHID.PLT", "Orchid", RGB(150, 0, 150)}));
    ASSERT_TRUE(WritePlantFile(source, {"ROSE.PLT", "New Rose", RGB(250, 0, 0)}));
    // Two ways to be no plant: a good file without its last 8 bytes, and 8000 equal bytes, which
    // are more than the 3568 the list asks for. Both must be turned down for their content, not
    // for being too short to be listed.
    ASSERT_TRUE(WriteWholeFile(source + "\\TRUNC.PLT", Cut(ReadWholeFile(source + "\\ORCHID.PLT"), 8)));
    ASSERT_TRUE(WriteWholeFile(source + "\\JUNK.PLT", std::string(8000, '\x5a')));
    // Copying a file on Windows copies its attributes too, so this would give a read-only plant.
    // The check near the end wants the attribute gone from the copy.
    SetFileAttributesA((source + "\\ORCHID.PLT").c_str(), FILE_ATTRIBUTE_READONLY);
    Write({{"ROSE.PLT", "Old Rose", RGB(200, 0, 0)}});
    SetStartList({"rose.plt"});
    SetUpPlantList(list);

    struct Case {
        const char* file;
        int code;
        const char* listed;  // the item the list shows afterwards, if any
    } cases[] = {{"ORCHID.PLT", 0, "Orchid"}, {"ROSE.PLT", 0, "New Rose"}, {"TRUNC.PLT", 1, nullptr},
                 {"JUNK.PLT", 1, nullptr},    {"MISSING.PLT", 1, nullptr}};
    messageAnswer = IDYES;  // replace the plant of the same name
    // The cases run in order in one folder, so the plants added first are still there for the
    // refused ones. In the end there are two items: Orchid, and New Rose in the place of Old Rose.
    for (const Case& c : cases) {
        shownMessages.clear();
        EXPECT_EQ(AddPlantFile((source + "\\" + c.file).c_str()), c.code) << c.file;
        FillPlantList();
        EXPECT_EQ(FileThere(PathOf(c.file)), c.code == 0 || std::string(c.file) == "ROSE.PLT") << c.file;
        if (c.code == 0 && std::string(c.file) == "ROSE.PLT") {
            ASSERT_EQ(shownMessages.size(), 1u) << "the user is asked first";
            EXPECT_EQ(shownMessages[0].id, UINT(IDS_PLANT_EXISTS));
            EXPECT_GE(Find(c.listed), 0) << c.file;
        } else if (c.code == 0) {
            EXPECT_TRUE(shownMessages.empty()) << c.file;
            EXPECT_GE(Find(c.listed), 0) << c.file;
        } else {
            ASSERT_EQ(shownMessages.size(), 1u) << c.file;
            EXPECT_EQ(shownMessages[0].id, UINT(IDS_PLANT_FILE_REFUSED)) << c.file;
            EXPECT_EQ(shownMessages[0].text, c.file) << "the message names the file";
            EXPECT_NE(shownMessages[0].message.find(std::string("\"") + c.file + "\" is not a plant file"),
                      std::string::npos)
                << shownMessages[0].message;
            EXPECT_NE(shownMessages[0].message.find("(error code "), std::string::npos);
        }
    }
    EXPECT_EQ(Find("Old Rose"), -1) << "replaced";
    EXPECT_TRUE(CheckedAt(Find("New Rose"))) << "its mark follows the start list";
    EXPECT_FALSE(CheckedAt(Find("Orchid")));
    EXPECT_FALSE(GetFileAttributesA(PathOf("ORCHID.PLT").c_str()) & FILE_ATTRIBUTE_READONLY)
        << "the copy can take the server's saves";
    EXPECT_EQ(Count(), 2);
    // Takes the attribute off again so that the source file can be deleted when the folder is next
    // made fresh.
    SetFileAttributesA((source + "\\ORCHID.PLT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PlantListTest, AddOverARunningPlantClosesItsServerBeforeTheCopy) {
    std::string source = FreshFolder("panel-replace");
    ASSERT_TRUE(WritePlantFile(source, {"ROSE.PLT", "New Rose", RGB(250, 0, 0)}));
    Write({{"ROSE.PLT", "Old Rose", RGB(200, 0, 0)}});
    SetStartList({"ROSE.PLT"});
    SetUpPlantList(list);
    ApplyStartList();
    ASSERT_TRUE(WaitServersOf("ROSE.PLT", 1));
    HWND old = ServersOf(PathOf("ROSE.PLT"))[0];

    EXPECT_EQ(AddPlantFile((source + "\\ROSE.PLT").c_str()), 0);
    EXPECT_FALSE(IsWindow(old)) << "the old plant's server no longer saves over the new file";
    // The comparison is by bytes, so a last save of the closing server that landed on top of the
    // new file would show here.
    EXPECT_EQ(ReadWholeFile(PathOf("ROSE.PLT")), ReadWholeFile(source + "\\ROSE.PLT"));

    // Adding the data directory's own file changes nothing.
    ApplyStartList();
    ASSERT_TRUE(WaitServersOf("ROSE.PLT", 1)) << "the new plant starts at the next apply";
    HWND running = ServersOf(PathOf("ROSE.PLT"))[0];
    // Source and target are the same file. The running server's window must survive, which shows
    // that the replace path, with its closing of the server, was not taken.
    EXPECT_EQ(AddPlantFile(PathOf("ROSE.PLT").c_str()), 0);
    EXPECT_TRUE(IsWindow(running));
    EXPECT_TRUE(FileThere(PathOf("ROSE.PLT")));
}

// A plant of the same file name is the user's own: replaced only when the
// user says so, kept beside the new one, or left alone.
TEST_F(PlantListTest, AddOfAnExistingNameAsksAndReplacesKeepsBothOrAddsNothing) {
    std::string source = FreshFolder("panel-same-name");
    ASSERT_TRUE(WritePlantFile(source, {"STARTER1.PLT", "Friend's Fern", RGB(0, 0, 250)}));
    const std::string newBytes = ReadWholeFile(source + "\\STARTER1.PLT");
    struct Case {
        const char* name;
        int answer;
        bool quitting;     // the box ended because the program quits
        int code;
        bool oldKept;      // the user's plant and its picture stay
        bool replaced;     // STARTER1.PLT holds the new plant, its old picture gone
        bool besideIt;     // the new plant as STARTER1_2.PLT
    } cases[] = {
        {"replace", IDYES, false, 0, false, true, false},
        {"keep both", IDNO, false, 0, true, false, true},
        {"cancel", IDCANCEL, false, 3, true, false, false},
        {"quit during the question", IDYES, true, 3, true, false, false},
    };
    // Each case starts from a cleared folder with the same old plant and picture, so the order of
    // the rows does not matter. The old and new bytes differ in name and colour, so comparing
    // contents tells which plant sits under the name.
    for (const Case& c : cases) {
        ASSERT_TRUE(FreshDirectory(folder));
        Write({{"STARTER1.PLT", "Spider Plant", RGB(0, 160, 0)}});
        const std::string oldBytes = ReadWholeFile(PathOf("STARTER1.PLT"));
        ASSERT_TRUE(WriteWholeFile(PathOf("STARTER1.PIM"), "old picture"));
        SetUpPlantList(list);
        shownMessages.clear();
        messageAnswer = c.answer;
        // The fourth row answers Yes and still expects code 3: while the program quits, the box's
        // answer does not count as the user's.
        panel.quitting = c.quitting;
        EXPECT_EQ(AddPlantFile((source + "\\STARTER1.PLT").c_str()), c.code) << c.name;
        panel.quitting = false;
        ASSERT_EQ(shownMessages.size(), 1u) << c.name;
        EXPECT_EQ(shownMessages[0].id, UINT(IDS_PLANT_EXISTS)) << c.name;
        EXPECT_EQ(shownMessages[0].type & MB_TYPEMASK, UINT(MB_YESNOCANCEL)) << c.name;
        EXPECT_NE(shownMessages[0].message.find("STARTER1.PLT: the plant Spider Plant"), std::string::npos)
            << shownMessages[0].message;
        EXPECT_NE(shownMessages[0].message.find("added as STARTER1_2.PLT"), std::string::npos)
            << shownMessages[0].message;
        const std::string now = ReadWholeFile(PathOf("STARTER1.PLT"));
        EXPECT_EQ(now == oldBytes, c.oldKept) << c.name;
        EXPECT_EQ(now == newBytes, c.replaced) << c.name;
        // The picture belongs to the old plant. It must go when that plant is replaced and stay in
        // all other cases, including the one where the new plant is added beside it.
        EXPECT_EQ(FileThere(PathOf("STARTER1.PIM")), !c.replaced) << c.name << ": the old plant's picture";
        EXPECT_EQ(FileThere(PathOf("STARTER1_2.PLT")), c.besideIt) << c.name;
        if (c.besideIt) {
            EXPECT_EQ(ReadWholeFile(PathOf("STARTER1_2.PLT")), newBytes);
        }
        FillPlantList();
        EXPECT_EQ(Count(), c.besideIt ? 2 : 1) << c.name;
    }
}

TEST_F(PlantListTest, AddTakesOnlyPlantFiles) {
    std::string source = FreshFolder("panel-not-plt");
    ASSERT_TRUE(WritePlantFile(source, {"ROSE.PLT", "Rose", RGB(200, 0, 0)}));
    // A plant file renamed: it would take the place of the settings.
    for (const char* name : {"Options.dcf", "ROSE.PIM", "ROSE"}) {
        ASSERT_TRUE(CopyFileA((source + "\\ROSE.PLT").c_str(), (source + "\\" + name).c_str(), FALSE));
        shownMessages.clear();
        EXPECT_EQ(AddPlantFile((source + "\\" + name).c_str()), 1) << name;
        EXPECT_FALSE(FileThere(PathOf(name))) << name;
        ASSERT_EQ(shownMessages.size(), 1u) << name;
        EXPECT_EQ(shownMessages[0].id, UINT(IDS_NOT_A_PLANT_NAME)) << name;
        EXPECT_EQ(shownMessages[0].text, name);
    }
}

TEST_F(PlantListTest, AddTellsWhyTheLoaderRefusedAFile) {
    std::string source = FreshFolder("panel-refused");
    ASSERT_TRUE(WriteWholeFile(source + "\\JUNK.PLT", std::string(8000, '\x5a')));
    EXPECT_EQ(AddPlantFile((source + "\\JUNK.PLT").c_str()), 1);
    ASSERT_EQ(shownMessages.size(), 1u);
    const std::string& message = shownMessages[0].message;
    const size_t colon = message.find("):\n");
    ASSERT_NE(colon, std::string::npos) << message;
    const size_t end = message.find("\n\nIt has not been added.");
    ASSERT_NE(end, std::string::npos) << message;
    // The marker is 3 characters long, so the reason starts at `colon` + 3. With the marker at 60
    // it starts at 63, and `end` must be above 68: the reason has at least 6 characters, more than
    // an empty text or a bare number of a few digits.
    EXPECT_GT(end, colon + 3 + 5) << "the loader's reason in words: " << message;
}

// A click beside the items clears the selection but leaves its mark.
TEST_F(PlantListTest, DeleteTakesTheSelectedPlantOnlyAndNamesIt) {
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}, {"IVY.PLT", "Ivy", RGB(0, 160, 0)}});
    SetUpPlantList(list);
    Select("Rose");
    // Index -1 addresses all items at once, so this clears every selection. The next line confirms
    // that the selection mark still points at Rose, which is what makes the test meaningful.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ASSERT_EQ(ListView_GetSelectionMark(list), Find("Rose"));
    DeleteSelectedPlant();
    EXPECT_TRUE(shownMessages.empty()) << "nothing selected: nothing asked";
    EXPECT_TRUE(FileThere(PathOf("ROSE.PLT")));

    Select("Ivy");
    messageAnswer = IDCANCEL;
    DeleteSelectedPlant();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].text, "Ivy");
    EXPECT_EQ(shownMessages[0].message.rfind("Delete the plant Ivy (IVY.PLT)?", 0), 0u) << shownMessages[0].message;

    // The box ended by a Quit: no answer, nothing deleted.
    messageAnswer = IDOK;
    // The answer is OK, yet with `quitting` set nothing may be deleted. The flag is put back right
    // after the call so that the checks below run in the normal state.
    panel.quitting = true;
    DeleteSelectedPlant();
    panel.quitting = false;
    EXPECT_TRUE(FileThere(PathOf("IVY.PLT")));
    EXPECT_EQ(Count(), 2);
}

// Unchecked check marks the user has not applied survive Add and Delete.
TEST_F(PlantListTest, AddAndDeleteKeepTheMarksNotYetApplied) {
    Write({{"ROSE.PLT", "Rose", RGB(200, 0, 0)}, {"IVY.PLT", "Ivy", RGB(0, 160, 0)},
           {"MOSS.PLT", "Moss", RGB(0, 90, 0)}});
    SetStartList({"ROSE.PLT"});
    SetUpPlantList(list);
    // Both marks are now the opposite of the start list. If the refill after the deletion took
    // them from there, Rose would be checked again and Ivy unchecked.
    Check("Rose", false);
    Check("Ivy", true);
    Select("Moss");
    DeleteSelectedPlant();
    ASSERT_EQ(Count(), 2);
    EXPECT_FALSE(CheckedAt(Find("Rose")));
    EXPECT_TRUE(CheckedAt(Find("Ivy")));
}

// A server that does not end: after the bound the user is told, and the
// plant and its picture stay as they were.
TEST_F(PlantListTest, DeleteOfAPlantWhoseServerDoesNotEndKeepsItsFiles) {
    Write({{"SLOW.PLT", "Slow", RGB(200, 0, 0)}});
    ASSERT_TRUE(WriteWholeFile(PathOf("SLOW.PIM"), "picture"));
    const std::string bytes = ReadWholeFile(PathOf("SLOW.PLT"));
    SetUpPlantList(list);
    // Has the real file's path but answers no close. The first message is the question whether to
    // delete, confirmed with the default OK; the second reports that the plant still runs.
    StubbornServer stubborn(PathOf("SLOW.PLT"), 0);
    Select("Slow");
    DeleteSelectedPlant();
    ASSERT_EQ(shownMessages.size(), 2u);
    EXPECT_EQ(shownMessages[1].id, UINT(IDS_PLANT_STILL_RUNS));
    EXPECT_EQ(shownMessages[1].text, "Slow");
    EXPECT_EQ(ReadWholeFile(PathOf("SLOW.PLT")), bytes);
    EXPECT_EQ(ReadWholeFile(PathOf("SLOW.PIM")), "picture");
    EXPECT_EQ(Count(), 1);
}

// A real server catching up a year of missed ticks when Delete comes: the
// plant is gone once its process has ended, or the user is told and both
// files are there; the plant never comes back.
TEST_F(PlantListTest, DeleteWhileTheServerCatchesUpAYearNeverBringsThePlantBack) {
    PlantRecipe recipe;
    recipe.flags = WelcomeShown | CleanShutdown | GrowWhileOff;
    // 365 * 86400 is 31,536,000 seconds, so the server finds a year of missed time when it starts
    // and is busy with it when Delete asks it to close.
    recipe.clock = int32_t(time(nullptr)) - 365 * 86400;
    recipe.padding = 4 << 20;  // a slow save
    Plant plant = MakeDrawnPlant(recipe);
    char* name = reinterpret_cast<char*>(plant.header.data() + PlantHeader::plantName);
    std::snprintf(name, PlantHeader::plantNameSize, "%s", "Old Fern");
    ASSERT_TRUE(WritePlant(PathOf("OLDFERN.PLT"), plant));
    Write({{"IVY.PLT", "Ivy", RGB(0, 160, 0)}});
    SetStartList({"OLDFERN.PLT"});
    SetUpPlantList(list);
    ApplyStartList();
    ASSERT_TRUE(WaitServersOf("OLDFERN.PLT", 1, 60000));
    DWORD processId = 0;
    GetWindowThreadProcessId(ServersOf(PathOf("OLDFERN.PLT"))[0], &processId);
    // Opened before the deletion, while the window still leads to the process. The open handle
    // keeps the process object valid after its end, so the test can ask later whether it has
    // ended.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(WriteWholeFile(PathOf("OLDFERN.PIM"), "picture"));

    Select("Old Fern");
    DeleteSelectedPlant();
    // Either outcome is right, depending on how fast the machine is. What is checked is that each
    // one is complete: files kept with a message, or files gone with the process ended. The plant
    // file's bytes are not compared, since the server may still save to it.
    const bool told = shownMessages.size() == 2 && shownMessages[1].id == IDS_PLANT_STILL_RUNS;
    if (told) {
        EXPECT_TRUE(FileThere(PathOf("OLDFERN.PLT")));
        EXPECT_EQ(ReadWholeFile(PathOf("OLDFERN.PIM")), "picture") << "left as it was";
        // A server that takes longer than that to end is not waited for here.
        if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 9);
    } else {
        // A timeout of 0 asks without waiting. The process must already have ended when
        // DeleteSelectedPlant returns, because a server still alive could write the file again.
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "deleted only after its server ended";
        EXPECT_FALSE(FileThere(PathOf("OLDFERN.PLT"))) << "its last save did not bring it back";
        EXPECT_FALSE(FileThere(PathOf("OLDFERN.PIM")));
    }
    // Also covers the branch above that terminates the process, since TerminateProcess returns
    // before the process is fully gone.
    ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_TRUE(FileThere(PathOf("IVY.PLT")));
}

// The real open-file dialog, filled in and confirmed from another thread.
struct DialogSearch {
    HWND owner, found;
};

// Called for each top-level window. The main dialog has the same class, so the owner is what tells
// the two apart. The dialog must be visible too, as it exists for a while before it is shown.
// Returning FALSE stops the enumeration at the match.
BOOL CALLBACK MatchOpenDialog(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<DialogSearch*>(p);
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0 && GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND FindOpenDialog(HWND owner) {
    DialogSearch search = {owner, nullptr};
    EnumWindows(MatchOpenDialog, LPARAM(&search));
    return search.found;
}

TEST_F(PlantListTest, AddThroughTheOpenFileDialog) {
    std::string source = FreshFolder("panel-dialog");
    std::string chosen = source + "\\CACTUS.PLT";
    ASSERT_TRUE(WritePlantFile(source, {"CACTUS.PLT", "Cactus", RGB(0, 120, 60)}));
    SetUpPlantList(list);
    HWND owner = panel.mainDialog;

    struct Seen {
        bool dialog = false, named = false;
        char title[64] = "";
    } seen;
    // AddPlant does not return while its dialog is open, so the part of the user needs a thread of
    // its own. It writes its findings to `seen`, and the test reads them after the join.
    std::thread user([&] {
        HWND dialog = nullptr;
        // Looks every 50 ms, up to 300 times, so the dialog has about 15 seconds to appear.
        for (int i = 0; i < 300 && !dialog; i++) {
            dialog = FindOpenDialog(owner);
            if (!dialog) Sleep(50);
        }
        if (!dialog) return;
        seen.dialog = true;
        GetWindowTextA(dialog, seen.title, sizeof seen.title);
        // The file name box can have either number, depending on the style of the dialog. Each one
        // that exists is filled, and reading the text back shows that at least one took the whole
        // path.
        for (int id : {1148 /* cmb13 */, 1152 /* edt1 */})
            if (HWND box = GetDlgItem(dialog, id)) {
                SetWindowTextA(box, chosen.c_str());
                char back[MAX_PATH] = "";
                GetWindowTextA(box, back, sizeof back);
                seen.named = seen.named || chosen == back;
            }
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        TakeScreenshot("control_panel_add_dialog");
        // Posted, not sent, so this thread goes on at once and can watch whether the dialog
        // closes. It waits about 10 seconds, 200 times 50 ms, before it cancels.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        // A dialog still up after that is cancelled, so that AddPlant returns.
        for (int i = 0; i < 200 && IsWindow(dialog); i++) Sleep(50);
        if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    AddPlant();
    user.join();
    ASSERT_TRUE(seen.dialog) << "the open-file dialog owned by the main dialog";
    EXPECT_STREQ(seen.title, "Open");
    EXPECT_TRUE(seen.named);
    EXPECT_TRUE(FileThere(PathOf("CACTUS.PLT")));
    EXPECT_GE(Find("Cactus"), 0);
    EXPECT_FALSE(CheckedAt(Find("Cactus"))) << "a new plant starts unchecked";
}

// --- the Startup shortcut -----------------------------------------------------------

std::string StartupShortcutPath() {
    char folder[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder))) return "";
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "Verdigrove.lnk";
}

struct LinkFacts {
    bool loaded = false;
    std::string target, iconFile;
    // Starts at -1, so the expected 0 proves that an index was read from the link and is not just
    // the default.
    int iconIndex = -1;
    std::string arguments;
};

// The show command as stored: the shell link header's field at byte 60 (the
// shell link object of Wine reads it back as 1 whatever the file says).
int StoredShowCommand(const std::string& path) {
    // The header is 0x4C = 76 bytes long and begins with that length, so a shorter file or another
    // first byte is no link and gives -1. The field is four bytes, lowest first: 07 00 00 00 reads
    // as 7, which is SW_SHOWMINNOACTIVE.
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 0x4C || bytes[0] != 0x4C) return -1;
    int32_t show = 0;
    std::memcpy(&show, bytes.data() + 60, 4);
    return show;
}

// Loads the link through the shell's own object and copies its fields. On any failure `loaded`
// stays false and the fields keep their defaults. Both interfaces are released before
// CoUninitialize, since COM objects must not be used after it.
LinkFacts ReadShortcut(const std::string& path) {
    LinkFacts facts;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            if (SUCCEEDED(file->Load(wide, STGM_READ))) {
                facts.loaded = true;
                char text[MAX_PATH] = "";
                link->GetPath(text, MAX_PATH, nullptr, 0);
                facts.target = text;
                // Emptied before each further call, so that a call which writes nothing yields an
                // empty text instead of the one read before.
                text[0] = 0;
                link->GetIconLocation(text, MAX_PATH, &facts.iconIndex);
                facts.iconFile = text;
                text[0] = 0;
                link->GetArguments(text, MAX_PATH);
                facts.arguments = text;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return facts;
}

TEST(StartupShortcut, WrittenWithTargetShowCommandAndIconAndDeleted) {
    // This test does not use the fixture, so it sets the install folder itself; the shortcut's
    // target is built from it.
    std::snprintf(installDir, sizeof installDir, "%s", EnvPath("VG_INSTALL_DIR").c_str());
    std::string shortcut = StartupShortcutPath();
    ASSERT_FALSE(shortcut.empty());
    std::string target = std::string(installDir) + "\\Verdigrove.exe";
    // Removes a shortcut left by an earlier run, so that the first round really creates the file
    // and the second really overwrites it.
    DeleteFileA(shortcut.c_str());

    for (int round = 0; round < 2; round++) {  // written again over the first
        EXPECT_EQ(UpdateStartupShortcut(1), 0) << round;
        LinkFacts link = ReadShortcut(shortcut);
        ASSERT_TRUE(link.loaded) << shortcut;
        EXPECT_EQ(_stricmp(link.target.c_str(), target.c_str()), 0) << link.target;
        EXPECT_EQ(StoredShowCommand(shortcut), SW_SHOWMINNOACTIVE);
        EXPECT_EQ(_stricmp(link.iconFile.c_str(), target.c_str()), 0) << link.iconFile;
        EXPECT_EQ(link.iconIndex, 0);
        EXPECT_EQ(link.arguments, "");
    }

    // Goes through the option instead of the direct argument: 0 deletes the shortcut and 1 writes
    // it. It ends with the shortcut deleted, so nothing stays in the Startup folder.
    vg::panel.options.autoStart = 0;
    UpdateAutoStartShortcut();
    EXPECT_FALSE(FileThere(shortcut));
    EXPECT_EQ(UpdateStartupShortcut(0), 0) << "no shortcut to delete is no error";
    vg::panel.options.autoStart = 1;
    UpdateAutoStartShortcut();
    EXPECT_TRUE(ReadShortcut(shortcut).loaded);
    EXPECT_EQ(UpdateStartupShortcut(0), 0);
    EXPECT_FALSE(FileThere(shortcut));
}

TEST(StartupShortcut, AppendBackslashAddsOneOnlyWhereMissing) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\Startup", "C:\\Startup\\"}, {"C:\\Startup\\", "C:\\Startup\\"}, {"", ""}, {"C:", "C:\\"}};
    for (const Case& c : cases) {
        char path[32];
        std::snprintf(path, sizeof path, "%s", c.in);
        AppendBackslash(path, sizeof path);
        EXPECT_STREQ(path, c.out) << c.in;
    }
    // Three letters and the terminating zero fill the array. A backslash would need a fifth byte,
    // so the text has to stay unchanged.
    char full[4] = "abc";
    AppendBackslash(full, sizeof full);
    EXPECT_STREQ(full, "abc") << "no room: left as it is";
}

}  // namespace
}  // namespace vgtest
