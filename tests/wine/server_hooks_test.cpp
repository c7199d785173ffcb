// The hook codes at a running VGServer's main window: drawing into the
// desktop, hit-testing, the size limits, the plant path query, moving and
// resizing, and the plant dialog's opening and closing.
#include <cmath>
#include <cstring>

#include "tests/wine/server_support.h"
#include "tests/wine/support/wine_support.h"

namespace vgtest {
namespace {

using namespace vg;

// A region of rectangles in the shared section, as the library gives it.
void SetClipRegion(WallglintShared* shared, const std::vector<RECT>& rects) {
    // The region is one flat block: the header, then the rectangles packed right behind it, so one
    // rectangle takes 32 + 16 = 48 bytes. rcBound stays zero. The copy has no length check, so
    // callers must pass a list that fits clipRegion.
    RGNDATAHEADER head = {};
    head.dwSize = sizeof head;
    head.iType = RDH_RECTANGLES;
    head.nCount = DWORD(rects.size());
    head.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    std::memcpy(shared->clipRegion, &head, sizeof head);
    std::memcpy(shared->clipRegion + sizeof head, rects.data(), rects.size() * sizeof(RECT));
}

// Wine keeps our painting in a backing surface until the thread waits; the
// server draws straight to the screen, so the background must be there
// first. A zero wait flushes; reading a screen pixel waits for the display.
void SettleSurface() {
    GdiFlush();
    // With no handles and a zero timeout this returns at once; it is called for the flush and its
    // result does not matter.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    HDC screen = GetDC(nullptr);
    GetPixel(screen, 0, 0);
    ReleaseDC(nullptr, screen);
}

// Tests call RunDrawn first and Draw afterwards. The rect member is a snapshot from the end of
// RunDrawn and does not follow later moves, so tests compare it with a fresh PlantRect() to see
// whether the plant moved.
class ServerHooks : public ServerFixture {
protected:
    // A drawn plant, settled: the first frames are in.
    void RunDrawn(PlantRecipe recipe = PlantRecipe{}) {
        Run(MakeDrawnPlant(recipe));
        // A fatal assertion leaves this helper, not the test that called it; rect then keeps its
        // zero value.
        ASSERT_TRUE(WaitFirstFrame());
        rect = PlantRect();
    }
    // Repaints the whole surface before the hook message, so that plant pixels from an earlier
    // draw cannot be counted as this one's. The clip region must be in the shared section before
    // the message goes out, as the server reads it from there.
    void Draw(const std::vector<RECT>& clip) {
        InvalidateRect(bench.surface, nullptr, TRUE);
        UpdateWindow(bench.surface);
        SettleSurface();
        SetClipRegion(bench.shared, clip);
        server.Hook(bench, HookDraw);
    }
    RECT rect = {};
};

int CountOtherThan(const std::vector<COLORREF>& pixels, COLORREF colour) {
    // Each comparison adds 1 or 0 to the count.
    int n = 0;
    for (COLORREF c : pixels) n += c != colour;
    return n;
}

RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

double HeaderDouble(const Plant& p, Field<double> f) { return Get(p.header.data(), f); }

TEST_F(ServerHooks, DrawPutsThePlantInsideItsRectangleOnly) {
    RunDrawn();
    // Ends the test if the plant is too small for the inset below to leave anything to look at, or
    // if rect was left zero.
    ASSERT_GT(rect.right - rect.left, 20);
    Draw({RECT{0, 0, 1024, 768}});
    TakeScreenshot("server_hooks_draw");
    RECT inner = {rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    EXPECT_GT(CountOtherThan(ScreenPixels(inner), HookBench::kBackground), 0) << "plant drawn";
    // A margin of 20 pixels on each side is searched for stray painting. The pixels come row by
    // row, so with a plant 100 wide each row holds 140 entries, and the point 3 rows down and 5
    // across is entry 425.
    RECT around = {rect.left - 20, rect.top - 20, rect.right + 20, rect.bottom + 20};
    std::vector<COLORREF> all = ScreenPixels(around);
    int outside = 0;
    for (LONG y = around.top; y < around.bottom; y++)
        for (LONG x = around.left; x < around.right; x++) {
            POINT pt = {x, y};
            // PtInRect leaves out the right and bottom edges, so a pixel painted at x ==
            // rect.right already counts as outside.
            if (!PtInRect(&rect, pt))
                outside += all[(y - around.top) * (around.right - around.left) + (x - around.left)] !=
                           HookBench::kBackground;
        }
    EXPECT_EQ(outside, 0) << "nothing outside plantRect";
}

TEST_F(ServerHooks, DrawKeepsToTheClipRegion) {
    RunDrawn();
    // The clip starts at the middle of the plant, which splits it into a half that must stay
    // background and a half that must show something. The left half ends just before the middle
    // column, as the right edge of a RECT is exclusive.
    LONG middle = (rect.left + rect.right) / 2;
    Draw({RECT{middle, 0, 1024, 768}});
    RECT left = {rect.left, rect.top, middle, rect.bottom};
    RECT right = {middle + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    EXPECT_EQ(CountOtherThan(ScreenPixels(left), HookBench::kBackground), 0);
    EXPECT_GT(CountOtherThan(ScreenPixels(right), HookBench::kBackground), 0);
}

TEST_F(ServerHooks, DrawWithABrokenRegionDrawsNothing) {
    RunDrawn();
    // The header promises 100,000 rectangles, which would take 1,600,000 bytes, yet gives their
    // size as 0.
    RGNDATAHEADER head = {sizeof head, RDH_RECTANGLES, 100000, 0, {0, 0, 1024, 768}};
    Draw({RECT{0, 0, 1024, 768}});
    // Wipes the plant that the good draw put there, so any plant pixel found at the end must come
    // from the draw with the broken region.
    InvalidateRect(bench.surface, nullptr, TRUE);
    UpdateWindow(bench.surface);
    SettleSurface();
    // Replaces the header alone. The full-screen rectangle from the good draw still lies behind
    // it, so a server that ignored the bad count and used the first rectangle would paint and fail
    // the test.
    std::memcpy(bench.shared->clipRegion, &head, sizeof head);
    EXPECT_EQ(server.Hook(bench, HookDraw), 0);
    EXPECT_EQ(CountOtherThan(ScreenPixels(rect), HookBench::kBackground), 0);
    // A zero wait reports STILL_ACTIVE while the process runs, which shows that the broken region
    // did not bring the server down.
    EXPECT_EQ(server.WaitExit(0), STILL_ACTIVE);
}

TEST_F(ServerHooks, HitTestAnswersOneOnThePlantAndZeroBesideIt) {
    RunDrawn();
    // The cases below pin the edges: rect.bottom is already outside, and so is rect.top - 1.
    LONG cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    struct Case {
        LONG x, y;
        LRESULT hit;
    } cases[] = {
        {cx, cy, 1},               // the middle of the quad
        {rect.left - 5, cy, 0},    // left of the rectangle
        {rect.right + 5, cy, 0},   // right of it
        {cx, rect.bottom, 0},      // just below it
        {cx, rect.top - 1, 0},     // just above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.Hook(bench, HookHitTest, MAKELPARAM(c.x, c.y)), c.hit) << c.x << ", " << c.y;

    // Inside the rectangle the answer follows what is drawn there.
    Draw({RECT{0, 0, 1024, 768}});
    std::vector<COLORREF> shown = ScreenPixels(rect);
    LONG w = rect.right - rect.left;
    int checked = 0, wrong = 0;
    // Every seventh pixel is tried, to keep the number of messages down. The index turns back into
    // a point: in a plant 100 wide, entry 707 is 7 across and 7 down. The screen is the reference,
    // so a gap between leaves must answer 0 even inside the rectangle.
    for (size_t i = 0; i < shown.size(); i += 7, checked++) {
        LONG x = rect.left + LONG(i) % w, y = rect.top + LONG(i) / w;
        LRESULT expected = shown[i] != HookBench::kBackground ? 1 : 0;
        wrong += server.Hook(bench, HookHitTest, MAKELPARAM(x, y)) != expected;
    }
    EXPECT_EQ(wrong, 0) << "of " << checked << " points";
}

TEST_F(ServerHooks, QueryLimitAnswersTheFourLimitsInPixels) {
    PlantRecipe recipe;
    recipe.minWidth = 0.1;
    recipe.maxWidth = 0.55;
    recipe.minHeight = 0.2;
    recipe.maxHeight = 0.9;
    Run(recipe);
    // The limits are fractions of the screen, cut to whole pixels and not rounded: on 1024 x 768
    // the answers are 102, 563, 153 and 691, where 0.2 * 768 = 153.6 gives 153. Selectors outside
    // 1 to 4 answer 0.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        LPARAM which;
        LRESULT pixels;
    } cases[] = {{1, LRESULT(sw * 0.1)}, {2, LRESULT(sw * 0.55)}, {3, LRESULT(sh * 0.2)},
                 {4, LRESULT(sh * 0.9)}, {0, 0},  {5, 0},  {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(server.Hook(bench, HookQueryLimit, c.which), c.pixels) << c.which;
}

TEST_F(ServerHooks, QueryPlantFileAnswersZeroForItsOwnPathInAnyLetterCase) {
    folder = FreshFolder("Mixed Case");
    Run(PlantRecipe{}, "Fern.Plt");
    std::string upper = path, lower = path;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string query;
        bool owns;
    } cases[] = {{path, true},        {upper, true},          {lower, true},
                 {path + "x", false}, {path.substr(1), false}, {"", false}};
    for (const Case& c : cases) {
        // Clears the whole field first, as the queries differ in length: without this the tail of
        // the longer path would stay behind the shorter one that follows it.
        std::memset(bench.shared->queryPath, 0, sizeof bench.shared->queryPath);
        std::memcpy(bench.shared->queryPath, c.query.data(), c.query.size());
        EXPECT_EQ(server.Hook(bench, HookQueryPlantFile) == 0, c.owns) << c.query;
    }
    // A query that fills the field without a terminator is compared over
    // its 256 characters and no further.
    std::memset(bench.shared->queryPath, 'A', sizeof bench.shared->queryPath);
    EXPECT_NE(server.Hook(bench, HookQueryPlantFile), 0);
}

TEST_F(ServerHooks, UnlistedCodesAnswerZeroAndChangeNothing) {
    RunDrawn();
    long updates = bench.log->updateCalls;
    MarkWriteTime(path);
    for (WPARAM code : {0u, 2u, 3u, 22u, 36u, 1000u}) EXPECT_EQ(server.Hook(bench, code, 1234), 0) << code;
    // Leaves half a second for a delayed effect, such as a redraw or a save, to show up before the
    // counts are compared.
    PumpFor(500);
    EXPECT_EQ(bench.log->updateCalls, updates);
    EXPECT_FALSE(SavedSinceMark(path));
    EXPECT_EQ(PlantRect(), rect);
}

TEST_F(ServerHooks, ApplyRectOfTheSameHeightOnlyMovesThePlant) {
    RunDrawn();
    MarkWriteTime(path);
    // The size is unchanged, so this is a pure move: 60 pixels right and 40 up.
    RECT moved = Offset(rect, 60, -40);
    SetEditRect(bench.shared, moved);
    EXPECT_EQ(server.Hook(bench, HookApplyRect), 0);
    EXPECT_EQ(PlantRect(), moved);
    PumpFor(1500);
    EXPECT_FALSE(SavedSinceMark(path)) << "no worker cycle for a pure move of an idle plant";
    // Nothing has been saved since the move, so the file still holds the old anchor. Closing
    // writes the new one, and the two reads give the difference: 60 / 1024, about 0.0586, across
    // and -40 / 768, about -0.0521, down.
    Plant before = Stored();
    ASSERT_EQ(Close(), 0u);
    Plant after = Stored();
    EXPECT_DOUBLE_EQ(HeaderDouble(after, PlantHeader::sizeScale),
                     HeaderDouble(before, PlantHeader::sizeScale));
    EXPECT_NEAR(HeaderDouble(after, PlantHeader::anchorX),
                HeaderDouble(before, PlantHeader::anchorX) + 60.0 / 1024, 1e-9);
    EXPECT_NEAR(HeaderDouble(after, PlantHeader::anchorY),
                HeaderDouble(before, PlantHeader::anchorY) - 40.0 / 768, 1e-9);
    EXPECT_NEAR(HeaderDouble(after, PlantHeader::placeLeft), moved.left / 1024.0, 1e-9);
}

TEST_F(ServerHooks, ApplyRectOfAnotherHeightScalesThePlantAndRedrawsIt) {
    PlantRecipe recipe;
    // Limits of the full screen leave room for the plant to grow by half.
    recipe.maxHeight = 1.0;
    recipe.maxWidth = 1.0;
    RunDrawn(recipe);
    double scale = HeaderDouble(Stored(), PlantHeader::sizeScale);
    MarkWriteTime(path);
    LONG h = rect.bottom - rect.top;
    // The bottom left corner stays put while the plant grows upward and to the right. The ratio is
    // taken from the resulting whole pixels, since h / 2 drops a half: a height of 101 becomes
    // 151, a ratio of about 1.495 and not 1.5.
    RECT bigger = {rect.left, rect.top - h / 2, rect.right + (rect.right - rect.left) / 2, rect.bottom};
    double ratio = double(bigger.bottom - bigger.top) / h;
    SetEditRect(bench.shared, bigger);
    EXPECT_EQ(server.Hook(bench, HookApplyRect), 0);
    EXPECT_TRUE(WaitSaved(3000)) << "a worker cycle follows";
    EXPECT_NEAR(HeaderDouble(Stored(), PlantHeader::sizeScale), scale * ratio, 1e-9);
    RECT drawn = {};
    // The result of the wait is not used; the check after it repeats the condition and reports the
    // height last seen if time runs out.
    WaitUntil(
        [&] {
            drawn = PlantRect();
            return std::abs((drawn.bottom - drawn.top) - h * ratio) <= 3;
        },
        5000);
    EXPECT_NEAR(drawn.bottom - drawn.top, h * ratio, 3) << "the next frame at the new size";
}

TEST_F(ServerHooks, ApplyRectWithoutAreaIsIgnored) {
    RunDrawn();
    double scale = HeaderDouble(Stored(), PlantHeader::sizeScale);
    // Top and bottom are equal, so the height is zero and no scale could be derived from it.
    SetEditRect(bench.shared, RECT{rect.left, rect.top, rect.right, rect.top});
    EXPECT_EQ(server.Hook(bench, HookApplyRect), 0);
    EXPECT_EQ(PlantRect(), rect);
    ASSERT_EQ(Close(), 0u);
    EXPECT_DOUBLE_EQ(HeaderDouble(Stored(), PlantHeader::sizeScale), scale);
}

TEST_F(ServerHooks, ResetPlacementOfADoubledPlantHalvesAndCentresIt) {
    PlantRecipe recipe;
    recipe.sizeScale = 2.0;
    recipe.maxHeight = 1.0;
    recipe.maxWidth = 1.0;
    RunDrawn(recipe);
    // The halving expected below holds only if the server kept the scale of 2.0 on loading, so a
    // clamped scale ends the test here.
    ASSERT_DOUBLE_EQ(HeaderDouble(Stored(), PlantHeader::sizeScale), 2.0) << "not clamped";
    int w = (rect.right - rect.left) / 2, h = (rect.bottom - rect.top) / 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Halving the sum and the difference keeps the size even when it is odd: on a screen 1024
    // wide, a width of 201 gives 411 to 612.
    RECT centred = {(sw - w) / 2, (sh - h) / 2, (sw + w) / 2, (sh + h) / 2};
    server.Post(WM_USER + 1, 1);
    auto within2 = [](const RECT& a, const RECT& b) {
        return std::abs(a.left - b.left) <= 2 && std::abs(a.top - b.top) <= 2 &&
               std::abs(a.right - b.right) <= 2 && std::abs(a.bottom - b.bottom) <= 2;
    };
    RECT now = {};
    WaitUntil(
        [&] {
            now = PlantRect();
            // The message is posted, so its effects arrive later and must be polled. The shared
            // edit rectangle has to match exactly, while the drawn one may be 2 pixels off on each
            // side.
            return EditRect(bench.shared) == centred && within2(now, centred);
        },
        5000);
    EXPECT_EQ(EditRect(bench.shared), centred);
    EXPECT_NEAR(now.left, centred.left, 2);
    EXPECT_NEAR(now.top, centred.top, 2);
    EXPECT_NEAR(now.right, centred.right, 2);
    EXPECT_NEAR(now.bottom, centred.bottom, 2);
    double stored = 0;
    WaitUntil(
        [&] {
            stored = HeaderDouble(Stored(), PlantHeader::sizeScale);
            return std::abs(stored - 1.0) <= 0.02;
        },
        5000);
    EXPECT_NEAR(stored, 1.0, 0.02) << "saved";
}

TEST_F(ServerHooks, AppearanceChangeShowsTheBannerAndRedraws) {
    RunDrawn();
    // Taken before the message is posted, so both expected updates count against it.
    long updates = bench.log->updateCalls;
    MarkWriteTime(path);
    server.Post(WM_USER + 1, 2);
    EXPECT_TRUE(WaitSaved(3000));
    EXPECT_TRUE(WaitUntil([&] { return bench.log->updateCalls >= updates + 2; }, 5000))
        << "banner shown, then the new frame";
    EXPECT_EQ(PlantRect(), rect);
}

TEST_F(ServerHooks, DialogOpensOnceAndClosesWithItsNotice) {
    RunDrawn();
    EXPECT_EQ(server.Hook(bench, HookOpenDialog), 0);
    HWND dialog = FindProcessWindow(server.Id(), "Test Plant", 5000);
    ASSERT_NE(dialog, nullptr);
    // The shared field holds the window handle cut to 32 bits.
    EXPECT_EQ(bench.shared->editingServer, uint32_t(uintptr_t(server.window)));
    EXPECT_EQ(EditRect(bench.shared), rect);
    // The aspect is height over width, so a plant twice as tall as wide gives 2.0.
    EXPECT_DOUBLE_EQ(bench.shared->editAspect,
                     double(rect.bottom - rect.top) / double(rect.right - rect.left));

    EXPECT_EQ(server.Hook(bench, HookOpenDialog), 0);
    PumpFor(200);
    EXPECT_EQ(FindProcessWindow(server.Id(), "Test Plant", 0), dialog) << "no second dialog";

    EXPECT_EQ(server.Hook(bench, HookCloseDialog), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 3000));
    EXPECT_EQ(bench.shared->editingServer, 0u);
    EXPECT_EQ(EditRect(bench.shared), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(HookBench::dialogClosedNotices, 1);

    EXPECT_EQ(server.Hook(bench, HookCloseDialog), 0) << "nothing to close";
    // Still one: closing with no dialog open sends no further notice.
    EXPECT_EQ(HookBench::dialogClosedNotices, 1);
}

// The Info page's age follows the worker's cycles while the dialog is open.
TEST_F(ServerHooks, TicksRefreshAnOpenDialogOncePerCycle) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    Plant plant = MakeDrawnPlant(recipe);
    // Set before the server starts, so that it loads the count from the file. At one second a
    // tick, 3597 + 3 = 3600 ticks make the hour.
    Set(HeaderBytes(plant), PlantHeader::tickCount, uint32_t(3597));  // 3 ticks short of an hour
    Run(plant);
    server.Hook(bench, HookOpenDialog);
    HWND dialog = FindProcessWindow(server.Id(), "Test Plant", 5000);
    ASSERT_NE(dialog, nullptr);
    // A substring search over the dialog's static texts; "0 hours" does not contain "1 hour", so
    // the two ages cannot be confused.
    auto shows = [&](const char* age) { return StaticTexts(dialog).find(age) != std::string::npos; };
    EXPECT_TRUE(shows("0 hours")) << StaticTexts(dialog);
    EXPECT_TRUE(WaitUntil([&] { return shows("1 hour"); }, 10000)) << StaticTexts(dialog);
    EXPECT_EQ(Close(), 0u) << "closes the open dialog first";
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ServerHooks, ScreenModeChangeWithoutFollowingDrawsNothingUntilItReturns) {
    PlantRecipe recipe;
    recipe.tickSeconds = 1;
    RunDrawn(recipe);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int depth = 32;
    {
        HDC dc = GetDC(nullptr);
        depth = GetDeviceCaps(dc, BITSPIXEL);
        ReleaseDC(nullptr, dc);
    }
    // The real screen mode stays as it is; the message alone announces 800 x 600. The depth is the
    // current one, so the size is the sole difference.
    server.Send(WM_DISPLAYCHANGE, depth, MAKELPARAM(800, 600));
    // Read after the sent message has been handled, so an update made while handling it is not
    // counted.
    long updates = bench.log->updateCalls;
    MarkWriteTime(path);
    WaitUntil([&] { return SavedSinceMark(path); }, 10000);
    PumpFor(2000);  // two more one-second cycles, in which nothing may be drawn
    EXPECT_TRUE(SavedSinceMark(path)) << "the plant still grows and is saved";
    EXPECT_EQ(bench.log->updateCalls, updates) << "but nothing is drawn";
    EXPECT_EQ(PlantRect(), rect);

    // A new baseline for the return to the real size; the wait below asks for at least two updates
    // beyond it.
    updates = bench.log->updateCalls;
    server.Send(WM_DISPLAYCHANGE, depth, MAKELPARAM(sw, sh));
    EXPECT_TRUE(WaitUntil([&] { return bench.log->updateCalls > updates + 1; }, 5000))
        << "redrawn once the mode is back";
}

}  // namespace
}  // namespace vgtest
