// VGServer loads the common controls, and the shell and common dialog
// libraries that would bring them in, at their first use instead of when
// the program starts. Loading them (and the display driver with them) is a
// good part of a server's start, and a server first sets its desktop
// surface starting, so that the two start side by side.
//
// Every such function the server calls has here the import pointer the
// import library would give it, set to a stand-in that loads the library
// at the first call and goes on to the real function; the subclass
// functions, which the header declares as plain functions, are defined
// here outright. A function missing from this list is imported as usual,
// which scripts/check-pe32 reports.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

namespace {

// The program's manifest makes the common controls those of version 6.
HMODULE CommonControls() {
    static HMODULE library = LoadLibraryA("comctl32.dll");
    return library;
}

HMODULE Shell() {
    static HMODULE library = LoadLibraryA("shell32.dll");
    return library;
}

HMODULE CommonDialogs() {
    static HMODULE library = LoadLibraryA("comdlg32.dll");
    return library;
}

template <typename F>
F Find(HMODULE library, const char* name) {
    return library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using SetSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefSubclassFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using ListCreateFn = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
using ListAddMaskedFn = int(WINAPI*)(HIMAGELIST, HBITMAP, COLORREF);
using ListDestroyFn = BOOL(WINAPI*)(HIMAGELIST);
using ChooseColorFn = BOOL(WINAPI*)(CHOOSECOLORA*);
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, const char*, const char*, const char*, const char*, INT);
using FindExecutableFn = HINSTANCE(WINAPI*)(const char*, const char*, char*);

BOOL WINAPI LateInit(const INITCOMMONCONTROLSEX* controls) {
    static const InitFn f = Find<InitFn>(CommonControls(), "InitCommonControlsEx");
    return f ? f(controls) : FALSE;
}

HIMAGELIST WINAPI LateListCreate(int cx, int cy, UINT flags, int initial, int grow) {
    static const ListCreateFn f = Find<ListCreateFn>(CommonControls(), "ImageList_Create");
    return f ? f(cx, cy, flags, initial, grow) : nullptr;
}

int WINAPI LateListAddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
    static const ListAddMaskedFn f = Find<ListAddMaskedFn>(CommonControls(), "ImageList_AddMasked");
    return f ? f(list, bitmap, mask) : -1;
}

BOOL WINAPI LateListDestroy(HIMAGELIST list) {
    static const ListDestroyFn f = Find<ListDestroyFn>(CommonControls(), "ImageList_Destroy");
    return f ? f(list) : FALSE;
}

BOOL WINAPI LateChooseColor(CHOOSECOLORA* choice) {
    static const ChooseColorFn f = Find<ChooseColorFn>(CommonDialogs(), "ChooseColorA");
    return f ? f(choice) : FALSE;
}

// ShellExecute and FindExecutable tell failure with a value of 32 or less.
HINSTANCE WINAPI LateShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                                  const char* folder, INT show) {
    static const ShellExecuteFn f = Find<ShellExecuteFn>(Shell(), "ShellExecuteA");
    return f ? f(owner, verb, file, parameters, folder, show) : HINSTANCE(uintptr_t(SE_ERR_NOASSOC));
}

HINSTANCE WINAPI LateFindExecutable(const char* file, const char* folder, char* found) {
    static const FindExecutableFn f = Find<FindExecutableFn>(Shell(), "FindExecutableA");
    return f ? f(file, folder, found) : HINSTANCE(uintptr_t(SE_ERR_NOASSOC));
}

}  // namespace

#ifdef _WIN64
#define VG_IMPORT_NAME(name, argBytes) "__imp_" #name
#else
#define VG_IMPORT_NAME(name, argBytes) "__imp__" #name "@" #argBytes
#endif

extern "C" {
InitFn vgImportInit asm(VG_IMPORT_NAME(InitCommonControlsEx, 4)) = LateInit;
ListCreateFn vgImportListCreate asm(VG_IMPORT_NAME(ImageList_Create, 20)) = LateListCreate;
ListAddMaskedFn vgImportListAddMasked asm(VG_IMPORT_NAME(ImageList_AddMasked, 12)) = LateListAddMasked;
ListDestroyFn vgImportListDestroy asm(VG_IMPORT_NAME(ImageList_Destroy, 4)) = LateListDestroy;
ChooseColorFn vgImportChooseColor asm(VG_IMPORT_NAME(ChooseColorA, 4)) = LateChooseColor;
ShellExecuteFn vgImportShellExecute asm(VG_IMPORT_NAME(ShellExecuteA, 24)) = LateShellExecute;
FindExecutableFn vgImportFindExecutable asm(VG_IMPORT_NAME(FindExecutableA, 12)) = LateFindExecutable;
}

extern "C" BOOL WINAPI SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    static const SetSubclassFn f = Find<SetSubclassFn>(CommonControls(), "SetWindowSubclass");
    return f ? f(window, proc, id, data) : FALSE;
}

extern "C" BOOL WINAPI RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
    static const RemoveSubclassFn f = Find<RemoveSubclassFn>(CommonControls(), "RemoveWindowSubclass");
    return f ? f(window, proc, id) : FALSE;
}

extern "C" LRESULT WINAPI DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const DefSubclassFn f = Find<DefSubclassFn>(CommonControls(), "DefSubclassProc");
    return f ? f(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}
