// Takes the pictures of the user guide under Wine: the welcome box of a new
// plant, the three pages of the plant dialog, the plant on the desktop with
// its dialog, and the control panel. Each window is captured once its
// content is there and has stopped changing, as doc-<name>.bmp in the
// artifacts folder (tools/make_doc_pictures.sh turns them into the guide's
// images). Pictures whose window does not appear are left out and named on
// the standard error; the exit code is the number of them.
//
//   vg_doc_pictures.exe PLANT.PLT
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/wallglint_shared.h"
#include "tests/wine/support/wine_support.h"

namespace {

// Limit for a window to appear or close, a tab to be selected and a program to end.
constexpr DWORD kAppearMs = 30000;
constexpr DWORD kStableMs = 10000;

// Copies a screen area into 32-bit pixels, one per element. The positive biHeight makes the rows
// run bottom-up, which SaveBitmap relies on. Rows of 32-bit pixels need no padding, so one memcpy
// takes them all. When the bitmap cannot be created the result has the full size but holds zeros.
std::vector<uint32_t> GrabScreen(const RECT& r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        // GDI may batch its drawing; the flush makes sure the copy has reached the bitmap's memory
        // before it is read directly.
        GdiFlush();
        memcpy(pixels.data(), bits, pixels.size() * 4);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Writes the pixels as a 24-bit BMP. They must be width times height elements in GrabScreen's
// bottom-up order, which is also the file's order, so no row is flipped.
bool SaveBitmap(const std::string& path, const RECT& r, const std::vector<uint32_t>& pixels) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3
    // makes 16. The padding stays zero from the string's fill.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    std::string image(size_t(rowBytes) * size_t(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            char* out = &image[size_t(y) * rowBytes + size_t(x) * 3];
            // The low byte is blue, then green, then red, the order a 24-bit BMP stores; the
            // fourth byte is dropped.
            out[0] = char(p & 0xFF);
            out[1] = char((p >> 8) & 0xFF);
            out[2] = char((p >> 16) & 0xFF);
        }
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, 14 + 40 = 54 bytes into the file.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + uint32_t(image.size());
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = uint32_t(image.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes += image;
    return WriteWholeFile(path, bytes);
}

int missing = 0;

// Counts a picture that could not be taken; main returns the count. Being void, it can be used in
// a return statement by the void functions below.
void Missing(const char* picture, const char* why) {
    std::fprintf(stderr, "doc pictures: no %s: %s\n", picture, why);
    ++missing;
}

// Captures the screen area r as doc-<name>.bmp once two grabs 200 ms apart
// are equal (the window has painted), or after kStableMs at the latest.
void Capture(const char* name, RECT r) {
    // Crops the area to the primary screen, so a window reaching from -8 to 400 is captured from 0
    // to 400.
    r.left = r.left < 0 ? 0 : r.left;
    r.top = r.top < 0 ? 0 : r.top;
    if (r.right > GetSystemMetrics(SM_CXSCREEN)) r.right = GetSystemMetrics(SM_CXSCREEN);
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN)) r.bottom = GetSystemMetrics(SM_CYSCREEN);
    // Has to come before GrabScreen, where a negative width or height would turn into a huge
    // size_t.
    if (r.right <= r.left || r.bottom <= r.top) return Missing(name, "empty area");
    std::vector<uint32_t> last = GrabScreen(r);
    const DWORD start = GetTickCount();
    for (;;) {
        Sleep(200);
        std::vector<uint32_t> now = GrabScreen(r);
        const bool stable = now == last;
        // After the swap last holds the newest grab, so that one is saved even when the time runs
        // out on a window that keeps changing.
        last.swap(now);
        // The unsigned difference stays right when the tick count wraps around to zero.
        if (stable || GetTickCount() - start > kStableMs) break;
    }
    const std::string path = EnvPath("VG_ARTIFACTS_DIR") + "\\doc-" + name + ".bmp";
    if (!SaveBitmap(path, r, last)) return Missing(name, "cannot write the file");
    std::printf("doc pictures: %s\n", path.c_str());
}

// Takes the window's area from the screen, not the window's own drawing, so whatever lies over it
// is in the picture too.
void CaptureWindow(const char* name, HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    Capture(name, r);
}

// Polls every 50 ms and tests the condition before the deadline, so it runs at least once. Callers
// let the condition store the window it found in a variable of theirs.
template <typename Condition>
bool WaitFor(Condition condition, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(50);
    }
    return true;
}

// Passed through EnumWindows: owner is what to look for, found the answer, null until a match.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

// Matches a visible dialog owned by the server that has control 1039, the tab control
// PlantDialogPictures works with; this passes over other dialogs of the same owner. Returning
// FALSE ends the enumeration at the first match.
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM lParam) {
    OwnedSearch* search = reinterpret_cast<OwnedSearch*>(lParam);
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    if (IsWindowVisible(window) && std::string(className) == "#32770" &&
        GetWindow(window, GW_OWNER) == search->owner && GetDlgItem(window, 1039)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND PlantDialogOf(HWND server) {
    OwnedSearch search = {server, nullptr};
    EnumWindows(FindOwnedDialog, LPARAM(&search));
    return search.found;
}

void Click(int x, int y) {
    // The button events carry no position and act where the cursor is, so it is moved first.
    SetCursorPos(x, y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

// The key goes to whatever window has the keyboard focus, so the caller has to see to that
// beforehand.
void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Reads the message number the server listens to from the shared section. The result is 0 when the
// section does not exist or cannot be mapped, which the caller takes as a reason to give up.
UINT HookMessage() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kWallglintSharedName);
    if (!mapping) return 0;
    UINT message = 0;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, vg::kWallglintSharedSize)) {
        message = static_cast<const vg::WallglintShared*>(view)->hookMessage;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return message;
}

// The rectangle is copied out before the view is unmapped. Without a section it stays empty, and
// UnionRect ignores an empty rectangle, so the desktop picture then shows the dialog alone.
RECT EditRect() {
    RECT r = {0, 0, 0, 0};
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, vg::kWallglintSharedName);
    if (!mapping) return r;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, vg::kWallglintSharedSize)) {
        const int32_t* e = static_cast<const vg::WallglintShared*>(view)->editRect;
        r = {e[0], e[1], e[2], e[3]};
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return r;
}

// Needs a running server whose welcome box is gone. It opens the dialog by message, steps through
// its three pages and closes it again.
void PlantDialogPictures(HWND server) {
    const UINT hook = HookMessage();
    if (!hook) return Missing("plant dialog", "no shared section");
    SendMessageA(server, hook, vg::HookOpenDialog, 0);
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = PlantDialogOf(server)) != nullptr; }, kAppearMs))
        return Missing("plant dialog", "it did not open");
    HWND tabs = GetDlgItem(dialog, 1039);
    // In front, the dialog is not covered in the pictures and can receive the simulated input.
    SetForegroundWindow(dialog);

    // The tab of the Care page, then the arrow keys to the next pages.
    RECT tabRect;
    GetWindowRect(tabs, &tabRect);
    Click(tabRect.left + 18, tabRect.top + 10);
    const char* names[] = {"dialog-care", "dialog-options", "dialog-info"};
    for (int page = 0; page < 3; ++page) {
        if (page > 0) PressKey(VK_RIGHT);
        // The selection is read back from the control, so a page is captured only once the input
        // has taken effect. The message carries no pointers and therefore works across processes.
        if (!WaitFor([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == page; }, kAppearMs)) {
            Missing(names[page], "the tab was not selected");
            continue;
        }
        CaptureWindow(names[page], dialog);
        if (page == 0) {
            // The plant with its dialog beside it, as on the desktop.
            RECT plant = EditRect(), frame, both;
            GetWindowRect(dialog, &frame);
            // The smallest area holding both, plus 12 pixels on each side: a plant at 100 to 300
            // and a dialog at 320 to 700 give 88 to 712. Capture crops what leaves the screen.
            UnionRect(&both, &plant, &frame);
            InflateRect(&both, 12, 12);
            Capture("desktop-dialog", both);
        }
    }
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    WaitFor([&] { return !IsWindow(dialog); }, kAppearMs);
}

// Each search goes on behind the previous window, so another dialog with the same title but
// without control 1024 is skipped.
HWND FindControlPanel() {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", "Verdigrove")) != nullptr)
        if (GetDlgItem(window, 1024) && IsWindowVisible(window)) return window;
    return nullptr;
}

void ControlPanelPicture() {
    PROCESS_INFORMATION panel;
    if (!StartProgram("\"" + EnvPath("VG_INSTALL_DIR") + "\\Verdigrove.exe\"", SW_SHOWNORMAL, &panel))
        return Missing("control-panel", "it did not start");
    HWND dialog = nullptr;
    if (WaitFor([&] { return (dialog = FindControlPanel()) != nullptr; }, kAppearMs)) {
        CaptureWindow("control-panel", dialog);
        PostMessageA(dialog, WM_COMMAND, 7, 0);  // Quit
    } else {
        Missing("control-panel", "its dialog did not appear");
    }
    // Reached with or without a picture, so that no control panel is left running.
    if (!WaitForProcessExit(panel.hProcess, kAppearMs)) TerminateProcess(panel.hProcess, 1);
    CloseHandle(panel.hThread);
    CloseHandle(panel.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vg_doc_pictures PLANT.PLT\n");
        // Failures to start return 100, well apart from the number of missing pictures, which
        // stays below ten.
        return 100;
    }
    PROCESS_INFORMATION server;
    if (!StartProgram("\"" + EnvPath("VG_INSTALL_DIR") + "\\VGServer.exe\" " + argv[1], SW_SHOWNORMAL, &server)) {
        std::fprintf(stderr, "doc pictures: VGServer did not start\n");
        return 100;
    }
    HWND main = FindWindowWithin("VerdigroveMainWnd", nullptr, kAppearMs);
    if (main) {
        if (HWND welcome = FindWindowWithin("#32770", "Welcome to Verdigrove", 10000)) {
            CaptureWindow("welcome", welcome);
            PostMessageA(welcome, WM_COMMAND, IDOK, 0);
            // The box has to be gone before the plant dialog is opened and photographed.
            WaitFor([&] { return !IsWindow(welcome); }, kAppearMs);
        } else {
            Missing("welcome", "no welcome box");
        }
        PlantDialogPictures(main);
    } else {
        Missing("plant dialog", "the server has no window");
    }
    ControlPanelPicture();

    // The server may have ended by now, hence the check. The posted close lets it finish by
    // itself; it is terminated only after kAppearMs.
    if (main && IsWindow(main)) PostMessageA(main, WM_CLOSE, 0, 0);
    if (!WaitForProcessExit(server.hProcess, kAppearMs)) TerminateProcess(server.hProcess, 1);
    CloseHandle(server.hThread);
    CloseHandle(server.hProcess);
    return missing;
}
