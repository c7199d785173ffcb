// The "Available Plants" list: one item per plant file of the data
// directory, checked when the plant should live on the desktop; applying
// it rebuilds the start list and brings the servers in line; Add and Delete.
#include "controlpanel/plant_list.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/plant_image_name.h"
#include "common/win32/code_pages.h"
#include "controlpanel/panel.h"
#include "resources/verdigrove_ids.h"
#include "server/plant_file.h"
#include "simulation/plant_layout.h"

namespace vg {

namespace {

constexpr int32_t kFixedHeaderSize = 3568;  // icon and fixed fields
constexpr size_t kEntryGrowth = 16;
constexpr size_t kNamesShown = 600;         // characters of names in one message

HWND plantList = nullptr;
std::vector<PlantEntry> entries;

HWND ListWindow() {
    if (!plantList && panel.mainDialog) plantList = GetDlgItem(panel.mainDialog, kPlantListControl);
    return plantList;
}

// "*.plt" also matches longer extensions through their short names.
bool HasPlantExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && _stricmp(dot, ".plt") == 0;
}

// The slots hold names as stored (see ProcessToStored); a name that does
// not fit one is in none.
bool InStartList(const char* fileName) {
    char stored[kStartSlotSize];
    if (!ProcessToStored(fileName, stored, sizeof stored)) return false;
    for (uint32_t slot = 0; slot < kStartSlots; slot++) {
        const char* name = reinterpret_cast<const char*>(panel.startList + slot * kStartSlotSize);
        char slotName[kStartSlotSize * 3];
        if (!name[0] || !StoredToProcess(name, kStartSlotSize, slotName, sizeof slotName)) continue;
        if (SameName(slotName, fileName)) return true;
    }
    return false;
}

// Reads the plant name from the fixed part of the header; false when the
// file cannot be opened or is shorter than that.
bool ReadPlantEntry(const char* fileName, PlantEntry& entry) {
    char path[kPathSize];
    if (!ComposePlantPath(fileName, path, sizeof path)) return false;
    std::vector<uint8_t> header(kFixedHeaderSize);
    if (ReadFileBytes(path, header.data(), kFixedHeaderSize) < kFixedHeaderSize) return false;
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", fileName);
    // The header's text is Windows-1252; the list and the messages take the
    // process code page.
    const char* stored = reinterpret_cast<const char*>(header.data() + PlantHeader::plantName);
    const std::string name = ProcessFrom1252(stored, PlantHeader::plantNameSize - 1);
    std::snprintf(entry.plantName, sizeof entry.plantName, "%s", name.c_str());
    return true;
}

void ScanDataDirectory() {
    entries.clear();
    char pattern[kPathSize];
    if (std::snprintf(pattern, sizeof pattern, "%s\\*.plt", userDataDir) >= int(sizeof pattern)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!HasPlantExtension(found.cFileName)) continue;
        PlantEntry entry;
        if (!ReadPlantEntry(found.cFileName, entry)) continue;
        if (entries.size() == entries.capacity()) entries.reserve(entries.size() + kEntryGrowth);
        entries.push_back(entry);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

int AddIcon(const char* fileName) {
    char path[kPathSize];
    if (!ComposePlantPath(fileName, path, sizeof path)) return -1;
    HICON icon = static_cast<HICON>(LoadImageA(nullptr, path, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    if (!icon) return -1;
    int image = ImageList_AddIcon(panel.imageList, icon);
    DestroyIcon(icon);
    return image;
}

void InsertItem(HWND list, size_t index) {
    PlantEntry& entry = entries[index];
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = int(index);
    // A plant without a name is shown by its file name.
    item.pszText = entry.plantName[0] ? entry.plantName : entry.fileName;
    item.iImage = AddIcon(entry.fileName);
    item.lParam = LPARAM(index);
    int position = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
    if (position >= 0)
        ListView_SetItemState(list, position, INDEXTOSTATEIMAGEMASK(InStartList(entry.fileName) ? 2 : 1),
                              LVIS_STATEIMAGEMASK);
}

const PlantEntry* EntryAt(HWND list, int position) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = position;
    if (!SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item))) return nullptr;
    size_t index = size_t(item.lParam);
    return index < entries.size() ? &entries[index] : nullptr;
}

bool Checked(HWND list, int position) {
    UINT state = UINT(SendMessageA(list, LVM_GETITEMSTATE, position, LVIS_STATEIMAGEMASK));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

// "Name (FILE.PLT)" lines for a message, cut short when there are many.
void AppendName(std::string& names, const PlantEntry& entry) {
    if (names.size() > kNamesShown) return;
    std::string line = entry.plantName[0] ? std::string(entry.plantName) + " (" + entry.fileName + ")"
                                          : std::string(entry.fileName);
    names += names.size() + line.size() > kNamesShown ? std::string("...") : line;
    names += "\n";
}

bool SamePath(const char* a, const char* b) {
    char fullA[MAX_PATH], fullB[MAX_PATH];
    DWORD na = GetFullPathNameA(a, MAX_PATH, fullA, nullptr), nb = GetFullPathNameA(b, MAX_PATH, fullB, nullptr);
    return na && na < MAX_PATH && nb && nb < MAX_PATH && _stricmp(fullA, fullB) == 0;
}

bool RecordInStartList(const char* fileName, uint32_t& slot) {
    char stored[kStartSlotSize];
    if (slot >= kStartSlots || !ProcessToStored(fileName, stored, sizeof stored)) return false;
    std::memcpy(panel.startList + slot * kStartSlotSize, stored, std::strlen(stored));
    slot++;
    return true;
}

}  // namespace

const std::vector<PlantEntry>& PlantEntries() { return entries; }
HWND PlantListWindow() { return ListWindow(); }

bool ComposePlantPath(const char* fileName, char* path, size_t size) {
    int n = std::snprintf(path, size, "%s\\%s", userDataDir, fileName);
    if (n < 0 || size_t(n) >= size || size_t(n) > kMaxPlantPath) {
        if (size) path[0] = 0;
        return false;
    }
    return true;
}

void SetUpPlantList(HWND list) {
    plantList = list;
    LONG style = GetWindowLongA(list, GWL_STYLE);
    style &= ~LVS_TYPEMASK;
    style |= LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING |
             LVS_SHAREIMAGELISTS;  // the image list is the panel's, destroyed at its end
    SetWindowLongA(list, GWL_STYLE, style);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);

    RECT client = {};
    GetClientRect(list, &client);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    // Room for a vertical scroll bar: with one, the column still fits and
    // no horizontal bar comes.
    column.cx = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, LPARAM(&column));

    if (!panel.imageList) panel.imageList = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 1);
    ListView_SetImageList(list, panel.imageList, LVSIL_SMALL);
    FillPlantList();
}

void FillPlantList() {
    ScanDataDirectory();
    HWND list = ListWindow();
    if (!list) return;
    ListView_DeleteAllItems(list);
    if (panel.imageList) ImageList_RemoveAll(panel.imageList);
    for (size_t i = 0; i < entries.size(); i++) InsertItem(list, i);
}

// Starts the plants that do not run yet, while the hook library's list has
// places; returns the names of those it had none for.
static std::string StartPlants(const std::vector<const PlantEntry*>& plants) {
    std::string cannotRun;
    char path[kPathSize];
    int places = FreeServerPlaces();
    for (const PlantEntry* entry : plants) {
        if (!ComposePlantPath(entry->fileName, path, sizeof path) || IsServerRunning(path)) continue;
        if (places <= 0) {
            AppendName(cannotRun, *entry);
            continue;
        }
        StartServer(path);
        places--;
    }
    return cannotRun;
}

void StartCheckedPlants() {
    if (ActiveDesktopOn()) return;
    HWND list = ListWindow();
    const int count = list ? ListView_GetItemCount(list) : 0;
    std::vector<const PlantEntry*> checked;
    for (int position = 0; position < count; position++)
        if (const PlantEntry* entry = EntryAt(list, position))
            if (Checked(list, position)) checked.push_back(entry);
    const std::string cannotRun = StartPlants(checked);
    if (!cannotRun.empty()) ShowMessage(IDS_PLANTS_CANNOT_RUN, MB_ICONEXCLAMATION | MB_OK, cannotRun.c_str());
}

// Stops the unchecked plants' servers first, so that their places in the
// hook library's list are free for the checked ones; then starts the
// checked plants that do not run, while there are places.
void ApplyStartList() {
    if (ActiveDesktopOn()) {
        // Told when the user pressed OK, not at a hidden start at logon.
        if (panel.mainDialog && IsWindowVisible(panel.mainDialog)) ShowMessage(IDS_APPLY_SKIPPED, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    std::memset(panel.startList, 0, sizeof panel.startList);
    HWND list = ListWindow();
    if (!list) return;

    int count = ListView_GetItemCount(list);
    std::vector<const PlantEntry*> checked;
    std::string notRemembered, notEnded;
    uint32_t slot = 0;
    char path[kPathSize];
    for (int position = 0; position < count; position++) {
        const PlantEntry* entry = EntryAt(list, position);
        if (!entry || !ComposePlantPath(entry->fileName, path, sizeof path)) continue;
        if (!Checked(list, position)) {
            if (StopServers(path) != 0) AppendName(notEnded, *entry);
            continue;
        }
        checked.push_back(entry);
        if (!RecordInStartList(entry->fileName, slot)) AppendName(notRemembered, *entry);
    }

    std::string cannotRun = StartPlants(checked);
    if (!notRemembered.empty())
        ShowMessage(IDS_PLANTS_NOT_REMEMBERED, MB_ICONEXCLAMATION | MB_OK, notRemembered.c_str());
    if (!cannotRun.empty()) ShowMessage(IDS_PLANTS_CANNOT_RUN, MB_ICONEXCLAMATION | MB_OK, cannotRun.c_str());
    if (!notEnded.empty())
        ShowMessage(IDS_PLANTS_NOT_ENDED, MB_ICONEXCLAMATION | MB_OK, notEnded.c_str(), int(kStopBoundMs / 1000));
}

namespace {

// The system's words for an error code, without the line break it ends in.
std::string SystemReason(DWORD error) {
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "Error %lu.", static_cast<unsigned long>(error));
        reason = code;
    }
    return reason;
}

// Deletes the plant's image file; true when none is left.
bool DeleteImageFile(const char* plantPath) {
    char image[kPathSize];
    if (!PlantImageName(plantPath, image, sizeof image)) return true;
    return DeleteFileA(image) || GetLastError() == ERROR_FILE_NOT_FOUND || !PathExists(image);
}

// "NAME_2.PLT", "NAME_3.PLT", ...: the first name not in use in the data
// directory, kept within a start list slot where the name allows it.
bool FreePlantName(const char* name, char* freeName, size_t size) {
    std::string stem(name), extension;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) {
        extension = stem.substr(dot);
        stem.resize(dot);
    }
    for (int n = 2; n < 1000; n++) {
        const std::string suffix = "_" + std::to_string(n);
        std::string base = stem;
        const size_t room = kMaxStartName - extension.size() - suffix.size();
        if (base.size() > room && room > 0) base.resize(room);
        const std::string candidate = base + suffix + extension;
        char path[kPathSize];
        if (!ComposePlantPath(candidate.c_str(), path, sizeof path)) return false;
        if (!PathExists(path)) {
            std::snprintf(freeName, size, "%s", candidate.c_str());
            return true;
        }
    }
    return false;
}

// The check marks the user has set and not yet applied, by file name.
std::vector<std::pair<std::string, bool>> CheckMarks(HWND list) {
    std::vector<std::pair<std::string, bool>> marks;
    const int count = list ? ListView_GetItemCount(list) : 0;
    for (int position = 0; position < count; position++)
        if (const PlantEntry* entry = EntryAt(list, position))
            marks.emplace_back(entry->fileName, Checked(list, position));
    return marks;
}

// Refills the list and puts back the marks of the plants still there.
void RefillKeepingMarks() {
    HWND list = ListWindow();
    const auto marks = CheckMarks(list);
    FillPlantList();
    if (!list) return;
    const int count = ListView_GetItemCount(list);
    for (int position = 0; position < count; position++) {
        const PlantEntry* entry = EntryAt(list, position);
        if (!entry) continue;
        for (const auto& mark : marks)
            if (_stricmp(mark.first.c_str(), entry->fileName) == 0)
                ListView_SetItemState(list, position, INDEXTOSTATEIMAGEMASK(mark.second ? 2 : 1),
                                      LVIS_STATEIMAGEMASK);
    }
}

const char* NameOf(const PlantEntry& entry) { return entry.plantName[0] ? entry.plantName : entry.fileName; }

}  // namespace

int AddPlantFile(const char* sourcePath) {
    const char* slash = std::strrchr(sourcePath, '\\');
    const char* name = slash ? slash + 1 : sourcePath;
    // Only plant files: a file of another kind could take the place of a
    // setting or of something else in the data directory.
    if (!HasPlantExtension(name)) {
        ShowMessage(IDS_NOT_A_PLANT_NAME, MB_ICONEXCLAMATION | MB_OK, name);
        return 1;
    }
    Plant plant;
    std::string reason;
    int code = LoadPlantFile(sourcePath, plant, &reason);
    if (code != 0) {
        ShowMessage(IDS_PLANT_FILE_REFUSED, MB_ICONEXCLAMATION | MB_OK, name, code,
                    reason.empty() ? "The file cannot be read." : reason.c_str());
        return 1;
    }
    char target[kPathSize];
    if (!ComposePlantPath(name, target, sizeof target)) {
        ShowMessage(IDS_COPY_FAILED, MB_ICONEXCLAMATION | MB_OK, name, SystemReason(ERROR_FILENAME_EXCED_RANGE).c_str());
        return 2;
    }
    if (SamePath(sourcePath, target)) return 0;  // already in the data directory
    if (PathExists(target)) {
        PlantEntry existing = {};
        const char* fileName = std::strrchr(target, '\\') + 1;
        std::string shown = ReadPlantEntry(fileName, existing) ? NameOf(existing) : fileName;
        char freeName[kPathSize] = "";
        const bool free = FreePlantName(fileName, freeName, sizeof freeName);
        const int answer = ShowMessage(free ? IDS_PLANT_EXISTS : IDS_PLANT_EXISTS_REPLACE,
                                       MB_ICONQUESTION | (free ? MB_YESNOCANCEL : MB_OKCANCEL) | MB_DEFBUTTON2,
                                       fileName, shown.c_str(), freeName);
        // A box ended by the program's end is no answer.
        if (panel.quitting) return 3;
        if (answer == IDNO && free) {
            if (!ComposePlantPath(freeName, target, sizeof target)) return 3;
        } else if (answer != IDYES && answer != IDOK) {
            return 3;
        } else if (StopServers(target, true) != 0) {
            // The old plant's server would save it over the new file.
            ShowMessage(IDS_PLANT_STILL_RUNS, MB_ICONEXCLAMATION | MB_OK, shown.c_str(), fileName,
                        int(kStopBoundMs / 1000), "replaced");
            return 2;
        }
    }
    if (!CopyFileA(sourcePath, target, FALSE)) {
        ShowMessage(IDS_COPY_FAILED, MB_ICONEXCLAMATION | MB_OK, name, SystemReason(GetLastError()).c_str());
        return 2;
    }
    // The old plant's picture must not stand for the new one.
    DeleteImageFile(target);
    // A plant copied from a read-only medium must still take the server's saves.
    DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(target, attributes & ~FILE_ATTRIBUTE_READONLY);
    return 0;
}

void AddPlant() {
    char fileName[kPathSize] = "";
    OPENFILENAMEA open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = panel.mainDialog;
    open.lpstrFilter = "Verdigrove Files (.PLT)\0*.PLT\0";
    open.nFilterIndex = 1;
    open.lpstrInitialDir = "C:\\";
    open.lpstrFile = fileName;
    open.nMaxFile = sizeof fileName;
    open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const BOOL chosen = GetOpenFileNameA(&open);
    if (!chosen || panel.quitting) return;
    AddPlantFile(fileName);
    RefillKeepingMarks();
}

static int SelectedPosition() {
    HWND list = ListWindow();
    return list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
}

void DeleteSelectedPlant() {
    HWND list = ListWindow();
    if (!list) return;
    // The selected item itself: the selection mark stays after a click
    // beside the items has cleared the selection.
    const int position = SelectedPosition();
    if (position < 0) return;
    const PlantEntry* found = EntryAt(list, position);
    if (!found) return;
    const PlantEntry entry = *found;
    if (ShowMessage(IDS_CONFIRM_DELETE_PLANT, MB_ICONQUESTION | MB_OKCANCEL, NameOf(entry),
                    entry.fileName) != IDOK ||
        panel.quitting)
        return;
    char path[kPathSize];
    if (!ComposePlantPath(entry.fileName, path, sizeof path)) return;
    // The files go only once no server can save the plant back.
    if (StopServers(path, true) != 0) {
        ShowMessage(IDS_PLANT_STILL_RUNS, MB_ICONEXCLAMATION | MB_OK, NameOf(entry), entry.fileName,
                    int(kStopBoundMs / 1000), "deleted");
        RefillKeepingMarks();
        return;
    }
    if (!DeleteFileA(path) && PathExists(path)) {
        ShowMessage(IDS_DELETE_FAILED, MB_ICONEXCLAMATION | MB_OK, entry.fileName, SystemReason(GetLastError()).c_str());
    } else {
        DeleteImageFile(path);
    }
    RefillKeepingMarks();
}

}  // namespace vg
