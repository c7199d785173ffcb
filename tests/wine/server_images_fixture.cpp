// Shared set-up of the image-pair tests (see server_images_fixture.h).
#include "server_images_fixture.h"

#include "resources/vgserver_ids.h"
#include "simulation/plant_layout.h"
#include "tools/species/plant_builder.h"

namespace vgtest {

using vg::server;

std::string ServerImagesTest::scratch_;
HMODULE ServerImagesTest::serverModule_ = nullptr;

std::vector<COLORREF> ReadPixels(HDC dc, int width, int height) {
    std::vector<COLORREF> pixels;
    pixels.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof bm, &bm) == 0) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

int BitmapDepth(HBITMAP bitmap) {
    BITMAP bm = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof bm, &bm) == 0) return 0;
    return bm.bmPlanes * bm.bmBitsPixel;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() ||
                    (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                     written == bytes.size());
    CloseHandle(file);
    return ok;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

vg::PlantImage MakeImage32(int width, int height, const std::function<COLORREF(int, int)>& colour) {
    vg::PlantImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 32;
    image.pixels.assign(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.pixels.data() + size_t(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            row[4 * x + 0] = GetBValue(c);
            row[4 * x + 1] = GetGValue(c);
            row[4 * x + 2] = GetRValue(c);
        }
    }
    return image;
}

COLORREF ImagePixel32(const vg::PlantImage& image, int x, int y) {
    const uint8_t* p = image.pixels.data() +
                       (size_t(image.height - 1 - y) * image.width + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

std::vector<COLORREF> BannerPixels() {
    std::vector<COLORREF> pixels;
    HBITMAP banner = LoadBitmapA(server.instance, MAKEINTRESOURCEA(IDB_DRAWING_BANNER));
    if (banner == nullptr) return pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(dc, banner);
    pixels = ReadPixels(dc, 112, 32);
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(banner);
    return pixels;
}

void ServerImagesTest::SetUpTestSuite() {
    static bool locksReady = false;
    if (!locksReady) {
        InitializeCriticalSection(&server.plantLock);
        InitializeCriticalSection(&server.pairLock);
        locksReady = true;
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.find_last_of('\\') + 1);
    serverModule_ = LoadLibraryExA((dir + "VGServer.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    scratch_ = std::string(temp) + "vg_server_images_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(scratch_.c_str(), nullptr);

    server.mainWindow = CreateWindowExA(0, "STATIC", "Verdigrove", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
}

void ServerImagesTest::TearDownTestSuite() {
    vg::DeleteImagePair();
    if (server.mainWindow != nullptr) DestroyWindow(server.mainWindow);
    server.mainWindow = nullptr;
    if (serverModule_ != nullptr) FreeLibrary(serverModule_);
    serverModule_ = nullptr;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((scratch_ + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..") {
                SetFileAttributesA((scratch_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((scratch_ + "\\" + name).c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(scratch_.c_str());
}

void ServerImagesTest::SetUp() {
    ASSERT_NE(server.mainWindow, nullptr);
    server.instance = serverModule_;
    server.options = vg::OptionsRecord{};
    server.screenWidth = server.startWidth = GetSystemMetrics(SM_CXSCREEN);
    server.screenHeight = server.startHeight = GetSystemMetrics(SM_CYSCREEN);
    vg::DeleteImagePair();
}

void ServerImagesTest::TearDown() { vg::DeleteImagePair(); }

void ServerImagesTest::UsePlant(const RECT& rect, const char* fileName, bool usePlantImages) {
    vg::PlantBuilder builder;
    builder.AddElement(-1);
    vg::Set(builder.Header(), vg::PlantHeader::flags, usePlantImages ? vg::UsePlantImages : 0u);
    server.plant = builder.Build();
    server.plantRect = rect;
    const std::string path = ScratchPath(fileName);
    lstrcpynA(server.plantPath, path.c_str(), sizeof server.plantPath);
}

std::string ServerImagesTest::ScratchPath(const char* name) const {
    return scratch_ + "\\" + name;
}

std::string ServerImagesTest::ImagePath() const {
    std::string path;
    vg::PlantImagePath(server.plantPath, path);
    return path;
}

std::vector<COLORREF> ServerImagesTest::ImagePixels() const {
    return ReadPixels(server.imageDC, ImageWidth(), ImageHeight());
}

std::vector<COLORREF> ServerImagesTest::MaskPixels() const {
    const SIZE size = BitmapSize(server.maskBitmap);
    return ReadPixels(server.maskDC, size.cx, size.cy);
}

}  // namespace vgtest
