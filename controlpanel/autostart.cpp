// The shortcut "Verdigrove.lnk" in the user's Startup folder: it starts the
// control panel with show command 7 at logon, which starts the plants and
// keeps the panel hidden. Written or removed at every save of the options.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "common/config_store.h"
#include "controlpanel/panel.h"
#include "controlpanel/plant_list.h"

namespace vg {

namespace {

int SaveShortcut(const char* target, const char* shortcut) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 2;
    link->SetPath(target);
    link->SetShowCmd(SW_SHOWMINNOACTIVE);
    link->SetIconLocation(target, 0);
    int result = 4;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH];
        result = 3;
        if (MultiByteToWideChar(CP_ACP, 0, shortcut, -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Save(wide, TRUE)))
            result = 0;
        file->Release();
    }
    link->Release();
    return result;
}

}  // namespace

void AppendBackslash(char* path, size_t size) {
    size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] == '\\' || n + 1 >= size) return;
    path[n] = '\\';
    path[n + 1] = 0;
}

int UpdateStartupShortcut(int autoStart) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 1;
    char target[kPathSize];
    char folder[MAX_PATH + 2] = "";
    char shortcut[kPathSize];
    // The folder is made when it is missing only if a shortcut goes in.
    int which = CSIDL_STARTUP | (autoStart ? CSIDL_FLAG_CREATE : 0);
    bool named = std::snprintf(target, sizeof target, "%s\\%s.exe", installDir, "Verdigrove") < int(sizeof target);
    if (SUCCEEDED(SHGetFolderPathA(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0]) {
        AppendBackslash(folder, sizeof folder);
        if (std::snprintf(shortcut, sizeof shortcut, "%s%s.lnk", folder, "Verdigrove") < int(sizeof shortcut)) {
            if (!autoStart) {
                DeleteFileA(shortcut);
                result = 0;
            } else {
                result = named ? SaveShortcut(target, shortcut) : 2;
            }
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

void UpdateAutoStartShortcut() { UpdateStartupShortcut(panel.options.autoStart); }

}  // namespace vg
