// Every text of every dialog of Verdigrove.exe and VGServer.exe fits its
// control in the font the dialog really gets: each dialog template is
// created from the program's own resources, and every static text, push
// button, check box, radio button and group box is measured with
// GetTextExtentPoint32 (or DrawText for texts that wrap) in its font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/support/wine_support.h"
#include "tests/wine/text_fit_support.h"

namespace vgtest {
namespace {

BOOL CALLBACK AddDialogId(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(param)->push_back(WORD(uintptr_t(name)));
    return TRUE;
}

std::vector<WORD> DialogIds(HMODULE module) {
    std::vector<WORD> ids;
    EnumResourceNamesA(module, RT_DIALOG, AddDialogId, LONG_PTR(&ids));
    return ids;
}

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class DialogTextFit : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogTextFit, EveryTextFitsItsControl) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string path = EnvPath("VG_INSTALL_DIR") + "\\" + GetParam();
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << path;
    // Pages are child dialogs: they get a parent of their own.
    HWND parent = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    const std::vector<WORD> ids = DialogIds(module);
    EXPECT_FALSE(ids.empty()) << path;
    int measured = 0;
    for (WORD id : ids) {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
        ASSERT_NE(found, nullptr) << id;
        const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
        HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, parent, Quiet, 0);
        ASSERT_NE(dialog, nullptr) << GetParam() << " dialog " << id << " could not be created";
        for (const std::string& misfit : Misfits(dialog)) ADD_FAILURE() << GetParam() << " dialog " << id << ": " << misfit;
        measured++;
        DestroyWindow(dialog);
    }
    EXPECT_EQ(measured, int(ids.size()));
    DestroyWindow(parent);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Programs, DialogTextFit, ::testing::Values("Verdigrove.exe", "VGServer.exe"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

}  // namespace
}  // namespace vgtest
