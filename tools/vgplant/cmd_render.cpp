// vgplant render: draws a plant file as the server would on a screen of a
// given size, into a PNG on black or a chosen background (composited
// through the mask), and optionally writes the frame's draw list as JSON.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#if VG_HAVE_PNG
#include <png.h>
#endif

#include "render/drawlist_canvas.h"
#include "render/frame.h"
#include "render/software_canvas.h"
#include "server/plant_file.h"
#include "tools/vgplant/arguments.h"
#include "tools/vgplant/commands.h"

namespace vg {

namespace {

// Draws one plant file into a PNG, a JSON draw list or both. The arguments are gathered into one
// struct, the plant is loaded, and a frame is measured, placed and then drawn, in that order.
// Drawing goes through a canvas that records the primitives and is layered on a pixel canvas, so a
// single pass yields both outputs. The pixels are then laid over the background colour and written
// row by row. The parsing helpers return a status that the command passes on as its exit status: 2
// for wrong usage, 1 for a bad path.
struct RenderArgs {
    const char* plant = nullptr;
    // 0 means that --screen was not given; ParseScreen lets no size below 1 through.
    int32_t screenWidth = 0, screenHeight = 0;
    const char* png = nullptr;
    // png and drawlist may each be null, but ParseArgs insists on at least one of them.
    const char* drawlist = nullptr;
    uint32_t background = 0;  // red | green << 8 | blue << 16
};

// Returns the exit status, so that a caller can report and leave in one statement.
int Usage(const char* why) {
    std::fprintf(stderr, "vgplant render: %s\n", why);
    std::fprintf(stderr,
                 "usage: vgplant render PLANT.PLT --screen WxH --png OUT.png [--background RRGGBB] "
                 "[--drawlist OUT.json]\n"
                 "  The picture is the plant's rectangle on the screen, not the whole screen (its place is\n"
                 "  printed), on black or the --background colour.\n");
    return 2;
}

// Reads two numbers around an 'x': for "1024x768" the first strtol stops at the 'x' and the second
// must reach the end of the text. w and h are set only on success.
bool ParseScreen(const char* s, int32_t& w, int32_t& h) {
    char* end = nullptr;
    errno = 0;
    long width = std::strtol(s, &end, 10);
    if (end == s || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long height = std::strtol(rest, &end, 10);
    // strtol does not clear errno, so this one test covers an overflow in either number.
    if (end == rest || *end != '\0' || errno != 0) return false;
    if (width < 1 || height < 1 || width > 100000 || height > 100000) return false;
    w = int32_t(width);
    h = int32_t(height);
    return true;
}

// Takes exactly six hexadecimal digits and swaps the red and blue bytes, since colours here keep
// red in the lowest byte: "FF8000" is read as 0xFF8000 and stored as 0x0080FF.
bool ParseColor(const char* s, uint32_t& color) {
    if (std::strlen(s) != 6) return false;
    for (const char* c = s; *c; c++)
        if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
    uint32_t rgb = uint32_t(std::strtoul(s, nullptr, 16));
    color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// Returns 0 when the command can go on, otherwise its exit status, with the message already
// printed.
int ParseArgs(int argc, char** argv, RenderArgs& a) {
    for (int k = 0; k < argc; k++) {
        std::string opt = argv[k];
        bool hasValue = k + 1 < argc;
        if (opt == "--screen" && hasValue) {
            if (!ParseScreen(argv[++k], a.screenWidth, a.screenHeight)) return Usage("--screen wants WxH");
        } else if (opt == "--png" && hasValue) {
            a.png = argv[++k];
        } else if (opt == "--drawlist" && hasValue) {
            a.drawlist = argv[++k];
        } else if (opt == "--background" && hasValue) {
            // An option that needs a value but stands last fails its hasValue test and falls
            // through to the "unknown or incomplete" branch below. A lone "-" is too short for
            // that branch and counts as a file name.
            if (!ParseColor(argv[++k], a.background)) return Usage("--background wants RRGGBB");
        } else if (opt.size() > 1 && opt[0] == '-') {
            return Usage(("unknown or incomplete option " + opt).c_str());
        } else if (a.plant == nullptr) {
            a.plant = argv[k];
        } else {
            return Usage("one plant file only");
        }
    }
    if (a.plant == nullptr) return Usage("no plant file");
    if (a.screenWidth == 0) return Usage("no --screen");
    if (a.png == nullptr && a.drawlist == nullptr) return Usage("nothing to write: --png or --drawlist");
    // Paths are checked before any loading or drawing, so a mistyped output directory is reported
    // at once.
    for (const char* path : {a.plant, a.png, a.drawlist}) {
        if (path == nullptr) continue;
        // This compares pointers, not text: the plant's own argument gets the input check, even if
        // an output has the same name.
        std::string problem = path == a.plant ? InputFileProblem(path) : OutputFileProblem(path);
        if (!problem.empty()) {
            std::fprintf(stderr, "vgplant render: %s %s\n", path, problem.c_str());
            return 1;
        }
    }
    return 0;
}

const char* KindName(PrimitiveKind k) {
    switch (k) {
        case PrimitiveKind::Polygon: return "polygon";
        case PrimitiveKind::Line: return "line";
        case PrimitiveKind::Pixel: return "pixel";
    }
    // Reached for a value outside the cases above, which an enum variable can hold.
    return "?";
}

// Builds the whole document in memory before opening the file. ordered_json keeps the keys in the
// order they are set here.
bool WriteDrawList(const char* path, const FrameBuilder& frame, const std::vector<DrawPrimitive>& list) {
    nlohmann::ordered_json doc;
    FrameRect r = frame.Rect();
    doc["rect"] = {r.left, r.top, r.right, r.bottom};
    doc["sizeScale"] = frame.SizeScale();
    doc["pixelsPerUnit"] = frame.PixelsPerUnit();
    nlohmann::ordered_json primitives = nlohmann::ordered_json::array();
    for (const DrawPrimitive& p : list) {
        nlohmann::ordered_json item;
        item["kind"] = KindName(p.kind);
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (PixelPoint pt : p.points) points.push_back({pt.x, pt.y});
        item["points"] = points;
        item["color"] = p.color;
        primitives.push_back(item);
    }
    doc["primitives"] = primitives;
    std::ofstream out(path, std::ios::binary);
    out << doc.dump() << "\n";
    // A failed open or write leaves the stream in a failed state, which flush does not clear, so
    // this one result covers all of them.
    return bool(out.flush());
}

// The picture on the background: black pixels are transparent.
std::vector<uint8_t> Composite(const SoftwareCanvas& canvas, uint32_t background) {
    std::vector<uint8_t> rgb;
    rgb.reserve(canvas.Pixels().size() * 3);
    std::vector<uint8_t> mask = canvas.Mask();
    for (size_t k = 0; k < mask.size(); k++) {
        // A nonzero mask value marks a pixel where the background shows through.
        uint32_t c = mask[k] ? background : canvas.Pixels()[k];
        // Red is the lowest byte, so pushing from the low end gives the R, G, B order that
        // WritePng expects.
        rgb.push_back(uint8_t(c));
        rgb.push_back(uint8_t(c >> 8));
        rgb.push_back(uint8_t(c >> 16));
    }
    return rgb;
}

bool WritePng(const char* path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
#if VG_HAVE_PNG
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero. A failure
    // in any png call below therefore ends in this branch, where the structures are freed and the
    // file is closed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed with no padding, so row y starts at y * width * 3. The size_t casts keep
    // that product out of 32-bit arithmetic.
    for (int32_t y = 0; y < height; y++)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a failing close counts as a failed write.
    return std::fclose(f) == 0;
#else
    (void)path, (void)width, (void)height, (void)rgb;
    std::fprintf(stderr, "vgplant render: built without libpng\n");
    return false;
#endif
}

}  // namespace

int CmdRender(int argc, char** argv) {
    RenderArgs a;
    if (int bad = ParseArgs(argc, argv, a)) return bad;

    Plant plant;
    std::string reason;
    if (int code = LoadPlantFile(a.plant, plant, &reason)) {
        std::fprintf(stderr, "vgplant render: %s: cannot load (code %d) %s\n", a.plant, code, reason.c_str());
        return 1;
    }

    // The scale follows the height of the screen alone; its width has no part in it.
    double pixelScale = double(a.screenHeight) * Get(HeaderBytes(plant), PlantHeader::pixelScaleFactor);
    FrameBuilder frame(plant, FrameInputs{a.screenWidth, a.screenHeight, pixelScale});
    if (!frame.Measure({nullptr, nullptr})) {
        std::fprintf(stderr, "vgplant render: no memory for the frame\n");
        return 1;
    }
    frame.Place();
    const int64_t wide = frame.Width(), high = frame.Height();
    // Checked on the wide types, before the sizes are narrowed and the canvas allocated. The
    // product is taken in double, so it cannot overflow.
    if (wide < 1 || high < 1 || double(wide) * double(high) > 1e8) {
        std::fprintf(stderr, "vgplant render: picture of %lld x %lld pixels refused\n", (long long)wide,
                     (long long)high);
        return 1;
    }
    const int32_t width = int32_t(wide), height = int32_t(high);
    SoftwareCanvas canvas(width, height);
    // Passes the drawing on to canvas while recording it, so the list and the picture describe the
    // same frame.
    DrawListCanvas list(&canvas);
    frame.Draw(list, {nullptr, nullptr});

    // The draw list is written first; if that fails, no PNG is written.
    if (a.drawlist && !WriteDrawList(a.drawlist, frame, list.Primitives())) {
        std::fprintf(stderr, "vgplant render: cannot write %s\n", a.drawlist);
        return 1;
    }
    if (a.png && !WritePng(a.png, width, height, Composite(canvas, a.background))) {
        std::fprintf(stderr, "vgplant render: cannot write %s\n", a.png);
        return 1;
    }
    FrameRect r = frame.Rect();
    std::printf("%d x %d pixels at (%d, %d), sizeScale %.17g, %zu drawing calls\n", width, height, r.left,
                r.top, frame.SizeScale(), list.Primitives().size());
    return 0;
}

}  // namespace vg
