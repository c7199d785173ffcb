// Small plants for the simulation's tests and benchmarks, built table by
// table with PlantBuilder. A neutral profile changes nothing on its own:
// no wilting, no growth curves beyond 1, no twist or droop; each test sets
// only the fields its case is about.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "simulation/plant.h"
#include "tools/species/plant_builder.h"

namespace vg::simtest {

using Points = std::vector<std::pair<double, double>>;

// Curve fields are set through a copy of the ref: Curve() may move the block.
inline void SetCurve(PlantBuilder& b, int32_t table, Field<CurveRef> f, const Points& points,
                     double divisor = 1, double factor = 1) {
    // The table is passed as an offset, not a pointer, so it still holds after Curve() moves the
    // block; Table() must be asked for its address after that call, never before.
    CurveRef c = b.Curve(points, divisor, factor);
    Set(b.Table(table), f, c);
}
inline void SetConstant(PlantBuilder& b, int32_t table, Field<CurveRef> f, double value) {
    SetCurve(b, table, f, {{0, value}});
}

// Header: 60-second ticks on 1 June 2026 00:00 UTC, Automatic Care off,
// water and nutrient contents equal to the levels, no use of either.
inline void SetNeutralHeader(PlantBuilder& b) {
    // h is good until the first SetConstant below, which may move the block, so the plain fields
    // are written first and the curves last.
    uint8_t* h = b.Header();
    Set(h, PlantHeader::tickSeconds, 60u);
    Set(h, PlantHeader::clock, int32_t(1780272000));
    Set(h, PlantHeader::capacityStep, 16u);
    Set(h, PlantHeader::pixelScaleFactor, 0.001);
    Set(h, PlantHeader::sizeScale, 1.0);
    Set(h, PlantHeader::idealWater, 0.6);
    Set(h, PlantHeader::idealFertilizer, 0.5);
    Set(h, PlantHeader::idealTemperature, 21.0);
    Set(h, PlantHeader::idealLight, 0.7);
    Set(h, PlantHeader::waterLevel, 0.6);
    Set(h, PlantHeader::fertilizerLevel, 0.5);
    Set(h, PlantHeader::temperature, 21.0);
    Set(h, PlantHeader::light, 0.7);
    // The targets are what the two content lines below give for these levels, 0.6 for 0.6 and 0.5
    // for 0.5. A test that changes a level or a content curve has to think of the target as well.
    Set(h, PlantHeader::waterTarget, 0.6);
    Set(h, PlantHeader::nutrientTarget, 0.5);
    // Use is switched off here, in the two curves by count. A test that wants the plant to drink
    // replaces this curve, as BuildSeedling does.
    SetConstant(b, 0, PlantHeader::waterUseByCount, 0);
    SetConstant(b, 0, PlantHeader::waterUseByTemperature, 1);
    SetConstant(b, 0, PlantHeader::fertilizerUseByCount, 0);
    SetConstant(b, 0, PlantHeader::useBySeason, 1);
    SetConstant(b, 0, PlantHeader::growthByTemperature, 1);
    SetConstant(b, 0, PlantHeader::growthByLight, 1);
    SetCurve(b, 0, PlantHeader::waterContentByLevel, {{0, 0}, {1, 1}});
    SetCurve(b, 0, PlantHeader::nutrientContentByLevel, {{0, 0}, {1, 1}});
}

// Profile: counts for health, tracks its targets at 0.01 per tick, viable
// and below the wilting thresholds anywhere in (-10, 10), stage grows by 1
// per tick, no births (birth factors 1 but the rules decide), no twist or
// droop, unit sizes.
inline int32_t AddNeutralProfile(PlantBuilder& b) {
    int32_t p = b.Allocate(KindProfile::kSize);
    // d goes stale at the first SetConstant, while the offset p stays good; that is why p is what
    // callers get back.
    uint8_t* d = b.Table(p);
    // Equal minimum and maximum leave no room for a random size: the range is the single value 1.
    Set(d, KindProfile::crossScaleMin, 1.0);
    Set(d, KindProfile::crossScaleMax, 1.0);
    Set(d, KindProfile::lengthScaleMin, 1.0);
    Set(d, KindProfile::lengthScaleMax, 1.0);
    // Rates carry their sign: the down rates are negative and the up rates positive. A positive
    // down rate would break that rule.
    Set(d, KindProfile::waterRateDownBase, -0.01);
    Set(d, KindProfile::waterRateUpBase, 0.01);
    Set(d, KindProfile::nutrientRateDownBase, -0.01);
    Set(d, KindProfile::nutrientRateUpBase, 0.01);
    Set(d, KindProfile::waterDriftSpeed, 1.0);
    Set(d, KindProfile::nutrientDriftSpeed, 1.0);
    Set(d, KindProfile::waterWiltLow, -10.0);
    Set(d, KindProfile::waterWiltHigh, 10.0);
    Set(d, KindProfile::nutrientWiltLow, -10.0);
    Set(d, KindProfile::nutrientWiltHigh, 10.0);
    Set(d, KindProfile::waterMin, -10.0);
    Set(d, KindProfile::waterMax, 10.0);
    Set(d, KindProfile::nutrientMin, -10.0);
    Set(d, KindProfile::nutrientMax, 10.0);
    // Neutral is 0 for twist and wilting but 1 for the factors. droopByWater belongs to the
    // factors: 1 means no droop, and lower values let the element sag.
    SetConstant(b, p, KindProfile::twistByStage, 0);
    SetConstant(b, p, KindProfile::sizeByWater, 1);
    SetConstant(b, p, KindProfile::droopByWater, 1);
    SetConstant(b, p, KindProfile::wiltBySeason, 0);
    SetConstant(b, p, KindProfile::wiltByWater, 0);
    SetConstant(b, p, KindProfile::nutrientWiltByNutrient, 0);
    SetConstant(b, p, KindProfile::wiltByStage, 0);
    SetConstant(b, p, KindProfile::birthBySeason, 1);
    SetConstant(b, p, KindProfile::birthByPlantAge, 1);
    SetConstant(b, p, KindProfile::birthByParentWater, 1);
    SetConstant(b, p, KindProfile::birthByGrowth, 1);
    SetConstant(b, p, KindProfile::childLimitByGrowth, 1);
    SetConstant(b, p, KindProfile::growthByWater, 1);
    SetConstant(b, p, KindProfile::growthByNutrient, 1);
    SetConstant(b, p, KindProfile::rateByStage, 1);
    SetConstant(b, p, KindProfile::growthBySeason, 1);
    return p;
}

// A kind with ruleCount zeroed rules and unit size curves.
inline int32_t AddKind(PlantBuilder& b, int32_t profile, uint32_t maxChildren, uint8_t ruleCount) {
    // The rules lie in the same allocation behind the fixed part, so their number is settled here.
    // A kind cannot gain a rule later without being allocated anew.
    int32_t k = b.Allocate(ElementKind::kFixedSize + ChildRule::kSize * ruleCount);
    Set(b.Table(k), ElementKind::profile, profile);
    Set(b.Table(k), ElementKind::maxChildren, maxChildren);
    Set(b.Table(k), ElementKind::ruleCount, ruleCount);
    SetConstant(b, k, ElementKind::sizeXByStage, 1);
    SetConstant(b, k, ElementKind::sizeYByStage, 1);
    SetConstant(b, k, ElementKind::sizeZByStage, 1);
    return k;
}

// The result is an offset like that of a whole table, so Table(), Set and SetCurve work on a
// single rule too. Rule 2 starts two rule sizes behind ElementKind::rules. j must be below the
// ruleCount given to AddKind, as nothing here checks it.
inline int32_t RuleOffset(int32_t kind, uint32_t j) {
    return kind + int32_t(ElementKind::rules + ChildRule::kSize * j);
}

// Rule j of kind: makes childKind with the given chance factor by the
// parent's stage, up to maxPerParent at a time, placed by placement.
inline void SetRule(PlantBuilder& b, int32_t kind, uint32_t j, int32_t childKind, uint8_t maxPerParent,
                    double birthFactor, int32_t placement) {
    int32_t r = RuleOffset(kind, j);
    // The rule stores the child kind and the placement as offsets, so both have to be allocated
    // before the rule is set.
    Set(b.Table(r), ChildRule::childKind, childKind);
    Set(b.Table(r), ChildRule::maxPerParent, maxPerParent);
    Set(b.Table(r), ChildRule::placement, placement);
    // This is a flat chance. For one that depends on the parent's stage, set birthByParentStage
    // again through RuleOffset after this call.
    SetConstant(b, r, ChildRule::birthByParentStage, birthFactor);
}

// At the parent's tip, pointing along the direction reference's z axis,
// every selector 0 (the root), no flips.
inline int32_t AddTipPlacement(PlantBuilder& b) {
    // The selectors and flip chances are left as Allocate() hands them out, and the placement
    // relies on those being zero.
    int32_t p = b.Allocate(Placement::kSize);
    uint8_t* t = b.Table(p);
    Set(t, Placement::attachRadius, 1.0);
    Set(t, Placement::attachScaleMin, 1.0);
    Set(t, Placement::attachScaleMax, 1.0);
    return p;
}

// The root: world frame, unit sizes, at the origin, of the given kind.
inline uint32_t AddRoot(PlantBuilder& b, int32_t kind) {
    // Parent -1 means no parent. Add the root before other elements, because selector 0 in
    // AddTipPlacement refers to it and AddGrowing needs its index.
    uint32_t r = b.AddElement(-1);
    uint8_t* e = b.Element(r);
    Set(e, ElementRecord::kind, kind);
    Set(e, ElementRecord::axisX, Vec3{1, 0, 0});
    Set(e, ElementRecord::axisY, Vec3{0, 1, 0});
    Set(e, ElementRecord::axisZ, Vec3{0, 0, 1});
    Set(e, ElementRecord::sizeX, 1.0);
    Set(e, ElementRecord::sizeY, 1.0);
    Set(e, ElementRecord::sizeZ, 1.0);
    return r;
}

// A growing element of kind under parent, pointing up in the root's frame,
// with the contents 0.6 / 0.5 and the neutral rates.
inline uint32_t AddGrowing(PlantBuilder& b, int32_t parent, int32_t kind) {
    uint32_t i = b.AddElement(parent);
    uint8_t* e = b.Element(i);
    Set(e, ElementRecord::kind, kind);
    Set(e, ElementRecord::crossScale, 1.0);
    Set(e, ElementRecord::lengthScale, 1.0);
    // These equal the targets of the neutral header, so the element starts with nothing to catch
    // up on.
    Set(e, ElementRecord::waterContent, 0.6);
    Set(e, ElementRecord::nutrientContent, 0.5);
    // The element holds its own rates, and these are the neutral ones whatever profile its kind
    // uses. With another profile the caller overwrites them, as BuildSeedling does for its first
    // stem.
    Set(e, ElementRecord::waterRateDown, -0.01);
    Set(e, ElementRecord::waterRateUp, 0.01);
    Set(e, ElementRecord::nutrientRateDown, -0.01);
    Set(e, ElementRecord::nutrientRateUp, 0.01);
    Set(e, ElementRecord::localNormal, Vec3{0, 1, 0});
    Set(e, ElementRecord::localDirection, Vec3{0, 0, 1});
    Set(e, ElementRecord::attachOffset, Vec3{0, 0, 1});
    // Keep the parent's counts true to the tree.
    if (parent >= 0) {
        uint8_t* p = b.Element(uint32_t(parent));
        Set(p, ElementRecord::childCount, Get(p, ElementRecord::childCount) + 1u);
        // The child is booked under rule 0 whatever its kind, so a test whose child belongs to
        // another rule must correct the count. The sum is an int and is cut back to int8_t, which
        // holds at most 127.
        Set(p, ElementRecord::ruleCount(0), int8_t(Get(p, ElementRecord::ruleCount(0)) + 1));
    }
    return i;
}

// A small houseplant that branches, leafs, loses old leaves and regrows
// them: six stem levels in a binary tree, four leaves per stem, about 315
// elements when mature. Automatic Care on. Used where a realistic plant
// matters (determinism, catch-up benchmark, vgplant grow).
inline Plant BuildSeedling() {
    PlantBuilder b;
    SetNeutralHeader(b);
    // The neutral header comes first and is then partly overwritten. As there, h is used up before
    // the first SetCurve may move the block.
    uint8_t* h = b.Header();
    Set(h, PlantHeader::flags, AutoCare | GrowWhileOff);
    Set(h, PlantHeader::capacityStep, 32u);
    std::snprintf(reinterpret_cast<char*>(h + PlantHeader::plantName), PlantHeader::plantNameSize,
                  "Test Seedling");
    // Use rises with the size of the plant. Read as a straight line, 315 elements give 315 / 400 *
    // 0.004 = 0.00315.
    SetCurve(b, 0, PlantHeader::waterUseByCount, {{0, 0}, {400, 0.004}});
    SetCurve(b, 0, PlantHeader::fertilizerUseByCount, {{0, 0}, {400, 0.001}});
    // The season curves run from 0 to 364 with the peak at 182. Both ends have the same value, so
    // nothing jumps at the turn of the year.
    SetCurve(b, 0, PlantHeader::useBySeason, {{0, 0.8}, {182, 1.2}, {364, 0.8}});
    SetCurve(b, 0, PlantHeader::growthByTemperature, {{5, 0}, {22, 1}, {40, 0}});
    SetCurve(b, 0, PlantHeader::growthByLight, {{0, 0}, {1, 1}});
    // This line is 0.1 + 0.9 * level, so the level 0.6 gives a content of 0.64 and, in the next
    // curve, 0.5 gives 0.55. The first stem below starts with just these contents; change them
    // together.
    SetCurve(b, 0, PlantHeader::waterContentByLevel, {{0, 0.1}, {1, 1}});
    SetCurve(b, 0, PlantHeader::nutrientContentByLevel, {{0, 0.1}, {1, 1}});

    // Values shared by stems and leaves. Call it on a fresh neutral profile: it leaves twist,
    // droop and wilting by season or stage alone, so those stay neutral until the caller sets
    // them.
    auto physiology = [&](int32_t p) {
        uint8_t* d = b.Table(p);
        Set(d, KindProfile::crossScaleMin, 0.9);
        Set(d, KindProfile::crossScaleMax, 1.1);
        Set(d, KindProfile::lengthScaleMin, 0.8);
        Set(d, KindProfile::lengthScaleMax, 1.2);
        Set(d, KindProfile::waterRateDownBase, -0.002);
        Set(d, KindProfile::waterRateUpBase, 0.002);
        Set(d, KindProfile::waterRateJitter, 0.2);
        Set(d, KindProfile::nutrientRateDownBase, -0.001);
        Set(d, KindProfile::nutrientRateUpBase, 0.001);
        Set(d, KindProfile::nutrientRateJitter, 0.2);
        Set(d, KindProfile::waterDriftSpeed, 2.0);
        Set(d, KindProfile::nutrientDriftSpeed, 2.0);
        // The low water limits are nested. As an element dries, wiltByWater leaves 0 below 0.3 and
        // reaches 0.01 at 0.15; then come waterWiltLow at 0.12 and waterMin at 0.05. The nutrient
        // values follow the same order.
        Set(d, KindProfile::waterWiltLow, 0.12);
        Set(d, KindProfile::waterWiltHigh, 1.5);
        Set(d, KindProfile::nutrientWiltLow, 0.1);
        Set(d, KindProfile::nutrientWiltHigh, 1.5);
        Set(d, KindProfile::waterMin, 0.05);
        Set(d, KindProfile::waterMax, 2.0);
        Set(d, KindProfile::nutrientMin, 0.05);
        Set(d, KindProfile::nutrientMax, 2.0);
        SetCurve(b, p, KindProfile::sizeByWater, {{0, 0}, {0.3, 0.8}, {0.6, 1}});
        SetCurve(b, p, KindProfile::wiltByWater, {{0.15, 0.01}, {0.3, 0}});
        SetCurve(b, p, KindProfile::nutrientWiltByNutrient, {{0.12, 0.01}, {0.3, 0}});
        SetCurve(b, p, KindProfile::birthBySeason, {{0, 0.5}, {182, 1}, {364, 0.5}});
        SetConstant(b, p, KindProfile::birthByPlantAge, 0.05);
        SetCurve(b, p, KindProfile::birthByParentWater, {{0.3, 0}, {0.6, 1}});
        // Growth per tick is a hundredth of G's curves; the curves of G
        // take it in hundredths too.
        SetCurve(b, p, KindProfile::birthByGrowth, {{0, 0}, {1, 1}}, 0.01);
        SetCurve(b, p, KindProfile::childLimitByGrowth, {{0, 0}, {0.5, 1}}, 0.01);
        // Growth is best at 0.6 and falls again when wetter: a content of 0.64 gives 1 - 0.2 *
        // 0.04 / 0.4 = 0.98.
        SetCurve(b, p, KindProfile::growthByWater, {{0.2, 0}, {0.6, 1}, {1, 0.8}});
        SetCurve(b, p, KindProfile::growthByNutrient, {{0.1, 0}, {0.5, 1}});
        SetCurve(b, p, KindProfile::rateByStage, {{0, 1}, {50, 0.5}});
        // The factor 0.01 here and the divisor 0.01 above belong together. At the peak this gives
        // 1 * 0.01 = 0.01, which birthByGrowth reads as 0.01 / 0.01 = 1. Changing one without the
        // other would shift births by the same ratio.
        SetCurve(b, p, KindProfile::growthBySeason, {{0, 0.6}, {182, 1}, {364, 0.6}}, 1, 0.01);
    };

    int32_t stemProfile = AddNeutralProfile(b);
    physiology(stemProfile);
    Set(b.Table(stemProfile), KindProfile::twistMode, 1);
    Set(b.Table(stemProfile), KindProfile::twistAxes, 2);
    SetCurve(b, stemProfile, KindProfile::twistByStage, {{0, 0}, {10, 0.3}});
    SetCurve(b, stemProfile, KindProfile::droopByWater, {{0.2, 0.6}, {0.5, 1}});

    int32_t leafProfile = AddNeutralProfile(b);
    physiology(leafProfile);
    // Leaves sag earlier than stems: at a content of 0.64 they are at about 0.87, while stems are
    // at 1 from 0.5 upwards.
    SetCurve(b, leafProfile, KindProfile::droopByWater, {{0.2, 0.3}, {0.6, 0.85}, {1, 1}});
    // This makes old leaves fall: nothing up to stage 20, 0.0005 at 30 and 0.001 at 40. A lost
    // leaf makes room for rule 0 of its stem to grow a new one. Stems keep the neutral 0.
    SetCurve(b, leafProfile, KindProfile::wiltByStage, {{20, 0}, {40, 0.001}});

    // Leaves have no rules and no room for children, so the tree ends at them. The kind is built
    // before the stems because their rules need its offset.
    int32_t leafKind = AddKind(b, leafProfile, 0, 0);
    SetCurve(b, leafKind, ElementKind::sizeXByStage, {{0, 0.05}, {5, 0.6}});
    SetCurve(b, leafKind, ElementKind::sizeYByStage, {{0, 0.01}, {5, 0.05}});
    SetCurve(b, leafKind, ElementKind::sizeZByStage, {{0, 0.1}, {5, 1.0}});

    int32_t leafPlacement = b.Allocate(Placement::kSize);
    {
        uint8_t* t = b.Table(leafPlacement);
        Set(t, Placement::attachRadius, 1.0);
        // A scale of 1 is the parent's tip, so leaves spread over the stem from 0.3 of its length
        // upwards.
        Set(t, Placement::attachScaleMin, 0.3);
        Set(t, Placement::attachScaleMax, 1.0);
        Set(t, Placement::frameSelector, -1);
        Set(t, Placement::axisSelector, -1);
        Set(t, Placement::directionSelector, -1);
        Set(t, Placement::sideSelector, -1);
        // Angles are in radians: leaves stand off by about 46 to 69 degrees. The azimuth covers
        // half a turn, and the flip chance of 0.5 brings in the other side.
        Set(t, Placement::polarMin, 0.8);
        Set(t, Placement::polarMax, 1.2);
        Set(t, Placement::azimuthMin, 0.0);
        Set(t, Placement::azimuthMax, 3.14159);
        Set(t, Placement::azimuthFlipChance, 0.5);
        Set(t, Placement::rollMin, -0.2);
        Set(t, Placement::rollMax, 0.2);
        Set(t, Placement::rollFlipChance, 0.5);
    }
    int32_t tipPlacement = b.Allocate(Placement::kSize);
    {
        uint8_t* t = b.Table(tipPlacement);
        Set(t, Placement::attachRadius, 1.0);
        Set(t, Placement::attachScaleMin, 1.0);
        Set(t, Placement::attachScaleMax, 1.0);
        Set(t, Placement::marker, uint8_t(1));
        Set(t, Placement::frameSelector, -1);
        Set(t, Placement::axisSelector, -1);
        Set(t, Placement::directionSelector, -1);
        Set(t, Placement::sideSelector, 1);
        // With polarMin left at 0, the next stem leans by at most 0.2, about 11 degrees, and so
        // carries on nearly straight.
        Set(t, Placement::polarMax, 0.2);
        Set(t, Placement::azimuthMax, 6.28318);
    }
    int32_t branchPlacement = b.Allocate(Placement::kSize);
    {
        uint8_t* t = b.Table(branchPlacement);
        Set(t, Placement::attachRadius, 1.0);
        // Side branches start at a fixed 0.9, just below the tip, and stand off by 0.5 to 0.8,
        // about 29 to 46 degrees.
        Set(t, Placement::attachScaleMin, 0.9);
        Set(t, Placement::attachScaleMax, 0.9);
        Set(t, Placement::marker, uint8_t(1));
        Set(t, Placement::frameSelector, -1);
        Set(t, Placement::axisSelector, -2);
        Set(t, Placement::directionSelector, -1);
        Set(t, Placement::polarMin, 0.5);
        Set(t, Placement::polarMax, 0.8);
        Set(t, Placement::polarFlipChance, 0.5);
        Set(t, Placement::azimuthMax, 6.28318);
    }

    // Stem levels 0..5, the last without further stems.
    const int kLevels = 6;
    int32_t stems[kLevels];
    for (int k = 0; k < kLevels; k++) {
        // Three rules are leaf, tip stem and side branch; the last level has leaves alone. The 6
        // children allowed below are 4 leaves, 1 tip and 1 branch.
        uint8_t rules = k + 1 < kLevels ? 3 : 1;
        stems[k] = AddKind(b, stemProfile, 6, rules);
        SetCurve(b, stems[k], ElementKind::sizeXByStage, {{0, 0.02}, {10, 0.08}});
        SetCurve(b, stems[k], ElementKind::sizeYByStage, {{0, 0.02}, {10, 0.08}});
        SetCurve(b, stems[k], ElementKind::sizeZByStage, {{0, 0.1}, {10, 1.0}});
    }
    // A second loop is needed because a rule of level k stores the offset of level k + 1, which
    // must exist by then. When mature there are 1 + 2 + 4 + 8 + 16 + 32 = 63 stems, and with four
    // leaves each 63 * 5 = 315 elements.
    for (int k = 0; k < kLevels; k++) {
        SetRule(b, stems[k], 0, leafKind, 4, 1, leafPlacement);
        SetCurve(b, RuleOffset(stems[k], 0), ChildRule::birthByParentStage, {{0, 0}, {2, 1}});
        if (k + 1 < kLevels) {
            SetRule(b, stems[k], 1, stems[k + 1], 1, 1, tipPlacement);
            // Two points at the same stage make a step: no tip stem before stage 5, full chance
            // after it. Side branches follow later, rising from stage 8 to 0.5 at stage 12.
            SetCurve(b, RuleOffset(stems[k], 1), ChildRule::birthByParentStage, {{5, 0}, {5, 1}});
            SetRule(b, stems[k], 2, stems[k + 1], 1, 1, branchPlacement);
            SetCurve(b, RuleOffset(stems[k], 2), ChildRule::birthByParentStage, {{8, 0}, {12, 0.5}});
        }
    }

    int32_t rootProfile = AddNeutralProfile(b);
    Set(b.Table(rootProfile), KindProfile::waterRateDownBase, 0.0);
    // The root has no rules, so it bears nothing itself; the first stem is put on it by hand.
    int32_t rootKind = AddKind(b, rootProfile, 0, 0);
    uint32_t root = AddRoot(b, rootKind);
    Set(b.Element(root), ElementRecord::sizeZ, 0.0);
    uint32_t stem = AddGrowing(b, int32_t(root), stems[0]);
    uint8_t* e = b.Element(stem);
    // The first stem is not born through a rule, so it gets by hand what the stem profile and
    // placements prescribe: the base rates without jitter, and marker 1.
    Set(e, ElementRecord::waterRateDown, -0.002);
    Set(e, ElementRecord::waterRateUp, 0.002);
    Set(e, ElementRecord::nutrientRateDown, -0.001);
    Set(e, ElementRecord::nutrientRateUp, 0.001);
    Set(e, ElementRecord::marker, uint8_t(1));
    Set(e, ElementRecord::waterContent, 0.64);
    Set(e, ElementRecord::nutrientContent, 0.55);
    return b.Build();
}

}  // namespace vg::simtest
