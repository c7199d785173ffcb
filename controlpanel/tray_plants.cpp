// The running plants as the icon's menu and the care notices see them:
// the servers the hook library lists, matched with the plant files of the
// data folder by hook code 14, and asked for their care state by code 40.
// Every question has a short timeout, so a busy server never holds up the
// control panel.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/config_store.h"
#include "common/wallglint_shared.h"
#include "controlpanel/plant_list.h"
#include "controlpanel/tray_icon.h"
#include "simulation/care_state.h"

namespace vg {

namespace {

constexpr UINT kQueryTimeoutMs = 500;

// The hook library's section while the object lives; no view when it did
// not exist (then no server runs).
struct SectionView {
    SectionView() {
        mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kWallglintSharedName);
        if (mapping) shared = static_cast<WallglintShared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kWallglintSharedSize));
    }
    ~SectionView() {
        if (shared) UnmapViewOfFile(shared);
        if (mapping) CloseHandle(mapping);
    }
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;

    std::vector<HWND> Servers() const {
        std::vector<HWND> servers;
        if (!shared) return servers;
        int32_t n = shared->serverCount;
        if (n > int32_t(kMaxServers)) n = int32_t(kMaxServers);
        for (int32_t i = 0; i < n; i++) {
            HWND w = HWND(uintptr_t(shared->servers[i]));
            if (IsWindow(w)) servers.push_back(w);
        }
        return servers;
    }
    bool Ask(HWND server, WPARAM code, DWORD_PTR* answer) const {
        return SendMessageTimeoutA(server, shared->hookMessage, code, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                   kQueryTimeoutMs, answer) != 0;
    }
    // 1 it runs the plant, 0 another one, -1 no answer in time.
    int RunsPlant(HWND server, const char* path) const {
        size_t length = std::strlen(path);
        if (length >= kQueryPathSize) length = kQueryPathSize - 1;
        std::memset(shared->queryPath, 0, kQueryPathSize);
        std::memcpy(shared->queryPath, path, length);
        DWORD_PTR answer = 1;
        if (!Ask(server, HookQueryPlantFile, &answer)) return -1;
        return answer == 0 ? 1 : 0;
    }

    HANDLE mapping = nullptr;
    WallglintShared* shared = nullptr;
};

std::wstring Wide(const char* text) {
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, ARRAYSIZE(wide) - 1);
    return wide;
}

}  // namespace

std::vector<RunningPlant> FindRunningPlants(bool askCare) {
    std::vector<RunningPlant> plants;
    SectionView section;
    if (!section.shared) return plants;
    std::vector<HWND> servers = section.Servers();
    for (const PlantEntry& entry : PlantEntries()) {
        if (servers.empty()) break;
        char path[kPathSize];
        if (!ComposePlantPath(entry.fileName, path, sizeof path)) continue;
        for (size_t i = 0; i < servers.size(); i++) {
            const int runs = section.RunsPlant(servers[i], path);
            if (runs < 0) servers.erase(servers.begin() + i--);  // busy: not asked again this time
            if (runs <= 0) continue;
            RunningPlant plant;
            plant.server = servers[i];
            plant.fileName = entry.fileName;
            plant.plantName = entry.plantName;
            if (askCare) {
                DWORD_PTR answer = 0;
                // A server without code 40 answers 0, which no server that
                // knows it does (a plant at 0 % health is dead).
                plant.cared = section.Ask(servers[i], HookQueryCare, &answer) && answer != 0;
                plant.care = uint32_t(answer);
            }
            plants.push_back(plant);
            servers.erase(servers.begin() + i);
            break;
        }
    }
    // By name, as the plant list shows them.
    std::stable_sort(plants.begin(), plants.end(), [](const RunningPlant& a, const RunningPlant& b) {
        return lstrcmpiA(a.plantName.c_str(), b.plantName.c_str()) < 0;
    });
    return plants;
}

int CountRunningServers() {
    SectionView section;
    return int(section.Servers().size());
}

HWND ServerOfPlant(const std::string& fileName) {
    SectionView section;
    if (!section.shared) return nullptr;
    char path[kPathSize];
    if (!ComposePlantPath(fileName.c_str(), path, sizeof path)) return nullptr;
    for (HWND server : section.Servers())
        if (section.RunsPlant(server, path) > 0) return server;
    return nullptr;
}

void OpenPlantDialog(HWND server, bool carePage) {
    SectionView section;
    if (!section.shared) return;
    // The dialog opens on the tab stored last; it reads the value as it opens.
    if (carePage) {
        int32_t care = 0;
        ConfigWrite("SelTabIndex", kNoIndex, &care, sizeof care, kScopeUser);
    }
    DWORD process = 0;
    GetWindowThreadProcessId(server, &process);
    AllowSetForegroundWindow(process);
    DWORD_PTR answer = 0;
    section.Ask(server, HookOpenDialog, &answer);
}

std::wstring PlantMenuText(const RunningPlant& plant) {
    std::wstring text = Wide(plant.plantName.c_str());
    if (text.empty()) text = Wide(plant.fileName.c_str());
    if (!plant.cared) return text;
    const CareState s = DecodeCareState(plant.care);
    wchar_t state[96];
    if (s.dead)
        std::swprintf(state, ARRAYSIZE(state), L" \x2014 dead");
    else if (s.health < 0)
        std::swprintf(state, ARRAYSIZE(state), L" \x2014 water %d %%", s.water);
    else if (s.health >= kCareHealthPercent)
        std::swprintf(state, ARRAYSIZE(state), L" \x2014 water %d %%, healthy", s.water);
    else
        std::swprintf(state, ARRAYSIZE(state), L" \x2014 water %d %%, health %d %%", s.water, s.health);
    // Menu texts take & as the mark of a key.
    std::wstring shown;
    for (wchar_t c : text) {
        if (c == L'&') shown += L'&';
        shown += c;
    }
    return shown + state;
}

}  // namespace vg
