// vgplant timelapse: grows a plant and draws it at regular points of its
// life into one PNG, a grid of frames on a plain background, each labelled
// with the plant's age and health. Until --neglect-from the plant is cared
// for as a user would (watered to its ideal level every day, fertilized
// every week); from that day on nobody waters or feeds it and the
// Automatic Care System is off. One line per frame goes to stdout; --save
// keeps the plant as it is after the last frame, given the care due then.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if VG_HAVE_PNG
#include <png.h>
#endif

#include "render/drawlist_canvas.h"
#include "render/frame.h"
#include "render/software_canvas.h"
#include "server/plant_file.h"
#include "simulation/advance.h"
#include "simulation/geometry.h"
#include "simulation/plant_texts.h"
#include "tools/vgplant/commands.h"

namespace vg {

namespace {

// Simulates a plant tick by tick, captures a picture and some figures at regular points, and then
// lays all the pictures out in one PNG. The work falls into two passes, because the cell size
// depends on the union of every frame's rectangle, which is known only after the last frame. The
// first pass applies the care due, advances the plant and stores each frame; the second copies the
// stored pixels into a grid and adds the labels. The optional save comes last, after the PNG has
// been written. Colours keep red in the lowest byte throughout.
const char kUsage[] =
    "usage: vgplant timelapse PLANT.PLT --days D --every H --png OUT.png [--neglect-from DAY]\n"
    "         [--seed S] [--screen WxH] [--columns N] [--background RRGGBB] [--save GROWN.PLT]\n"
    "  --save writes the plant as it is after the last frame, given the care due then\n";

struct TimelapseArgs {
    const char* plant = nullptr;
    const char* png = nullptr;
    const char* save = nullptr;
    // Negative values in this and the next two fields mean "not given"; ParseNumber's lower bounds
    // keep such values from coming in through the options.
    double days = -1;
    double everyHours = -1;
    double neglectFromDay = -1;  // -1: cared for all along
    // A fixed default, so runs without --seed start from the same generator state.
    uint32_t seed = 1;
    int32_t screenWidth = 1024, screenHeight = 768;
    int32_t columns = 0;              // 0: chosen from the frame count
    uint32_t background = 0xE8ECEE;  // red | green << 8 | blue << 16
};

int Usage(const char* why) {
    std::fprintf(stderr, "vgplant timelapse: %s\n%s", why, kUsage);
    return 2;
}

// Accepts what strtod does, so "1e3" works, but refuses leading blanks, trailing text, infinities
// and NaN. Text that is no number at all leaves end at its first character and fails the same test
// as trailing text. A null s, from an option without a value, is refused too, and out changes only
// on success.
bool ParseNumber(const char* s, double lo, double hi, double& out) {
    if (s == nullptr || *s == '\0' || std::isspace(static_cast<unsigned char>(*s))) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The bounds, 16 to 8000, are narrower than those of the render command. A number too large for
// long comes back as the largest or smallest long, which the range test refuses.
bool ParseScreen(const char* s, int32_t& w, int32_t& h) {
    if (s == nullptr) return false;
    char* end = nullptr;
    long width = std::strtol(s, &end, 10);
    if (end == s || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long height = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0') return false;
    if (width < 16 || height < 16 || width > 8000 || height > 8000) return false;
    w = int32_t(width), h = int32_t(height);
    return true;
}

bool ParseColor(const char* s, uint32_t& color) {
    if (s == nullptr || std::strlen(s) != 6) return false;
    for (const char* c = s; *c; c++)
        if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
    uint32_t rgb = uint32_t(std::strtoul(s, nullptr, 16));
    // Swaps red and blue: "FF8000" becomes 0x0080FF, with red in the lowest byte.
    color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// Returns 0 to go on or the usage status. value is null when an option stands last, and each
// branch refuses that, either itself or through its parser. k moves past the value only once it
// has been accepted.
int ParseArgs(int argc, char** argv, TimelapseArgs& a) {
    for (int k = 0; k < argc; k++) {
        std::string opt = argv[k];
        const char* value = k + 1 < argc ? argv[k + 1] : nullptr;
        double number = 0;
        if (opt == "--days") {
            if (!ParseNumber(value, 0, 3650, a.days)) return Usage("--days wants a number of days, 0 to 3650");
            k++;
        } else if (opt == "--every") {
            if (!ParseNumber(value, 0.05, 87600, a.everyHours) || a.everyHours <= 0)
                return Usage("--every wants a number of hours above 0");
            k++;
        } else if (opt == "--neglect-from") {
            if (!ParseNumber(value, 0, 3650, a.neglectFromDay)) return Usage("--neglect-from wants a day");
            k++;
        } else if (opt == "--png") {
            if (value == nullptr) return Usage("--png wants a file name");
            a.png = value, k++;
        } else if (opt == "--save") {
            if (value == nullptr) return Usage("--save wants a file name");
            a.save = value, k++;
        } else if (opt == "--seed") {
            // A double holds every 32-bit integer exactly, so the seed loses nothing on this way;
            // the floor test refuses fractions such as 1.5.
            if (!ParseNumber(value, 0, 4294967295.0, number) || number != std::floor(number))
                return Usage("--seed wants a whole number from 0 to 4294967295");
            a.seed = uint32_t(number), k++;
        } else if (opt == "--screen") {
            if (!ParseScreen(value, a.screenWidth, a.screenHeight)) return Usage("--screen wants WxH");
            k++;
        } else if (opt == "--columns") {
            if (!ParseNumber(value, 1, 100, number) || number != std::floor(number))
                return Usage("--columns wants a whole number from 1 to 100");
            a.columns = int32_t(number), k++;
        } else if (opt == "--background") {
            if (!ParseColor(value, a.background)) return Usage("--background wants RRGGBB");
            k++;
        } else if (opt.size() > 1 && opt[0] == '-') {
            return Usage(("unknown option " + opt).c_str());
        } else if (a.plant == nullptr) {
            a.plant = argv[k];
        } else {
            return Usage("one plant file only");
        }
    }
    if (a.plant == nullptr) return Usage("no plant file");
    if (a.days < 0) return Usage("no --days");
    if (a.everyHours <= 0) return Usage("no --every");
    if (a.png == nullptr) return Usage("no --png");
    // Limits memory as well as time, as every frame's pixels are held until the grid is put
    // together.
    if (a.days * 24 / a.everyHours > 1000) return Usage("more than 1000 frames");
    return 0;
}

// A 5 x 7 pixel font for the labels: each glyph is seven rows of five
// bits, the highest bit on the left.
struct Glyph {
    char c;
    uint8_t rows[7];
};

const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
};
// The advance is one more than the width, which leaves a blank column between characters.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// Returns null for a character without a glyph. The blanks in the labels rely on this: DrawText
// draws nothing for them and moves on.
const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// Picture in RGB bytes.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Covers whole pixels of the present buffer, so rgb must have its size before this is called.
    void Fill(uint32_t color) {
        for (size_t k = 0; k + 2 < rgb.size(); k += 3) Put(k, color);
    }
    // k is a byte offset, three times the pixel index, and is not checked here.
    void Put(size_t k, uint32_t color) {
        rgb[k] = uint8_t(color), rgb[k + 1] = uint8_t(color >> 8), rgb[k + 2] = uint8_t(color >> 16);
    }
    // Drops points outside the picture, so callers may draw across its edges. The index is
    // computed in size_t because width * height * 3 can exceed 32 bits.
    void Plot(int32_t x, int32_t y, uint32_t color) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        Put((size_t(y) * size_t(width) + size_t(x)) * 3, color);
    }
};

// Text at (x, y), top-left, each font pixel drawn as scale x scale.
void DrawText(Picture& pic, int32_t x, int32_t y, const std::string& text, int scale, uint32_t color) {
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int row = 0; row < kGlyphHeight; row++)
                for (int col = 0; col < kGlyphWidth; col++)
                    if (g->rows[row] & (0x10 >> col))
                        for (int dy = 0; dy < scale; dy++)
                            for (int dx = 0; dx < scale; dx++)
                                pic.Plot(x + col * scale + dx, y + row * scale + dy, color);
        }
        // Also done for characters without a glyph, so that they take up a blank cell.
        x += kGlyphAdvance * scale;
    }
}

// Age as "12d 06h" and health as the Info tab gives it in short form.
std::string FrameLabel(uint32_t hours, double health) {
    char text[64];
    std::string state;
    int percent = HealthPercent(health);
    if (health > 0)
        state = std::to_string(percent) + "%";
    else if (health == 0)
        state = "Dead";
    else
        state = "?";
    std::snprintf(text, sizeof text, "%ud %02uh %s", hours / 24, hours % 24, state.c_str());
    return text;
}

// One frame as rendered: its pixels (0 = transparent) and screen rectangle.
struct Frame {
    FrameRect rect{};
    std::vector<uint32_t> pixels;
    // Nonzero where the background shows; the copying loop goes by this and not by the pixel's
    // colour.
    std::vector<uint8_t> mask;
    bool empty = true;
    uint32_t hours = 0;
    double health = -1;
    uint32_t elements = 0;
    double meanWater = 0;
    bool neglected = false;
};

// The mean water content of the elements that count for health.
double MeanWater(const Plant& plant) {
    double sum = 0;
    uint32_t n = 0;
    for (uint32_t i = 1; i < ElementCount(plant); i++) {
        const uint8_t* e = ElementAt(plant, i);
        const uint8_t* kind = TableAt(plant, Get(e, ElementRecord::kind));
        const uint8_t* profile = TableAt(plant, Get(kind, ElementKind::profile));
        if (Get(profile, KindProfile::waterRateDownBase) == 0) continue;
        sum += Get(e, ElementRecord::waterContent);
        n++;
    }
    // With no element counted the mean is given as 0, which avoids dividing by zero.
    return n ? sum / n : 0;
}

// Measures, places and draws the plant in its present state, filling in the picture fields of f.
// False means that measuring failed or that the picture is below one pixel or above 40 million;
// the caller then gives up the whole run.
bool RenderFrame(Plant& plant, const TimelapseArgs& a, Frame& f) {
    double pixelScale = double(a.screenHeight) * Get(HeaderBytes(plant), PlantHeader::pixelScaleFactor);
    FrameBuilder frame(plant, FrameInputs{a.screenWidth, a.screenHeight, pixelScale});
    if (!frame.Measure({nullptr, nullptr})) return false;
    frame.Place();
    f.rect = frame.Rect();
    f.empty = frame.Empty();
    int32_t w = frame.Width(), h = frame.Height();
    if (w < 1 || h < 1 || double(w) * h > 4e7) return false;
    SoftwareCanvas canvas(w, h);
    DrawListCanvas list(&canvas);
    frame.Draw(list, {nullptr, nullptr});
    // Copied out because the canvas ends with this function, while the frame is needed until the
    // grid is composed.
    f.pixels = canvas.Pixels();
    f.mask = canvas.Mask();
    return true;
}

bool WritePng(const char* path, const Picture& pic) {
#if VG_HAVE_PNG
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Errors in the png calls below jump back to here and make setjmp return nonzero, so this
    // branch cleans up after them as well as after a failed setup.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(pic.width), uint32_t(pic.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < pic.height; y++)
        png_write_row(png, const_cast<png_bytep>(pic.rgb.data() + size_t(y) * size_t(pic.width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last buffered bytes may be written by the close, so its result decides success.
    return std::fclose(file) == 0;
#else
    (void)path, (void)pic;
    std::fprintf(stderr, "vgplant timelapse: built without libpng\n");
    return false;
#endif
}

// Care as a user gives it, up to the neglect day.
void Care(Plant& plant, uint64_t tick, uint32_t ticksPerDay, bool neglected) {
    uint8_t* h = HeaderBytes(plant);
    if (neglected) {
        // Clears just the AutoCare bit and leaves the other flags. Water and fertilizer stay at
        // whatever level they have reached.
        Set(h, PlantHeader::flags, Get(h, PlantHeader::flags) & ~AutoCare);
        return;
    }
    // Tick 0 counts as due, so the plant starts out watered and fertilized. With 24 ticks a day,
    // water comes at 0, 24, 48 and fertilizer at 0, 168, 336.
    if (tick % ticksPerDay == 0) Set(h, PlantHeader::waterLevel, Get(h, PlantHeader::idealWater));
    if (tick % (7ull * ticksPerDay) == 0)
        Set(h, PlantHeader::fertilizerLevel, Get(h, PlantHeader::idealFertilizer));
}

}  // namespace

int CmdTimelapse(int argc, char** argv) {
    TimelapseArgs a;
    if (int bad = ParseArgs(argc, argv, a)) return bad;

    Plant plant;
    std::string reason;
    if (int code = LoadPlantFile(a.plant, plant, &reason)) {
        std::fprintf(stderr, "vgplant timelapse: %s: cannot load (code %d) %s\n", a.plant, code, reason.c_str());
        return 1;
    }
    // Set after the load and before the first advance, so that the growth runs from this seed.
    plant.randomState = a.seed;
    uint32_t tickSeconds = Get(HeaderBytes(plant), PlantHeader::tickSeconds);
    // The lower limit of 1 matters for long ticks: at 7200 seconds a tick, 3600 / 7200 is 0 in
    // whole numbers, and ticksPerHour is a divisor further down, as ticksPerDay is in Care.
    uint32_t ticksPerDay = std::max<uint32_t>(1, 86400 / tickSeconds);
    uint32_t ticksPerHour = std::max<uint32_t>(1, 3600 / tickSeconds);
    // Counts the intervals and adds the frame at the start: 10 days every 24 hours give 10 + 1 =
    // 11 frames. The small addition keeps a quotient that rounding has left just under a whole
    // number from losing a frame.
    uint32_t frameCount = uint32_t(std::floor(a.days * 24 / a.everyHours + 1e-9)) + 1;
    // The largest value stands for "no neglect", since tick does not get that far. Otherwise the
    // day may be a fraction: day 2.5 at 24 ticks a day is tick 60.
    uint64_t neglectTick = a.neglectFromDay < 0 ? UINT64_MAX : uint64_t(std::llround(a.neglectFromDay * ticksPerDay));

    std::vector<Frame> frames(frameCount);
    uint64_t tick = 0;
    for (uint32_t k = 0; k < frameCount; k++) {
        // Computed from k each time rather than by adding a step, so rounding errors do not build
        // up. With one tick an hour and a frame every half hour, frames 1 and 2 both fall on tick
        // 1; the loop below then has nothing to do for the second.
        uint64_t frameTick = uint64_t(std::llround(k * a.everyHours * ticksPerHour));
        while (tick < frameTick) {
            // Care for a tick comes before its advance, so the plant lives through the tick with
            // the new levels. The care due at frameTick itself waits until the loop next runs, so
            // a frame shows the plant before it.
            Care(plant, tick, ticksPerDay, tick >= neglectTick);
            advancePlant(plant, 1);
            tick++;
        }
        // Frame 0 falls on tick 0, before any advancePlant, so its geometry is refreshed here by
        // hand.
        if (k == 0) refreshGeometry(plant);
        Frame& f = frames[k];
        f.hours = uint32_t(frameTick / ticksPerHour);
        f.health = plantHealth(plant);
        f.elements = ElementCount(plant);
        f.meanWater = MeanWater(plant);
        // Strictly greater, because a frame at neglectTick itself follows ticks that all had care.
        // With neglectTick 60, the frame at tick 60 is unmarked and one at tick 61 is marked.
        f.neglected = tick > neglectTick;
        if (!RenderFrame(plant, a, f)) {
            std::fprintf(stderr, "vgplant timelapse: frame %u cannot be drawn\n", k);
            return 1;
        }
        std::printf("frame %u: %s elements %u water %.3f%s\n", k, FrameLabel(f.hours, f.health).c_str(), f.elements,
                    f.meanWater, f.neglected ? " neglected" : "");
    }

    // Every frame in a cell of the union of the rectangles, so the pot
    // stands at the same place in each cell.
    FrameRect u = frames[0].rect;
    // Frame 0 seeds the union; frameCount is at least 1, even with --days 0, so it exists.
    for (const Frame& f : frames) {
        u.left = std::min(u.left, f.rect.left), u.top = std::min(u.top, f.rect.top);
        u.right = std::max(u.right, f.rect.right), u.bottom = std::max(u.bottom, f.rect.bottom);
    }
    const int scale = 2, margin = 8;
    // 7 * 2 + 6 = 20 pixels: the text and a gap between it and the picture.
    const int32_t labelHeight = kGlyphHeight * scale + 6;
    // The minimum keeps room for 20 characters, 20 * 6 * 2 = 240 pixels, so that the label of a
    // small plant does not run into the next cell.
    int32_t cellWidth = std::max<int32_t>(u.right - u.left, 20 * kGlyphAdvance * scale) + 2 * margin;
    int32_t cellHeight = (u.bottom - u.top) + labelHeight + 2 * margin;
    // The factor 1.5 favours more columns than rows: for 11 frames the root of 16.5 is about 4.06,
    // which gives 5 columns.
    int32_t columns = a.columns ? a.columns : int32_t(std::ceil(std::sqrt(double(frameCount) * 1.5)));
    // Avoids empty columns: --columns 10 with 3 frames gives 3.
    columns = std::min<int32_t>(columns, int32_t(frameCount));
    // Division rounded up: 11 frames in 5 columns make (11 + 4) / 5 = 3 rows.
    int32_t rows = int32_t((frameCount + uint32_t(columns) - 1) / uint32_t(columns));
    // Has to come before the size products below, which are taken in 32 bits; here the leading
    // double keeps the whole product from overflowing.
    if (double(cellWidth) * columns * cellHeight * rows > 2e8) {
        std::fprintf(stderr, "vgplant timelapse: picture too large; fewer frames or a smaller --screen\n");
        return 1;
    }
    Picture pic;
    pic.width = cellWidth * columns;
    pic.height = cellHeight * rows;
    pic.rgb.assign(size_t(pic.width) * size_t(pic.height) * 3, 0);
    pic.Fill(a.background);

    // With red in the lowest byte, kNeglectText is a dark red, 0xB0 red with 0x20 green and blue.
    const uint32_t kText = 0x303030, kNeglectText = 0x2020B0, kLine = 0xC8CCCE;
    for (uint32_t k = 0; k < frameCount; k++) {
        const Frame& f = frames[k];
        // Frames run left to right, then down: with 5 columns, frame 7 stands in column 2 of row
        // 1, both counted from 0.
        int32_t cx = int32_t(k % uint32_t(columns)) * cellWidth, cy = int32_t(k / uint32_t(columns)) * cellHeight;
        // Each cell draws just its bottom and right edges, so neighbours share a single line.
        for (int32_t x = cx; x < cx + cellWidth; x++) pic.Plot(x, cy + cellHeight - 1, kLine);
        for (int32_t y = cy; y < cy + cellHeight; y++) pic.Plot(cx + cellWidth - 1, y, kLine);
        // Shifts the frame by its offset within the union: one whose left edge is 500, in a union
        // that starts at 480, moves 20 pixels right.
        int32_t ox = cx + margin + (f.rect.left - u.left), oy = cy + margin + (f.rect.top - u.top);
        int32_t w = f.rect.right - f.rect.left, h = f.rect.bottom - f.rect.top;
        if (!f.empty)
            for (int32_t y = 0; y < h; y++)
                for (int32_t x = 0; x < w; x++) {
                    // Indexes by the width of the rectangle, which must match the canvas width
                    // that RenderFrame took from frame.Width().
                    size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (!f.mask[i]) pic.Plot(ox + x, oy + y, f.pixels[i]);
                }
        // Measured up from the bottom of the cell, so labels line up along a row whatever the
        // height of each plant.
        DrawText(pic, cx + margin, cy + cellHeight - margin - kGlyphHeight * scale,
                 FrameLabel(f.hours, f.health) + (f.neglected ? " *" : ""), scale,
                 f.neglected ? kNeglectText : kText);
    }
    if (!WritePng(a.png, pic)) {
        std::fprintf(stderr, "vgplant timelapse: cannot write %s\n", a.png);
        return 1;
    }
    // The saved plant has had the care due at its last tick, as the next
    // frame's plant would: a plant saved after whole days is watered.
    if (a.save) Care(plant, tick, ticksPerDay, tick >= neglectTick);
    // Reached only once the PNG has been written; a failure there leaves no saved plant.
    if (a.save && SavePlantFile(a.save, plant) != 0) {
        std::fprintf(stderr, "vgplant timelapse: cannot save %s\n", a.save);
        return 1;
    }
    std::printf("%u frames, %d x %d pixels\n", frameCount, pic.width, pic.height);
    return 0;
}

}  // namespace vg
