// The image pair on the GDI side: the start image (blank or the cached
// picture stretched with COLORONCOLOR), the drawing banner and the growth of
// small plants around it, RescaleImage and the screen-format mask.
#include "server_images_fixture.h"

#include "resources/vgserver_ids.h"

namespace vgtest {
namespace {

using vg::server;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Paints the image only and leaves the mask as it was, so a later mask that fits the new colour
// must have been derived again. The rectangle starts at 0,0 because the bitmap has its own
// coordinates, not the screen's.
void FillImage(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all = {0, 0, Width(server.plantRect), Height(server.plantRect)};
    FillRect(server.imageDC, &all, brush);
    DeleteObject(brush);
}

void WritePim(const std::string& path, const vg::PlantImage& image) {
    ASSERT_TRUE(WriteBytes(path, vg::WritePlantImage(image)));
}

TEST_F(ServerImagesTest, StartImageIsBlankAndIgnoresCacheWithoutUsePlantImages) {
    UsePlant({10, 20, 60, 45}, "blank.plt", false);
    // A readable file is in place, so the blank image below comes from the option being off and
    // not from a missing picture.
    WritePim(ImagePath(), MakeImage32(4, 4, Distinct));
    vg::CreateStartImage();
    ASSERT_EQ(ImageWidth(), 50);
    ASSERT_EQ(ImageHeight(), 25);
    EXPECT_EQ(BitmapSize(server.maskBitmap).cx, 50);
    EXPECT_EQ(BitmapDepth(server.maskBitmap), 1);
    for (COLORREF c : ImagePixels()) ASSERT_EQ(c, kBlack);
    for (COLORREF c : MaskPixels()) ASSERT_EQ(c, kWhite) << "transparent until the banner";
}

struct StretchCase {
    const char* name;
    int fileWidth, fileHeight, rectWidth, rectHeight;
};
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StartImageStretch : public ServerImagesTest,
                          public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StartImageStretch, CachedPictureFillsImageWithRepeatedOrDroppedPixels) {
    const StretchCase& c = GetParam();
    UsePlant({100, 50, 100 + c.rectWidth, 50 + c.rectHeight}, "fern.plt", true);
    // One black pixel in the picture: transparent in the mask.
    auto colour = [](int x, int y) { return x == 1 && y == 1 ? kBlack : Distinct(x, y); };
    const vg::PlantImage picture = MakeImage32(c.fileWidth, c.fileHeight, colour);
    WritePim(ImagePath(), picture);
    vg::CreateStartImage();
    ASSERT_EQ(ImageWidth(), c.rectWidth);
    ASSERT_EQ(ImageHeight(), c.rectHeight);
    // Built from the colour function, row by row from the top, so it does not depend on how the
    // file stores its rows.
    std::vector<COLORREF> source;
    for (int y = 0; y < c.fileHeight; ++y)
        for (int x = 0; x < c.fileWidth; ++x) source.push_back(colour(x, y));
    const std::vector<COLORREF> image = ImagePixels();
    // COLORONCOLOR repeats or drops whole rows and columns without blending, so a result pixel
    // must be one of the source colours. In Twice, 6 by 4 to 12 by 8, a source pixel becomes a
    // block of 2 by 2.
    ExpectNearestCopy(source, c.fileWidth, c.fileHeight, image, c.rectWidth, c.rectHeight);
    ExpectMaskOfImage(image, MaskPixels());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StartImageStretch,
    ::testing::Values(StretchCase{"SameSize", 6, 4, 6, 4}, StretchCase{"Twice", 6, 4, 12, 8},
                      StretchCase{"ThreeTimesWider", 5, 4, 15, 4},
                      StretchCase{"Half", 12, 8, 6, 4}, StretchCase{"Uneven", 7, 5, 10, 13}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFileCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class StartImageBadCache : public ServerImagesTest,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(StartImageBadCache, IsTreatedAsMissing) {
    UsePlant({0, 0, 8, 8}, "bad.plt", true);
    // The file starts out valid and of the right size, so the one change made by spoil is all that
    // can cause its rejection.
    std::vector<uint8_t> bytes = vg::WritePlantImage(MakeImage32(8, 8, Distinct));
    GetParam().spoil(bytes);
    ASSERT_TRUE(WriteBytes(ImagePath(), bytes));
    vg::CreateStartImage();
    ASSERT_EQ(ImageWidth(), 8);
    for (COLORREF c : ImagePixels()) ASSERT_EQ(c, kBlack);
}

// The offsets are those of a BITMAPINFOHEADER that begins at byte 4: its size field is at 4 and
// its compression field at 20. Cutting to 30 bytes ends inside that header, which needs 4 + 40 =
// 44; ShortPixels leaves the pixel data one byte short.
INSTANTIATE_TEST_SUITE_P(
    Files, StartImageBadCache,
    ::testing::Values(
        BadFileCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        BadFileCase{"ShortHeader", [](std::vector<uint8_t>& b) { b.resize(30); }},
        BadFileCase{"ShortPixels", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        BadFileCase{"Compressed", [](std::vector<uint8_t>& b) { b[20] = 1; }},
        BadFileCase{"WrongHeaderSize", [](std::vector<uint8_t>& b) { b[4] = 12; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerImagesTest, StartImageWithoutCacheFileIsBlank) {
    UsePlant({0, 0, 9, 7}, "nocache.plt", true);
    vg::CreateStartImage();
    ASSERT_EQ(ImageWidth(), 9);
    for (COLORREF c : ImagePixels()) ASSERT_EQ(c, kBlack);
}

TEST_F(ServerImagesTest, BannerResourceIsEightBitGreyWithoutBlack) {
    HRSRC found = FindResourceA(server.instance, MAKEINTRESOURCEA(IDB_DRAWING_BANNER),
                                MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    ASSERT_NE(found, nullptr);
    // A bitmap resource is a packed DIB without a file header, so the BITMAPINFO starts at its
    // first byte. Resource memory belongs to the module and is not freed.
    const auto* info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(server.instance, found)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biWidth, 112);
    EXPECT_EQ(info->bmiHeader.biHeight, 32);
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(info->bmiHeader.biCompression, DWORD(BI_RGB));
    // In a BITMAPINFOHEADER a biClrUsed of 0 stands for the full palette, 256 entries at 8 bits.
    const DWORD colours = info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 256;
    EXPECT_EQ(colours, 256u);
    for (DWORD i = 0; i < colours; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        // Black in the image means transparent in the mask, so a black palette entry would leave
        // holes in the banner.
        EXPECT_TRUE(q.rgbRed >= 10 && q.rgbGreen >= 10 && q.rgbBlue >= 10) << "entry " << i;
    }

    const std::vector<COLORREF> pixels = BannerPixels();
    ASSERT_EQ(pixels.size(), 112u * 32u);
    int letters = 0;
    for (COLORREF c : pixels) {
        ASSERT_NE(c, kBlack);
        ASSERT_EQ(GetRValue(c), GetGValue(c));  // grey
        ASSERT_EQ(GetGValue(c), GetBValue(c));
        if (c == RGB(10, 10, 10)) ++letters;
    }
    EXPECT_GT(letters, 100) << "near-black letters";
}

struct GrowCase {
    const char* name;
    RECT rect;
    RECT grown;
};
void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.name; }

class BannerGrowth : public ServerImagesTest, public ::testing::WithParamInterface<GrowCase> {};

// A side shorter than the banner's 112 by 32 grows to that size, half on either end, and the
// corners are then truncated to whole pixels. NarrowerAndLower is 50 by 21: the halves are 31 and
// 5.5, so left is 100 - 31 = 69, right 181, top 94.5 cut to 94 and bottom 126.5 cut to 126.
TEST_P(BannerGrowth, SmallPlantGrowsByHalfTheDifferenceWithBannerCentred) {
    const GrowCase& c = GetParam();
    UsePlant(c.rect, "small.plt", false);
    vg::CreateStartImage();
    const COLORREF leaf = RGB(40, 160, 40);
    FillImage(leaf);
    vg::ShowDrawingBanner();

    EXPECT_EQ(server.plantRect.left, c.grown.left);
    EXPECT_EQ(server.plantRect.top, c.grown.top);
    EXPECT_EQ(server.plantRect.right, c.grown.right);
    EXPECT_EQ(server.plantRect.bottom, c.grown.bottom);
    const int w = Width(c.rect), h = Height(c.rect);
    const int width = w > 112 ? w : 112, height = h > 32 ? h : 32;
    ASSERT_EQ(ImageWidth(), width);
    ASSERT_EQ(ImageHeight(), height);
    ASSERT_EQ(BitmapSize(server.maskBitmap).cx, width);
    ASSERT_EQ(BitmapSize(server.maskBitmap).cy, height);

    // Banner in the middle, the old picture at half the growth, black
    // around it.
    const std::vector<COLORREF> banner = BannerPixels();
    ASSERT_FALSE(banner.empty());
    const int bx = int((width - 112) * 0.5), by = int((height - 32) * 0.5);
    // The offset inside the image is truncated separately from the rectangle. In
    // OddWidthDifference half the growth is 30.5: left becomes 69 and the offset 30, so the old
    // picture begins at 99 on the screen, one pixel left of where it was.
    const int ox = int((width - w) * 0.5), oy = int((height - h) * 0.5);
    const std::vector<COLORREF> image = ImagePixels();
    int bad = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF expected = kBlack;
            // The banner is tested first because it covers the old picture where the two overlap.
            if (x >= bx && x < bx + 112 && y >= by && y < by + 32)
                expected = banner[size_t(y - by) * 112 + (x - bx)];
            else if (x >= ox && x < ox + w && y >= oy && y < oy + h)
                expected = leaf;
            // Only the first five wrong pixels are reported one by one; the count after the loops
            // covers the rest.
            if (image[size_t(y) * width + x] != expected && ++bad <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(bad, 0);
    ExpectMaskOfImage(image, MaskPixels());
}

// In OddAcrossTheOrigin the halves are 36.5 and 11.5, so -56.5 becomes -56 and 55.5 becomes 55.
// The rectangle is then 111 by 31 while the pair is 112 by 32.
INSTANTIATE_TEST_SUITE_P(
    Rects, BannerGrowth,
    ::testing::Values(
        GrowCase{"NarrowerAndLower", {100, 100, 150, 121}, {69, 94, 181, 126}},
        GrowCase{"OddWidthDifference", {100, 100, 151, 140}, {69, 100, 181, 140}},
        GrowCase{"OnlyLower", {10, 10, 210, 30}, {10, 4, 210, 36}},
        GrowCase{"AcrossTheOrigin", {-20, -5, 20, 5}, {-56, -16, 56, 16}},
        // Truncation toward zero: both sides move toward the origin.
        GrowCase{"OddAcrossTheOrigin", {-20, -4, 19, 5}, {-56, -15, 55, 16}},
        GrowCase{"LargeEnough", {0, 0, 200, 100}, {0, 0, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerImagesTest, BannerWithoutResourceLeavesPairAlone) {
    UsePlant({0, 0, 20, 10}, "nores.plt", false);
    vg::CreateStartImage();
    const HDC image = server.imageDC, mask = server.maskDC;
    server.instance = GetModuleHandleA(nullptr);  // the test program has no banner
    vg::ShowDrawingBanner();
    EXPECT_EQ(server.imageDC, image);
    EXPECT_EQ(server.maskDC, mask);
    // The rectangle must not grow to 112 when there is no banner to make room for.
    EXPECT_EQ(Width(server.plantRect), 20);
    for (COLORREF c : MaskPixels()) ASSERT_EQ(c, kWhite) << "nothing shows";
}

struct RescaleCase {
    const char* name;
    int width, height, newWidth, newHeight;
};
void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.name; }

class Rescale : public ServerImagesTest, public ::testing::WithParamInterface<RescaleCase> {};

TEST_P(Rescale, StretchesImageAndDerivesMask) {
    const RescaleCase& c = GetParam();
    UsePlant({30, 30, 30 + c.width, 30 + c.height}, "rescale.plt", false);
    vg::CreateStartImage();
    // Pixels whose x + y is divisible by 3, such as 0,0 and 1,2, stay black, so the source has
    // transparent spots and the mask is not uniform.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if ((x + y) % 3 != 0) SetPixel(server.imageDC, x, y, Distinct(x, y));
    // Read back from the context, so that any rounding of colours by the bitmap format is in both
    // pictures.
    const std::vector<COLORREF> before = ImagePixels();
    const RECT rect = {5, 5, 5 + c.newWidth, 5 + c.newHeight};
    vg::RescaleImage(rect);
    EXPECT_EQ(Width(server.plantRect), c.width) << "the caller sets plantRect";
    ASSERT_EQ(ImageWidth(), c.newWidth);
    ASSERT_EQ(ImageHeight(), c.newHeight);
    server.plantRect = rect;
    const std::vector<COLORREF> after = ImagePixels();
    ExpectNearestCopy(before, c.width, c.height, after, c.newWidth, c.newHeight);
    ExpectMaskOfImage(after, MaskPixels());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Rescale,
                         ::testing::Values(RescaleCase{"Twice", 20, 10, 40, 20},
                                           RescaleCase{"Half", 20, 10, 10, 5},
                                           RescaleCase{"Taller", 9, 9, 9, 27}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerImagesTest, MakeMaskColourIsScreenFormatWhiteWhereMaskIsOne) {
    HDC screen = GetDC(nullptr);
    const int screenDepth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 4, 1, 1, nullptr);
    SelectObject(dc, bitmap);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, (x + y) % 2 ? kWhite : kBlack);
    // MakeMaskColour overwrites both variables through the pointers, so the old handles are kept
    // to check that they were deleted.
    HDC oldDC = dc;
    HBITMAP oldBitmap = bitmap;
    vg::MakeMaskColour(&dc, &bitmap, 8, 4);
    ASSERT_NE(dc, oldDC);
    EXPECT_EQ(GetObjectType(oldDC), 0u) << "old context deleted";
    EXPECT_EQ(GetObjectType(oldBitmap), 0u) << "old bitmap deleted";
    EXPECT_EQ(BitmapDepth(bitmap), screenDepth);
    const std::vector<COLORREF> pixels = ReadPixels(dc, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[size_t(y) * 8 + x], (x + y) % 2 ? kWhite : kBlack) << x << "," << y;
    // Context first: DeleteObject fails on a bitmap that is still selected into one. After the
    // call the test owns the new pair.
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// Follows one pair through three steps that build a mask: start image, banner and rescaling. Each
// of them has to keep the screen format.
TEST_F(ServerImagesTest, CompatibilityModeMasksAreScreenFormat) {
    server.options.compatibilityMode = 1;
    // 60 by 20 is smaller than the banner, so ShowDrawingBanner has to build a larger pair as
    // well.
    UsePlant({0, 0, 60, 20}, "compat.plt", true);
    // The two black columns of six become 20 transparent columns of 60 when the picture is
    // stretched tenfold.
    auto colour = [](int x, int y) { return x < 2 ? kBlack : Distinct(x, y); };
    WritePim(ImagePath(), MakeImage32(6, 2, colour));
    vg::CreateStartImage();
    EXPECT_GT(BitmapDepth(server.maskBitmap), 1);
    ExpectMaskOfImage(ImagePixels(), MaskPixels());

    vg::ShowDrawingBanner();
    EXPECT_GT(BitmapDepth(server.maskBitmap), 1);
    ExpectMaskOfImage(ImagePixels(), MaskPixels());

    vg::RescaleImage(RECT{0, 0, 120, 40});
    server.plantRect = RECT{0, 0, 120, 40};
    EXPECT_GT(BitmapDepth(server.maskBitmap), 1);
    ExpectMaskOfImage(ImagePixels(), MaskPixels());
}

TEST_F(ServerImagesTest, DeleteImagePairFreesBothHalves) {
    UsePlant({0, 0, 10, 10}, "delete.plt", false);
    vg::CreateStartImage();
    // Copied because DeleteImagePair sets the server's fields to null.
    const HDC image = server.imageDC;
    const HBITMAP maskBitmap = server.maskBitmap;
    vg::DeleteImagePair();
    EXPECT_EQ(server.imageDC, nullptr);
    EXPECT_EQ(server.maskBitmap, nullptr);
    EXPECT_EQ(GetObjectType(image), 0u);
    EXPECT_EQ(GetObjectType(maskBitmap), 0u);
    vg::DeleteImagePair();  // twice is harmless
}

}  // namespace
}  // namespace vgtest
