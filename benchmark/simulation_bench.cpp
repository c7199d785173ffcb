// Simulation benchmarks: a week's catch-up on a mature plant, one element
// step, one placement and one curve evaluation. Heap allocations during
// the measured steps are counted through a replaced operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "simulation/advance.h"
#include "simulation/curves.h"
#include "simulation/geometry.h"
#include "simulation/growth.h"
#include "tests/native/sim_species.h"
#include "tools/species/species_format.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

// The replacements pair malloc with free; GCC cannot see that and warns at
// every delete it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace vg;

// The seedling grown for 10000 ticks: about 315 elements, leaves dying and
// regrowing.
const Plant& MaturePlant() {
    static const Plant plant = [] {
        Plant p = simtest::BuildSeedling();
        p.randomState = 12345;
        advancePlant(p, 10000);
        return p;
    }();
    return plant;
}

void BM_CatchUpWeek(benchmark::State& state) {
    const uint32_t kWeek = 10080;  // 60-second ticks
    uint32_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Plant p = MaturePlant();
        state.ResumeTiming();
        advancePlant(p, kWeek);
        benchmark::DoNotOptimize(p.elements.data());
        elements = ElementCount(p);
    }
    state.counters["elements_at_start"] = ElementCount(MaturePlant());
    state.counters["elements_at_end"] = elements;
}
BENCHMARK(BM_CatchUpWeek)->Unit(benchmark::kMillisecond)->Iterations(5);

// The shipped fern, compiled in memory and grown under the Automatic Care
// System for ten days, then a week's catch-up.
const Plant* MatureFern() {
    static const Plant* fern = []() -> const Plant* {
        std::string here = __FILE__;
        std::string dir = here.substr(0, here.find_last_of('/') + 1) + "../species/";
        std::ifstream in(dir + "fern.json");
        if (!in) return nullptr;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!CompileSpecies(Json::parse(in), dir, &bytes, &error)) return nullptr;
        auto* p = new Plant;
        uint32_t blockSize = LoadU32(bytes.data() + PlantHeader::blockSize.offset);
        p->header.assign(bytes.begin(), bytes.begin() + blockSize);
        p->elements.assign(bytes.begin() + blockSize, bytes.end());
        Set(p->header.data(), PlantHeader::elementCapacity, ElementCount(*p));
        Set(p->header.data(), PlantHeader::flags, Get(p->header.data(), PlantHeader::flags) | AutoCare);
        p->randomState = 1;
        advancePlant(*p, 14400);
        return p;
    }();
    return fern;
}

void BM_CatchUpWeekFern(benchmark::State& state) {
    const Plant* fern = MatureFern();
    if (fern == nullptr) {
        state.SkipWithError("species/fern.json not found or not compiled");
        return;
    }
    uint32_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Plant p = *fern;
        state.ResumeTiming();
        advancePlant(p, 10080);
        benchmark::DoNotOptimize(p.elements.data());
        elements = ElementCount(p);
    }
    state.counters["elements_at_start"] = ElementCount(*fern);
    state.counters["elements_at_end"] = elements;
}
BENCHMARK(BM_CatchUpWeekFern)->Unit(benchmark::kMillisecond)->Iterations(3);

// One element step, cycling over the mature plant's elements.
void BM_StepElement(benchmark::State& state) {
    Plant p = MaturePlant();
    StepEnvironment env = StepEnvironmentOf(p);
    refreshGeometry(p);
    uint32_t i = 1;
    uint64_t allocationsBefore = gAllocations.load();
    uint32_t countBefore = ElementCount(p);
    for (auto _ : state) {
        if (i >= ElementCount(p)) i = 1;
        i = stepElement(p, i, env);
    }
    state.counters["allocations_per_step"] = benchmark::Counter(
        double(gAllocations.load() - allocationsBefore) / double(state.iterations()));
    state.counters["element_change"] = double(ElementCount(p)) - double(countBefore);
}
BENCHMARK(BM_StepElement);

void BM_PlaceElement(benchmark::State& state) {
    Plant p = MaturePlant();
    uint32_t i = 1;
    for (auto _ : state) {
        placeElement(p, i);
        if (++i >= ElementCount(p)) i = 1;
    }
}
BENCHMARK(BM_PlaceElement);

// A four-point curve, as most of a species' curves are.
void BM_EvaluateCurve(benchmark::State& state) {
    PlantBuilder b;
    int32_t table = b.AddCurveTable({{0, 0}, {0.3, 0.8}, {0.6, 1}, {1, 0.7}});
    Plant p = b.Build();
    CurveRef ref{table, 1, 1};
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateCurve(p, ref, x));
        x += 0.001;
        if (x > 1.2) x = 0;
    }
}
BENCHMARK(BM_EvaluateCurve);

}  // namespace
