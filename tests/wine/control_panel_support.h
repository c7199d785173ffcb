// Bench of the control panel tests: an install record of the test's own
// (put back afterwards), Verdigrove.exe processes started with a chosen
// show command, their windows, the settings they store, and temporary
// shell associations that send the documentation and the web address to a
// recording stand-in browser.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/config_store.h"
#include "tests/wine/server_support.h"

namespace vgtest {

// The registry value HKLM\Software\Veltrane "Verdigrove", as it was before
// the test; put back (or removed again) when the object goes.
class InstallRecordOverride {
public:
    InstallRecordOverride();
    ~InstallRecordOverride();
    bool Write(const std::string& installDir, const std::string& dataDir);
    bool Remove();

private:
    std::string saved;
    bool hadValue = false;
};

class PanelProcess {
public:
    ~PanelProcess();  // Quit when its dialog answers, otherwise terminated
    bool Start(int showCommand);
    // The main dialog (the top-level dialog holding the plant list 1024).
    HWND WaitMainDialog(DWORD ms = 15000);
    // A top-level window of the process whose child `childId` has `text`.
    HWND WaitDialogWith(int childId, const char* text, DWORD ms = 15000);
    // A visible message box of the process (a top-level window other than
    // the main dialog, with the message text 0xFFFF and no plant list).
    HWND WaitMessageBox(DWORD ms = 15000);
    // Exit code, or STILL_ACTIVE when it did not end within ms.
    DWORD WaitExit(DWORD ms = 15000);
    bool AnyWindowVisible() const;
    bool AnyWindow() const;
    void Kill();
    DWORD Id() const { return info.dwProcessId; }
    PROCESS_INFORMATION info = {};
    HWND mainDialog = nullptr;
};

// A plain click with the mouse at the centre of a window.
void ClickAt(HWND window);
// A key pressed and released (real keyboard input).
void PressKey(WORD virtualKey);
// The window's rectangle in the client coordinates of its parent.
RECT RectInParent(HWND window);
// Has the window (and its children) painted now, and its thread answer.
void SettleWindow(HWND window);
// Text of a window (WM_GETTEXT).
std::string WindowText(HWND window);

// "(DFC)Running" and the other settings of one data folder.
class PanelSettings {
public:
    explicit PanelSettings(std::string folder) : dir(std::move(folder)) {}
    // The stored handle; 0xFFFFFFFF when the file is missing or short.
    uint32_t Running() const;
    void SetRunning(uint32_t handle) const;
    bool ReadOptions(vg::OptionsRecord* options) const;
    void WriteOptions(const vg::OptionsRecord& options) const;
    std::string Path(const char* name) const { return dir + "\\" + name + ".dcf"; }
    std::string dir;
};

// Each test: a fresh data folder under the bench's, named after the test,
// and the install record pointing to it (program folder: the build's bin).
class ControlPanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::string installDir;
    std::string dataDir;
    InstallRecordOverride record;
    PanelSettings Settings() const { return PanelSettings(dataDir); }
};

// Shell associations of ".htm" files and of "http" addresses that start the
// recording browser; put back when the object goes.
class RecordingBrowser {
public:
    RecordingBrowser();
    ~RecordingBrowser();
    bool ok = false;
    // Command lines recorded so far, one per start.
    std::vector<std::string> Starts() const;
    bool WaitStarts(size_t count, DWORD ms = 15000) const;

private:
    std::string recorder, log;
    std::string savedHtm, savedHttp;
    bool hadHtm = false, hadHttp = false;
};

// The tables of the two warnings, and the comparison of a live dialog with
// a table (control_panel_layout_test.cpp).
struct DialogTable;
const DialogTable& ActiveDesktopWarningTable();
const DialogTable& ColourWarningTable();
void ExpectDialogMatches(HWND dialog, const DialogTable& table);

}  // namespace vgtest
