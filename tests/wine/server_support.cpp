// Test bench of the server tests: see server_support.h.
#include "tests/wine/server_support.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "common/wallglint_win32.h"
#include "simulation/plant_layout.h"
#include "tools/species/plant_builder.h"
#include "tools/species/sample_plant.h"

namespace vgtest {

// Builds the surroundings a server needs and drives it from outside. HookBench provides the named
// shared memory, the log and the surface window; the plant builders and WritePlant provide the
// file; ServerProcess starts the program, finds its window in the shared list and sends it
// messages. Results come back through the log, the exit code and the plant file. A save is
// recognised by its write time: MarkWriteTime sets an old date, and SavedSinceMark sees when it
// has changed. So the bench must exist before the start, and the mark must be set between writing
// the file and starting the server.
std::string TestProgramDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    // The result has no backslash at its end; callers add one before a file name.
    return s.substr(0, s.find_last_of('\\'));
}

std::string FakeHookServerPath() { return TestProgramDir() + "\\fakehook\\VGServer.exe"; }

// The process id keeps test programs that run side by side apart, the serial number the calls
// within one of them: the third call of process 1234 with the name x ends in vgserver-1234-3-x.
// GetTempPathA ends its path with a backslash, so the format has none.
std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%svgserver-%lu-%d-%s", temp, GetCurrentProcessId(),
                  ++serial, name.c_str());
    CreateDirectoryA(folder, nullptr);
    return folder;
}

// Waits without going deaf: the surface window belongs to this thread, and what a server sends to
// it is answered only while messages are fetched here. The queue is emptied before the time is
// checked, so PumpFor(0) still handles what is pending.
void PumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        DWORD spent = GetTickCount() - start;
        if (spent >= ms) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
    }
}

// --- HookBench -------------------------------------------------------------------

namespace {

// Makes memory that other processes can open by its name, backed by the paging file. If the name
// already exists, Windows returns the existing memory with its old contents, which is why
// HookBench clears it. The caller must unmap the view and close the handle; on failure the result
// is null.
template <typename T>
T* MapByName(const char* name, DWORD size, HANDLE* mapping) {
    *mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!*mapping) return nullptr;
    return static_cast<T*>(MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
}

// The window procedure has no pointer to the bench, so the message number, known only at run time,
// reaches it here. While it is 0, no message is taken for a hook message.
UINT surfaceHookMessage = 0;

LRESULT CALLBACK SurfaceProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // wParam carries the device context to paint into; returning 1 tells Windows that the
    // background is done.
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        HBRUSH brush = CreateSolidBrush(HookBench::kBackground);
        FillRect(HDC(wp), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    if (surfaceHookMessage && m == surfaceHookMessage) {
        // Only this code is counted, but every hook message is answered with 0.
        if (wp == vg::HookDialogClosedNotice) HookBench::dialogClosedNotices++;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

// Static because SurfaceProc changes it; each new bench sets it back to 0.
long HookBench::dialogClosedNotices = 0;

HookBench::HookBench() {
    dialogClosedNotices = 0;
    shared = MapByName<vg::WallglintShared>(vg::kFakeSharedName, vg::kWallglintSharedSize,
                                            &sharedMapping);
    log = MapByName<vg::FakeHookLog>(vg::kFakeHookLogName, sizeof(vg::FakeHookLog), &logMapping);
    if (shared) {
        // Clearing has to come before hookMessage is stored, or it would wipe the number.
        ZeroMemory(shared, sizeof *shared);
        // Windows gives each process that registers this name the same number, so bench and server
        // agree on it.
        shared->hookMessage = RegisterWindowMessageA(vg::kWallglintHookMessageName);
        surfaceHookMessage = shared->hookMessage;
    }
    if (log) ZeroMemory(log, sizeof *log);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = SurfaceProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = vg::kWallglintSurfaceClass;  // servers draw only into a surface
    // For a second bench in the same process this call fails because the class exists, and the
    // window is then made from the class registered first.
    RegisterClassA(&wc);
    surface = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "surface", WS_POPUP | WS_VISIBLE,
                              0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                              nullptr, nullptr, wc.hInstance, nullptr);
    // Window handles have only 32 significant bits, also in 64-bit programs, so nothing is lost
    // here.
    if (shared) shared->desktopWindow = uint32_t(uintptr_t(surface));
    // Lets the surface handle its first messages before a test starts a server.
    PumpFor(50);
}

// Each part is tested because the constructor may have got only some of them. DestroyWindow works
// only on the thread that created the window, so a bench must end on the thread that made it.
HookBench::~HookBench() {
    if (surface) DestroyWindow(surface);
    if (shared) UnmapViewOfFile(shared);
    if (log) UnmapViewOfFile(log);
    if (sharedMapping) CloseHandle(sharedMapping);
    if (logMapping) CloseHandle(logMapping);
}

// --- plant fixtures ---------------------------------------------------------------

void ApplySpec(vg::Plant& plant, const PlantRecipe& recipe) {
    using namespace vg;
    uint8_t* h = plant.header.data();
    // The recipe gives places in pixels of a 1024 by 768 screen, while the header holds fractions.
    // A place from 300 to 500 across gives placeLeft 300 / 1024 = 0.293 and anchorX 400 / 1024 =
    // 0.391, the middle.
    double sw = 1024, sh = 768;
    Set(h, PlantHeader::pixelScaleFactor, recipe.pixelScaleFactor);
    Set(h, PlantHeader::sizeScale, recipe.sizeScale);
    Set(h, PlantHeader::anchorX, (recipe.place.left + recipe.place.right) / 2 / sw);
    Set(h, PlantHeader::anchorY, recipe.place.bottom / sh);
    // A clock of 0 in the recipe means now; a test that wants another time near 1970 can set the
    // header afterwards.
    Set(h, PlantHeader::clock, recipe.clock ? recipe.clock : int32_t(time(nullptr)));
    Set(h, PlantHeader::tickSeconds, recipe.tickSeconds);
    Set(h, PlantHeader::flags, recipe.flags);
    Set(h, PlantHeader::placeLeft, recipe.place.left / sw);
    Set(h, PlantHeader::placeTop, recipe.place.top / sh);
    Set(h, PlantHeader::placeRight, recipe.place.right / sw);
    Set(h, PlantHeader::placeBottom, recipe.place.bottom / sh);
    Set(h, PlantHeader::minWidth, recipe.minWidth);
    Set(h, PlantHeader::maxWidth, recipe.maxWidth);
    Set(h, PlantHeader::minHeight, recipe.minHeight);
    Set(h, PlantHeader::maxHeight, recipe.maxHeight);
    std::snprintf(reinterpret_cast<char*>(h + PlantHeader::plantName), PlantHeader::plantNameSize,
                  "Test Plant");
}

vg::Plant MakePlant(const PlantRecipe& recipe) {
    using namespace vg;
    PlantBuilder b;
    CurveRef flat = b.Constant(0.0);
    CurveRef one = b.Constant(1.0);
    int32_t profile = b.Allocate(KindProfile::kSize);
    // Walks the profile by offset and gives each curve reference the constant 1. This holds only
    // while the fields from twistByStage up to waterRateDownBase, and from growthByWater to the
    // end, are all curve references; what lies between the two ranges is not set here.
    for (uint32_t at = KindProfile::twistByStage.offset; at < KindProfile::waterRateDownBase.offset;
         at += kCurveRefSize)
        Set(b.Table(profile), Field<CurveRef>{at}, one);
    for (uint32_t at = KindProfile::growthByWater.offset; at < KindProfile::kSize; at += kCurveRefSize)
        Set(b.Table(profile), Field<CurveRef>{at}, one);
    int32_t kind = b.Allocate(ElementKind::kFixedSize);
    Set(b.Table(kind), ElementKind::profile, profile);
    Set(b.Table(kind), ElementKind::sizeXByStage, one);
    Set(b.Table(kind), ElementKind::sizeYByStage, one);
    Set(b.Table(kind), ElementKind::sizeZByStage, one);

    uint8_t* h = b.Header();
    // These curves are the constant 0, so what is read from them does not depend on count,
    // temperature, season, light or level.
    for (Field<CurveRef> f : {PlantHeader::waterUseByCount, PlantHeader::waterUseByTemperature,
                              PlantHeader::fertilizerUseByCount, PlantHeader::useBySeason,
                              PlantHeader::growthByTemperature, PlantHeader::growthByLight,
                              PlantHeader::waterContentByLevel, PlantHeader::nutrientContentByLevel})
        Set(h, f, flat);
    if (recipe.padding) b.Allocate(recipe.padding);
    uint32_t root = b.AddElement(-1);
    Set(b.Element(root), ElementRecord::kind, kind);
    Set(b.Element(root), ElementRecord::axisX, Vec3{1, 0, 0});
    Set(b.Element(root), ElementRecord::axisY, Vec3{0, 1, 0});
    Set(b.Element(root), ElementRecord::axisZ, Vec3{0, 0, 1});
    // Fetched again after Allocate and AddElement; the earlier pointer is not used across calls
    // that can enlarge the plant.
    h = b.Header();
    Set(h, PlantHeader::capacityStep, 16u);
    Set(h, PlantHeader::light, 0.5);
    Set(h, PlantHeader::lightDirection, Vec3{1, 0, 0});
    Set(h, PlantHeader::waterLevel, 1.0);
    Set(h, PlantHeader::fertilizerLevel, 1.0);

    vg::Plant plant = b.Build();
    ApplySpec(plant, recipe);
    return plant;
}

// The parameter pixelScaleFactor replaces the one in the recipe; the other recipe values apply as
// given.
vg::Plant MakeDrawnPlant(const PlantRecipe& recipe, double pixelScaleFactor) {
    vg::Plant plant = vg::BuildSamplePlant().plant;
    PlantRecipe drawn = recipe;
    drawn.pixelScaleFactor = pixelScaleFactor;
    ApplySpec(plant, drawn);
    return plant;
}


bool WritePlant(const std::string& path, const vg::Plant& plant) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Only the records in use are written, so spare capacity in elements stays out of the file.
    // The vector must hold at least this many bytes.
    size_t records = size_t(vg::ElementCount(plant)) * vg::ElementSize(plant);
    out.write(reinterpret_cast<const char*>(plant.header.data()), plant.header.size());
    out.write(reinterpret_cast<const char*>(plant.elements.data()), records);
    return bool(out);
}

// Accepts a file only if its sizes agree. On a false result plant may already have a new header,
// so callers must not use it then.
bool ReadPlant(const std::string& path, vg::Plant& plant) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The block size lies in the fixed part of the header, so that part must be there before it is
    // read.
    if (bytes.size() < vg::PlantHeader::kFixedSize) return false;
    uint32_t block = vg::Get(bytes.data(), vg::PlantHeader::blockSize);
    if (block < vg::PlantHeader::kFixedSize || block > bytes.size()) return false;
    plant.header.assign(bytes.begin(), bytes.begin() + block);
    // Worked out in 64 bits, so a large count times the record size does not wrap.
    uint64_t records = uint64_t(vg::ElementCount(plant)) * vg::ElementSize(plant);
    // The size must match exactly: a block of 2000 with 3 records of 100 needs 2300 bytes. A file
    // cut short during a save is refused, and Stored can try again.
    if (bytes.size() != block + records) return false;
    plant.elements.assign(bytes.begin() + block, bytes.end());
    return true;
}

// --- ServerProcess -------------------------------------------------------------------

ServerProcess::~ServerProcess() {
    // Without a started process there is nothing to end. Otherwise a running server gets WM_CLOSE
    // if its window is known, then five seconds, and is killed only after that.
    if (info.hProcess) {
        if (WaitExit(0) == STILL_ACTIVE) {
            if (window) PostMessageA(window, WM_CLOSE, 0, 0);
            if (WaitExit(5000) == STILL_ACTIVE) Kill();
        }
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
}

bool ServerProcess::Start(const std::string& tail, const std::string& program) {
    // The tail is added unchanged, so a test can pass quotes or trailing blanks and see what the
    // server makes of them.
    std::string line = "\"" + program + "\" " + tail;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &info))
        return true;
    std::fprintf(stderr, "CreateProcess of %s failed: error %lu\n", program.c_str(), GetLastError());
    return false;
}

bool ServerProcess::WaitRegistered(const HookBench& bench, DWORD ms) { return WaitListed(bench.shared, ms); }

// Finds the server by process id and keeps its window for Send and Post, which need it. A process
// that has ended stops the wait at once instead of using up the whole time.
bool ServerProcess::WaitListed(const vg::WallglintShared* shared, DWORD ms) {
    return WaitUntil(
        [&] {
            // The count is in memory other processes write, so it is also held to the size of the
            // array.
            for (int32_t i = 0; i < shared->serverCount && i < int32_t(vg::kMaxServers); i++) {
                HWND w = HWND(uintptr_t(shared->servers[i]));
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == info.dwProcessId) {
                    window = w;
                    return true;
                }
            }
            return WaitExit(0) != STILL_ACTIVE;
        },
        ms) &&
           window != nullptr;
}

LRESULT ServerProcess::Hook(const HookBench& bench, WPARAM code, LPARAM lParam) {
    return Send(bench.shared->hookMessage, code, lParam);
}

LRESULT ServerProcess::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // Stays 0 when no answer comes within ten seconds, so callers cannot tell that from an answer
    // of 0.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result);
    return LRESULT(result);
}

void ServerProcess::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageA(window, message, wParam, lParam);
}

// Returns STILL_ACTIVE when the time runs out, so callers compare with that value to learn whether
// the server still runs.
DWORD ServerProcess::WaitExit(DWORD ms) {
    DWORD code = STILL_ACTIVE;
    WaitUntil(
        [&] { return GetExitCodeProcess(info.hProcess, &code) && code != STILL_ACTIVE; }, ms);
    return code;
}

void ServerProcess::Kill() {
    // The exit code 99 tells a killed server from one that ended by itself. TerminateProcess
    // returns before the process is gone, hence the wait: callers may read the plant file next.
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 5000);
}

namespace {
// Carries the question in and the answer out, since EnumWindows hands its callback just one value.
struct WindowSearch {
    DWORD pid;
    const char* title;
    HWND found;
};
BOOL CALLBACK MatchWindow(HWND w, LPARAM lp) {
    WindowSearch* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    if (pid == s->pid && std::string(text) == s->title) {
        s->found = w;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}
BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        char text[1024] = {};
        GetWindowTextA(w, text, sizeof text);
        std::string* all = reinterpret_cast<std::string*>(lp);
        // Controls without text add nothing, not even a line break, so a box with one text gives
        // exactly that text.
        if (text[0]) *all += (all->empty() ? "" : "\n") + std::string(text);
    }
    return TRUE;
}
}  // namespace

// Gives bare file names without the folder, in the order the file system lists them. A missing
// folder and one without plants both give an empty list.
std::vector<std::string> PlantNames(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*.PLT").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already delivered the first name, so it is stored before the next is
    // asked for.
    do names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

HWND FindProcessWindow(DWORD processId, const char* title, DWORD ms) {
    WindowSearch s = {processId, title, nullptr};
    // The whole search is repeated until the window appears; when the time runs out the result is
    // null.
    WaitUntil(
        [&] {
            EnumWindows(MatchWindow, LPARAM(&s));
            return s.found != nullptr;
        },
        ms);
    return s.found;
}

std::string StaticTexts(HWND window) {
    std::string all;
    EnumChildWindows(window, CollectStatic, LPARAM(&all));
    return all;
}

// --- ServerFixture -----------------------------------------------------------------

void MarkWriteTime(const std::string& path) {
    // Asks only for the right to change attributes and shares reading and writing, so it can
    // succeed while the server has the file open.
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    // The fields are year, month, day of the week, day, then the time: midnight on 1 January 2001.
    SYSTEMTIME st = {2001, 1, 1, 1, 0, 0, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
}

// A missing file counts as not saved. Only the year is compared, so any write dated outside 2001
// is seen as a save.
bool SavedSinceMark(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    SYSTEMTIME st;
    FileTimeToSystemTime(&data.ftLastWriteTime, &st);
    return st.wYear != 2001;
}

void ServerFixture::Run(const PlantRecipe& recipe, const std::string& fileName) {
    Run(MakePlant(recipe), fileName);
}

// The mark goes between writing and starting; set later, it could hide the server's first save. An
// ASSERT that fails here leaves only this function, and the calling test goes on. WaitSaved marks
// the file again, so afterwards SavedSinceMark reports a further save.
void ServerFixture::Run(const vg::Plant& plant, const std::string& fileName) {
    path = folder + "\\" + fileName;
    ASSERT_TRUE(WritePlant(path, plant));
    MarkWriteTime(path);
    ASSERT_TRUE(server.Start(path));
    ASSERT_TRUE(server.WaitRegistered(bench)) << "the server did not register";
    ASSERT_TRUE(WaitSaved()) << "no first save";
}

std::vector<uint8_t> SmallIcon(COLORREF colour, bool framed) {
    // File header 6, directory entry 16, bitmap header 40, pixels 1024 and mask 64 make 1150
    // bytes. A mask row has 16 bits, padded to 4 bytes; the mask stays zero.
    std::vector<uint8_t> ico(6 + 16 + 40 + 16 * 16 * 4 + 16 * 4, 0);
    uint8_t* p = ico.data();
    // Copied bytewise because some offsets, such as 14 and 22 for 32-bit values, are not multiples
    // of four.
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(p + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); };
    put16(2, 1);  // icon
    put16(4, 1);  // one image
    p[6] = 16;
    p[7] = 16;
    put16(10, 1);
    put16(12, 32);
    // The image data is what follows the first 22 bytes, 1150 - 22 = 1128, and the next field
    // gives 22 as its offset.
    put32(14, uint32_t(ico.size() - 22));
    put32(18, 22);
    put32(22, 40);
    put32(26, 16);
    put32(30, 32);  // colour and mask rows
    put16(34, 1);
    put16(36, 32);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const bool frame = framed && (x == 0 || y == 0 || x == 15 || y == 15);
            // Pixels begin at 6 + 16 + 40 = 62; x 2 in row 1 is at 62 + 18 * 4 = 134. Bitmap rows
            // run from the bottom up, which does not matter here because the picture is the same
            // upside down.
            uint8_t* px = p + 62 + (y * 16 + x) * 4;
            // The byte order is blue, green, red, alpha.
            px[0] = frame ? 30 : GetBValue(colour);
            px[1] = frame ? 30 : GetGValue(colour);
            px[2] = frame ? 30 : GetRValue(colour);
            px[3] = 255;
        }
    return ico;
}

void SetEditRect(vg::WallglintShared* shared, const RECT& r) {
    shared->editRect[0] = r.left;
    shared->editRect[1] = r.top;
    shared->editRect[2] = r.right;
    shared->editRect[3] = r.bottom;
}

RECT EditRect(const vg::WallglintShared* shared) {
    return RECT{shared->editRect[0], shared->editRect[1], shared->editRect[2], shared->editRect[3]};
}

std::vector<HWND> ListedServers() {
    std::vector<HWND> windows;
    vg::WallglintShared* shared = Wallglint_SharedMem;
    if (!shared) return windows;
    for (int32_t i = 0; i < shared->serverCount && i < int32_t(vg::kMaxServers); i++) {
        HWND w = HWND(uintptr_t(shared->servers[i]));
        // Entries whose window is gone are left out, so EndAllServers can wait for an empty result
        // even if the list still holds old entries.
        if (IsWindow(w)) windows.push_back(w);
    }
    return windows;
}

std::vector<HWND> ServersOf(const std::string& path) {
    std::vector<HWND> found;
    vg::WallglintShared* shared = Wallglint_SharedMem;
    // Without shared memory the list is empty and the body never runs, so shared is not used as a
    // null pointer.
    for (HWND w : ListedServers()) {
        std::memset(shared->queryPath, 0, vg::kQueryPathSize);
        // One byte less than the cleared field, so the text always ends in a zero; a longer path
        // is cut.
        std::strncpy(shared->queryPath, path.c_str(), vg::kQueryPathSize - 1);
        // Starts at 1 because 0 is the answer that counts as a match.
        DWORD_PTR answer = 1;
        if (SendMessageTimeoutA(w, shared->hookMessage, vg::HookQueryPlantFile, 0, SMTO_ABORTIFHUNG, 5000,
                                &answer) &&
            answer == 0)
            found.push_back(w);
    }
    return found;
}

// Asks every listed server to close and gives them 30 seconds together; those still listed are
// then terminated.
void EndAllServers() {
    for (HWND w : ListedServers()) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitUntil([] { return ListedServers().empty(); }, 30000)) return;
    for (HWND w : ListedServers()) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // SYNCHRONIZE is needed for the wait below. A process that has already gone cannot be
        // opened and is skipped.
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

// Marks the file again after a save, so each call waits for a new one. When the time runs out the
// mark is left as it is.
bool ServerFixture::WaitSaved(DWORD ms) {
    bool saved = WaitUntil([&] { return SavedSinceMark(path); }, ms);
    if (saved) {
        PumpFor(100);  // let the save finish
        MarkWriteTime(path);
    }
    return saved;
}

// The calls are counted from the making of the bench, so after a second start on the same bench
// the earlier server's calls still count.
bool ServerFixture::WaitFirstFrame(DWORD ms) {
    return WaitUntil([&] { return bench.log->updateCalls >= 2; }, ms);
}

// Tries again for up to five seconds, since a read during a save can find sizes that do not agree.
// If no read succeeds, the plant is what the last attempt left, possibly empty.
vg::Plant ServerFixture::Stored() {
    vg::Plant plant;
    WaitUntil([&] { return ReadPlant(path, plant); }, 5000);
    return plant;
}

RECT ServerFixture::PlantRect() {
    // Sent, not posted, so the server has handled the refresh before lastUpdate is read, unless
    // the send timed out.
    server.Hook(bench, vg::HookRefresh);
    const int32_t* r = bench.log->lastUpdate;
    return RECT{r[0], r[1], r[2], r[3]};
}

DWORD ServerFixture::Close() {
    server.Post(WM_CLOSE);
    return server.WaitExit();
}

}  // namespace vgtest

// Outside the namespace, beside the global RECT, so that argument lookup finds it from the tests
// and from the GoogleTest printers.
std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
