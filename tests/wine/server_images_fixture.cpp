// Shared set-up of the image-pair tests (see server_images_fixture.h).
#include "server_images_fixture.h"

#include "wine_support.h"

#include "resources/vgserver_ids.h"
#include "simulation/plant_layout.h"
#include "tools/species/plant_builder.h"

namespace vgtest {

using vg::server;

// Shared by the whole suite: SetUpTestSuite fills both and TearDownTestSuite releases them, while
// SetUp gives each test its own folder below scratch_. The parameterised suites derived from this
// class use the same two statics, which works because the suites run one after another.
std::string ServerImagesTest::scratch_;
HMODULE ServerImagesTest::serverModule_ = nullptr;

std::vector<COLORREF> ReadPixels(HDC dc, int width, int height) {
    std::vector<COLORREF> pixels;
    pixels.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

// A null or unreadable bitmap counts as 0 by 0, so ImagePixels and MaskPixels then return an empty
// vector.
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

std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string contents = ReadWholeFile(path);
    return std::vector<uint8_t>(contents.begin(), contents.end());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

void ExpectNearestCopy(const std::vector<COLORREF>& src, int sw, int sh,
                       const std::vector<COLORREF>& dst, int dw, int dh) {
    ASSERT_EQ(src.size(), size_t(sw) * sh);
    ASSERT_EQ(dst.size(), size_t(dw) * dh);
    int bad = 0;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            // The source span that destination column x covers, both ends included. Shrinking 3
            // columns to 2 gives 0..1 for x = 0 and 1..2 for x = 1, so the middle column may serve
            // either. Enlarging 2 to 4 gives 0..0 for x = 1 and 1..1 for x = 2, a single candidate
            // each.
            const int x0 = x * sw / dw, x1 = ((x + 1) * sw - 1) / dw;
            const int y0 = y * sh / dh, y1 = ((y + 1) * sh - 1) / dh;
            bool found = false;
            for (int sy = y0; sy <= y1 && !found; ++sy)
                for (int sx = x0; sx <= x1 && !found; ++sx)
                    found = dst[size_t(y) * dw + x] == src[size_t(sy) * sw + sx];
            // Every mismatch is counted, but only the first five are printed, which keeps a wholly
            // wrong picture from flooding the log.
            if (!found && ++bad <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(bad, 0);
}

void ExpectMaskOfImage(const std::vector<COLORREF>& image, const std::vector<COLORREF>& mask) {
    ASSERT_EQ(image.size(), mask.size());
    int bad = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const COLORREF expected = image[i] == kBlack ? kWhite : kBlack;
        if (mask[i] != expected && ++bad <= 5) ADD_FAILURE() << "mask pixel " << i;
    }
    EXPECT_EQ(bad, 0);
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
        // Rows are stored bottom first: with height 2, y = 0 lands in stored row 1. At 4 bytes a
        // pixel each row is already a multiple of 4 bytes, so no padding is needed.
        uint8_t* row = image.pixels.data() + size_t(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            // Bytes go blue, green, red, the reverse of a COLORREF; the fourth stays 0 from the
            // assign above.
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
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(banner);
    return pixels;
}

void ServerImagesTest::SetUpTestSuite() {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.find_last_of('\\') + 1);
    // Loaded as data, the program gives access to its resources without running any of its code.
    // SetUp passes this handle on as server.instance, from which BannerPixels loads its bitmap.
    serverModule_ = LoadLibraryExA((dir + "VGServer.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test programs running at the same time out of each other's folders.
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
    FreshDirectory(scratch_);
    // RemoveDirectoryA only removes an empty directory, hence the FreshDirectory call before it.
    RemoveDirectoryA(scratch_.c_str());
}

void ServerImagesTest::SetUp() {
    ASSERT_NE(server.mainWindow, nullptr);
    // The server state is global, so what an earlier test changed is reset here before the next
    // one runs.
    server.instance = serverModule_;
    server.options = vg::OptionsRecord{};
    server.screenWidth = server.startWidth = GetSystemMetrics(SM_CXSCREEN);
    server.screenHeight = server.startHeight = GetSystemMetrics(SM_CYSCREEN);
    vg::DeleteImagePair();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Names of parameterised tests contain slashes, which Windows would take as folder separators:
    // Depths/CacheDepth.RoundTripsThroughTheNextStart/8Bits becomes
    // Depths.CacheDepth.RoundTripsThroughTheNextStart.8Bits.
    for (char& ch : name)
        if (ch == '/') ch = '.';
    folder_ = scratch_ + "\\" + name;
    ASSERT_TRUE(FreshDirectory(folder_));
}

void ServerImagesTest::TearDown() { vg::DeleteImagePair(); }

// Only describes the plant; no image is made here, so a test can still put an image file in place
// before it calls CreateStartImage.
void ServerImagesTest::UsePlant(const RECT& rect, const char* fileName, bool usePlantImages) {
    vg::PlantBuilder builder;
    builder.AddElement(-1);
    vg::Set(builder.Header(), vg::PlantHeader::flags, (usePlantImages ? vg::UsePlantImages : 0u) | vg::WelcomeShown);
    server.plant = builder.Build();
    server.plantRect = rect;
    const std::string path = ScratchPath(fileName);
    lstrcpynA(server.plantPath, path.c_str(), sizeof server.plantPath);
}

std::string ServerImagesTest::ScratchPath(const char* name) const {
    return folder_ + "\\" + name;
}

// Derived from server.plantPath, so UsePlant or a direct copy into that field has to come first.
std::string ServerImagesTest::ImagePath() const {
    std::string path;
    vg::PlantImagePath(server.plantPath, path);
    return path;
}

std::vector<COLORREF> ServerImagesTest::ImagePixels() const {
    return ReadPixels(server.imageDC, ImageWidth(), ImageHeight());
}

// Measured from the mask's own bitmap, not the image's, so that ExpectMaskOfImage can notice a
// differing pixel count.
std::vector<COLORREF> ServerImagesTest::MaskPixels() const {
    const SIZE size = BitmapSize(server.maskBitmap);
    return ReadPixels(server.maskDC, size.cx, size.cy);
}

}  // namespace vgtest
