// Names outside the ANSI code page of the bench (Windows-1252): a data
// folder "Zoë Łukasiewicz 植物" and a plant file "Łą植物.PLT". This program
// has the programs' manifest, so its …A calls take UTF-8 as theirs do. The
// plant list lists, starts (real VGServer processes beside the real hook
// library), adds and deletes such plants; the real control panel starts
// them from its start list and writes its settings there; stored names and
// install records of earlier versions (1252 bytes, "Grün") still read.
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
#include "common/win32/code_pages.h"
#include "controlpanel/panel.h"
#include "controlpanel/plant_list.h"
#include "resources/verdigrove_ids.h"
#include "simulation/plant_layout.h"
#include "tests/wine/control_panel_support.h"
#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vg {

PanelState panel;

}  // namespace vg

namespace {

std::vector<std::string> shownMessages;  // formatted, in the process code page
int messageAnswer = IDOK;

}  // namespace

namespace vg {

int ShowMessage(UINT stringId, UINT type, ...) {
    char format[1024] = "", text[2048] = "";
    if (LoadStringA(GetModuleHandleA(nullptr), stringId, format, sizeof format) > 0) {
        va_list args;
        va_start(args, type);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    shownMessages.push_back(text);
    return messageAnswer;
}

bool ActiveDesktopOn() { return false; }

}  // namespace vg

namespace vgtest {
namespace {

using namespace vg;

// UTF-8 (the process code page) of the names used here.
const std::string kFolderName = "Zo\xC3\xAB \xC5\x81ukasiewicz \xE6\xA4\x8D\xE7\x89\xA9";  // Zoë Łukasiewicz 植物
const std::string kPlantFile = "\xC5\x81\xC4\x85\xE6\xA4\x8D\xE7\x89\xA9.PLT";                 // Łą植物.PLT, 14 bytes
const std::string kLongPlantFile = "\xC5\x81\xC4\x85ka\xE6\xA4\x8D\xE7\x89\xA9.PLT";          // Łąka植物.PLT, 16 bytes
const std::string kGreenFile = "Gr\xC3\xBCn.PLT";                                              // Grün.PLT
const char* const kGreenStored = "Gr\xFCn.PLT";  // as an earlier version stored it (1252)
// Plant names as plant files hold them: Windows-1252.
const char* const kFernName1252 = "Zo\xEB's fern \x96 \x80";  // Zoë's fern – €
const wchar_t* const kFernNameWide = L"Zo\x00EB's fern \x2013 \x20AC";
const char* const kGreenName1252 = "Gr\xFCnlilie";
const wchar_t* const kGreenNameWide = L"Gr\x00FCnlilie";

std::string Utf8(const wchar_t* text) {
    char out[512] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Care tips as plant files hold them: Windows-1252.
const char* const kTips1252 = "Water when dry \x96 keep at 18 \xB0" "C";
const wchar_t* const kTipsWide = L"Water when dry \x2013 keep at 18 \x00B0" L"C";

bool WritePlantFile(const std::string& path, const char* plantName1252) {
    Plant plant = MakePlant(PlantRecipe());
    char* name = reinterpret_cast<char*>(plant.header.data() + PlantHeader::plantName);
    std::memset(name, 0, PlantHeader::plantNameSize);
    std::snprintf(name, PlantHeader::plantNameSize, "%s", plantName1252);
    char* tips = reinterpret_cast<char*>(plant.header.data() + PlantHeader::careTips);
    std::memset(tips, 0, PlantHeader::careTipsSize);
    std::snprintf(tips, PlantHeader::careTipsSize, "%s", kTips1252);
    return WritePlant(path, plant);
}

// The text of the first descendant of a window with this control id (read
// across processes).
struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM lParam) {
    auto* s = reinterpret_cast<ChildSearch*>(lParam);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}

std::wstring ChildText(HWND window, int id) {
    ChildSearch search = {id, nullptr};
    EnumChildWindows(window, MatchChild, LPARAM(&search));
    wchar_t text[512] = L"";
    if (search.found) GetWindowTextW(search.found, text, 512);
    return text;
}

// The file's name as the directory holds it, in UTF-16.
bool WideFileThere(const wchar_t* folder, const wchar_t* name) {
    std::wstring path = std::wstring(folder) + L"\\" + name;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Wide(const std::string& utf8) {
    wchar_t out[512] = L"";
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out, 512);
    return out;
}

TEST(UnicodeCodePage, TheProgramsRunWithUtf8AsTheirCodePage) {
    EXPECT_EQ(GetACP(), UINT(CP_UTF8)) << "this program has the programs' manifest";
    EXPECT_EQ(SystemAnsiCodePage(), 1252u) << "the bench's system code page";
    for (const char* program : {"Verdigrove.exe", "VGServer.exe", "WallglintSurface.exe"}) {
        const std::string path = EnvPath("VG_INSTALL_DIR") + "\\" + program;
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << program;
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        ASSERT_NE(found, nullptr) << program;
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
        const std::string manifest(text, SizeofResource(module, found));
        EXPECT_NE(manifest.find("<activeCodePage"), std::string::npos) << program;
        EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos) << program;
        FreeLibrary(module);
    }
}

// Names stored by an earlier version are in the system's code page; those
// it cannot spell go in UTF-8; both come back as the same name.
TEST(UnicodeCodePage, StoredNamesReadInEitherEncodingAndAreWrittenAsEarlierVersionsDid) {
    struct Case {
        const char* what;
        std::string name;    // in the process code page
        std::string stored;  // the bytes stored
    } cases[] = {
        {"ASCII", "ROSE.PLT", "ROSE.PLT"},
        {"accented ANSI letter", kGreenFile, kGreenStored},
        {"outside the ANSI code page", kPlantFile, kPlantFile},
        {"ANSI bytes that read as UTF-8", "\xC3\x83\xC2\xA9.PLT", "\xC3\x83\xC2\xA9.PLT"},  // "Ã©.PLT"
    };
    for (const Case& c : cases) {
        char stored[16] = "", back[64] = "";
        ASSERT_TRUE(ProcessToStored(c.name.c_str(), stored, sizeof stored)) << c.what;
        EXPECT_EQ(std::string(stored), c.stored) << c.what;
        ASSERT_TRUE(StoredToProcess(stored, sizeof stored, back, sizeof back)) << c.what;
        EXPECT_EQ(std::string(back), c.name) << c.what;
    }
    // A name that is stored in UTF-8 by a later version reads too.
    char back[64] = "";
    ASSERT_TRUE(StoredToProcess(kGreenFile.c_str(), 16, back, sizeof back));
    EXPECT_EQ(std::string(back), kGreenFile);
    // A start list slot holds 15 bytes: Łąka植物.PLT takes 16 in UTF-8.
    char slot[16] = "x";
    EXPECT_FALSE(ProcessToStored(kLongPlantFile.c_str(), slot, sizeof slot));
    EXPECT_EQ(slot[0], 0);
    // Names compare as Windows does, case aside, beyond ASCII too.
    EXPECT_TRUE(SameName("\xC5\x82\xC4\x85\xE6\xA4\x8D\xE7\x89\xA9.plt", kPlantFile.c_str()));  // łą植物.plt
    EXPECT_TRUE(SameName("GR\xC3\x9CN.PLT", kGreenFile.c_str()));                                  // GRÜN.PLT
    EXPECT_FALSE(SameName("Grun.PLT", kGreenFile.c_str()));
    // Plant file texts are 1252 whatever the code page.
    EXPECT_EQ(WideFrom1252(kFernName1252), std::wstring(kFernNameWide));
    EXPECT_EQ(ProcessFrom1252(kFernName1252), Utf8(kFernNameWide));
    EXPECT_EQ(WideFrom1252("ab\xB0" "cd", 3), std::wstring(L"ab\x00B0"));
}

// The setup program writes each folder in the system's code page where it
// spells it, else in UTF-8; the programs find both.
TEST(UnicodeCodePage, InstallRecordFoldersInAnsiOrUtf8GiveTheDataDirectories) {
    const std::string green = FreshFolder("Gr\xC3\xBCn");           // UTF-8 here
    const std::string unicode = FreshFolder(kFolderName);
    char greenAnsi[MAX_PATH] = "";
    ASSERT_TRUE(ProcessToStored(green.c_str(), greenAnsi, sizeof greenAnsi));
    ASSERT_NE(std::string(greenAnsi), green) << "stored in 1252";
    InstallRecordOverride record;
    struct Case {
        std::string install, data;      // as stored
        std::string wantInstall, wantData;  // as the programs use them
    } cases[] = {
        {greenAnsi, unicode, green, unicode},
        {unicode, greenAnsi, unicode, green},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(record.Write(c.install, c.data));
        uint8_t bytes[kInstallRecordSize] = {};
        ASSERT_EQ(ReadInstallRecord("Verdigrove", bytes), int(kInstallRecordSize));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + InstallRecord::installDir)), c.wantInstall);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + InstallRecord::dataDir)), c.wantData);
        ASSERT_EQ(InitDataDirectories(), 0);
        EXPECT_EQ(std::string(installDir), c.wantInstall);
        EXPECT_EQ(std::string(userDataDir), c.wantData);
        // Settings go into that folder.
        const int32_t tab = 2;
        EXPECT_EQ(ConfigWrite("SelTabIndex", kNoIndex, &tab, sizeof tab, kScopeUser), int32_t(sizeof tab));
        EXPECT_TRUE(FileThere(c.wantData + "\\SelTabIndex.dcf"));
    }
}

HWND FindOpenDialog(HWND owner) {
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr;)
        if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) return w;
    return nullptr;
}

// The plant list in a window standing for the main dialog, over a data
// folder "Zoë Łukasiewicz 植物".
class UnicodePlantList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Wallglint_SharedMem, nullptr);
        EndAllServers();
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        panel.instance = GetModuleHandleA(nullptr);
        panel.mainDialog = CreateWindowExA(0, "#32770", "Verdigrove", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 320,
                                           220, nullptr, nullptr, panel.instance, nullptr);
        list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 280,
                               150, panel.mainDialog, HMENU(UINT_PTR(kPlantListControl)), panel.instance, nullptr);
        ASSERT_NE(list, nullptr);
        panel.imageList = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
        std::memset(panel.startList, 0, sizeof panel.startList);
        folder = FreshFolder(kFolderName);
        std::snprintf(userDataDir, sizeof userDataDir, "%s", folder.c_str());
        std::snprintf(installDir, sizeof installDir, "%s", EnvPath("VG_INSTALL_DIR").c_str());
        shownMessages.clear();
        messageAnswer = IDOK;
        panel.quitting = false;
    }
    void TearDown() override {
        EndAllServers();
        if (panel.mainDialog) DestroyWindow(panel.mainDialog);
        panel.mainDialog = nullptr;
        if (panel.imageList) ImageList_Destroy(panel.imageList);
        panel.imageList = nullptr;
    }
    std::wstring WideTextAt(int i) const {
        wchar_t text[128] = L"";
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&item));
        return text;
    }
    int Find(const std::wstring& text) const {
        for (int i = 0; i < ListView_GetItemCount(list); i++)
            if (WideTextAt(i) == text) return i;
        return -1;
    }
    std::string PathOf(const std::string& fileName) const { return folder + "\\" + fileName; }
    void SetSlot(int slot, const std::string& bytes) {
        std::strncpy(reinterpret_cast<char*>(panel.startList + 16 * slot), bytes.c_str(), 15);
    }
    std::string Slot(int slot) const {
        const char* n = reinterpret_cast<const char*>(panel.startList + 16 * slot);
        return std::string(n, strnlen(n, 16));
    }

    std::string folder;
    HWND list = nullptr;
};

TEST_F(UnicodePlantList, ListsStartsRemembersAndDeletesPlantsWithNamesOutsideTheAnsiCodePage) {
    ASSERT_TRUE(WritePlantFile(PathOf(kPlantFile), kFernName1252));
    ASSERT_TRUE(WritePlantFile(PathOf(kGreenFile), kGreenName1252));
    ASSERT_TRUE(WritePlantFile(PathOf(kLongPlantFile), "Long"));
    ASSERT_TRUE(WideFileThere(Wide(folder).c_str(), L"\x0141\x0105\x690D\x7269.PLT")) << "the real name on disk";
    // The start list of an earlier version (1252 bytes) and of this one (UTF-8).
    SetSlot(0, kGreenStored);
    SetSlot(1, kPlantFile);
    SetUpPlantList(list);
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    const int fern = Find(kFernNameWide), greenItem = Find(kGreenNameWide), longItem = Find(L"Long");
    ASSERT_GE(fern, 0) << "the 1252 plant name shown as such";
    ASSERT_GE(greenItem, 0);
    ASSERT_GE(longItem, 0);
    EXPECT_TRUE(ListView_GetCheckState(list, fern));
    EXPECT_TRUE(ListView_GetCheckState(list, greenItem)) << "the stored 1252 name is found";
    EXPECT_FALSE(ListView_GetCheckState(list, longItem));

    // Applying starts each checked plant; a name too long for a slot runs
    // but is not remembered, and the user is told.
    ListView_SetCheckState(list, longItem, TRUE);
    ApplyStartList();
    for (const std::string& name : {kPlantFile, kGreenFile, kLongPlantFile})
        EXPECT_TRUE(WaitUntil([&] { return ServersOf(PathOf(name)).size() == 1; }, 30000)) << name;
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("Long (" + kLongPlantFile + ")"), std::string::npos) << shownMessages[0];
    std::vector<std::string> slots = {Slot(0), Slot(1), Slot(2)};
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::string>{"", kGreenStored, kPlantFile}))
        << "Grün as 1252, as before; Łą植物 in UTF-8";
    // The start list and a setting written into the folder.
    ASSERT_EQ(ConfigWrite("StartPlants", kNoIndex, panel.startList, kStartPlantsSize, kScopeUser),
              int32_t(kStartPlantsSize));
    EXPECT_EQ(ReadWholeFile(PathOf("StartPlants.dcf")).size(), size_t(kStartPlantsSize));

    // The running plant's dialog shows the plant file's 1252 texts as such.
    std::vector<HWND> servers = ServersOf(PathOf(kPlantFile));
    ASSERT_EQ(servers.size(), 1u);
    DWORD process = 0;
    GetWindowThreadProcessId(servers[0], &process);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(servers[0], Wallglint_SharedMem->hookMessage, HookOpenDialog, 0, SMTO_ABORTIFHUNG, 10000,
                        &answer);
    HWND dialog = FindProcessWindow(process, Utf8(kFernNameWide).c_str(), 15000);
    ASSERT_NE(dialog, nullptr) << "a dialog captioned with the plant's name";
    wchar_t caption[64] = L"";
    GetWindowTextW(dialog, caption, 64);
    EXPECT_EQ(std::wstring(caption), std::wstring(kFernNameWide));
    // The Info page's name and care tips (controls 1045 and 1044).
    EXPECT_EQ(ChildText(dialog, 1045), std::wstring(kFernNameWide));
    EXPECT_EQ(ChildText(dialog, 1044), std::wstring(kTipsWide));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 15000));

    // Delete ends its server and removes the file.
    ListView_SetItemState(list, Find(kFernNameWide), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    shownMessages.clear();
    DeleteSelectedPlant();
    ASSERT_GE(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].rfind("Delete the plant " + Utf8(kFernNameWide) + " (" + kPlantFile + ")?", 0), 0u)
        << shownMessages[0];
    EXPECT_FALSE(FileThere(PathOf(kPlantFile)));
    EXPECT_TRUE(ServersOf(PathOf(kPlantFile)).empty());
    EXPECT_EQ(Find(kFernNameWide), -1);
}

TEST_F(UnicodePlantList, AddCopiesAPlantWithSuchANameThroughTheOpenFileDialog) {
    const std::string source = FreshFolder("\xC5\xB9r\xC3\xB3" "d\xC5\x82o \xE6\xA4\x8D\xE7\x89\xA9");  // Źródło 植物
    const std::wstring chosen = Wide(source + "\\" + kPlantFile);
    ASSERT_TRUE(WritePlantFile(source + "\\" + kPlantFile, kFernName1252));
    SetUpPlantList(list);
    HWND owner = panel.mainDialog;
    bool seen = false;
    std::thread user([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 300 && !dialog; i++) {
            dialog = FindOpenDialog(owner);
            if (!dialog) Sleep(50);
        }
        if (!dialog) return;
        seen = true;
        // Typed as the user would: the name in UTF-16.
        for (int id : {1148 /* cmb13 */, 1152 /* edt1 */})
            if (HWND box = GetDlgItem(dialog, id)) SetWindowTextW(box, chosen.c_str());
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        for (int i = 0; i < 200 && IsWindow(dialog); i++) Sleep(50);
        if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    AddPlant();
    user.join();
    ASSERT_TRUE(seen) << "the open-file dialog";
    EXPECT_TRUE(shownMessages.empty()) << (shownMessages.empty() ? "" : shownMessages[0]);
    EXPECT_TRUE(WideFileThere(Wide(folder).c_str(), L"\x0141\x0105\x690D\x7269.PLT"));
    EXPECT_GE(Find(kFernNameWide), 0);
}

// The Startup shortcut in a profile folder "Zoë Łukasiewicz 植物" (the
// user's Startup folder moved there), pointing at a program folder of such
// a name.
TEST(UnicodeStartup, ShortcutIsWrittenInSuchAProfileAndPointsAtSuchAProgramFolder) {
    const wchar_t* kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const std::wstring startup = L"C:\\users\\" + Wide(kFolderName) + L"\\Start Menu\\Programs\\Startup";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    wchar_t saved[MAX_PATH] = L"";
    DWORD savedSize = sizeof saved - sizeof(wchar_t), savedType = 0;
    const bool hadValue =
        RegQueryValueExW(key, L"Startup", nullptr, &savedType, reinterpret_cast<BYTE*>(saved), &savedSize) == ERROR_SUCCESS;
    ASSERT_EQ(RegSetValueExW(key, L"Startup", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(startup.c_str()),
                             DWORD((startup.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::string programs = FreshFolder(kFolderName + " programs");
    std::snprintf(installDir, sizeof installDir, "%s", programs.c_str());
    const std::wstring shortcut = startup + L"\\Verdigrove.lnk";

    EXPECT_EQ(UpdateStartupShortcut(1), 0);
    EXPECT_NE(GetFileAttributesW(shortcut.c_str()), INVALID_FILE_ATTRIBUTES) << "the shortcut in the profile";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    wchar_t target[MAX_PATH] = L"";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ))) link->GetPath(target, MAX_PATH, nullptr, 0);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    EXPECT_EQ(std::wstring(target), Wide(programs + "\\Verdigrove.exe"));
    EXPECT_EQ(UpdateStartupShortcut(0), 0);
    EXPECT_EQ(GetFileAttributesW(shortcut.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted";

    if (hadValue)
        RegSetValueExW(key, L"Startup", 0, savedType, reinterpret_cast<const BYTE*>(saved), savedSize);
    else
        RegDeleteValueW(key, L"Startup");
    RegCloseKey(key);
}

// The real control panel, installed in a folder of such a name, over a data
// folder of such a name: it starts the plants of its start list (one stored
// by an earlier version, one in UTF-8) from there and writes its settings
// there at Quit.
class UnicodePanel : public ControlPanelTest {};

TEST_F(UnicodePanel, StartsTheStoredPlantsAndWritesItsSettingsInTheFolder) {
    EndAllServers();
    const std::string unicode = FreshFolder(kFolderName);
    // The programs in a folder of such a name too.
    // 植物 Programme Łódź
    const std::string programs = FreshFolder("\xE6\xA4\x8D\xE7\x89\xA9 Programme \xC5\x81\xC3\xB3" "d\xC5\xBA");
    for (const char* file : {"Verdigrove.exe", "VGServer.exe", "Wallglint.dll", "WallglintSurface.exe"})
        ASSERT_TRUE(CopyFileA((installDir + "\\" + file).c_str(), (programs + "\\" + file).c_str(), FALSE)) << file;
    // UTF-8, as the setup program stores such folders.
    ASSERT_TRUE(record.Write(programs, unicode));
    ASSERT_TRUE(WritePlantFile(unicode + "\\" + kPlantFile, kFernName1252));
    ASSERT_TRUE(WritePlantFile(unicode + "\\" + kGreenFile, kGreenName1252));
    std::string list(kStartPlantsSize, '\0');
    std::memcpy(&list[0], kGreenStored, std::strlen(kGreenStored));
    std::memcpy(&list[16], kPlantFile.c_str(), kPlantFile.size());
    ASSERT_TRUE(WriteWholeFile(unicode + "\\StartPlants.dcf", list));

    PanelProcess process;
    const std::wstring line = L"\"" + Wide(programs) + L"\\Verdigrove.exe\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    std::wstring command = line;
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process.info));
    ASSERT_NE(process.WaitMainDialog(), nullptr);
    for (const std::string& name : {kPlantFile, kGreenFile})
        EXPECT_TRUE(WaitUntil([&] { return ServersOf(unicode + "\\" + name).size() == 1; }, 30000)) << name;
    // The servers run from that folder.
    EXPECT_EQ(ListedServers().size(), 2u);
    for (HWND server : ListedServers()) {
        DWORD id = 0;
        GetWindowThreadProcessId(server, &id);
        HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        wchar_t image[MAX_PATH] = L"";
        DWORD size = MAX_PATH;
        if (handle) QueryFullProcessImageNameW(handle, 0, image, &size);
        if (handle) CloseHandle(handle);
        EXPECT_EQ(std::wstring(image), Wide(programs + "\\VGServer.exe"));
    }
    PostMessageA(process.mainDialog, WM_COMMAND, 7, 0);  // Quit
    EXPECT_EQ(process.WaitExit(60000), 0u);
    EXPECT_TRUE(ListedServers().empty());
    EXPECT_EQ(ReadWholeFile(unicode + "\\Options.dcf").size(), 28u);
    const std::string saved = ReadWholeFile(unicode + "\\StartPlants.dcf");
    ASSERT_EQ(saved.size(), size_t(kStartPlantsSize));
    std::vector<std::string> slots;
    for (int slot = 0; slot < 2; slot++) slots.push_back(std::string(saved.c_str() + 16 * slot));
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::string>{kGreenStored, kPlantFile}));
}

}  // namespace
}  // namespace vgtest
