// The image pair of a real VGServer.exe beside the real Wallglint.dll and its
// surface: the first frame composed on the screen inside plantRect, and the
// next start showing the cached picture with the banner until the first
// frame of that run replaces it.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/wallglint_win32.h"
#include "render/frame.h"
#include "render/image_file.h"
#include "render/software_canvas.h"
#include "simulation/advance.h"
#include "simulation/plant_layout.h"
#include "tests/native/render_fixture.h"
#include "tests/native/sim_species.h"
#include "tests/wine/server_support.h"
#include "wine_support.h"

namespace vgtest {
namespace {

using vg::test::Corner;
using vg::test::Entry;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr double kPixelScaleFactor = 0.01;

// One leaf on a root, with a neutral physiology (nothing wilts, grows or is
// born), drawn as a pentagon with an edge and a dot: about 80 pixels high.
vg::Plant LeafOnRoot(uint32_t flags, int32_t clock, uint32_t tickSeconds) {
    using namespace vg::simtest;
    vg::test::RenderPlant fx;
    vg::PlantBuilder& b = fx.b;
    SetNeutralHeader(b);
    const int32_t leafSet = fx.PlainColorSet(Entry(0, 40, 160, 30));
    const int32_t edgeSet = fx.PlainColorSet(Entry(0, 200, 220, 90));
    const int32_t mesh = fx.Mesh(1, {{0, -4, 0}, {0, 4, 0}, {0, 5, 6}, {0, 0, 10}, {0, -5, 6}, {1, 0, 2}},
                                 {{leafSet, {Corner(0), Corner(1), Corner(2), Corner(3), Corner(4)}},
                                  {edgeSet, {Corner(0), Corner(3, 1)}},
                                  {edgeSet, {Corner(5, 2)}}});
    const int32_t model = fx.Model(mesh);

    const int32_t leafProfile = AddNeutralProfile(b);
    vg::Set(b.Table(leafProfile), vg::KindProfile::drawingModel, model);
    const int32_t leafKind = AddKind(b, leafProfile, 0, 0);
    const int32_t rootKind = AddKind(b, AddNeutralProfile(b), 1, 1);
    SetRule(b, rootKind, 0, leafKind, 1, 0.0, AddTipPlacement(b));

    // The root the fixture made: world frame, unit sizes, at the origin.
    uint8_t* root = b.Element(0);
    vg::Set(root, vg::ElementRecord::kind, rootKind);
    vg::Set(root, vg::ElementRecord::axisX, vg::Vec3{1, 0, 0});
    vg::Set(root, vg::ElementRecord::axisY, vg::Vec3{0, 1, 0});
    vg::Set(root, vg::ElementRecord::axisZ, vg::Vec3{0, 0, 1});
    vg::Set(root, vg::ElementRecord::sizeX, 1.0);
    vg::Set(root, vg::ElementRecord::sizeY, 1.0);
    vg::Set(root, vg::ElementRecord::sizeZ, 1.0);
    uint8_t* leaf = b.Element(AddGrowing(b, 0, leafKind));
    vg::Set(leaf, vg::ElementRecord::sizeX, 1.0);
    vg::Set(leaf, vg::ElementRecord::sizeY, 1.0);
    vg::Set(leaf, vg::ElementRecord::sizeZ, 1.0);
    vg::Set(leaf, vg::ElementRecord::axisX, vg::Vec3{1, 0, 0});
    vg::Set(leaf, vg::ElementRecord::axisY, vg::Vec3{0, 1, 0});
    vg::Set(leaf, vg::ElementRecord::axisZ, vg::Vec3{0, 0, 1});
    vg::Set(leaf, vg::ElementRecord::position, vg::Vec3{0, 0, 1});

    uint8_t* h = b.Header();
    vg::Set(h, vg::PlantHeader::flags, flags);
    vg::Set(h, vg::PlantHeader::clock, clock);
    vg::Set(h, vg::PlantHeader::tickSeconds, tickSeconds);
    vg::Set(h, vg::PlantHeader::pixelScaleFactor, kPixelScaleFactor);
    vg::Set(h, vg::PlantHeader::sizeScale, 1.0);
    vg::Set(h, vg::PlantHeader::anchorX, 0.5);
    vg::Set(h, vg::PlantHeader::anchorY, 0.6);
    vg::Set(h, vg::PlantHeader::placeLeft, 450.0 / kScreenWidth);
    vg::Set(h, vg::PlantHeader::placeTop, 370.0 / kScreenHeight);
    vg::Set(h, vg::PlantHeader::placeRight, 580.0 / kScreenWidth);
    vg::Set(h, vg::PlantHeader::placeBottom, 460.0 / kScreenHeight);
    vg::Set(h, vg::PlantHeader::minWidth, 0.01);
    vg::Set(h, vg::PlantHeader::maxWidth, 0.5);
    vg::Set(h, vg::PlantHeader::minHeight, 0.01);
    vg::Set(h, vg::PlantHeader::maxHeight, 0.75);
    vg::Set(h, vg::PlantHeader::lightDirection, vg::Vec3{1, 0, 0});
    std::snprintf(reinterpret_cast<char*>(h + vg::PlantHeader::plantName),
                  vg::PlantHeader::plantNameSize, "Test Leaf");
    return fx.Build();
}

struct Frame {
    RECT rect = {};
    std::vector<COLORREF> pixels;  // black: transparent
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

// The frame the renderer draws for the plant as saved at path.
bool FrameOfSavedPlant(const std::string& path, Frame& out) {
    vg::Plant plant;
    if (!ReadPlant(path, plant)) return false;
    const double factor = vg::Get(plant.header.data(), vg::PlantHeader::pixelScaleFactor);
    vg::FrameBuilder frame(plant, vg::FrameInputs{kScreenWidth, kScreenHeight, kScreenHeight * factor});
    if (!frame.Measure({nullptr, nullptr})) return false;
    frame.Place();
    if (frame.Empty()) return false;
    const vg::FrameRect r = frame.Rect();
    out.rect = RECT{r.left, r.top, r.right, r.bottom};
    vg::SoftwareCanvas canvas(frame.Width(), frame.Height());
    frame.Draw(canvas, {nullptr, nullptr});
    out.pixels.assign(canvas.Pixels().begin(), canvas.Pixels().end());
    return true;
}

COLORREF ScreenPixel(int x, int y) { return ScreenPixels(RECT{x, y, x + 1, y + 1}).at(0); }

// Pixels of picture (w x h) that differ from the screen at (left, top),
// black picture pixels standing for the background.
int Differences(const std::vector<COLORREF>& picture, int w, int h, int left, int top,
                COLORREF background) {
    const std::vector<COLORREF> screen = ScreenPixels(RECT{left, top, left + w, top + h});
    if (screen.size() != picture.size()) return w * h;
    int bad = 0;
    for (size_t k = 0; k < picture.size(); ++k) {
        const COLORREF expected = picture[k] == RGB(0, 0, 0) ? background : picture[k];
        bad += screen[k] != expected;
    }
    return bad;
}

// The window of the process that the real hook library lists.
HWND RegisteredWindow(const ServerProcess& server, DWORD ms) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            vg::WallglintShared* shared = Wallglint_SharedMem;
            if (shared == nullptr) return false;
            for (int32_t i = 0; i < shared->serverCount && i < int32_t(vg::kMaxServers); ++i) {
                HWND w = HWND(uintptr_t(shared->servers[i]));
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == server.info.dwProcessId) found = w;
            }
            return found != nullptr;
        },
        ms);
    return found;
}

// The start image of a server for the plant saved at path, with the banner,
// as the screen shows it: the cached picture stretched to the rectangle of
// the saved placement, grown around the banner where it is smaller.
struct StartPicture {
    RECT rect = {};
    std::vector<COLORREF> pixels;
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

bool StartPictureOf(const std::string& plantPath, HMODULE serverModule, StartPicture& out) {
    vg::Plant plant;
    std::string imagePath;
    vg::PlantImage cached;
    if (!ReadPlant(plantPath, plant) || !vg::PlantImagePath(plantPath.c_str(), imagePath)) return false;
    const std::string bytes = ReadWholeFile(imagePath);
    if (!vg::ReadPlantImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cached))
        return false;
    const uint8_t* h = plant.header.data();
    const RECT start = {LONG(kScreenWidth * vg::Get(h, vg::PlantHeader::placeLeft)),
                        LONG(kScreenHeight * vg::Get(h, vg::PlantHeader::placeTop)),
                        LONG(kScreenWidth * vg::Get(h, vg::PlantHeader::placeRight)),
                        LONG(kScreenHeight * vg::Get(h, vg::PlantHeader::placeBottom))};
    const int w = start.right - start.left, hh = start.bottom - start.top;
    const int W = w > 112 ? w : 112, H = hh > 32 ? hh : 32;
    const double dx = (W - w) * 0.5, dy = (H - hh) * 0.5;
    out.rect = RECT{LONG(start.left - dx), LONG(start.top - dy), LONG(start.right + dx),
                    LONG(start.bottom + dy)};

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    SelectObject(dc, picture);
    for (int k = 0; k < W * H; ++k) bits[k] = 0;

    BITMAPINFO cachedInfo = {};
    cachedInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    cachedInfo.bmiHeader.biWidth = cached.width;
    cachedInfo.bmiHeader.biHeight = cached.height;
    cachedInfo.bmiHeader.biPlanes = 1;
    cachedInfo.bmiHeader.biBitCount = cached.bitsPerPixel;
    cachedInfo.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, int(dx), int(dy), w, hh, 0, 0, cached.width, cached.height, cached.pixels.data(),
                  &cachedInfo, DIB_RGB_COLORS, SRCCOPY);
    HBITMAP banner = LoadBitmapA(serverModule, MAKEINTRESOURCEA(206));
    HDC bannerDC = CreateCompatibleDC(nullptr);
    SelectObject(bannerDC, banner);
    BitBlt(dc, int((W - 112) * 0.5), int((H - 32) * 0.5), 112, 32, bannerDC, 0, 0, SRCCOPY);
    GdiFlush();
    out.pixels.clear();
    for (int k = 0; k < W * H; ++k)
        out.pixels.push_back(RGB((bits[k] >> 16) & 255, (bits[k] >> 8) & 255, bits[k] & 255));
    DeleteDC(bannerDC);
    DeleteObject(banner);
    DeleteDC(dc);
    DeleteObject(picture);
    return banner != nullptr;
}

// Full-screen surface windows, listed or not.
int SurfaceWindows() {
    int count = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "WallglintSurface", nullptr)) != nullptr;)
        ++count;
    return count;
}

class ServerImagesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = EnvPath("VG_DATA_DIR");
        folder_ = data.empty() ? FreshFolder("images") : data + "\\server_images";
        ASSERT_TRUE(FreshDirectory(folder_));
        plantPath_ = folder_ + "\\LEAF.PLT";
        // A surface window that no listed server keeps (left by an earlier
        // test) may lie over the one our server draws into.
        ASSERT_TRUE(WaitUntil([] { return SurfaceWindows() == 0; }, 30000))
            << SurfaceWindows() << " surface windows of earlier tests are still up; on the screen:\n"
            << DescribeVisibleWindows();
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenWidth);
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenHeight);
    }

    bool StartServer(ServerProcess& server) {
        if (!server.Start(plantPath_, TestProgramDir() + "\\VGServer.exe")) return false;
        server.window = RegisteredWindow(server, 15000);
        return server.window != nullptr;
    }

    // Waits until the screen shows frame (the plant as saved) in its place.
    // A busy server may miss the surface's one-second draw request: code 9
    // now and then has it name its area again.
    // The background is read again at every look: a surface that has just
    // started may not have painted its corner yet.
    bool WaitForFrame(ServerProcess& server, Frame& frame, COLORREF& background, DWORD ms) {
        DWORD lastRefresh = GetTickCount();
        return WaitUntil(
            [&] {
                if (GetTickCount() - lastRefresh > 2000) {
                    server.Send(Wallglint_SharedMem->hookMessage, vg::HookRefresh);
                    lastRefresh = GetTickCount();
                }
                background = ScreenPixel(2, 2);
                return FrameOfSavedPlant(plantPath_, frame) &&
                       Differences(frame.pixels, frame.Width(), frame.Height(), frame.rect.left,
                                   frame.rect.top, background) == 0;
            },
            ms);
    }

    std::string folder_;
    std::string plantPath_;
};

TEST_F(ServerImagesProcess, FirstFrameIsComposedInsidePlantRectOverTheBackground) {
    const int32_t now = int32_t(time(nullptr));
    ASSERT_TRUE(WritePlant(plantPath_, LeafOnRoot(vg::UsePlantImages | vg::WelcomeShown, now, 60)));
    ServerProcess server;
    ASSERT_TRUE(StartServer(server));
    COLORREF background = ScreenPixel(2, 2);
    Frame frame;
    const bool shown = WaitForFrame(server, frame, background, 10000);
    TakeScreenshot("server_images_first_frame");
    ASSERT_TRUE(shown) << "the first frame did not appear in its rectangle";

    int plant = 0;
    for (COLORREF c : frame.pixels) plant += c != RGB(0, 0, 0);
    EXPECT_GT(plant, 500) << "a leaf, not a dot";
    // Around the rectangle the surface shows its background.
    const RECT& r = frame.rect;
    const int ring = 12;
    const std::vector<COLORREF> around =
        ScreenPixels(RECT{r.left - ring, r.top - ring, r.right + ring, r.bottom + ring});
    const int w = r.right - r.left + 2 * ring;
    int bad = 0;
    for (size_t k = 0; k < around.size(); ++k) {
        const int x = int(k) % w - ring, y = int(k) / w - ring;
        const bool inside = x >= 0 && y >= 0 && x < r.right - r.left && y < r.bottom - r.top;
        if (!inside) bad += around[k] != background;
    }
    EXPECT_EQ(bad, 0) << "pixels beside plantRect that are not the background";

    server.Post(WM_CLOSE);
    EXPECT_EQ(server.WaitExit(), 0u);
    std::string imagePath;
    ASSERT_TRUE(vg::PlantImagePath(plantPath_.c_str(), imagePath));
    vg::PlantImage cached;
    const std::string bytes = ReadWholeFile(imagePath);
    ASSERT_TRUE(vg::ReadPlantImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cached));
    EXPECT_EQ(cached.width, frame.Width());
    EXPECT_EQ(cached.height, frame.Height());
}

// A plant that grows while the computer is off comes back with a long
// catch-up: until its first frame the desktop shows the picture of the last
// run with the banner over it.
TEST_F(ServerImagesProcess, NextStartShowsTheCachedPictureWithTheBannerUntilTheFirstFrame) {
    const uint32_t flags = vg::UsePlantImages | vg::WelcomeShown | vg::GrowWhileOff;
    ASSERT_TRUE(WritePlant(plantPath_, LeafOnRoot(flags, int32_t(time(nullptr)), 1)));
    {
        ServerProcess first;
        ASSERT_TRUE(StartServer(first));
        Frame frame;
        COLORREF firstBackground = ScreenPixel(2, 2);
        ASSERT_TRUE(WaitForFrame(first, frame, firstBackground, 10000));
        first.Post(WM_CLOSE);
        ASSERT_EQ(first.WaitExit(), 0u);
    }
    // The surface ends with its last server; the next start brings a new one.
    WaitUntil([] { return !IsWindow(HWND(uintptr_t(Wallglint_SharedMem->desktopWindow))); }, 10000);
    // Four months of one-second ticks to catch up: a few seconds of work.
    vg::Plant saved;
    ASSERT_TRUE(ReadPlant(plantPath_, saved));
    vg::Set(saved.header.data(), vg::PlantHeader::clock, int32_t(time(nullptr)) - 10000000);
    ASSERT_TRUE(WritePlant(plantPath_, saved));
    HMODULE serverModule = LoadLibraryExA((TestProgramDir() + "\\VGServer.exe").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE);
    StartPicture expected;
    ASSERT_TRUE(StartPictureOf(plantPath_, serverModule, expected));
    FreeLibrary(serverModule);

    ServerProcess second;
    ASSERT_TRUE(StartServer(second));
    // Hold the worker before it draws: the start picture stays.
    second.Send(Wallglint_SharedMem->hookMessage, vg::HookPauseWorker);
    // What the server holds: its mask answers code 4 exactly over the
    // cached picture and the banner.
    int wrong = 0;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            const bool opaque = expected.pixels[size_t(y) * expected.Width() + x] != RGB(0, 0, 0);
            const LRESULT hit = second.Send(Wallglint_SharedMem->hookMessage, vg::HookHitTest,
                                            MAKELPARAM(expected.rect.left + x, expected.rect.top + y));
            wrong += (hit == 1) != opaque;
        }
    }
    EXPECT_EQ(wrong, 0) << "mask pixels of the start picture that do not follow it";

    // What the screen shows. The surface gives a busy server one second to
    // draw; code 9 has the server name its area again, so it asks again.
    COLORREF background = ScreenPixel(2, 2);
    DWORD lastRefresh = 0;
    const bool banner = WaitUntil(
        [&] {
            if (GetTickCount() - lastRefresh > 2000) {
                second.Send(Wallglint_SharedMem->hookMessage, vg::HookRefresh);
                lastRefresh = GetTickCount();
            }
            background = ScreenPixel(2, 2);
            return Differences(expected.pixels, expected.Width(), expected.Height(),
                               expected.rect.left, expected.rect.top, background) == 0;
        },
        10000);
    TakeScreenshot("server_images_cached_with_banner");
    EXPECT_TRUE(banner) << "the cached picture with the banner is not on the screen ("
                        << Differences(expected.pixels, expected.Width(), expected.Height(),
                                       expected.rect.left, expected.rect.top, background)
                        << " pixels differ; " << SurfaceWindows() << " surface windows)";

    second.Send(Wallglint_SharedMem->hookMessage, vg::HookResumeWorker);
    Frame frame;
    const bool drawn = WaitForFrame(second, frame, background, 60000);
    TakeScreenshot("server_images_after_catch_up");
    EXPECT_TRUE(drawn) << "the first frame after the catch-up did not replace the banner";
    second.Post(WM_CLOSE);
    EXPECT_EQ(second.WaitExit(), 0u);
}

// A shipped species back after a year with Automatic Care: its file asks
// for the cached picture, which is on the screen, with the banner, while
// the year's catch-up runs, long before the first frame of the new run.
TEST_F(ServerImagesProcess, ShippedSpeciesBackAfterAYearShowsItsCachedPictureAtOnce) {
    const std::string species = EnvPath("VG_SPECIES_DIR") + "\\FERN.PLT";
    vg::Plant plant;
    ASSERT_TRUE(ReadPlant(species, plant)) << "no compiled species at " << species;
    uint8_t* h = plant.header.data();
    ASSERT_NE(vg::Get(h, vg::PlantHeader::flags) & vg::UsePlantImages, 0u) << "the shipped fern";
    plant.randomState = 1;
    vg::advancePlant(plant, 2000);  // a young plant rather than a seedling
    vg::Set(h, vg::PlantHeader::flags, vg::Get(h, vg::PlantHeader::flags) | vg::AutoCare | vg::WelcomeShown);
    vg::Set(h, vg::PlantHeader::tickSeconds, 60u);
    vg::Set(h, vg::PlantHeader::clock, int32_t(time(nullptr)));
    plantPath_ = folder_ + "\\FERN.PLT";
    ASSERT_TRUE(WritePlant(plantPath_, plant));
    {
        ServerProcess first;
        ASSERT_TRUE(StartServer(first));
        Frame frame;
        COLORREF background = ScreenPixel(2, 2);
        ASSERT_TRUE(WaitForFrame(first, frame, background, 20000)) << "the fern's first frame";
        first.Post(WM_CLOSE);
        ASSERT_EQ(first.WaitExit(), 0u);
    }
    WaitUntil([] { return !IsWindow(HWND(uintptr_t(Wallglint_SharedMem->desktopWindow))); }, 10000);

    // A year off: 525,600 ticks of a minute to catch up.
    vg::Plant saved;
    ASSERT_TRUE(ReadPlant(plantPath_, saved));
    const uint32_t flags = vg::Get(saved.header.data(), vg::PlantHeader::flags);
    ASSERT_EQ(flags & (vg::CleanShutdown | vg::GrowWhileOff | vg::AutoCare | vg::UsePlantImages),
              vg::CleanShutdown | vg::GrowWhileOff | vg::AutoCare | vg::UsePlantImages);
    vg::Set(saved.header.data(), vg::PlantHeader::clock, int32_t(time(nullptr)) - 525600 * 60);
    ASSERT_TRUE(WritePlant(plantPath_, saved));
    HMODULE serverModule = LoadLibraryExA((TestProgramDir() + "\\VGServer.exe").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE);
    StartPicture expected;
    ASSERT_TRUE(StartPictureOf(plantPath_, serverModule, expected));
    FreeLibrary(serverModule);
    int plantPixels = 0;
    for (COLORREF c : expected.pixels) plantPixels += c != RGB(0, 0, 0);
    ASSERT_GT(plantPixels, 112 * 32 + 500) << "the cached picture holds more than the banner";

    LARGE_INTEGER frequency, started, shown;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    ServerProcess second;
    ASSERT_TRUE(second.Start(plantPath_, TestProgramDir() + "\\VGServer.exe"));
    // The surface gives a busy server a second to draw; code 9 has the
    // server name its area again, so that it asks again.
    COLORREF background = RGB(0, 0, 0);
    DWORD lastRefresh = GetTickCount();
    const bool onScreen = WaitUntil(
        [&] {
            if (second.window == nullptr) second.window = RegisteredWindow(second, 0);
            if (second.window != nullptr && GetTickCount() - lastRefresh > 2000) {
                second.Send(Wallglint_SharedMem->hookMessage, vg::HookRefresh);
                lastRefresh = GetTickCount();
            }
            background = ScreenPixel(2, 2);
            return Differences(expected.pixels, expected.Width(), expected.Height(), expected.rect.left,
                               expected.rect.top, background) == 0;
        },
        20000);
    QueryPerformanceCounter(&shown);
    TakeScreenshot("server_images_species_year_start");
    ASSERT_TRUE(onScreen) << "the fern's cached picture with the banner is not on the screen ("
                          << Differences(expected.pixels, expected.Width(), expected.Height(),
                                         expected.rect.left, expected.rect.top, background)
                          << " pixels differ)";
    std::printf("cached picture on the screen %.3f s after the start\n",
                double(shown.QuadPart - started.QuadPart) / double(frequency.QuadPart));
    // Still the start picture: the year's catch-up has not saved the plant.
    vg::Plant during;
    ASSERT_TRUE(ReadPlant(plantPath_, during));
    EXPECT_EQ(vg::Get(during.header.data(), vg::PlantHeader::tickCount),
              vg::Get(saved.header.data(), vg::PlantHeader::tickCount));

    second.Post(WM_CLOSE);
    EXPECT_EQ(second.WaitExit(180000), 0u);
}

}  // namespace
}  // namespace vgtest
