// The GDI canvas against the software canvas: the same shapes and the same
// frame drawn by both must give the same pixels. On a difference the test
// says where, as a picture of both.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/frame.h"
#include "server/plant_file.h"
#include "simulation/advance.h"
#include "render/software_canvas.h"
#include "render/win32/gdi_canvas.h"
#include "tests/native/render_fixture.h"
#include "tests/wine/support/wine_support.h"

namespace vg {
namespace {

// A 32-bit top-down DIB section in a memory DC, cleared to black.
class DibPicture {
public:
    DibPicture(int32_t width, int32_t height) : width_(width), height_(height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height puts row 0 first in memory. With 32 bits per pixel the rows have no
        // padding, so pixel (x, y) is simply at y * width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // The former bitmap is kept because a bitmap must be out of the context before it can be
        // deleted.
        old_ = SelectObject(dc_, bitmap_);
        for (int32_t k = 0; k < width * height; k++) bits_[k] = 0;
    }
    ~DibPicture() {
        SelectObject(dc_, old_);
        // The pixel memory belongs to the DIB section and goes with it, so bits_ is never freed on
        // its own.
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // As a colour value: red | green << 8 | blue << 16.
    uint32_t Pixel(int32_t x, int32_t y) const {
        // GDI may hold drawing calls back in a batch. Without the flush the memory could still
        // show the picture from before them.
        GdiFlush();
        uint32_t v = bits_[y * width_ + x];
        // The DIB stores blue in the low byte, the canvases take red there. The colour 0x3080F0
        // lies in memory as 0x00F08030 and comes back as 0x3080F0.
        return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
    }

private:
    int32_t width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

// Pixels that differ, with a picture of both canvases (G GDI only,
// S software only, # both) when there are any.
int CountDifferences(const DibPicture& gdi, const SoftwareCanvas& soft, std::string& where) {
    int differ = 0;
    std::string picture;
    // The size comes from the software canvas, so the DIB must be made with the same one.
    for (int32_t y = 0; y < soft.Height(); y++) {
        for (int32_t x = 0; x < soft.Width(); x++) {
            uint32_t g = gdi.Pixel(x, y), s = soft.Pixel(x, y);
            if (g != s) differ++;
            // A dot is black in both, and X marks a pixel that both have lit but in different
            // colours.
            picture += g == s ? (g ? '#' : '.') : (g && !s ? 'G' : s && !g ? 'S' : 'X');
        }
        picture += '\n';
    }
    // Left untouched when the pictures agree, so callers pass in an empty string.
    if (differ) where = picture;
    return differ;
}

// With line set only the first two points are used, otherwise all points form one closed polygon.
struct Shape {
    std::string name;
    std::vector<PixelPoint> points;
    bool line;
};

std::vector<Shape> Shapes() {
    // Chosen for a canvas of 24 x 20. The bow tie and the star cross themselves, so both canvases
    // must also agree on the fill rule: the star's middle is filled by winding but not by
    // alternate. The degenerate ones enclose no area, yet must still match pixel for pixel.
    std::vector<Shape> shapes = {
        {"square", {{2, 2}, {12, 2}, {12, 9}, {2, 9}}, false},
        {"triangle", {{1, 1}, {20, 5}, {6, 17}}, false},
        {"thinSliver", {{0, 0}, {23, 3}, {22, 4}}, false},
        {"clockwise", {{3, 15}, {20, 15}, {11, 1}}, false},
        {"bowTie", {{0, 0}, {20, 16}, {20, 0}, {0, 16}}, false},
        {"star", {{12, 0}, {19, 18}, {2, 7}, {22, 7}, {5, 18}}, false},
        {"clipped", {{-5, -4}, {30, 3}, {10, 30}}, false},
        {"twoPoint", {{1, 12}, {19, 3}}, false},
        {"coincident", {{5, 5}, {5, 5}, {5, 5}}, false},
        {"degenerateRow", {{2, 6}, {9, 6}, {15, 6}}, false},
        {"zeroLengthLine", {{7, 7}, {7, 7}}, true},
        {"horizontalLine", {{3, 4}, {19, 4}}, true},
        {"verticalLineUp", {{5, 18}, {5, 2}}, true},
    };
    // Lines in every octant and on the diagonals, from the centre.
    const PixelPoint ends[] = {{22, 13}, {21, 18}, {16, 19}, {3, 19}, {1, 14}, {0, 4},  {5, 0},
                               {18, 1},  {23, 7},  {22, 10}, {12, 19}, {12, 0}, {0, 10}, {2, 0},
                               {22, 0},  {2, 20}, {22, 20}};
    int k = 0;
    // Ends with y = 20 lie one row below the picture, so those exact diagonals are clipped as
    // well.
    for (PixelPoint e : ends) shapes.push_back({"line" + std::to_string(k++), {{12, 10}, e}, true});
    // Random polygons from a fixed seed.
    uint32_t s = 2026;
    // Takes the upper 16 bits, reduces them modulo n and shifts by 2. next(28) gives -2 to 25 and
    // next(24) gives -2 to 21, so corners can lie up to two pixels outside on each side.
    auto next = [&s](int n) {
        s = s * 214013 + 2531011;
        return int32_t((s >> 16) % uint32_t(n)) - 2;
    };
    for (int r = 0; r < 40; r++) {
        Shape shape{"random" + std::to_string(r), {}, false};
        // Three to eight corners.
        int n = 3 + r % 6;
        // Braces evaluate from left to right, so x is always drawn before y and the shapes are the
        // same on every run.
        for (int c = 0; c < n; c++) shape.points.push_back({next(28), next(24)});
        shapes.push_back(shape);
    }
    return shapes;
}

TEST(GdiCanvas, DrawsTheSamePixelsAsTheSoftwareCanvas) {
    const int32_t w = 24, h = 20;
    int differing = 0;
    for (const Shape& shape : Shapes()) {
        // New pictures for each shape, so a difference belongs to the shape named in the message.
        // The canvas is declared after the DIB and is therefore destroyed while the context still
        // exists.
        DibPicture gdi(w, h);
        SoftwareCanvas soft(w, h);
        GdiCanvas canvas(gdi.Dc());
        Canvas* both[] = {&canvas, &soft};
        for (Canvas* c : both) {
            // The three bytes of the colour all differ, so swapped red and blue would show up as
            // X.
            if (shape.line)
                c->DrawLine(shape.points[0], shape.points[1], 0x3080F0);
            else
                c->FillPolygon(shape.points.data(), int(shape.points.size()), 0x3080F0);
        }
        std::string where;
        int n = CountDifferences(gdi, soft, where);
        if (n) differing++;
        EXPECT_EQ(n, 0) << shape.name << ":\n" << where;
    }
    std::printf("shapes differing: %d\n", differing);
}

// One canvas, many colours: every fill and line takes its own colour, never
// the one set for the face before, and the context gets its pen and brush
// back when the canvas goes.
TEST(GdiCanvas, EachFaceTakesItsOwnColour) {
    const int32_t w = 24, h = 20;
    DibPicture gdi(w, h);
    SoftwareCanvas soft(w, h);
    // Noted before the canvas exists, to be compared after the block below has destroyed it.
    HGDIOBJ pen = GetCurrentObject(gdi.Dc(), OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(gdi.Dc(), OBJ_BRUSH);
    {
        GdiCanvas canvas(gdi.Dc());
        Canvas* both[] = {&canvas, &soft};
        uint32_t color = 0x102030;
        int k = 0;
        for (const Shape& shape : Shapes()) {
            // Same colour twice in a row now and then, then a new one.
            if (k++ % 3 != 1) color = (color * 2654435761u + 0x0A0B0C) & 0xFFFFFF;
            // Black would not show on the cleared picture.
            if (color == 0) color = 0x0A0A0A;
            for (Canvas* c : both) {
                if (shape.line)
                    c->DrawLine(shape.points[0], shape.points[1], color);
                else
                    c->FillPolygon(shape.points.data(), int(shape.points.size()), color);
                // A pixel in another colour between two shapes must not change what the next one
                // is drawn with. Some first corners lie outside the picture, where both canvases
                // must ignore them.
                c->SetPixel(shape.points[0], color ^ 0x404040);
            }
        }
    }
    std::string where;
    // The shapes pile up in one picture, so a single comparison at the end covers them all.
    EXPECT_EQ(CountDifferences(gdi, soft, where), 0) << where;
    EXPECT_EQ(GetCurrentObject(gdi.Dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(gdi.Dc(), OBJ_BRUSH), brush);
}

TEST(GdiCanvas, SetPixelAndItsClipping) {
    DibPicture gdi(4, 3);
    GdiCanvas canvas(gdi.Dc());
    canvas.SetPixel({1, 2}, 0x0A0B0C);
    canvas.SetPixel({4, 0}, 0x0A0B0C);
    // Taken as a plain index, (4, 0) would land on (0, 1) and (-1, 0) in front of the buffer. The
    // count below finds a pixel that appears anywhere but at (1, 2).
    canvas.SetPixel({-1, 0}, 0x0A0B0C);
    EXPECT_EQ(gdi.Pixel(1, 2), 0x0A0B0Cu);
    int lit = 0;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) lit += gdi.Pixel(x, y) != 0;
    EXPECT_EQ(lit, 1);
}

TEST(GdiCanvas, DrawsAFrameAsTheSoftwareCanvasDoes) {
    using test::Corner;
    using test::Entry;
    test::RenderPlant fx;
    int32_t leafSet = fx.PlainColorSet(Entry(0, 40, 160, 30));
    int32_t edgeSet = fx.PlainColorSet(Entry(0, 200, 220, 90));
    // The faces have five, two, one and three corners, so the frame contains polygons, a line and
    // a single point.
    int32_t mesh = fx.Mesh(10,
                           {{0, -30, 0}, {0, 30, 0}, {0, 40, 80}, {0, 0, 120}, {0, -40, 80}, {5, 0, 60},
                            {-5, 10, 20}},
                           {{leafSet, {Corner(0, 1), Corner(1, 1), Corner(2, 1), Corner(3, 1), Corner(4, 1)}},
                            {edgeSet, {Corner(5), Corner(3, 1)}},
                            {edgeSet, {Corner(6, 2)}},
                            {leafSet, {Corner(0), Corner(6), Corner(1)}}});
    int32_t kind = fx.Kind(fx.Model(mesh));
    fx.Element(kind, Vec3{0, 0, 0});
    fx.Element(kind, Vec3{1, 6, 2});
    fx.Element(kind, Vec3{-1, -7, 1});
    Plant plant = fx.Build();

    // The picture size is taken from the frame only after Measure and Place, and both canvases are
    // made to that size before Draw.
    FrameBuilder frame(plant, FrameInputs{1000, 800, 6.0});
    ASSERT_TRUE(frame.Measure({nullptr, nullptr}));
    frame.Place();
    DibPicture gdi(frame.Width(), frame.Height());
    SoftwareCanvas soft(frame.Width(), frame.Height());
    GdiCanvas canvas(gdi.Dc());
    ASSERT_TRUE(frame.Draw(canvas, {nullptr, nullptr}));
    // The same frame is drawn a second time, so Draw must not use up or change what it draws from.
    ASSERT_TRUE(frame.Draw(soft, {nullptr, nullptr}));
    std::string where;
    EXPECT_EQ(CountDifferences(gdi, soft, where), 0) << where;
    int lit = 0;
    for (uint32_t v : soft.Pixels()) lit += v != 0;
    // Two empty pictures would agree as well, so the frame must really have drawn something.
    EXPECT_GT(lit, 100);

    // The mask as the server derives it: the image copied into a one-bit
    // bitmap with black as the background colour turns black into 1.
    const int32_t w = frame.Width(), h = frame.Height();
    HDC maskDC = CreateCompatibleDC(nullptr);
    HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(maskDC, maskBitmap);
    // For a copy from colour to one bit GDI looks at the background colour of the source context,
    // which is why it is set there and not on maskDC.
    SetBkColor(gdi.Dc(), RGB(0, 0, 0));
    BitBlt(maskDC, 0, 0, w, h, gdi.Dc(), 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a context.
    SelectObject(maskDC, old);
    // BITMAPINFO has room for one colour entry only, but GetDIBits writes two for a one-bit
    // picture.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    // DIB rows are padded to 32 bits: a width of 33 gives 64 / 32 * 4 = 8 bytes.
    const int32_t stride = (w + 31) / 32 * 4;
    std::vector<uint8_t> bits(size_t(stride) * h);
    ASSERT_EQ(GetDIBits(maskDC, maskBitmap, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS), h);
    DeleteObject(maskBitmap);
    DeleteDC(maskDC);
    std::vector<uint8_t> mask = soft.Mask();
    int maskDiffers = 0;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down
            // by 5.
            int bit = bits[size_t(y) * stride + x / 8] >> (7 - x % 8) & 1;
            // Entry 1 of the table is white: the transparent colour.
            bool white = info.colors[bit].rgbRed == 255;
            // The software mask must hold 1 exactly where the GDI mask is white, that is, where
            // the picture is black.
            maskDiffers += white != (mask[size_t(y) * w + x] == 1);
        }
    EXPECT_EQ(maskDiffers, 0);
}

// The species the native build compiled, grown for a while: every face a
// real plant has, drawn by both canvases.
TEST(GdiCanvas, DrawsGrownSpeciesAsTheSoftwareCanvasDoes) {
    std::string species = EnvPath("VG_SPECIES_DIR");
    int drawn = 0;
    for (const char* name : {"FERN", "ANTHURIUM"}) {
        std::string path = species + "\\" + name + ".PLT";
        Plant plant;
        // A species that does not load is passed over here, and the test is skipped only when none
        // could be drawn.
        if (LoadPlantFile(path.c_str(), plant) != 0) continue;
        // A fixed random state makes the 3000 steps of growth come out the same on each run.
        plant.randomState = 7;
        advancePlant(plant, 3000);
        FrameBuilder frame(plant, FrameInputs{1280, 1024, 1024 * Get(plant.header.data(), PlantHeader::pixelScaleFactor)});
        ASSERT_TRUE(frame.Measure({nullptr, nullptr}));
        frame.Place();
        DibPicture gdi(frame.Width(), frame.Height());
        SoftwareCanvas soft(frame.Width(), frame.Height());
        GdiCanvas canvas(gdi.Dc());
        ASSERT_TRUE(frame.Draw(canvas, {nullptr, nullptr}));
        ASSERT_TRUE(frame.Draw(soft, {nullptr, nullptr}));
        std::string where;
        int n = CountDifferences(gdi, soft, where);
        // Only the size goes into the message, since the picture would have one character for
        // every pixel of the frame.
        EXPECT_EQ(n, 0) << name << " (" << frame.Width() << " x " << frame.Height() << ")";
        std::printf("%s: %d x %d pixels, %d differ\n", name, int(frame.Width()), int(frame.Height()), n);
        drawn++;
    }
    if (drawn == 0) GTEST_SKIP() << "no compiled species in VG_SPECIES_DIR (" << species << ")";
}

}  // namespace
}  // namespace vg
