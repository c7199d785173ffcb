// vg_gdi_frame_bench PLANT [TICKS] [FRAMES]: the CPU time of drawing one
// frame of a plant with GDI, as the server's worker draws it (measure,
// place, draw into a screen-compatible memory bitmap). Two canvases take
// turns within one run, so a busy machine slows both alike: the canvas of
// the programs (the context's DC_PEN and DC_BRUSH) and one that makes,
// selects and deletes a pen and a brush for every fill and line. Five
// rounds; per canvas the minimum, median and maximum CPU milliseconds per
// frame (this process's user + kernel time) and the median ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/frame.h"
#include "render/win32/gdi_canvas.h"
#include "server/plant_file.h"
#include "simulation/advance.h"

namespace {

// A pen and a brush of their own for every polygon.
class ChurnCanvas : public vg::Canvas {
public:
    explicit ChurnCanvas(HDC dc) : dc_(dc) { SetPolyFillMode(dc_, WINDING); }
    void FillPolygon(const vg::PixelPoint* points, int count, uint32_t color) override {
        if (count < 2) return;
        std::vector<POINT> p(static_cast<size_t>(count));
        for (int k = 0; k < count; k++) p[size_t(k)] = POINT{points[k].x, points[k].y};
        Draw(p.data(), count, color);
    }
    void DrawLine(vg::PixelPoint a, vg::PixelPoint b, uint32_t color) override {
        POINT p[2] = {{a.x, a.y}, {b.x, b.y}};
        Draw(p, 2, color);
    }
    void SetPixel(vg::PixelPoint p, uint32_t color) override { ::SetPixel(dc_, p.x, p.y, COLORREF(color)); }

private:
    void Draw(const POINT* p, int count, uint32_t color) {
        HBRUSH brush = CreateSolidBrush(COLORREF(color));
        HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(color));
        HGDIOBJ oldBrush = SelectObject(dc_, brush);
        HGDIOBJ oldPen = SelectObject(dc_, pen);
        Polygon(dc_, p, count);
        SelectObject(dc_, oldPen);
        SelectObject(dc_, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    HDC dc_;
};

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

// One frame: measure, place, a black screen-compatible bitmap, draw.
bool DrawFrame(vg::Plant& plant, HDC screen, bool churn) {
    vg::FrameBuilder frame(plant, vg::FrameInputs{1024, 768, 1024 * vg::Get(plant.header.data(),
                                                                        vg::PlantHeader::pixelScaleFactor)});
    if (!frame.Measure({nullptr, nullptr})) return false;
    frame.Place();
    const int w = std::max(1, int(frame.Width())), h = std::max(1, int(frame.Height()));
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, BLACKNESS);
    bool ok;
    if (churn) {
        ChurnCanvas canvas(dc);
        ok = frame.Draw(canvas, {nullptr, nullptr});
    } else {
        vg::GdiCanvas canvas(dc);
        ok = frame.Draw(canvas, {nullptr, nullptr});
    }
    GdiFlush();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vg_gdi_frame_bench PLANT [TICKS] [FRAMES]\n");
        return 2;
    }
    const unsigned ticks = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 0;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 40;
    vg::Plant plant;
    if (vg::LoadPlantFile(argv[1], plant) != 0) {
        std::fprintf(stderr, "vg_gdi_frame_bench: cannot load %s\n", argv[1]);
        return 1;
    }
    plant.randomState = 1;
    vg::advancePlant(plant, ticks);
    HDC screen = GetDC(nullptr);
    std::vector<double> perFrame[2], ratio;
    for (int round = 0; round < 5; round++) {
        double ms[2];
        for (int churn = 0; churn < 2; churn++) {
            double t0 = ProcessCpuSeconds();
            for (int k = 0; k < frames; k++)
                if (!DrawFrame(plant, screen, churn != 0)) return 1;
            ms[churn] = (ProcessCpuSeconds() - t0) * 1000 / frames;
            perFrame[churn].push_back(ms[churn]);
        }
        ratio.push_back(ms[0] / ms[1]);
    }
    ReleaseDC(nullptr, screen);
    const char* names[2] = {"dc_pen", "churn"};
    std::printf("elements %u\n", unsigned(vg::ElementCount(plant)) - 1);
    for (int c = 0; c < 2; c++) {
        std::vector<double>& v = perFrame[c];
        std::printf("frame_cpu_%s %.2f / %.2f / %.2f ms (min / median / max of 5 rounds of %d frames)\n", names[c],
                    *std::min_element(v.begin(), v.end()), Median(v), *std::max_element(v.begin(), v.end()), frames);
    }
    std::printf("ratio_dc_pen_to_churn %.3f (median)\n", Median(ratio));
    return 0;
}
