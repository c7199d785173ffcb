// The control panel tests' bench: install record, panel processes, input,
// settings files and the recording browser.
#include "tests/wine/control_panel_support.h"

#include <cstdio>
#include <cstring>

#include "tests/wine/support/wine_support.h"

namespace vgtest {

namespace {

// Sets up a panel run from outside the process and puts the machine back afterwards. The fixture's
// SetUp makes an empty data folder and writes an install record naming it before the test body
// runs. A test then starts a panel process, finds its windows by process id and child control id,
// sends them real mouse or key input, and reads the settings files in the same folder. The
// registry is the shared state: the record and the shell associations are saved in constructors
// and restored in destructors, so those objects must outlive the panel processes that depend on
// them.
constexpr const char* kRecordKey = "Software\\Veltrane";
constexpr const char* kRecordValue = "Verdigrove";

// Carries the search terms into the EnumWindows callback and the result back out. A zero childId
// means no child is required, and a null text accepts that child whatever it says.
struct ProcessWindowSearch {
    DWORD processId;
    int childId;
    const char* text;
    bool visibleOnly;
    HWND found;
    HWND exclude;
};

// TRUE means "not this one, go on"; FALSE stops the enumeration at the first match, so found keeps
// the first matching window.
BOOL CALLBACK FindProcessTopLevel(HWND window, LPARAM lParam) {
    ProcessWindowSearch* search = reinterpret_cast<ProcessWindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
    // A non-null exclude does two things: it skips that window, and it also skips every window
    // that has a child 1024.
    if (window == search->exclude || (search->exclude && GetDlgItem(window, 1024))) return TRUE;
    if (search->childId != 0) {
        HWND child = GetDlgItem(window, search->childId);
        if (!child) return TRUE;
        if (search->text && WindowText(child) != search->text) return TRUE;
    }
    search->found = window;
    return FALSE;
}

HWND FindTopLevel(DWORD pid, int childId, const char* text, bool visibleOnly, HWND exclude = nullptr) {
    ProcessWindowSearch search = {pid, childId, text, visibleOnly, nullptr, exclude};
    EnumWindows(FindProcessTopLevel, LPARAM(&search));
    return search.found;
}

bool ReadDefaultValue(HKEY root, const char* path, std::string* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char buffer[1024] = {};
    // One byte is held back so the zeroed buffer still ends in a zero when the stored string has
    // no terminator of its own.
    DWORD size = sizeof buffer - 1;
    const bool ok = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) *value = buffer;
    return ok;
}

bool WriteDefaultValue(HKEY root, const char* path, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The null name addresses the key's default value. The size counts the terminating zero, as
    // REG_SZ expects: "abc" is stored as 4 bytes.
    const bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   DWORD(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void DeleteDefaultValue(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
}

constexpr const char* kTestHtmlClass = "VgTestHtmlFile";

}  // namespace

// --- install record -------------------------------------------------------------

InstallRecordOverride::InstallRecordOverride() {
    HKEY key = nullptr;
    // KEY_WOW64_32KEY picks the 32-bit registry view whatever the bitness of the test program.
    // Each access to the record must use the same flag, or saving, writing and restoring would
    // touch different keys.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    // The first query only asks for the size, the second fetches the bytes. hadValue is set only
    // after both succeed, so the destructor never writes back a half-read record.
    if (RegQueryValueExA(key, kRecordValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        saved.resize(size);
        if (RegQueryValueExA(key, kRecordValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&saved[0]), &size) ==
            ERROR_SUCCESS) {
            saved.resize(size);
            hadValue = true;
        }
    }
    RegCloseKey(key);
}

InstallRecordOverride::~InstallRecordOverride() {
    HKEY key = nullptr;
    // Creates the key rather than opening it, so the saved value can be put back even if the key
    // has gone in the meantime.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (hadValue)
        RegSetValueExA(key, kRecordValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(saved.data()),
                       DWORD(saved.size()));
    else
        RegDeleteValueA(key, kRecordValue);
    RegCloseKey(key);
}

bool InstallRecordOverride::Write(const std::string& install, const std::string& data) {
    uint8_t bytes[vg::kInstallRecordSize] = {};
    // Lengths must stay strictly below the field sizes. The buffer starts zeroed and only the
    // characters are copied, so at least one zero is left to end each string.
    if (install.size() >= vg::kPathSize || data.size() >= vg::kDataDirSize) return false;
    std::memcpy(bytes + vg::InstallRecord::installDir, install.c_str(), install.size());
    std::memcpy(bytes + vg::InstallRecord::dataDir, data.c_str(), data.size());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(key, kRecordValue, 0, REG_BINARY, bytes, sizeof bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool InstallRecordOverride::Remove() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return true;
    const LONG result = RegDeleteValueA(key, kRecordValue);
    RegCloseKey(key);
    // A value that is already absent counts as removed, so calling this twice succeeds both times.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// --- panel processes --------------------------------------------------------------

PanelProcess::~PanelProcess() {
    // No process handle means Start was never called or did not succeed, and there is nothing to
    // end or close.
    if (!info.hProcess) return;
    if (WaitExit(0) == STILL_ACTIVE) {
        // Falls back to a search when the test never waited for the main dialog. The command is
        // posted, not sent, so a hung panel cannot block here; it gets 10 seconds before it is
        // killed.
        HWND dialog = mainDialog ? mainDialog : FindTopLevel(info.dwProcessId, 1024, nullptr, false);
        if (dialog) PostMessageA(dialog, WM_COMMAND, 7, 0);
        if (WaitExit(10000) == STILL_ACTIVE) Kill();
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

bool PanelProcess::Start(int showCommand) {
    const std::string program = EnvPath("VG_INSTALL_DIR") + "\\Verdigrove.exe";
    return StartProgram("\"" + program + "\"", showCommand, &info);
}

HWND PanelProcess::WaitMainDialog(DWORD ms) {
    WaitUntil(
        [&] {
            // Hidden dialogs count too, so a panel started with a hiding show command is still
            // found. The wait also ends once the process has exited, which returns null without
            // using up the timeout.
            mainDialog = FindTopLevel(info.dwProcessId, 1024, nullptr, false);
            return mainDialog != nullptr || WaitExit(0) != STILL_ACTIVE;
        },
        ms);
    return mainDialog;
}

HWND PanelProcess::WaitDialogWith(int childId, const char* text, DWORD ms) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindTopLevel(info.dwProcessId, childId, text, true);
            return found != nullptr || WaitExit(0) != STILL_ACTIVE;
        },
        ms);
    return found;
}

HWND PanelProcess::WaitMessageBox(DWORD ms) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // With no main dialog known, HWND(1) stands in as a handle that is not null, which
            // keeps the check for child 1024 switched on in the search.
            found = FindTopLevel(info.dwProcessId, 0xFFFF, nullptr, true, mainDialog ? mainDialog : HWND(1));
            return found != nullptr || WaitExit(0) != STILL_ACTIVE;
        },
        ms);
    return found;
}

DWORD PanelProcess::WaitExit(DWORD ms) {
    DWORD code = STILL_ACTIVE;
    if (!WaitForProcessExit(info.hProcess, ms, &code)) return STILL_ACTIVE;
    return code;
}

bool PanelProcess::AnyWindowVisible() const { return FindTopLevel(info.dwProcessId, 0, nullptr, true) != nullptr; }
bool PanelProcess::AnyWindow() const { return FindTopLevel(info.dwProcessId, 0, nullptr, false) != nullptr; }

void PanelProcess::Kill() {
    TerminateProcess(info.hProcess, 99);
    // TerminateProcess returns before the process is really gone, so this waits for the end.
    WaitForSingleObject(info.hProcess, 10000);
}

// --- input and windows ----------------------------------------------------------

void ClickAt(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // As a user clicks what is in front: a window still closing over the
    // control is waited for, and named when it stays.
    const POINT centre = {x, y};
    // (A static control is transparent to the mouse: its dialog answers.)
    const HWND root = GetAncestor(window, GA_ROOT);
    // Compares root windows, not the control itself. If the wait fails, the windows are listed and
    // the click is still sent.
    if (!WaitUntil([&] { return GetAncestor(WindowFromPoint(centre), GA_ROOT) == root; }, 5000))
        std::fprintf(stderr, "ClickAt: %p is not in front at %d,%d; on the screen:\n%s", (void*)window, x, y,
                     DescribeVisibleWindows().c_str());
    SetCursorPos(x, y);
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen. On a screen 1024
        // wide, x = 512 gives 512 * 65535 / 1023 = 32799, and the last pixel, 1023, gives exactly
        // 65535.
        input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, inputs, sizeof(INPUT));
}

void PressKey(WORD virtualKey) {
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = virtualKey;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Both events go in one call so no other input can fall between press and release. The key
    // reaches whichever window has the keyboard focus.
    SendInput(2, inputs, sizeof(INPUT));
}

RECT RectInParent(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // The RECT is passed as two points, its top left and bottom right corners; the null source
    // window means screen coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void SettleWindow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    // Sending WM_GETTEXT reads controls of another process, which GetWindowText does not. Text
    // beyond 1023 characters is cut off.
    SendMessageA(window, WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}

// --- settings -------------------------------------------------------------------

uint32_t PanelSettings::Running() const {
    const std::string bytes = ReadWholeFile(Path("(DFC)Running"));
    // Any size other than four bytes gives the marker value, so a stored 0xFFFFFFFF looks the same
    // as no valid file.
    if (bytes.size() != 4) return 0xFFFFFFFFu;
    uint32_t value;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

void PanelSettings::SetRunning(uint32_t handle) const { WriteWholeFile(Path("(DFC)Running"), &handle, 4); }

bool PanelSettings::ReadOptions(vg::OptionsRecord* options) const {
    const std::string bytes = ReadWholeFile(Path("Options"));
    if (bytes.size() != sizeof *options) return false;
    std::memcpy(options, bytes.data(), sizeof *options);
    return true;
}

void PanelSettings::WriteOptions(const vg::OptionsRecord& options) const {
    WriteWholeFile(Path("Options"), &options, sizeof options);
}

void ControlPanelTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
        if (c == '/') c = '_';
    installDir = EnvPath("VG_INSTALL_DIR");
    dataDir = EnvPath("VG_DATA_DIR") + "\\cp\\" + name;
    ASSERT_TRUE(FreshDirectory(dataDir));
    ASSERT_TRUE(record.Write(installDir, dataDir));
}

// --- recording browser ------------------------------------------------------------

RecordingBrowser::RecordingBrowser() {
    recorder = EnvPath("VG_INSTALL_DIR") + "\\recorder\\vg_shell_recorder.exe";
    log = EnvPath("VG_INSTALL_DIR") + "\\recorder\\shell_recorder.log";
    // An old log would add its lines to Starts() and satisfy WaitStarts too early.
    DeleteFileA(log.c_str());
    hadHtm = ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", &savedHtm);
    hadHttp = ReadDefaultValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", &savedHttp);
    const std::string command = "\"" + recorder + "\" %1";
    // The recorder is checked first and the chain stops at the first failure, so a missing
    // recorder leaves the associations untouched. Both old values must already have been read by
    // now.
    ok = GetFileAttributesA(recorder.c_str()) != INVALID_FILE_ATTRIBUTES &&
         WriteDefaultValue(HKEY_CLASSES_ROOT, ".htm", kTestHtmlClass) &&
         WriteDefaultValue(HKEY_CLASSES_ROOT, (std::string(kTestHtmlClass) + "\\shell\\open\\command").c_str(),
                           command) &&
         WriteDefaultValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", command);
}

RecordingBrowser::~RecordingBrowser() {
    if (hadHtm) WriteDefaultValue(HKEY_CLASSES_ROOT, ".htm", savedHtm);
    else DeleteDefaultValue(HKEY_CLASSES_ROOT, ".htm");
    if (hadHttp) WriteDefaultValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", savedHttp);
    else DeleteDefaultValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command");
    const std::string base = kTestHtmlClass;
    // RegDeleteKey refuses a key that still has subkeys, so the test class is removed from the
    // deepest key upwards.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (base + "\\shell\\open\\command").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (base + "\\shell\\open").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (base + "\\shell").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, base.c_str());
}

std::vector<std::string> RecordingBrowser::Starts() const {
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(log);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        // A last line without a newline still counts, while a newline at the end adds no empty
        // entry: "a\nb" and "a\nb\n" both give two lines.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool RecordingBrowser::WaitStarts(size_t count, DWORD ms) const {
    return WaitUntil([&] { return Starts().size() >= count; }, ms);
}

}  // namespace vgtest
