// The plant image file: its name, the writer's layout per depth, reading
// back, and files a reader must treat as missing.
#include <gtest/gtest.h>

#include "common/plant_image_name.h"
#include "render/image_file.h"
#include "simulation/plant_layout.h"

namespace vg {
namespace {

// Checks how a plant's file name becomes that of its image and how the image is stored and read
// again. The name is tested in a string form and in a buffer form with a size limit. For the
// contents, Picture makes an image with known pixels, WritePlantImage turns it into bytes, and the
// tests look at those bytes directly, hand them to ReadPlantImage, or damage a copy first and
// expect a refusal.
TEST(PlantImagePath, UpperCasedAndCutAtTheFirstPltOfTheFileName) {
    struct Case {
        const char* plant;
        bool has;
        const char* image;
    } cases[] = {
        {"C:\\Plants\\fern.plt", true, "C:\\PLANTS\\FERN.PIM"},
        {"C:\\x\\Ivy.PLT", true, "C:\\X\\IVY.PIM"},
        {"C:\\a.plt\\b.plt", true, "C:\\A.PLT\\B.PIM"},  // a folder's ".plt" is no plant's
        {"C:\\a.plt\\b.dat", false, ""},
        {"C:/x/Rose.Plt", true, "C:/X/ROSE.PIM"},
        {"C:\\x\\.plt", true, "C:\\X\\.PIM"},
        {"C:\\x\\fern.pltx", true, "C:\\X\\FERN.PIM"},
        {"C:\\x\\fern.dat", false, ""},
        {"C:\\x\\f\xe9rn.plt", true, "C:\\X\\F\xe9RN.PIM"},  // only a to z change
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string image = "unchanged";
        EXPECT_EQ(PlantImagePath(c.plant, image), c.has) << c.plant;
        // For a refused name only the return value is checked; what the string holds then is left
        // open.
        if (c.has) {
            EXPECT_EQ(image, c.image);
        }
    }
}

// The buffer form, which the control panel uses: a name that does not fit
// is refused whole, never cut.
TEST(PlantImageName, FitsTheBufferOrIsRefused) {
    // The result has 12 characters, so with its terminating zero it needs 13 bytes: 13 is accepted
    // and 12 refused. After a refusal the buffer holds an empty string.
    struct Case {
        const char* plant;
        size_t size;
        bool has;
        const char* image;
    } cases[] = {
        {"C:\\x\\Ivy.plt", 13, true, "C:\\X\\IVY.PIM"},
        {"C:\\x\\Ivy.plt", 12, false, ""},
        {"C:\\x\\Ivy.plt", 1, false, ""},
        {nullptr, 13, false, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so an empty string afterwards shows that the refusal wrote the
        // terminator itself.
        char out[32] = "unchanged";
        EXPECT_EQ(PlantImageName(c.plant, out, c.size), c.has) << c.size;
        EXPECT_STREQ(out, c.image) << c.size;
    }
}

// The colour table is a run of distinct greys, empty above 8 bits. The byte pattern repeats only
// after 256 bytes because 7 is odd, so shifted rows are noticed. It also fills the padding at the
// row ends.
PlantImage Picture(int32_t width, int32_t height, int bpp) {
    PlantImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = uint16_t(bpp);
    for (uint32_t k = 0; k < PlantImageColorCount(bpp); k++) image.colorTable.push_back(k * 0x010101);
    image.pixels.resize(size_t(PlantImageRowBytes(width, bpp)) * height);
    for (size_t k = 0; k < image.pixels.size(); k++) image.pixels[k] = uint8_t(k * 7 + 3);
    return image;
}

TEST(PlantImageFile, LayoutByDepth) {
    // The pixels start behind the 4-byte offset, the 40-byte header and four bytes per colour: at
    // 4 bits that is 4 + 40 + 16 * 4 = 108.
    struct Case {
        int bpp;
        uint32_t colors, bitsOffset;
    } cases[] = {{1, 2, 52}, {4, 16, 108}, {8, 256, 1068}, {16, 0, 44}, {24, 0, 44}, {32, 0, 44}};
    for (const Case& c : cases) {
        PlantImage image = Picture(13, 5, c.bpp);
        std::vector<uint8_t> file = WritePlantImage(image);
        ASSERT_GE(file.size(), 44u);
        // Skips the leading offset; from here the fields lie as in a BITMAPINFOHEADER.
        const uint8_t* h = file.data() + 4;
        EXPECT_EQ(LoadU32(file.data()), c.bitsOffset) << c.bpp;
        EXPECT_EQ(LoadU32(h), 40u);
        EXPECT_EQ(LoadU32(h + 4), 13u);
        EXPECT_EQ(LoadU32(h + 8), 5u);
        EXPECT_EQ(h[12] | h[13] << 8, 1);
        EXPECT_EQ(h[14] | h[15] << 8, c.bpp);
        EXPECT_EQ(LoadU32(h + 16), 0u);
        EXPECT_EQ(LoadU32(h + 32), c.colors);
        uint32_t imageSize = LoadU32(h + 20);
        EXPECT_EQ(file.size(), c.bitsOffset + imageSize);
        // Not an equality, since the writer may reserve more room than the padded rows take.
        EXPECT_GE(imageSize, PlantImageRowBytes(13, c.bpp) * 5) << c.bpp;
    }
}

TEST(PlantImageFile, ReservesTheRoomOfWholeBytesPerEightPixels) {
    // ((13 + 7) / 8) * bpp * 5
    EXPECT_EQ(PlantImageDataSize(13, 5, 8), 80u);
    // Two groups of eight pixels give 2 * 24 * 5 = 240 bytes, though the rows need only 40 * 5 =
    // 200.
    EXPECT_EQ(PlantImageDataSize(13, 5, 24), 240u);
    EXPECT_EQ(PlantImageDataSize(13, 5, 32), 320u);
    // At one bit per pixel that would be less than the padded rows.
    EXPECT_EQ(PlantImageDataSize(13, 5, 1), 20u);
}

// Comparing whole vectors also compares their lengths: at 24 bits the reader must return the 200
// bytes of the rows and not the 240 reserved in the file.
TEST(PlantImageFile, WrittenFileReadsBackToTheSamePixels) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        PlantImage image = Picture(13, 5, bpp);
        std::vector<uint8_t> file = WritePlantImage(image);
        PlantImage back;
        ASSERT_TRUE(ReadPlantImage(file.data(), file.size(), back)) << bpp;
        EXPECT_EQ(back.width, 13);
        EXPECT_EQ(back.height, 5);
        EXPECT_EQ(back.bitsPerPixel, bpp);
        EXPECT_EQ(back.colorTable, image.colorTable);
        EXPECT_EQ(back.pixels, image.pixels) << bpp;
    }
}

TEST(PlantImageFile, ShortOrUnexpectedFilesAreMissing) {
    std::vector<uint8_t> good = WritePlantImage(Picture(13, 5, 24));
    uint32_t rows = PlantImageRowBytes(13, 24) * 5;
    // Each change spoils one thing in a good file of 44 + 240 = 284 bytes. Sums must not wrap: an
    // offset of 0xFFFFFFF0 plus 200 bytes of rows is 184 in 32 bits, which would seem to lie
    // inside the file.
    struct Case {
        const char* name;
        void (*change)(std::vector<uint8_t>&);
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"headerCut", [](std::vector<uint8_t>& f) { f.resize(43); }},
        {"rowsCut", [](std::vector<uint8_t>& f) { f.resize(44 + PlantImageRowBytes(13, 24) * 5 - 1); }},
        {"headerSize", [](std::vector<uint8_t>& f) { StoreU32(f.data() + 4, 108); }},
        {"compressed", [](std::vector<uint8_t>& f) { StoreU32(f.data() + 20, 1); }},
        {"planes", [](std::vector<uint8_t>& f) { f[16] = 2; }},
        {"depth", [](std::vector<uint8_t>& f) { f[18] = 7; }},
        {"zeroWidth", [](std::vector<uint8_t>& f) { StoreU32(f.data() + 8, 0); }},
        {"topDown", [](std::vector<uint8_t>& f) { StoreU32(f.data() + 12, uint32_t(-5)); }},
        {"hugeHeight", [](std::vector<uint8_t>& f) { StoreU32(f.data() + 12, 0x7FFFFFFF); }},
        {"bitsOffsetPastEnd", [](std::vector<uint8_t>& f) { StoreU32(f.data(), 0xFFFFFFF0u); }},
        {"bitsOffsetInHeader", [](std::vector<uint8_t>& f) { StoreU32(f.data(), 20); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        std::vector<uint8_t> file = good;
        c.change(file);
        PlantImage image;
        EXPECT_FALSE(ReadPlantImage(file.data(), file.size(), image)) << c.name;
    }
    // The rows alone are enough; the zero padding after them may be missing.
    std::vector<uint8_t> rowsOnly(good.begin(), good.begin() + 44 + rows);
    PlantImage image;
    EXPECT_TRUE(ReadPlantImage(rowsOnly.data(), rowsOnly.size(), image));
}

// 256 entries need 1024 bytes, so the pixels may start at 1068 at the earliest. The offset of 1064
// is one entry short, and as it leaves more bytes for the rows, the file's length gives no reason
// to refuse it.
TEST(PlantImageFile, EightBitTableMustFitBeforeThePixels) {
    std::vector<uint8_t> file = WritePlantImage(Picture(4, 4, 8));
    StoreU32(file.data(), 44 + 4 * 255);  // bitsOffset inside the table
    PlantImage image;
    EXPECT_FALSE(ReadPlantImage(file.data(), file.size(), image));
}

}  // namespace
}  // namespace vg
