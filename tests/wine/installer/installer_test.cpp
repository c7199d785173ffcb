// The setup program end to end, in a Wine prefix of its own: a silent
// install writes the 540-byte install record, the programs, the guide, the
// plants and the shortcuts; the installed programs accept the record; the
// uninstaller stops running plants, removes programs, record and shortcuts,
// and keeps the user's plants unless asked to delete them.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "simulation/plant_layout.h"
#include "tests/wine/support/wine_support.h"

namespace {

constexpr DWORD kSetupMs = 120000;
constexpr DWORD kWindowMs = 30000;

std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
    return path;
}

// The target of a shell link, "" when it cannot be read.
std::string LinkTarget(const std::string& link) {
    std::string target;
    CoInitialize(nullptr);
    IShellLinkA* shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
            char path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
                SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
                target = path;
            file->Release();
        }
        shellLink->Release();
    }
    CoUninitialize();
    return target;
}

std::string DefaultInstallDir() { return ShellFolder(CSIDL_PROGRAM_FILES) + "\\Verdigrove"; }
std::string DataDir() { return ShellFolder(CSIDL_COMMON_APPDATA) + "\\Verdigrove"; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::set<std::string> FileNames(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Runs a program to its end; its exit code, or -1 when it did not start or end.
long RunToEnd(const std::string& commandLine) {
    PROCESS_INFORMATION process;
    if (!StartProgram(commandLine, SW_SHOWNORMAL, &process)) return -1;
    DWORD code = 0;
    const bool ended = WaitForProcessExit(process.hProcess, kSetupMs, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? long(code) : -1;
}

long RunSetup(const std::string& arguments) {
    return RunToEnd("\"" + EnvPath("VG_INSTALLER") + "\" /S" + (arguments.empty() ? "" : " " + arguments));
}

// True once condition() holds, polling for up to ms milliseconds.
template <typename Condition>
bool WaitFor(Condition condition, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(100);
    }
}

// Processes that the process of that id started (and that still run).
std::vector<HANDLE> ChildProcesses(DWORD parentId) {
    std::vector<HANDLE> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parentId)
            if (HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) children.push_back(child);
    CloseHandle(snapshot);
    return children;
}

// The uninstaller starts a copy of itself from the temporary folder and
// returns at once; it is done when that copy has ended.
long RunUninstaller(const std::string& installDir, const std::string& arguments) {
    const std::string uninstaller = installDir + "\\Uninstall.exe";
    PROCESS_INFORMATION process;
    if (!StartProgram("\"" + uninstaller + "\" /S" + (arguments.empty() ? "" : " " + arguments), SW_SHOWNORMAL,
                      &process))
        return -1;
    DWORD code = 0;
    const bool ended = WaitForProcessExit(process.hProcess, kSetupMs, &code);
    bool copyEnded = true;
    const std::vector<HANDLE> copies = ChildProcesses(process.dwProcessId);
    for (HANDLE child : copies) {
        copyEnded = WaitForSingleObject(child, kSetupMs) == WAIT_OBJECT_0 && copyEnded;
        CloseHandle(child);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended || !copyEnded) return -1;
    return long(code);
}

bool ReadInstallRecord(std::string* bytes, DWORD* type) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG status = RegQueryValueExA(key, "Verdigrove", nullptr, type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        bytes->assign(size, '\0');
        status = RegQueryValueExA(key, "Verdigrove", nullptr, type,
                                  reinterpret_cast<BYTE*>(&(*bytes)[0]), &size);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string UninstallEntry(const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Verdigrove",
                      0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return "";
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1;
    const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? value : "";
}

// The record as the programs read it: perUser at 14, installDir from 16,
// dataDir from 276, each zero-terminated, every other byte zero.
void ExpectRecord(const std::string& installDir, const std::string& dataDir) {
    std::string record;
    DWORD type = 0;
    ASSERT_TRUE(ReadInstallRecord(&record, &type)) << "no value Verdigrove under HKLM\\Software\\Veltrane";
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(record.size(), 540u);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(record.data());
    EXPECT_EQ(b[14] | (b[15] << 8), 1) << "perUser";
    EXPECT_STREQ(record.c_str() + 16, installDir.c_str());
    EXPECT_STREQ(record.c_str() + 276, dataDir.c_str());
    std::vector<size_t> stray;
    for (size_t i = 0; i < record.size(); ++i) {
        const bool inInstall = i >= 16 && i < 16 + installDir.size();
        const bool inData = i >= 276 && i < 276 + dataDir.size();
        if (i != 14 && !inInstall && !inData && b[i] != 0) stray.push_back(i);
    }
    EXPECT_TRUE(stray.empty()) << "nonzero byte at offset " << (stray.empty() ? 0 : stray.front());
}

// Image files the guide refers to ("images/...png"), relative to its folder.
std::vector<std::string> GuideImages(const std::string& guide) {
    std::vector<std::string> images;
    const std::string text = ReadWholeFile(guide);
    for (size_t at = text.find("src=\"images/"); at != std::string::npos; at = text.find("src=\"images/", at + 1)) {
        const size_t begin = at + 5, end = text.find('"', begin);
        if (end == std::string::npos) break;
        std::string name = text.substr(begin, end - begin);
        for (char& c : name)
            if (c == '/') c = '\\';
        images.push_back(name);
    }
    return images;
}

std::set<std::string> SpeciesPlants() { return FileNames(EnvPath("VG_SPECIES_DIR") + "\\*.PLT"); }

bool ProcessImageRuns(const char* exeName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        found = lstrcmpiA(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

// The control panel's main dialog (shown or hidden): caption "Verdigrove"
// and the plant list 1024.
HWND FindControlPanel() {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", "Verdigrove")) != nullptr)
        if (GetDlgItem(window, 1024)) return window;
    return nullptr;
}

// A running plant server from the install folder, on a copy of one of the
// installed plants in a folder of the test's own.
struct RunningPlant {
    PROCESS_INFORMATION process = {};
    bool Start(const std::string& installDir, const std::string& folder) {
        const std::set<std::string> plants = FileNames(DataDir() + "\\*.PLT");
        if (plants.empty() || !FreshDirectory(folder)) return false;
        const std::string plant = folder + "\\" + *plants.begin();
        if (!CopyFileA((DataDir() + "\\" + *plants.begin()).c_str(), plant.c_str(), FALSE)) return false;
        return StartProgram("\"" + installDir + "\\VGServer.exe\" " + plant, SW_SHOWNORMAL, &process);
    }
    ~RunningPlant() {
        if (!process.hProcess) return;
        if (!WaitForProcessExit(process.hProcess, 0)) TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

// The machine a PE file is built for (IMAGE_FILE_MACHINE_...), and whether
// it holds debug sections; 0 and false when it cannot be read.
struct PeFacts {
    WORD machine = 0;
    bool debugSections = false;
};
PeFacts ReadPeFacts(const std::string& path) {
    PeFacts facts;
    const std::string file = ReadWholeFile(path);
    if (file.size() < 0x40) return facts;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(file.data());
    auto u16 = [&](size_t at) -> uint32_t { return at + 2 <= file.size() ? b[at] | (b[at + 1] << 8) : 0; };
    auto u32 = [&](size_t at) -> uint32_t { return at + 4 <= file.size() ? u16(at) | (u16(at + 2) << 16) : 0; };
    const size_t pe = u32(0x3C);
    if (pe + 24 > file.size() || std::memcmp(b + pe, "PE\0\0", 4) != 0) return facts;
    facts.machine = WORD(u16(pe + 4));
    // COFF header: sections at +6, symbol table at +12, symbols at +16;
    // long section names ("/4") are offsets into the strings after it.
    const uint32_t sections = u16(pe + 6), symbolTable = u32(pe + 12), symbols = u32(pe + 16);
    const size_t strings = size_t(symbolTable) + size_t(symbols) * 18;
    size_t at = pe + 24 + u16(pe + 20);
    for (uint32_t i = 0; i < sections && at + 40 <= file.size(); i++, at += 40) {
        std::string name(reinterpret_cast<const char*>(b + at), strnlen(reinterpret_cast<const char*>(b + at), 8));
        if (name.size() > 1 && name[0] == '/' && symbolTable != 0) {
            const size_t offset = strings + size_t(std::atoi(name.c_str() + 1));
            if (offset < file.size()) name = reinterpret_cast<const char*>(b + offset);
        }
        if (name.compare(0, 7, ".debug_") == 0) facts.debugSections = true;
    }
    return facts;
}

// The kind of programs this Windows runs natively.
WORD NativeMachine() {
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? IMAGE_FILE_MACHINE_AMD64
                                                                      : IMAGE_FILE_MACHINE_I386;
}

// Runs the setup program silently with a command line tail of any
// characters; its exit code, or -1.
long RunSetupWide(const std::wstring& arguments) {
    const std::string setup = EnvPath("VG_INSTALLER");
    std::wstring commandLine = L"\"" + std::wstring(setup.begin(), setup.end()) + L"\" /S " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD code = 0;
    const bool ended = WaitForProcessExit(process.hProcess, kSetupMs, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? long(code) : -1;
}

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(EnvPath("VG_INSTALLER").empty()) << "VG_INSTALLER names the setup program";
        ASSERT_FALSE(SpeciesPlants().empty()) << "no compiled species in VG_SPECIES_DIR";
    }
    // Whatever a test leaves installed goes, plants included.
    void TearDown() override {
        for (const std::string& dir : {DefaultInstallDir(), std::string("C:\\Garden Apps\\Verdigrove Plants")})
            if (Exists(dir + "\\Uninstall.exe")) RunUninstaller(dir, "/REMOVEPLANTS");
    }
};

TEST_F(Installer, SilentInstallWritesRecordProgramsGuidePlantsAndShortcuts) {
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();
    ExpectRecord(dir, DataDir());

    for (const char* file : {"VGServer.exe", "Verdigrove.exe", "Wallglint.dll", "WallglintSurface.exe",
                             "Verdigrove.htm", "Uninstall.exe", "docs\\species-format.md"})
        EXPECT_TRUE(Exists(dir + "\\" + file)) << file;
    for (const std::string& image : GuideImages(dir + "\\Verdigrove.htm"))
        EXPECT_TRUE(Exists(dir + "\\" + image)) << "the guide shows " << image;

    // Every compiled species is planted in the shared data folder.
    EXPECT_EQ(FileNames(DataDir() + "\\*.PLT"), SpeciesPlants());

    const std::string menu = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Verdigrove";
    const struct {
        const char* link;
        const char* target;
    } entries[] = {{"Verdigrove.lnk", "Verdigrove.exe"},
                   {"Verdigrove User Guide.lnk", "Verdigrove.htm"},
                   {"Uninstall Verdigrove.lnk", "Uninstall.exe"}};
    for (const auto& entry : entries)
        EXPECT_STRCASEEQ(LinkTarget(menu + "\\" + entry.link).c_str(), (dir + "\\" + entry.target).c_str())
            << entry.link;

    EXPECT_EQ(UninstallEntry("DisplayVersion"), "1.8.2");
    EXPECT_EQ(UninstallEntry("DisplayName"), "Verdigrove 1.8.2");
    EXPECT_EQ(UninstallEntry("InstallLocation"), dir);
}

TEST_F(Installer, InstalledProgramsAcceptTheRecord) {
    const std::string dir = "C:\\Garden Apps\\Verdigrove Plants";
    ASSERT_EQ(RunSetup("/D=" + dir), 0);
    ExpectRecord(dir, DataDir());

    // The control panel ends at once with code 1 when it cannot use the
    // record; started as at logon it either stays (hidden) or ends with 0.
    PROCESS_INFORMATION panel;
    ASSERT_TRUE(StartProgram("\"" + dir + "\\Verdigrove.exe\"", SW_SHOWMINNOACTIVE, &panel));
    DWORD code = 0;
    if (WaitForProcessExit(panel.hProcess, 5000, &code)) {
        EXPECT_EQ(code, 0u) << "the control panel refused";
    }
    CloseHandle(panel.hThread);
    CloseHandle(panel.hProcess);

    // A plant server from the install folder registers with the hook
    // library beside it and shows its plant.
    RunningPlant plant;
    ASSERT_TRUE(plant.Start(dir, "C:\\vgtest\\accept"));
    EXPECT_TRUE(FindWindowWithin("VerdigroveMainWnd", nullptr, kWindowMs)) << "no plant server window";
    EXPECT_TRUE(FindWindowWithin("WallglintSurface", nullptr, kWindowMs)) << "no desktop surface";
    EXPECT_FALSE(WaitForProcessExit(plant.process.hProcess, 0)) << "the plant server ended";
    // The uninstaller of TearDown stops both.
}

// The server that answers code 14 for a plant path, through the hook
// library's shared section; null when none does.
HWND ServerOfPlant(const std::string& path) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "MuralsheenDllSharedMEM");
    if (!mapping) return nullptr;
    auto* bytes = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4464));
    HWND found = nullptr;
    if (bytes) {
        const UINT hookMessage = RegisterWindowMessageA("WallglintHookMessage");
        char* queryPath = reinterpret_cast<char*>(bytes + 40);
        std::memset(queryPath, 0, 256);
        std::strncpy(queryPath, path.c_str(), 255);
        int32_t count = 0;
        std::memcpy(&count, bytes + 4392, sizeof count);
        for (int32_t i = 0; i < count && i < 17 && !found; i++) {
            uint32_t handle = 0;
            std::memcpy(&handle, bytes + 4396 + 4 * i, sizeof handle);
            HWND server = HWND(uintptr_t(handle));
            DWORD_PTR answer = 1;
            if (SendMessageTimeoutA(server, hookMessage, 14, 0, SMTO_ABORTIFHUNG, 5000, &answer) && answer == 0)
                found = server;
        }
        UnmapViewOfFile(bytes);
    }
    CloseHandle(mapping);
    return found;
}

// A fresh installation at the next logon: the control panel, started as
// the Startup shortcut starts it, gives the user the shared plants and
// puts the starter plant of its default start list on the desktop.
TEST_F(Installer, AtLogonTheStarterPlantComesToTheDesktop) {
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();
    char user[256] = {};
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    const std::string starter = DataDir() + "\\" + user + "\\STARTER1.PLT";

    PROCESS_INFORMATION panel;
    ASSERT_TRUE(StartProgram("\"" + dir + "\\Verdigrove.exe\"", SW_SHOWMINNOACTIVE, &panel));
    HWND server = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (server = ServerOfPlant(starter)) != nullptr; }, kWindowMs))
        << "no server runs " << starter;
    EXPECT_TRUE(Exists(starter)) << "the user's folder was not given the shared plants";
    // Drawn once its first cycle has saved it.
    const std::string picture = starter.substr(0, starter.size() - 3) + "PIM";
    if (server) {
        WIN32_FILE_ATTRIBUTE_DATA before = {};
        GetFileAttributesExA(starter.c_str(), GetFileExInfoStandard, &before);
        WaitFor([&] {
            WIN32_FILE_ATTRIBUTE_DATA now = {};
            return GetFileAttributesExA(starter.c_str(), GetFileExInfoStandard, &now) &&
                   CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime) > 0;
        }, kWindowMs);
        TakeScreenshot("installed_starter_at_logon");
    }
    CloseHandle(panel.hThread);
    CloseHandle(panel.hProcess);
    // The uninstaller of TearDown stops both.
}

// Setup over a running installation: the plant is closed in order (so it
// is saved) before its programs are replaced, and the record stays right.
TEST_F(Installer, SetupAgainClosesRunningPlantsFirst) {
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();
    RunningPlant plant;
    ASSERT_TRUE(plant.Start(dir, "C:\\vgtest\\upgrade"));
    ASSERT_TRUE(FindWindowWithin("VerdigroveMainWnd", nullptr, kWindowMs));

    ASSERT_EQ(RunSetup(""), 0);
    DWORD code = 99;
    EXPECT_TRUE(WaitForProcessExit(plant.process.hProcess, 0, &code)) << "the plant still runs";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Exists(dir + "\\VGServer.exe"));
    ExpectRecord(dir, DataDir());
}

// A program folder that also holds files of the user's: the uninstaller
// takes only what Setup put there and leaves the folder with the rest.
TEST_F(Installer, UninstallLeavesFilesItDidNotInstall) {
    const std::string dir = "C:\\Garden Apps\\Verdigrove Plants";
    ASSERT_EQ(RunSetup("/D=" + dir), 0);
    const std::string mine[] = {dir + "\\notes.txt", dir + "\\docs\\my-species.json",
                                dir + "\\images\\my-plant.png"};
    for (const std::string& file : mine) ASSERT_TRUE(WriteWholeFile(file, "mine")) << file;

    ASSERT_EQ(RunUninstaller(dir, "/REMOVEPLANTS"), 0);
    for (const std::string& file : mine) EXPECT_TRUE(Exists(file)) << file;
    for (const char* file : {"VGServer.exe", "Verdigrove.exe", "Wallglint.dll", "WallglintSurface.exe",
                             "Verdigrove.htm", "docs\\species-format.md"})
        EXPECT_FALSE(Exists(dir + "\\" + file)) << file;
    EXPECT_TRUE(FileNames(dir + "\\docs\\species\\*").empty());
}

struct UninstallCase {
    const char* name;
    const char* arguments;
    bool plantsKept;
};

class Uninstaller : public Installer, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(Uninstaller, StopsPlantsRemovesProgramsRecordAndShortcuts) {
    const UninstallCase& c = GetParam();
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();

    // A plant of the user's, the control panel's start-up shortcut, and a
    // plant on the desktop.
    const std::string userDir = DataDir() + "\\tester";
    ASSERT_TRUE(FreshDirectory(userDir));
    const std::string userPlant = userDir + "\\MINE.PLT";
    ASSERT_TRUE(CopyFileA((DataDir() + "\\" + *SpeciesPlants().begin()).c_str(), userPlant.c_str(), FALSE));
    const std::string startup = ShellFolder(CSIDL_STARTUP);
    ASSERT_FALSE(startup.empty());
    CreateDirectoryA(startup.c_str(), nullptr);
    const std::string startupLink = startup + "\\Verdigrove.lnk";
    ASSERT_TRUE(CopyFileA((ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Verdigrove\\Verdigrove.lnk").c_str(),
                          startupLink.c_str(), FALSE));
    RunningPlant plant;
    ASSERT_TRUE(plant.Start(dir, "C:\\vgtest\\uninstall"));
    ASSERT_TRUE(FindWindowWithin("VerdigroveMainWnd", nullptr, kWindowMs));
    // The control panel as at logon: hidden, with the plants of its list.
    PROCESS_INFORMATION panel;
    ASSERT_TRUE(StartProgram("\"" + dir + "\\Verdigrove.exe\"", SW_SHOWMINNOACTIVE, &panel));
    WaitFor([] { return FindControlPanel() != nullptr; }, 5000);

    ASSERT_EQ(RunUninstaller(dir, c.arguments), 0);

    DWORD panelCode = 99;
    EXPECT_TRUE(WaitForProcessExit(panel.hProcess, kWindowMs, &panelCode)) << "the control panel still runs";
    EXPECT_EQ(panelCode, 0u);
    CloseHandle(panel.hThread);
    CloseHandle(panel.hProcess);
    EXPECT_FALSE(ProcessImageRuns("VGServer.exe")) << "a plant of the control panel still runs";

    DWORD code = 99;
    EXPECT_TRUE(WaitForProcessExit(plant.process.hProcess, kWindowMs, &code)) << "the plant still runs";
    EXPECT_EQ(code, 0u) << "the plant server did not end in order";
    EXPECT_FALSE(ProcessImageRuns("WallglintSurface.exe"));
    EXPECT_FALSE(Exists(dir)) << "program folder left";
    std::string record;
    DWORD type = 0;
    EXPECT_FALSE(ReadInstallRecord(&record, &type)) << "install record left";
    EXPECT_EQ(UninstallEntry("DisplayName"), "");
    EXPECT_FALSE(Exists(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Verdigrove"));
    EXPECT_FALSE(Exists(startupLink));
    EXPECT_EQ(Exists(userPlant), c.plantsKept);
    EXPECT_EQ(Exists(DataDir()), c.plantsKept);
}

INSTANTIATE_TEST_SUITE_P(Cases, Uninstaller,
                         ::testing::Values(UninstallCase{"KeepsPlants", "", true},
                                           UninstallCase{"RemovePlantsFlag", "/REMOVEPLANTS", false}),
                         [](const ::testing::TestParamInfo<UninstallCase>& info) { return info.param.name; });

// 64-bit Windows gets the 64-bit programs, other Windows the 32-bit ones;
// both without their debug information.
TEST_F(Installer, InstallsTheProgramsOfTheSystemsKindWithoutDebugInformation) {
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();
    const WORD want = NativeMachine();
    for (const char* file : {"VGServer.exe", "Verdigrove.exe", "Wallglint.dll", "WallglintSurface.exe"}) {
        const PeFacts facts = ReadPeFacts(dir + "\\" + file);
        EXPECT_EQ(facts.machine, want) << file << " (0x14c: 32-bit, 0x8664: 64-bit)";
        EXPECT_FALSE(facts.debugSections) << file;
    }
    // And it runs: a plant server from the install folder stays up.
    RunningPlant plant;
    ASSERT_TRUE(plant.Start(dir, EnvPath("VG_DATA_DIR") + "\\kind"));
    EXPECT_TRUE(WaitFor([] { return FindWindowA("VerdigroveMainWnd", nullptr) != nullptr; }, kWindowMs))
        << "the installed server shows its window";
    PostMessageA(FindWindowA("VerdigroveMainWnd", nullptr), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForProcessExit(plant.process.hProcess, kWindowMs));
}

// The Windows version Wine reports to the setup program alone (an
// AppDefaults key), removed again when the object goes; and no record left
// from before, so that one written by the run shows.
class SetupSeesWindows {
public:
    explicit SetupSeesWindows(const char* version) {
        const std::string setup = EnvPath("VG_INSTALLER");
        key = "Software\\Wine\\AppDefaults\\" + setup.substr(setup.find_last_of("\\/") + 1);
        HKEY app = nullptr;
        ok = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &app, nullptr) ==
                 ERROR_SUCCESS &&
             RegSetValueExA(app, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                            DWORD(std::strlen(version) + 1)) == ERROR_SUCCESS;
        if (app) RegCloseKey(app);
        HKEY record = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Veltrane", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &record) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(record, "Verdigrove");
            RegCloseKey(record);
        }
    }
    ~SetupSeesWindows() { RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()); }
    bool ok = false;

private:
    std::string key;
};

const std::wstring kNonAnsiFolder = L"C:\\\u0420\u0430\u0441\u0442\u0435\u043d\u0438\u044f\\\u690d\u7269 Zo\u00eb";

// Runs the setup program silently into a folder whose name has characters
// outside the ANSI code page; its exit code.
long SetupIntoNonAnsiFolder(std::string* log) {
    BOOL lossy = FALSE;
    char narrow[MAX_PATH];
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, kNonAnsiFolder.c_str(), -1, narrow, sizeof narrow, nullptr,
                        &lossy);
    EXPECT_TRUE(lossy) << "the bench's code page " << GetACP() << " spells the folder";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    *log = std::string(temp) + "VerdigroveSetup.log";
    DeleteFileA(log->c_str());
    return RunSetupWide(L"/D=" + kNonAnsiFolder);
}

bool WideExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Starts a program by its UTF-16 command line; its exit code within ms, or
// STILL_ACTIVE.
DWORD RunWide(std::wstring line, DWORD ms) {
    PROCESS_INFORMATION process = {};
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return DWORD(-1);
    DWORD code = STILL_ACTIVE;
    if (!WaitForProcessExit(process.hProcess, ms, &code)) code = STILL_ACTIVE;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// On Windows 10 1903 (build 18362) and later the programs run with UTF-8
// as their code page: such a folder is installed into, and the record holds
// it in UTF-8 in its usual layout; the installed control panel accepts it.
TEST_F(Installer, AFolderOutsideTheAnsiCodePageIsStoredInUtf8OnWindows10) {
    SetupSeesWindows windows("win10");
    ASSERT_TRUE(windows.ok);
    char utf8[MAX_PATH * 3] = "";
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, kNonAnsiFolder.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr), 0);
    std::string log;
    ASSERT_EQ(SetupIntoNonAnsiFolder(&log), 0);
    EXPECT_TRUE(WideExists(kNonAnsiFolder + L"\\VGServer.exe"));
    ExpectRecord(utf8, DataDir());
    // The control panel ends at once with code 1 when it cannot use the record.
    const DWORD panel = RunWide(L"\"" + kNonAnsiFolder + L"\\Verdigrove.exe\"", 5000);
    EXPECT_TRUE(panel == STILL_ACTIVE || panel == 0) << "the control panel refused: " << panel;
    EXPECT_EQ(RunWide(L"\"" + kNonAnsiFolder + L"\\Uninstall.exe\" /S /REMOVEPLANTS", kSetupMs), 0u);
    EXPECT_TRUE(WaitFor([] { return !WideExists(kNonAnsiFolder + L"\\VGServer.exe"); }, kWindowMs));
}

// Older Windows run the programs with the ANSI code page: such a folder is
// refused with exit code 2 and a message; nothing is installed there or
// anywhere else.
TEST_F(Installer, OnOlderWindowsAFolderOutsideTheAnsiCodePageIsRefused) {
    SetupSeesWindows windows("win7");
    ASSERT_TRUE(windows.ok);
    std::string log;
    EXPECT_EQ(SetupIntoNonAnsiFolder(&log), 2);
    EXPECT_FALSE(WideExists(kNonAnsiFolder + L"\\VGServer.exe"));
    EXPECT_FALSE(Exists(DefaultInstallDir() + "\\VGServer.exe")) << "installed elsewhere";
    std::string record;
    DWORD type = 0;
    EXPECT_FALSE(ReadInstallRecord(&record, &type)) << "a record was written";
    const std::string message = ReadWholeFile(log);
    std::string text;  // UTF-16 with a byte order mark, read as its ASCII letters
    for (size_t i = 2; i + 1 < message.size(); i += 2)
        if (message[i + 1] == 0) text += message[i];
    EXPECT_NE(text.find("cannot be installed into"), std::string::npos) << "no message in " << log;
}

// A plant that catches up a year of missed growth while Setup runs again,
// and then while the uninstaller runs: a program file is replaced or
// removed only once every Verdigrove program has ended; otherwise the user
// is told (exit code 2) and nothing is changed. The plant is saved either way.
TEST_F(Installer, SetupAndUninstallTouchNoProgramWhileAPlantCatchesUp) {
    ASSERT_EQ(RunSetup(""), 0);
    const std::string dir = DefaultInstallDir();
    const std::string server = dir + "\\VGServer.exe";
    const std::set<std::string> plants = FileNames(DataDir() + "\\*.PLT");
    ASSERT_FALSE(plants.empty());
    for (const bool uninstall : {false, true}) {
        const std::string folder = uninstall ? "C:\\vgtest\\catchup-uninstall" : "C:\\vgtest\\catchup-setup";
        ASSERT_TRUE(FreshDirectory(folder));
        const std::string plant = folder + "\\" + *plants.begin();
        std::string bytes = ReadWholeFile(DataDir() + "\\" + *plants.begin());
        ASSERT_GT(bytes.size(), size_t(vg::PlantHeader::flags.offset + 4));
        const int32_t yearAgo = int32_t(time(nullptr)) - 365 * 86400;
        uint32_t flags = 0;
        std::memcpy(&flags, &bytes[vg::PlantHeader::flags.offset], 4);
        flags |= vg::CleanShutdown | vg::GrowWhileOff | vg::WelcomeShown;
        std::memcpy(&bytes[vg::PlantHeader::flags.offset], &flags, 4);
        std::memcpy(&bytes[vg::PlantHeader::clock.offset], &yearAgo, 4);
        ASSERT_TRUE(WriteWholeFile(plant, bytes));
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(StartProgram("\"" + server + "\" " + plant, SW_SHOWNORMAL, &process));
        ASSERT_TRUE(FindWindowWithin("VerdigroveMainWnd", nullptr, kWindowMs));
        WIN32_FILE_ATTRIBUTE_DATA before = {};
        ASSERT_TRUE(GetFileAttributesExA(server.c_str(), GetFileExInfoStandard, &before));

        const long code = uninstall ? RunUninstaller(dir, "") : RunSetup("");
        DWORD plantCode = STILL_ACTIVE;
        bool ended = WaitForProcessExit(process.hProcess, 0, &plantCode);
        if (code == 0) {
            EXPECT_TRUE(ended) << (uninstall ? "uninstalled" : "set up") << " while the plant still ran";
        } else {
            EXPECT_EQ(code, 2) << "told and stopped";
            WIN32_FILE_ATTRIBUTE_DATA now = {};
            EXPECT_TRUE(GetFileAttributesExA(server.c_str(), GetFileExInfoStandard, &now)) << "left in place";
            EXPECT_EQ(CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime), 0) << "not replaced";
        }
        // However long the catch-up takes, the plant ends by itself and is saved.
        if (!ended) ended = WaitForProcessExit(process.hProcess, 600000, &plantCode);
        EXPECT_TRUE(ended) << "the plant did not end";
        if (!ended) TerminateProcess(process.hProcess, 1);
        EXPECT_EQ(plantCode, 0u);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const std::string saved = ReadWholeFile(plant);
        int32_t clock = 0;
        ASSERT_GT(saved.size(), size_t(vg::PlantHeader::clock.offset + 4));
        std::memcpy(&clock, &saved[vg::PlantHeader::clock.offset], 4);
        EXPECT_GT(clock, yearAgo) << "saved after its catch-up";
        if (code != 0) {
            ASSERT_EQ(uninstall ? RunUninstaller(dir, "") : RunSetup(""), 0) << "once nothing runs";
        }
    }
    EXPECT_FALSE(Exists(server));
}

}  // namespace
