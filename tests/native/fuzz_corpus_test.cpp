// The fuzz seed corpus as a regression test: every file is refused with a
// loader code or loads; a loaded plant advances, is drawn, and still passes
// the loader's checks, as the server's next start needs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/frame.h"
#include "server/plant_file.h"
#include "simulation/advance.h"

namespace vg {
namespace {

const std::string kCorpus = std::string(VG_SOURCE_DIR) + "/fuzz/corpus";

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kCorpus.c_str())) {
        while (dirent* entry = readdir(d))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class NullCanvas : public Canvas {
public:
    void FillPolygon(const PixelPoint*, int, uint32_t) override {}
    void DrawLine(PixelPoint, PixelPoint, uint32_t) override {}
    void SetPixel(PixelPoint, uint32_t) override {}
};

TEST(FuzzCorpus, EveryPlantThatLoadsStillLoadsAfterGrowingAndDrawing) {
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 10u) << kCorpus;
    for (const std::string& name : files) {
        Plant plant;
        std::string reason;
        int code = LoadPlantFile((kCorpus + "/" + name).c_str(), plant, &reason);
        EXPECT_GE(code, 0) << name;
        EXPECT_LE(code, 6) << name;
        if (code != 0) continue;
        plant.randomState = 12345;
        advancePlant(plant, 3);
        FrameBuilder frame(plant, FrameInputs{1024, 768, 768 * Get(HeaderBytes(plant), PlantHeader::pixelScaleFactor)});
        if (frame.Measure({nullptr, nullptr})) {
            frame.Place();
            NullCanvas canvas;
            frame.Draw(canvas, {nullptr, nullptr});
        }
        EXPECT_EQ(ValidatePlant(plant, &reason), 0) << name << ": " << reason;
    }
}

}  // namespace
}  // namespace vg
