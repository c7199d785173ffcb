// The plant image cache on the GDI side: WriteImageCache at every bitmap
// depth, its name beside the plant file, a failed write, and the next start
// reading what the last one wrote.
#include "server_images_fixture.h"

#include "simulation/plant_layout.h"
#include "wine_support.h"

namespace vgtest {
namespace {

using vg::server;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return vg::LoadU32(b.data() + at); }
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

int ScreenDepth() {
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return depth;
}

// Colour of palette entry i of the test palettes: distinct, never black.
COLORREF PaletteColour(int i) { return RGB(10 + (i * 37) % 240, 10 + (i * 91) % 240, 250 - i % 240); }

// Makes a DIB section of the given depth the server's image (plantRect
// sized), painted with palette colours (or distinct ones above 8 bits).
void UseDibImage(int width, int height, int bpp) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bpp);
    info.header.biCompression = BI_RGB;
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    for (int i = 0; i < colours; ++i) {
        const COLORREF c = PaletteColour(i);
        info.colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 16 bits keep 5 per channel: use multiples of 8.
            const COLORREF c = colours ? PaletteColour((x + 3 * y) % colours)
                                       : RGB(8 * ((x + 2) % 32), 8 * ((y + 3) % 32), 128);
            SetPixel(dc, x, y, c);
        }
    }
    vg::DeleteImagePair();
    server.imageDC = dc;
    server.imageBitmap = bitmap;
}

// The Unix path of a Windows path under Wine; "" elsewhere.
std::string UnixPath(const std::string& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    // Through a generic function pointer: no warning for the cast.
    auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr) return "";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* unixPath = unixFileName(wide);
    if (unixPath == nullptr) return "";
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Runs server_images_writer for plantPath through the Unix shell with the
// given file size limit (ulimit -f, in blocks of 512 bytes) and waits for
// it to finish. False when it could not be run.
bool RunWriterWithSizeLimit(const std::string& plantPath, const char* limit, int width,
                            int height) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string writer(exe);
    writer.resize(writer.find_last_of('\\') + 1);
    writer = UnixPath(writer + "server_images_writer.exe");
    if (writer.empty()) return false;
    // An ignored SIGXFSZ turns writes past the limit into short writes.
    const std::string command = "Z:\\bin\\sh -c \"ulimit -f " + std::string(limit) +
                                "; trap '' XFSZ; unset GTEST_OUTPUT; exec wine '" + writer +
                                "' '" + plantPath + "' " + std::to_string(width) + " " +
                                std::to_string(height) + "\"";
    PROCESS_INFORMATION process;
    if (!StartProgram(command, SW_HIDE, &process)) return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Wine does not wait for a Unix program: the writer leaves a mark.
    const std::string done = plantPath + ".done";
    for (int i = 0; i < 400 && !FileExists(done); ++i) Sleep(50);
    return FileExists(done);
}

TEST_F(ServerImagesTest, ImageFileNameIsUpperCasedBesideThePlantFile) {
    UsePlant({0, 0, 6, 4}, "fern.plt", false);
    vg::CreateStartImage();
    vg::WriteImageCache();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(ScratchPath("*.pim").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "FERN.PIM");
    EXPECT_FALSE(FindNextFileA(find, &found)) << "one image file";
    FindClose(find);
    DeleteFileA(ImagePath().c_str());
}

TEST_F(ServerImagesTest, PlantPathWithoutPltHasNoImageFile) {
    UsePlant({0, 0, 6, 4}, "fern.dat", true);
    WriteBytes(ScratchPath("FERN.PIM"), vg::WritePlantImage(MakeImage32(6, 4, Distinct)));
    vg::CreateStartImage();
    for (COLORREF c : ImagePixels()) ASSERT_EQ(c, kBlack) << "nothing read";
    DeleteFileA(ScratchPath("FERN.PIM").c_str());
    vg::WriteImageCache();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(ScratchPath("*.pim").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "nothing written";
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(ServerImagesTest, ScreenDepthImageIsWrittenWithoutColourTable) {
    UsePlant({0, 0, 13, 7}, "screen.plt", false);
    vg::CreateStartImage();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            if (x != y) SetPixel(server.imageDC, x, y, Distinct(x, y));
    vg::WriteImageCache();

    const std::vector<uint8_t> file = FileBytes(ImagePath());
    ASSERT_GE(file.size(), 44u);
    const int bpp = ScreenDepth();
    ASSERT_GE(bpp, 16) << "the test display runs at 24 bits (32 under Wine)";
    EXPECT_EQ(U32(file, 0), 44u);
    EXPECT_EQ(U32(file, 4), 40u);
    EXPECT_EQ(U32(file, 8), 13u);
    EXPECT_EQ(U32(file, 12), 7u);
    EXPECT_EQ(U16(file, 16), 1);
    EXPECT_EQ(U16(file, 18), bpp);
    EXPECT_EQ(U32(file, 20), 0u);
    EXPECT_EQ(U32(file, 24), vg::PlantImageDataSize(13, 7, bpp));
    EXPECT_EQ(U32(file, 36), 0u);
    EXPECT_EQ(file.size(), 44u + U32(file, 24));

    vg::PlantImage image;
    ASSERT_TRUE(vg::ReadPlantImage(file.data(), file.size(), image));
    if (bpp == 32) {
        const std::vector<COLORREF> shown = ImagePixels();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(ImagePixel32(image, x, y), shown[size_t(y) * 13 + x]) << x << "," << y;
    }
}

struct DepthCase {
    int bpp;
    int width, height;
    uint32_t bitsOffset;
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.bpp << " bits"; }

class CacheDepth : public ServerImagesTest, public ::testing::WithParamInterface<DepthCase> {};

// Written at the image's depth and read back by the next start unchanged.
TEST_P(CacheDepth, RoundTripsThroughTheNextStart) {
    const DepthCase& c = GetParam();
    const RECT rect = {40, 40, 40 + c.width, 40 + c.height};
    UsePlant(rect, "depth.plt", true);
    UseDibImage(c.width, c.height, c.bpp);
    ASSERT_EQ(BitmapDepth(server.imageBitmap), c.bpp);
    const std::vector<COLORREF> written = ImagePixels();
    vg::WriteImageCache();
    vg::DeleteImagePair();

    const std::vector<uint8_t> file = FileBytes(ImagePath());
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(U32(file, 0), c.bitsOffset);
    EXPECT_EQ(U32(file, 36), c.bpp < 16 ? 1u << c.bpp : 0u);
    EXPECT_EQ(U16(file, 18), c.bpp);
    EXPECT_EQ(file.size(), c.bitsOffset + U32(file, 24));
    for (uint32_t i = 0; c.bpp <= 8 && i < (1u << c.bpp); ++i) {
        const COLORREF colour = PaletteColour(int(i));
        ASSERT_EQ(U32(file, 44 + 4 * i),
                  uint32_t(GetBValue(colour)) | GetGValue(colour) << 8 | GetRValue(colour) << 16)
            << "entry " << i;
    }

    vg::CreateStartImage();
    ASSERT_EQ(ImageWidth(), c.width);
    EXPECT_EQ(ImagePixels(), written);
}

INSTANTIATE_TEST_SUITE_P(Depths, CacheDepth,
                         ::testing::Values(DepthCase{1, 5, 3, 52}, DepthCase{4, 7, 3, 108},
                                           DepthCase{8, 9, 4, 1068}, DepthCase{16, 6, 5, 44},
                                           DepthCase{24, 5, 3, 44}, DepthCase{32, 7, 2, 44}),
                         [](const auto& info) { return std::to_string(info.param.bpp) + "Bits"; });

TEST_F(ServerImagesTest, EightBitFileHasFullColourTableAndIsRead) {
    UsePlant({0, 0, 4, 2}, "eight.plt", true);
    vg::PlantImage picture;
    picture.width = 4;
    picture.height = 2;
    picture.bitsPerPixel = 8;
    for (int i = 0; i < 256; ++i) {
        const COLORREF c = PaletteColour(i);
        picture.colorTable.push_back(uint32_t(GetBValue(c)) | GetGValue(c) << 8 | GetRValue(c) << 16);
    }
    // Bottom row first: indices 200..203, then 10..13 for the top row.
    picture.pixels = {200, 201, 202, 203, 10, 11, 12, 13};
    const std::vector<uint8_t> file = vg::WritePlantImage(picture);
    ASSERT_GE(file.size(), 1068u);
    EXPECT_EQ(U32(file, 0), 1068u);
    EXPECT_EQ(U32(file, 36), 256u);
    ASSERT_TRUE(WriteBytes(ImagePath(), file));

    vg::CreateStartImage();
    const std::vector<COLORREF> expected = {PaletteColour(10),  PaletteColour(11),
                                            PaletteColour(12),  PaletteColour(13),
                                            PaletteColour(200), PaletteColour(201),
                                            PaletteColour(202), PaletteColour(203)};
    EXPECT_EQ(ImagePixels(), expected);
}

struct LimitCase {
    const char* name;
    const char* sizeLimit;  // ulimit -f
    bool fileLeft;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class CacheWriteLimit : public ServerImagesTest, public ::testing::WithParamInterface<LimitCase> {};

// 100 x 100 pixels of 4 bytes: a limit of 4 blocks lets the bits offset and
// the header through and cuts the pixel data short.
TEST_P(CacheWriteLimit, FailedWriteLeavesNoFile) {
    const LimitCase& c = GetParam();
    const std::string plantPath = ScratchPath("limited.plt");
    lstrcpynA(server.plantPath, plantPath.c_str(), sizeof server.plantPath);
    if (!RunWriterWithSizeLimit(plantPath, c.sizeLimit, 100, 100))
        GTEST_SKIP() << "needs Wine and a Unix shell";
    EXPECT_EQ(FileExists(ImagePath()), c.fileLeft);
    if (c.fileLeft) {
        EXPECT_EQ(FileBytes(ImagePath()).size(), 44u + vg::PlantImageDataSize(100, 100, ScreenDepth()));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, CacheWriteLimit,
                         ::testing::Values(LimitCase{"Unlimited", "unlimited", true},
                                           LimitCase{"PixelsCutShort", "4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerImagesTest, ReadOnlyImageFileIsReplaced) {
    UsePlant({0, 0, 8, 8}, "readonly.plt", false);
    vg::CreateStartImage();
    ASSERT_TRUE(WriteBytes(ImagePath(), std::vector<uint8_t>(10, 1)));
    SetFileAttributesA(ImagePath().c_str(), FILE_ATTRIBUTE_READONLY);
    vg::WriteImageCache();
    EXPECT_EQ(GetFileAttributesA(ImagePath().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(FileBytes(ImagePath()).size(), 44u + vg::PlantImageDataSize(8, 8, BitmapDepth(server.imageBitmap)));
}

TEST_F(ServerImagesTest, UnreadableImageWritesNothing) {
    UsePlant({0, 0, 8, 8}, "noimage.plt", false);
    ASSERT_TRUE(WriteBytes(ImagePath(), std::vector<uint8_t>(10, 7)));
    vg::WriteImageCache();  // no pair at all
    EXPECT_EQ(FileBytes(ImagePath()), std::vector<uint8_t>(10, 7));
    DeleteFileA(ImagePath().c_str());
}

// A server that ends before its first frame saves the start image with the
// banner; the next start shows that picture again.
TEST_F(ServerImagesTest, BannerPictureOfAnEarlyShutdownIsTheNextStartImage) {
    UsePlant({200, 100, 260, 120}, "early.plt", true);
    vg::CreateStartImage();
    vg::ShowDrawingBanner();
    const RECT grown = server.plantRect;
    const std::vector<COLORREF> shown = ImagePixels();
    vg::WriteImageCache();
    vg::DeleteImagePair();

    server.plantRect = grown;
    vg::CreateStartImage();
    EXPECT_EQ(ImagePixels(), shown);
    ExpectMaskOfImage(ImagePixels(), MaskPixels());
}

}  // namespace
}  // namespace vgtest
