// libFuzzer target: every plant the loader accepts is advanced a few ticks
// and drawn, with the real simulation and renderer. Whatever the validation
// let through must be safe to follow without another bounds check, so any
// out-of-bounds read here is a hole in the validation (or a fault of the
// code that follows it). Afterwards the plant must still pass the loader's
// checks: a plant the server has saved loads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "render/canvas.h"
#include "render/frame.h"
#include "server/plant_file.h"
#include "server/plant_file_io.h"
#include "simulation/advance.h"

namespace {

class NullCanvas : public vg::Canvas {
public:
    void FillPolygon(const vg::PixelPoint* points, int count, uint32_t color) override {
        for (int i = 0; i < count; i++) sum_ += uint32_t(points[i].x) ^ uint32_t(points[i].y) ^ color;
    }
    void DrawLine(vg::PixelPoint a, vg::PixelPoint b, uint32_t color) override {
        sum_ += (uint32_t(a.x) + uint32_t(b.y)) ^ color;  // unsigned: pixel sums may pass 2^31
    }
    void SetPixel(vg::PixelPoint p, uint32_t color) override { sum_ += uint32_t(p.x) ^ color; }

private:
    volatile uint32_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vg::MemoryPlantReader in(data, size);
    vg::Plant plant;
    if (vg::ReadPlant(in, plant) != 0) return 0;
    plant.randomState = uint32_t(size);
    // A huge capacityStep only makes the allocation fail (addElement then
    // adds nothing); under the sanitizers' allocator it would end the run.
    if (vg::Get(plant.header.data(), vg::PlantHeader::capacityStep) > 4096)
        vg::Set(plant.header.data(), vg::PlantHeader::capacityStep, 4096u);
    vg::advancePlant(plant, 2);
    vg::plantHealth(plant);

    vg::FrameInputs inputs{};
    inputs.screenWidth = 1024;
    inputs.screenHeight = 768;
    inputs.pixelScale = 768 * vg::Get(plant.header.data(), vg::PlantHeader::pixelScaleFactor);
    vg::FrameBuilder frame(plant, inputs);
    if (!frame.Measure(vg::KeepGoing{nullptr, nullptr})) return 0;
    frame.Place();
    NullCanvas canvas;
    frame.Draw(canvas, vg::KeepGoing{nullptr, nullptr});

    // What the server would save now it must be able to load again.
    std::string reason;
    if (vg::ValidatePlant(plant, &reason) != 0) {
        std::fprintf(stderr, "the advanced plant no longer loads: %s\n", reason.c_str());
        __builtin_trap();
    }
    return 0;
}
