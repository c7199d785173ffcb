// RenderFrame on the server's state: the new pair handed over with the
// frame's rectangle, its mask, the shared edit rectangle, and the frames
// that must leave the shown pair alone (abandoned, screen mode changed).
#include "server_images_fixture.h"

#include "common/wallglint_win32.h"
#include "render/frame.h"
#include "render/software_canvas.h"
#include "server/plant_file.h"
#include "simulation/plant_layout.h"
#include "tests/native/render_fixture.h"
#include "wine_support.h"

namespace vgtest {
namespace {

using vg::server;
using vg::test::Corner;
using vg::test::Entry;

// Two overlapping elements of a leaf-shaped mesh with an edge and a dot.
vg::Plant LeafPlant() {
    vg::test::RenderPlant fx;
    const int32_t leafSet = fx.PlainColorSet(Entry(0, 40, 160, 30));
    const int32_t edgeSet = fx.PlainColorSet(Entry(0, 200, 220, 90));
    // Faces name vertices by index: a pentagon over 0 to 4, a line of two corners, a dot of one
    // and a triangle over 0, 6 and 1, so one mesh takes in several corner counts.
    const int32_t mesh = fx.Mesh(
        10, {{0, -30, 0}, {0, 30, 0}, {0, 40, 80}, {0, 0, 120}, {0, -40, 80}, {5, 0, 60}, {-5, 10, 20}},
        {{leafSet, {Corner(0, 1), Corner(1, 1), Corner(2, 1), Corner(3, 1), Corner(4, 1)}},
         {edgeSet, {Corner(5), Corner(3, 1)}},
         {edgeSet, {Corner(6, 2)}},
         {leafSet, {Corner(0), Corner(6), Corner(1)}}});
    const int32_t kind = fx.Kind(fx.Model(mesh));
    fx.Element(kind, vg::Vec3{0, 0, 0});
    fx.Element(kind, vg::Vec3{1, 6, 2});
    return fx.Build();
}

// Only elements whose model is hidden: no vertex at all.
vg::Plant HiddenPlant() {
    vg::test::RenderPlant fx;
    fx.Element(fx.Kind(fx.Model(0)), vg::Vec3{0, 0, 0});
    return fx.Build();
}

// The frame as the renderer alone draws it, on a copy of the plant.
struct ExpectedFrame {
    RECT rect;
    // Left empty when Measure fails, which lets a test tell a missing frame from a black one.
    std::vector<COLORREF> pixels;
};

// Takes screen size and pixel scale from server, so Start must have run before it. Its result
// comes from the renderer's own steps without any GDI bitmap, so a difference shows that
// RenderFrame changed pixels or placement on the way.
ExpectedFrame DrawAlone(const vg::Plant& plant) {
    // FrameBuilder works on the copy, so nothing it may write reaches the server's plant that
    // RenderFrame draws next.
    vg::Plant copy = plant;
    vg::FrameBuilder frame(copy, vg::FrameInputs{server.screenWidth, server.screenHeight,
                                                 server.pixelScale});
    ExpectedFrame expected{};
    if (!frame.Measure({nullptr, nullptr})) return expected;
    frame.Place();
    const vg::FrameRect r = frame.Rect();
    expected.rect = RECT{r.left, r.top, r.right, r.bottom};
    vg::SoftwareCanvas canvas(frame.Width(), frame.Height());
    // An empty frame skips the drawing but still returns the canvas as it was created, with its
    // full size.
    if (!frame.Empty()) frame.Draw(canvas, {nullptr, nullptr});
    expected.pixels.assign(canvas.Pixels().begin(), canvas.Pixels().end());
    return expected;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class RenderFrameTest : public ServerImagesTest {
protected:
    void SetUp() override {
        ServerImagesTest::SetUp();
        // The first shown pair is 40 by 30 pixels; false leaves the cached picture out, so it
        // starts blank.
        UsePlant({300, 300, 340, 330}, "frame.plt", false);
        // Repeat and Stop in this field make RenderFrame abandon its frame, so the default is the
        // command that lets it finish.
        server.workerCommand = vg::Cycle;
        server.redrawPending = true;
        server.colourDepth = server.startDepth = 32;
    }

    // Installs plant with a start image for the old rectangle.
    void Start(vg::Plant plant) {
        // The plant goes in first because the scale below is read from its header.
        server.plant = std::move(plant);
        // The scale follows the screen height: a factor of 0.01 on a screen 768 pixels high gives
        // 7.68.
        server.pixelScale =
            server.screenHeight * vg::Get(server.plant.header.data(), vg::PlantHeader::pixelScaleFactor);
        // Uses the current plantRect, so a second call in one test sizes the pair by the rectangle
        // the last frame left.
        vg::CreateStartImage();
        oldImage_ = server.imageDC;
        oldMaskBitmap_ = server.maskBitmap;
        oldRect_ = server.plantRect;
    }

    // An abandoned frame counts as still owed: besides the same handles and rectangle,
    // redrawPending has to stay true.
    void ExpectPairUntouched() {
        EXPECT_EQ(server.imageDC, oldImage_);
        EXPECT_EQ(server.maskBitmap, oldMaskBitmap_);
        EXPECT_TRUE(SameRect(server.plantRect, oldRect_));
        EXPECT_TRUE(server.redrawPending);
    }

    // Plain copies of handles the server owns: after a successful RenderFrame they name deleted
    // objects and serve only for comparison and GetObjectType.
    HDC oldImage_ = nullptr;
    HBITMAP oldMaskBitmap_ = nullptr;
    RECT oldRect_ = {};
};

TEST_F(RenderFrameTest, HandsOverTheFrameWithItsRectangleAndMask) {
    Start(LeafPlant());
    const ExpectedFrame expected = DrawAlone(server.plant);
    ASSERT_FALSE(expected.pixels.empty());
    vg::RenderFrame();

    EXPECT_TRUE(SameRect(server.plantRect, expected.rect));
    // Sizes are checked first because two pictures of different shape can hold the same number of
    // pixels.
    ASSERT_EQ(ImageWidth(), expected.rect.right - expected.rect.left);
    ASSERT_EQ(ImageHeight(), expected.rect.bottom - expected.rect.top);
    const std::vector<COLORREF> image = ImagePixels();
    EXPECT_EQ(image, expected.pixels);
    int plant = 0;
    for (COLORREF c : image) plant += c != kBlack;
    // Two all-black pictures would also compare equal, so a minimum of visible pixels is required.
    EXPECT_GT(plant, 100);
    ExpectMaskOfImage(image, MaskPixels());
    EXPECT_EQ(BitmapDepth(server.maskBitmap), 1);
    EXPECT_FALSE(server.redrawPending);
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(oldImage_), 0u) << "old image context deleted";
    EXPECT_EQ(GetObjectType(oldMaskBitmap_), 0u) << "old mask bitmap deleted";
}

TEST_F(RenderFrameTest, CompatibilityModeHandsOverAScreenFormatMask) {
    server.options.compatibilityMode = 1;
    Start(LeafPlant());
    vg::RenderFrame();
    EXPECT_GT(BitmapDepth(server.maskBitmap), 1);
    ExpectMaskOfImage(ImagePixels(), MaskPixels());
}

struct KeptCase {
    const char* name;
    LONG command;
    bool screenChanged;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class RenderFrameKeeps : public RenderFrameTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(RenderFrameKeeps, TheShownPair) {
    const KeptCase& c = GetParam();
    Start(LeafPlant());
    server.workerCommand = c.command;
    // Changed only after Start, so the shown pair belongs to the old width; one pixel of
    // difference is enough to drop the frame.
    if (c.screenChanged) server.screenWidth = server.startWidth + 1;
    vg::RenderFrame();
    ExpectPairUntouched();
    EXPECT_NE(GetObjectType(oldImage_), 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, RenderFrameKeeps,
                         ::testing::Values(KeptCase{"AbandonedForRepeat", vg::Repeat, false},
                                           KeptCase{"AbandonedForStop", vg::Stop, false},
                                           KeptCase{"ScreenModeChanged", vg::Cycle, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderFrameTest, ScreenModeChangeIsIgnoredWithFollowScreenMode) {
    Start(LeafPlant());
    server.options.followScreenMode = 1;
    // The same change that drops the frame in the ScreenModeChanged case; the option makes
    // RenderFrame finish it.
    server.screenWidth = server.startWidth + 1;
    vg::RenderFrame();
    EXPECT_NE(server.imageDC, oldImage_);
    EXPECT_FALSE(server.redrawPending);
}

TEST_F(RenderFrameTest, PlantWithoutVertexBecomesATransparentTwoByTwoPicture) {
    Start(HiddenPlant());
    vg::RenderFrame();
    const double anchorX = vg::Get(server.plant.header.data(), vg::PlantHeader::anchorX);
    const double anchorY = vg::Get(server.plant.header.data(), vg::PlantHeader::anchorY);
    // The anchor is truncated to a pixel and the picture reaches one pixel to each side of it:
    // 1024 * 0.5 gives 512 and a rectangle from 511 to 513.
    const int x0 = int(server.screenWidth * anchorX), y0 = int(server.screenHeight * anchorY);
    EXPECT_TRUE(SameRect(server.plantRect, RECT{x0 - 1, y0 - 1, x0 + 1, y0 + 1}));
    ASSERT_EQ(ImageWidth(), 2);
    ASSERT_EQ(ImageHeight(), 2);
    // Black in the image goes with white in the mask, which is the transparent pair of colours.
    EXPECT_EQ(ImagePixels(), std::vector<COLORREF>(4, kBlack));
    EXPECT_EQ(MaskPixels(), std::vector<COLORREF>(4, kWhite));
    EXPECT_FALSE(server.redrawPending);
}

struct EditCase {
    const char* name;
    bool ownDialog;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class RenderFrameEdit : public RenderFrameTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(RenderFrameEdit, SharedEditRectFollowsOnlyWhileOwnDialogIsOpen) {
    vg::WallglintShared* shared = Wallglint_SharedMem;
    ASSERT_NE(shared, nullptr);
    // The block is shared with other processes, so it is put back whole at the end; checks in
    // between must be EXPECT, since a failing ASSERT would return before that.
    const vg::WallglintShared saved = *shared;
    // The shared field holds window handles in 32 bits, which is enough because Windows keeps only
    // 32 significant bits in them. Adding 4 gives a value that is not this window.
    shared->editingServer = GetParam().ownDialog
                                ? uint32_t(reinterpret_cast<uintptr_t>(server.mainWindow))
                                : uint32_t(reinterpret_cast<uintptr_t>(server.mainWindow)) + 4;
    const int32_t untouched[4] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k) shared->editRect[k] = untouched[k];
    shared->editAspect = 0.25;
    Start(LeafPlant());
    vg::RenderFrame();
    const RECT r = server.plantRect;
    if (GetParam().ownDialog) {
        EXPECT_EQ(shared->editRect[0], r.left);
        EXPECT_EQ(shared->editRect[1], r.top);
        EXPECT_EQ(shared->editRect[2], r.right);
        EXPECT_EQ(shared->editRect[3], r.bottom);
        // Height over width: a rectangle 80 wide and 60 high gives 0.75. Both sides are the same
        // division, so exact equality is expected.
        EXPECT_EQ(shared->editAspect, double(r.bottom - r.top) / double(r.right - r.left));
    } else {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(shared->editRect[k], untouched[k]);
        EXPECT_EQ(shared->editAspect, 0.25);
    }
    *shared = saved;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, RenderFrameEdit,
                         ::testing::Values(EditCase{"OwnDialogOpen", true},
                                           EditCase{"OtherServersDialog", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every compiled species, as the loader gives it: the mask covers exactly
// the pixels the frame drew.
TEST_F(RenderFrameTest, CompiledSpeciesMaskCoversExactlyTheDrawnPixels) {
    const std::string dir = EnvPath("VG_SPECIES_DIR");
    WIN32_FIND_DATAA found;
    HANDLE find = dir.empty() ? INVALID_HANDLE_VALUE
                              : FindFirstFileA((dir + "\\*.PLT").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no compiled species in VG_SPECIES_DIR";
    int species = 0;
    do {
        SCOPED_TRACE(found.cFileName);
        vg::Plant plant;
        ASSERT_EQ(vg::LoadPlantFile((dir + "\\" + found.cFileName).c_str(), plant), 0);
        Start(std::move(plant));
        // Comes after Start, which sets the pixel scale for this species.
        const ExpectedFrame expected = DrawAlone(server.plant);
        server.workerCommand = vg::Cycle;
        vg::RenderFrame();
        EXPECT_TRUE(SameRect(server.plantRect, expected.rect));
        const std::vector<COLORREF> image = ImagePixels();
        EXPECT_EQ(image, expected.pixels);
        ExpectMaskOfImage(image, MaskPixels());
        ++species;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_GT(species, 0);
}

}  // namespace
}  // namespace vgtest
