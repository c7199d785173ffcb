// The growth step: see growth.h. The steps, and above all the random draws,
// run in a fixed order; other tools replay the same file with the same seed
// and compare bytes, so nothing here may be reordered or skipped.
#include "simulation/growth.h"

#include <cmath>

#include "simulation/curves.h"
#include "simulation/geometry.h"
#include "simulation/plant_elements.h"
#include "simulation/plant_math.h"
#include "simulation/vec3.h"

namespace vg {

namespace {

// Advances one element by one tick: wilting, contents, viability, growth and then births.
// StepEnvironment carries the values shared by the elements of a tick, while the element's own
// record holds its drifts, contents and stage from tick to tick. A birth goes through CreateChild,
// which draws the child's traits, chooses its reference ancestors, derives its orientation and
// places it at once. Random draws come from the plant's single generator state, so one draw more
// or less changes whatever is drawn afterwards. The caller goes on at the returned index, which is
// i again after a removal.
int8_t WiltDirection(double content, double reference) { return content > reference ? 1 : -1; }

// Change of one content this tick: at the drift speed while wilting,
// towards the target otherwise.
double ContentChange(int8_t drift, double driftSpeed, double rateDown, double rateUp,
                     double rateFactor, double target, double content) {
    // No sign is applied here: the change is added to the content as it is, so the down rate must
    // itself be negative for the content to fall. A drift ignores the target altogether.
    if (drift < 0) return driftSpeed * rateDown;
    if (drift > 0) return driftSpeed * rateUp;
    // The step is not cut off at the target, so a content can pass it and turn back on a later
    // tick.
    if (target < content) return rateFactor * rateDown;
    if (target > content) return rateFactor * rateUp;
    return 0.0;
}

Vec3 Axis(const uint8_t* e, int k) {
    return Get(e, k == 0 ? ElementRecord::axisX : k == 1 ? ElementRecord::axisY : ElementRecord::axisZ);
}

// The four ancestor references of a new child, by the placement's selectors.
struct References {
    // Index 0 is the root, so a selector that matches no ancestor falls back to the root.
    int32_t frame = 0, axis = 0, direction = 0, side = 0;
};

// A negative selector counts steps up the chain and a positive one counts marked ancestors: -2
// picks the parent's parent, 2 the second marked element met on the way up. The test for 0 keeps
// the nearest match, since the marker count stays the same over the unmarked ancestors that
// follow.
void Select(int32_t selector, int32_t depth, int32_t markers, int32_t ancestor, int32_t& result) {
    if (selector != 0 && (selector == depth || selector == markers) && result == 0) result = ancestor;
}

References SelectReferences(const Plant& plant, uint32_t parent, const uint8_t* placement) {
    int32_t frameSel = Get(placement, Placement::frameSelector);
    int32_t axisSel = Get(placement, Placement::axisSelector);
    int32_t dirSel = Get(placement, Placement::directionSelector);
    int32_t sideSel = Get(placement, Placement::sideSelector);
    References r;
    int32_t depth = 0, markers = 0;
    // Starts at the parent itself, as depth -1, and ends at a negative parent index; each chain
    // has to lead to one or the loop would not end.
    for (int32_t a = int32_t(parent); a >= 0;) {
        const uint8_t* anc = ElementAt(plant, uint32_t(a));
        depth -= 1;
        if (Get(anc, ElementRecord::marker) != 0) markers += 1;
        Select(frameSel, depth, markers, a, r.frame);
        Select(axisSel, depth, markers, a, r.axis);
        Select(dirSel, depth, markers, a, r.direction);
        Select(sideSel, depth, markers, a, r.side);
        a = Get(anc, ElementRecord::parent);
    }
    return r;
}

// Creates one child of element i by rule j. The two draws of its chance
// have been made. Returns false when the array could not grow.
bool CreateChild(Plant& plant, uint32_t i, uint32_t j, const uint8_t* rule,
                 const StepEnvironment& env) {
    // The directions below read the axes and position of ancestors, which must belong to this
    // tick. It has to come before addElement, or a full refresh would also place the child while
    // its record is still unfilled.
    refreshGeometry(plant);
    uint8_t* c = addElement(plant, i, j);
    if (c == nullptr) return false;
    uint32_t ci = ElementCount(plant) - 1;
    // Fetched after addElement, since growing the array may have moved the parent's record.
    const uint8_t* e = ElementAt(plant, i);

    int32_t childKind = Get(rule, ChildRule::childKind);
    const uint8_t* profile = TableAt(plant, Get(TableAt(plant, childKind), ElementKind::profile));
    const uint8_t* placement = TableAt(plant, Get(rule, ChildRule::placement));

    Set(c, ElementRecord::kind, childKind);
    Set(c, ElementRecord::marker, Get(placement, Placement::marker));

    // From here to the three flips a birth takes 16 draws: ten by uniform and two for each chance.
    // uniform draws even when both ends are equal, so the number does not depend on the species.
    Set(c, ElementRecord::crossScale,
        uniform(plant, Get(profile, KindProfile::crossScaleMin), Get(profile, KindProfile::crossScaleMax)));
    Set(c, ElementRecord::lengthScale,
        uniform(plant, Get(profile, KindProfile::lengthScaleMin), Get(profile, KindProfile::lengthScaleMax)));

    // A child starts at the contents of the species' ideal care, whatever its parent holds.
    Set(c, ElementRecord::waterContent, env.idealWaterContent);
    Set(c, ElementRecord::nutrientContent, env.idealNutrientContent);

    double wj = Get(profile, KindProfile::waterRateJitter);
    double nj = Get(profile, KindProfile::nutrientRateJitter);
    // A jitter of 0.1 gives a factor from 0.9 to 1.1 on the base rate. Each of the four rates has
    // its own draw, so siblings react at different speeds.
    Set(c, ElementRecord::waterRateDown,
        (uniform(plant, -wj, wj) + 1) * Get(profile, KindProfile::waterRateDownBase));
    Set(c, ElementRecord::waterRateUp,
        (uniform(plant, -wj, wj) + 1) * Get(profile, KindProfile::waterRateUpBase));
    Set(c, ElementRecord::nutrientRateDown,
        (uniform(plant, -nj, nj) + 1) * Get(profile, KindProfile::nutrientRateDownBase));
    Set(c, ElementRecord::nutrientRateUp,
        (uniform(plant, -nj, nj) + 1) * Get(profile, KindProfile::nutrientRateUpBase));

    // Attachment, in the parent's frame and units of its sizes.
    Vec3 attach = Spherical(Get(placement, Placement::attachRadius), Get(placement, Placement::attachPolar),
                            Get(placement, Placement::attachAzimuth));
    // One draw scales all three components, so the attachment point slides along its line from the
    // parent's origin without changing direction.
    attach = Scale(attach, uniform(plant, Get(placement, Placement::attachScaleMin),
                                   Get(placement, Placement::attachScaleMax)));
    Set(c, ElementRecord::attachOffset, attach);

    References refs = SelectReferences(plant, i, placement);
    Set(c, ElementRecord::frameRef, refs.frame);
    Set(c, ElementRecord::axisRef, refs.axis);

    double alpha = uniform(plant, Get(placement, Placement::polarMin), Get(placement, Placement::polarMax));
    double beta = uniform(plant, Get(placement, Placement::azimuthMin), Get(placement, Placement::azimuthMax));
    double gamma = uniform(plant, Get(placement, Placement::rollMin), Get(placement, Placement::rollMax));
    // The flips are drawn after all three angles. They let a range such as 0.4 to 0.6 also yield
    // -0.6 to -0.4 without the values between.
    if (chance(plant, Get(placement, Placement::polarFlipChance))) alpha = -alpha;
    if (chance(plant, Get(placement, Placement::azimuthFlipChance))) beta = -beta;
    if (chance(plant, Get(placement, Placement::rollFlipChance))) gamma = -gamma;

    // Direction in the frame of A, polar angle from its z axis.
    const uint8_t* a = ElementAt(plant, uint32_t(refs.direction));
    // Alpha 0 gives A's z axis; alpha of a quarter turn gives its x axis with beta 0 and its y
    // axis with beta a quarter turn.
    Vec3 dir = Add(Add(Scale(Axis(a, 0), Cos(beta) * Sin(alpha)),
                       Scale(Axis(a, 1), Sin(beta) * Sin(alpha))),
                   Scale(Axis(a, 2), Cos(alpha)));

    // Side: across B's z axis, else across the line from B to the base.
    const uint8_t* b = ElementAt(plant, uint32_t(refs.side));
    Vec3 side = Cross(Axis(b, 2), dir);
    // A direction parallel to B's z axis makes the cross product vanish, and normalizing it would
    // give no usable side.
    if (Length(side) < 1e-10) {
        Vec3 scaled = ScalePerAxis(attach, Get(e, ElementRecord::sizeX), Get(e, ElementRecord::sizeY),
                                   Get(e, ElementRecord::sizeZ));
        // The attachment point is worked out by hand because the child's own position is not set
        // until placeElement runs at the end.
        Vec3 base = Add(Get(e, ElementRecord::position), ToWorld(scaled, Axis(e, 0), Axis(e, 1), Axis(e, 2)));
        Vec3 t = Subtract(base, Get(b, ElementRecord::position));
        side = Cross(t, dir);
        // Last fallback, when the line from B to the base is parallel to the direction too or has
        // no length.
        if (Length(side) < 1e-10) side = Axis(b, 1);
    }
    Vec3 w = Cross(side, dir);
    Normalize(w);
    Normalize(side);

    // Roll: gamma 0 makes the normal the side vector.
    double turn = gamma + 1.570796326795;
    Vec3 up = Add(Scale(w, Cos(turn)), Scale(side, Sin(turn)));

    // Normal and direction are stored relative to the frame reference, because placeElement turns
    // them back to world axes with that ancestor's current frame on every refresh. The child thus
    // follows the ancestor when it bends.
    const uint8_t* r = ElementAt(plant, uint32_t(refs.frame));
    double upLength = Length(up);
    double dirLength = Length(dir);
    Vec3 localNormal{Dot(up, Axis(r, 0)) / upLength, Dot(up, Axis(r, 1)) / upLength,
                     Dot(up, Axis(r, 2)) / upLength};
    Vec3 localDirection{Dot(dir, Axis(r, 0)) / dirLength, Dot(dir, Axis(r, 1)) / dirLength,
                        Dot(dir, Axis(r, 2)) / dirLength};
    // The vectors were already divided by their lengths; this second pass can still change the
    // last bits, which count when files are compared byte for byte.
    Normalize(localNormal);
    Normalize(localDirection);
    Set(c, ElementRecord::localNormal, localNormal);
    Set(c, ElementRecord::localDirection, localDirection);

    // refreshGeometry has already run for this tick and will skip until tickCount changes, so the
    // child must be placed here for later births to read its geometry.
    placeElement(plant, ci);
    return true;
}

}  // namespace

StepEnvironment StepEnvironmentOf(const Plant& plant) {
    const uint8_t* h = HeaderBytes(plant);
    StepEnvironment env;
    env.dayOfYear = double(Get(h, PlantHeader::dayOfYear));
    env.tickCount = double(Get(h, PlantHeader::tickCount));
    env.waterTarget = Get(h, PlantHeader::waterTarget);
    env.nutrientTarget = Get(h, PlantHeader::nutrientTarget);
    env.growthByTemperature =
        CurveAt(plant, h, PlantHeader::growthByTemperature, Get(h, PlantHeader::temperature));
    env.growthByLight = CurveAt(plant, h, PlantHeader::growthByLight, Get(h, PlantHeader::light));
    // The content that belongs to the ideal level serves twice: as the starting content of a child
    // and as the reference that decides which way a wilting element drifts.
    env.idealWaterContent =
        CurveAt(plant, h, PlantHeader::waterContentByLevel, Get(h, PlantHeader::idealWater));
    env.idealNutrientContent =
        CurveAt(plant, h, PlantHeader::nutrientContentByLevel, Get(h, PlantHeader::idealFertilizer));
    // Added in 64 bits so that a large count cannot wrap round to a small limit. The limit counts
    // from the size at this call, so one environment shared by a whole pass bounds the births of
    // that pass together.
    const uint64_t limit = uint64_t(ElementCount(plant)) + kMostNewElementsPerTick;
    env.elementLimit = limit > UINT32_MAX ? UINT32_MAX : uint32_t(limit);
    return env;
}

// Builds a new environment on each call, so the element limit starts afresh from the current
// count; a pass over many elements should share one environment through the other overload.
uint32_t stepElement(Plant& plant, uint32_t i) { return stepElement(plant, i, StepEnvironmentOf(plant)); }

// Element i needs a valid parent index, because the parent's drifts are read first. The stage
// before growth, s0, drives wilting and content rates, while births use the new stage s1.
uint32_t stepElement(Plant& plant, uint32_t i, const StepEnvironment& env) {
    uint8_t* e = ElementAt(plant, i);
    const uint8_t* kind = TableAt(plant, Get(e, ElementRecord::kind));
    const uint8_t* profile = TableAt(plant, Get(kind, ElementKind::profile));
    const uint8_t* parent = ElementAt(plant, uint32_t(Get(e, ElementRecord::parent)));
    double s0 = Get(e, ElementRecord::stage);

    // 1. A wilting parent passes its drifts on.
    int8_t parentWaterDrift = Get(parent, ElementRecord::waterDrift);
    int8_t parentNutrientDrift = Get(parent, ElementRecord::nutrientDrift);
    // A parent's drift replaces the element's own even when the two are opposite: parent 1 and own
    // -1 give 1.
    int8_t waterDrift = parentWaterDrift != 0 ? parentWaterDrift : Get(e, ElementRecord::waterDrift);
    int8_t nutrientDrift =
        parentNutrientDrift != 0 ? parentNutrientDrift : Get(e, ElementRecord::nutrientDrift);
    double water = Get(e, ElementRecord::waterContent);
    double nutrient = Get(e, ElementRecord::nutrientContent);

    // 2. Water wilting: three tests, stopping at the first that succeeds.
    if (waterDrift == 0) {
        // The short circuit makes this two, four or six draws, so the order of the tests is part
        // of the random sequence. An element that already drifts draws nothing here.
        if (chance(plant, CurveAt(plant, profile, KindProfile::wiltByStage, s0)) ||
            chance(plant, CurveAt(plant, profile, KindProfile::wiltBySeason, env.dayOfYear)) ||
            chance(plant, CurveAt(plant, profile, KindProfile::wiltByWater, water)))
            waterDrift = WiltDirection(water, env.idealWaterContent);
    }
    // 3. Nutrient wilting.
    if (nutrientDrift == 0 &&
        chance(plant, CurveAt(plant, profile, KindProfile::nutrientWiltByNutrient, nutrient)))
        nutrientDrift = WiltDirection(nutrient, env.idealNutrientContent);

    // 4. Thresholds; the low one is tested second and wins.
    if (water >= Get(profile, KindProfile::waterWiltHigh)) waterDrift = 1;
    // The thresholds also override a drift that was inherited or has just been drawn.
    if (water <= Get(profile, KindProfile::waterWiltLow)) waterDrift = -1;
    if (nutrient >= Get(profile, KindProfile::nutrientWiltHigh)) nutrientDrift = 1;
    if (nutrient <= Get(profile, KindProfile::nutrientWiltLow)) nutrientDrift = -1;
    // Nothing in this step sets a drift back to 0, so wilting carries on in later ticks.
    Set(e, ElementRecord::waterDrift, waterDrift);
    Set(e, ElementRecord::nutrientDrift, nutrientDrift);

    // 5. Contents follow the targets, or run away while wilting.
    double rateFactor =
        (waterDrift == 0 || nutrientDrift == 0) ? CurveAt(plant, profile, KindProfile::rateByStage, s0) : 0.0;
    // The rate factor is left at 0 without evaluating its curve only when both contents drift, and
    // ContentChange does not use it then.
    double dw = ContentChange(waterDrift, Get(profile, KindProfile::waterDriftSpeed),
                              Get(e, ElementRecord::waterRateDown), Get(e, ElementRecord::waterRateUp),
                              rateFactor, env.waterTarget, water);
    double dn = ContentChange(nutrientDrift, Get(profile, KindProfile::nutrientDriftSpeed),
                              Get(e, ElementRecord::nutrientRateDown), Get(e, ElementRecord::nutrientRateUp),
                              rateFactor, env.nutrientTarget, nutrient);
    water += dw;
    nutrient += dn;
    Set(e, ElementRecord::waterContent, water);
    Set(e, ElementRecord::nutrientContent, nutrient);

    // 6. Viability; a content equal to a bound is viable.
    if (water < Get(profile, KindProfile::waterMin) || water > Get(profile, KindProfile::waterMax) ||
        nutrient < Get(profile, KindProfile::nutrientMin) || nutrient > Get(profile, KindProfile::nutrientMax)) {
        // The records may have changed, so e and the other element pointers must not be used after
        // this call.
        removeElementTree(plant, i);
        return i;
    }

    // 7. Growth.
    double g = CurveAt(plant, profile, KindProfile::growthByNutrient, nutrient) * env.growthByTemperature *
               env.growthByLight * CurveAt(plant, profile, KindProfile::growthBySeason, env.dayOfYear);
    // Growth reads the contents just updated, not those at the start of the tick. The water factor
    // is applied to the stage alone; g, without it, goes on to the child limit and the birth
    // chance.
    double s1 = s0 + CurveAt(plant, profile, KindProfile::growthByWater, water) * g;
    Set(e, ElementRecord::stage, s1);

    // 8. Child limit.
    double limit = std::trunc(CurveAt(plant, profile, KindProfile::childLimitByGrowth, g) *
                              double(Get(kind, ElementKind::maxChildren)));

    // 9. Children: each rule at most one per tick, while under the limit.
    uint32_t ruleCount = Get(kind, ElementKind::ruleCount);
    // Kept by value because e can become stale once a child is added.
    int32_t kindOffset = Get(e, ElementRecord::kind);
    for (uint32_t j = 0; j < ruleCount; j++) {
        e = ElementAt(plant, i);  // a creation may have moved the array
        // The total limit ends the loop, whereas a rule at its own maximum is merely passed over
        // below; neither case draws. A curve value of 0.5 with maxChildren 5 gives a limit of 2,
        // so a third child is refused.
        if (double(Get(e, ElementRecord::childCount)) >= limit) break;
        if (ElementCount(plant) >= env.elementLimit) break;
        const uint8_t* rule = TableAt(plant, kindOffset + int32_t(ElementKind::rules + ChildRule::kSize * j));
        if (int(Get(e, ElementRecord::ruleCount(j))) >= int(Get(rule, ChildRule::maxPerParent))) continue;

        const uint8_t* childProfile =
            TableAt(plant, Get(TableAt(plant, Get(rule, ChildRule::childKind)), ElementKind::profile));
        // One factor of 0 rules out the birth, yet chance still takes its two draws. A p of
        // exactly 1 is not quite certain: it fails when the second draw is 32767.
        double p = CurveAt(plant, childProfile, KindProfile::birthBySeason, env.dayOfYear) *
                   CurveAt(plant, rule, ChildRule::birthByParentStage, s1) *
                   CurveAt(plant, childProfile, KindProfile::birthByPlantAge, env.tickCount) *
                   CurveAt(plant, childProfile, KindProfile::birthByParentWater, water) *
                   CurveAt(plant, childProfile, KindProfile::birthByGrowth, g);
        if (chance(plant, p)) CreateChild(plant, i, j, rule, env);
    }
    return i + 1;
}

}  // namespace vg
