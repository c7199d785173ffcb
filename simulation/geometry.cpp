// Element geometry: see geometry.h. Every formula keeps its left-to-right
// order of evaluation, since plant files are compared byte for byte; there
// are no guards against zero lengths beyond the 1e-10 fallbacks.
#include "simulation/geometry.h"

#include <cmath>
#include <cstdlib>

#include "simulation/curves.h"
#include "simulation/plant_math.h"
#include "simulation/vec3.h"

namespace vg {

namespace {

struct Frame {
    Vec3 x, y, z;
};

Frame FrameOf(const uint8_t* e) {
    return Frame{Get(e, ElementRecord::axisX), Get(e, ElementRecord::axisY),
                 Get(e, ElementRecord::axisZ)};
}

// Polar decomposition of v against the axes F2 (azimuth 0), F0 (azimuth
// pi/2) and F1 (the pole).
struct Polar {
    double c;      // component along F1
    double theta;  // angle from F1
    double phi;    // azimuth from F2 towards F0
};

Polar Decompose(Vec3 v, Vec3 f2, Vec3 f0, Vec3 f1) {
    double a = Project(v, f2);
    double b = Project(v, f0);
    double c = Project(v, f1);
    return Polar{c, Atan2(std::sqrt(a * a + b * b), c), Atan2(b, a)};
}

Vec3 Recompose(Vec3 f2, Vec3 f0, Vec3 f1, double theta, double phi, double c) {
    return Add(Add(Scale(f2, Sin(theta) * Cos(phi)),
                   Scale(f0, Sin(theta) * Sin(phi))),
               Scale(f1, c));
}

// Sets d's azimuth about F1 to phiNew and turns n about F1 by the same angle.
void TurnAbout(Vec3& d, Vec3& n, Vec3 f2, Vec3 f0, Vec3 f1, const Polar& pd, double phiNew) {
    d = Recompose(f2, f0, f1, pd.theta, phiNew, pd.c);
    double delta = phiNew - pd.phi;
    Polar pn = Decompose(n, f2, f0, f1);
    n = Recompose(f2, f0, f1, pn.theta, pn.phi + delta, pn.c);
}

// The part of d in the x-y plane of frame f, turned a quarter turn about
// f.z; f.y when that part vanishes.
Vec3 SideAxis(Vec3 d, const Frame& f) {
    Vec3 h = Add(Scale(f.x, -Project(d, f.y)), Scale(f.y, Project(d, f.x)));
    if (Length(h) < 1e-10) h = f.y;
    return h;
}

void Twist(Vec3& d, Vec3& n, const Frame& q, int32_t mode, int32_t axes, double tw) {
    Vec3 h = SideAxis(d, q);
    Vec3 k = Cross(h, d);

    Vec3 f1, f2;
    switch (std::llabs(int64_t(axes))) {
    case 0: f1 = q.x; f2 = q.z; break;
    case 1: f1 = q.y; f2 = q.z; break;
    case 2: f1 = q.z; f2 = q.x; break;
    case 3: f1 = d; f2 = h; break;
    case 4: f1 = k; f2 = h; break;
    case 5: f1 = h; f2 = q.z; break;
    default: return;  // no axes: no twist
    }
    if (mode == -2) f2 = Scale(f2, -1.0);

    Vec3 f0 = Cross(f1, f2);
    Normalize(f2);
    Normalize(f0);
    Normalize(f1);

    Polar pd = Decompose(d, f2, f0, f1);
    double phiNew;
    switch (mode) {
    case 1: phiNew = pd.phi + tw; break;
    case 2: phiNew = pd.phi * tw; break;
    case 3: phiNew = tw; break;
    default: phiNew = pd.phi; break;
    }
    TurnAbout(d, n, f2, f0, f1, pd, phiNew);
}

// Scales the angle between d and the root's -z by dr, in the vertical
// plane that holds d; n turns with it.
void Droop(Vec3& d, Vec3& n, const Frame& root, double dr) {
    Vec3 f1 = SideAxis(d, root);
    Vec3 f2 = Scale(root.z, -1.0);
    Vec3 f0 = Cross(f1, f2);
    Normalize(f2);
    Normalize(f0);
    Normalize(f1);

    Polar pd = Decompose(d, f2, f0, f1);
    TurnAbout(d, n, f2, f0, f1, pd, pd.phi * dr);
}

bool Finite(double v) { return v - v == 0; }

void StoreIfFinite(uint8_t* e, Field<double> f, double v) {
    if (Finite(v)) Set(e, f, v);
}

bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

void StoreIfFinite(uint8_t* e, Field<Vec3> f, Vec3 v) {
    if (Finite(v)) Set(e, f, v);
}

}  // namespace

void placeElement(Plant& plant, uint32_t i) {
    uint8_t* e = ElementAt(plant, i);
    const uint8_t* kind = TableAt(plant, Get(e, ElementRecord::kind));
    const uint8_t* profile = TableAt(plant, Get(kind, ElementKind::profile));
    const uint8_t* parent = ElementAt(plant, uint32_t(Get(e, ElementRecord::parent)));
    const uint8_t* ref = ElementAt(plant, uint32_t(Get(e, ElementRecord::frameRef)));
    const uint8_t* axisRef = ElementAt(plant, uint32_t(Get(e, ElementRecord::axisRef)));
    const uint8_t* root = ElementAt(plant, 0);

    double stage = Get(e, ElementRecord::stage);
    double water = Get(e, ElementRecord::waterContent);

    // Sizes.
    double s = CurveAt(plant, profile, KindProfile::sizeByWater, water);
    double crossScale = Get(e, ElementRecord::crossScale);
    double sizeX = CurveAt(plant, kind, ElementKind::sizeXByStage, stage) * s * crossScale;
    double sizeY = CurveAt(plant, kind, ElementKind::sizeYByStage, stage) * s * crossScale;
    double sizeZ = CurveAt(plant, kind, ElementKind::sizeZByStage, stage) *
                   Get(e, ElementRecord::lengthScale) * s;

    // Position: the attachment point in the parent's frame and sizes.
    Frame pf = FrameOf(parent);
    Vec3 offset = ScalePerAxis(Get(e, ElementRecord::attachOffset), Get(parent, ElementRecord::sizeX),
                               Get(parent, ElementRecord::sizeY), Get(parent, ElementRecord::sizeZ));
    Vec3 position = Add(Get(parent, ElementRecord::position), ToWorld(offset, pf.x, pf.y, pf.z));

    double tw = CurveAt(plant, profile, KindProfile::twistByStage, stage);
    double dr = CurveAt(plant, profile, KindProfile::droopByWater, water);

    // Frame from the reference.
    Frame rf = FrameOf(ref);
    Vec3 n = ToWorld(Get(e, ElementRecord::localNormal), rf.x, rf.y, rf.z);
    Vec3 d = ToWorld(Get(e, ElementRecord::localDirection), rf.x, rf.y, rf.z);

    int32_t mode = Get(profile, KindProfile::twistMode);
    if (tw != 0 && mode != 0)
        Twist(d, n, FrameOf(axisRef), mode, Get(profile, KindProfile::twistAxes), tw);
    if (dr != 1) Droop(d, n, FrameOf(root), dr);

    Vec3 x = Cross(n, d);
    Normalize(x);
    Normalize(n);
    Normalize(d);

    // A degenerate frame (normal along the direction, a zero vector) or an
    // overflow gives values that are not numbers; the element then keeps
    // what it had, so the plant stays one that the loader accepts.
    StoreIfFinite(e, ElementRecord::sizeX, sizeX);
    StoreIfFinite(e, ElementRecord::sizeY, sizeY);
    StoreIfFinite(e, ElementRecord::sizeZ, sizeZ);
    StoreIfFinite(e, ElementRecord::position, position);
    if (Finite(x) && Finite(n) && Finite(d)) {  // the three axes go together
        Set(e, ElementRecord::axisX, x);
        Set(e, ElementRecord::axisY, n);
        Set(e, ElementRecord::axisZ, d);
    }
}

void refreshGeometry(Plant& plant) {
    uint32_t tick = Get(HeaderBytes(plant), PlantHeader::tickCount);
    if (plant.geometryPlaced && plant.geometryTick == tick) return;
    uint32_t count = ElementCount(plant);
    for (uint32_t i = 1; i < count; i++) placeElement(plant, i);
    plant.geometryPlaced = true;
    plant.geometryTick = tick;
}

}  // namespace vg
