// Frame building: extents and element order (pass 1), size limits and the
// rectangle, then faces back to front with their colours (pass 2).
#include "render/frame.h"

#include <cassert>
#include <new>

#include "render/element_mesh.h"
#include "render/face_colors.h"
#include "render/frame_sort.h"
#include "render/truncate.h"

namespace vg {

// The frame buffers, sized by the header's bounds once per frame.
struct FrameBuilder::Impl {
    std::vector<OrderEntry> elementOrder;  // elementCount entries, 0 unused
    std::vector<OrderEntry> faceOrder;     // maxMeshFaces
    // Holds one mesh at a time: both passes overwrite it for each element that has a model.
    std::vector<Vec3> vertices;            // maxMeshVertices
    // The extra place takes the copy of the first corner that closes a polygon's outline.
    std::vector<PixelPoint> points;        // maxMeshVertices + 1
    std::vector<uint8_t> marks;            // maxMeshVertices + 1
    uint32_t elementCount = 0;
};

namespace {

// Minimum and maximum are tested separately, with no else, because the first vertex has to replace
// both starting values. x is left out: it is the depth along which the frame is sorted.
void Widen(FrameExtents& e, const Vec3* v, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        if (v[k].y < e.minY) e.minY = v[k].y;
        if (v[k].y > e.maxY) e.maxY = v[k].y;
        if (v[k].z < e.minZ) e.minZ = v[k].z;
        if (v[k].z > e.maxZ) e.maxZ = v[k].z;
    }
}

// A bound that is not a number compares false and leaves v unchanged; AtLeast behaves the same
// way.
double AtMost(double v, double bound) { return bound < v ? bound : v; }
double AtLeast(double v, double bound) { return bound > v ? bound : v; }

// The stored size factor stays within what the loader accepts, so a plant
// whose extents are tiny, huge or not numbers still loads after its save.
double StorableSizeScale(double s) {
    // Negated so that NaN also ends at the least scale.
    if (!(s >= PlantHeader::kLeastSizeScale)) return PlantHeader::kLeastSizeScale;
    if (s > PlantHeader::kGreatestSizeScale) return PlantHeader::kGreatestSizeScale;
    return s;
}

}  // namespace

// Keeps a pointer to the plant, which must outlive the builder. The buffers do not exist until
// Measure succeeds, and Place and Draw test impl_ for that.
FrameBuilder::FrameBuilder(Plant& plant, const FrameInputs& inputs) : impl_(nullptr) {
    plant_ = &plant;
    inputs_ = inputs;
}

FrameBuilder::~FrameBuilder() { delete impl_; }

bool FrameBuilder::Measure(KeepGoing keepGoing) {
    const Plant& plant = *plant_;
    const uint8_t* header = HeaderBytes(plant);
    try {
        delete impl_;
        // Cleared before the allocation below: if new throws, the handler and the destructor would
        // otherwise delete the old buffers a second time.
        impl_ = nullptr;
        Impl* f = new Impl;
        // Stored before the resizes so the handler can free a partly built set when one of them
        // runs out of memory.
        impl_ = f;
        f->elementCount = ElementCount(plant);
        uint32_t maxVertices = Get(header, PlantHeader::maxMeshVertices);
        f->elementOrder.resize(f->elementCount);
        f->faceOrder.resize(Get(header, PlantHeader::maxMeshFaces));
        f->vertices.resize(maxVertices);
        f->points.resize(size_t(maxVertices) + 1);
        f->marks.resize(size_t(maxVertices) + 1);
    } catch (const std::bad_alloc&) {
        delete impl_;
        impl_ = nullptr;
        return false;
    }

    Impl& f = *impl_;
    // An inverted range, so that the first ordinary vertex sets all four limits.
    FrameExtents e{1e300, -1e300, 1e300, -1e300};
    bool anyVertex = false;
    for (uint32_t i = 1; i < f.elementCount; i++) {
        if (!keepGoing()) {
            delete impl_;  // abandoned: the buffers go, nothing else changed
            impl_ = nullptr;
            return false;
        }
        const uint8_t* element = ElementAt(plant, i);
        // Recorded before the model test: an element without a model still needs its place, or a
        // zeroed entry would be sorted in and Draw would look up element 0.
        f.elementOrder[i] = OrderEntry{Get(element, ElementRecord::position).x, i};
        const uint8_t* model = ElementModel(plant, element);
        if (model == nullptr) continue;
        const uint8_t* mesh = ElementMesh(plant, model, element);
        uint32_t count = Get(mesh, DrawingMesh::vertexCount);
        assert(count <= f.vertices.size());
        PlaceMeshVertices(plant, mesh, element, f.vertices.data());
        Widen(e, f.vertices.data(), count);
        if (count > 0) anyVertex = true;
    }
    if (f.elementCount > 1) SortOrder(f.elementOrder.data(), 1, int32_t(f.elementCount) - 1);
    // Reached after a complete pass only, so an abandoned Measure leaves the earlier extents in
    // place.
    extents_ = e;
    empty_ = !anyVertex;
    return true;
}

void FrameBuilder::Place() {
    if (impl_ == nullptr) return;  // not measured
    uint8_t* header = HeaderBytes(*plant_);
    const FrameExtents& e = extents_;
    double screenWidth = inputs_.screenWidth;
    double screenHeight = inputs_.screenHeight;
    double pixelScale = inputs_.pixelScale;
    double s = Get(header, PlantHeader::sizeScale);

    if (!empty_) {
        double dz = e.maxZ - e.minZ;
        double dy = e.maxY - e.minY;
        // A plant without height (or width) has no scale at which a height
        // (width) limit could bind: dividing by the zero extent would store
        // an infinite or undefined sizeScale.
        if (dz > 0) {
            // The limit is a share of the screen turned into a scale. With screenHeight 1000,
            // maxHeight 0.5, dz 10 and pixelScale 2 the cap is 500 / 10 / 2 = 25, which draws the
            // plant 500 pixels high.
            s = AtMost(s, screenHeight * Get(header, PlantHeader::maxHeight) / dz / pixelScale);
            // Minimum after maximum, and width after height: where limits conflict, the later one
            // wins.
            s = AtLeast(s, screenHeight * Get(header, PlantHeader::minHeight) / dz / pixelScale);
        }
        if (dy > 0) {
            s = AtMost(s, screenWidth * Get(header, PlantHeader::maxWidth) / dy / pixelScale);
            s = AtLeast(s, screenWidth * Get(header, PlantHeader::minWidth) / dy / pixelScale);
        }
        s = StorableSizeScale(s);
        // Written back to the plant, so the next frame starts from the limited scale and not from
        // the one before it.
        Set(header, PlantHeader::sizeScale, s);
    }
    sizeScale_ = s;
    pixelsPerUnit_ = pixelScale * s;

    // Subtracting the origin turns the screen anchor into target coordinates. Widened first so the
    // subtraction cannot overflow 32 bits.
    const int64_t x0 = int64_t(Trunc(screenWidth * Get(header, PlantHeader::anchorX))) - inputs_.originX;
    const int64_t y0 = int64_t(Trunc(screenHeight * Get(header, PlantHeader::anchorY))) - inputs_.originY;
    if (empty_) {
        rect_ = FrameRect{SaturatedSum(int64_t(x0) - 1), SaturatedSum(int64_t(y0) - 1),
                          SaturatedSum(int64_t(x0) + 1), SaturatedSum(int64_t(y0) + 1)};
        return;
    }
    double ppu = pixelsPerUnit_;
    // One spare pixel is added on each side. Screen y runs down, so the top comes from maxZ: with
    // y0 = 400, ppu = 10, maxZ = 20 and minZ = 0 the rectangle runs from 199 to 401.
    rect_.left = SaturatedSum(int64_t(x0) + Trunc(ppu * e.minY) - 1);
    rect_.top = SaturatedSum(int64_t(y0) - Trunc(ppu * e.maxZ) - 1);
    rect_.right = SaturatedSum(int64_t(x0) + Trunc(ppu * e.maxY) + 1);
    rect_.bottom = SaturatedSum(int64_t(y0) - Trunc(ppu * e.minZ) + 1);
}

bool FrameBuilder::Draw(Canvas& canvas, KeepGoing keepGoing) {
    if (impl_ == nullptr) return false;  // not measured
    const Plant& plant = *plant_;
    Impl& f = *impl_;
    const FrameExtents& e = extents_;
    double ppu = pixelsPerUnit_;
    // Declared outside the element loop because the facing carries over from one element to the
    // next.
    FaceFacing facing;
    for (uint32_t n = 1; n < f.elementCount; n++) {
        if (!keepGoing()) return false;
        const uint8_t* element = ElementAt(plant, f.elementOrder[n].ref);
        const uint8_t* model = ElementModel(plant, element);
        if (model == nullptr) continue;
        const uint8_t* mesh = ElementMesh(plant, model, element);
        // Placed again because the buffer holds whichever mesh Measure or this loop handled last.
        PlaceMeshVertices(plant, mesh, element, f.vertices.data());
        const Vec3* v = f.vertices.data();

        uint32_t faceCount = Get(mesh, DrawingMesh::faceCount);
        assert(faceCount <= f.faceOrder.size());
        const uint8_t* face = FirstFace(mesh);
        for (uint32_t k = 0; k < faceCount; k++, face = NextFace(face)) {
            uint32_t corners = Get(face, MeshFace::cornerCount);
            assert(corners >= 1 && corners <= f.vertices.size());
            double sum = 0;
            for (uint32_t c = 0; c < corners; c++) sum = sum + v[MeshFace::CornerVertex(FaceCorner(face, c))].x;
            // The key is the mean x of the corners: 1, 2 and 6 give 3. The reference is a byte
            // offset from the header, since faces vary in length and cannot be found by index.
            f.faceOrder[k] = OrderEntry{sum / corners, uint32_t(face - HeaderBytes(plant))};
        }
        // A mesh without faces passes hi = -1, and the sort then does nothing.
        SortOrder(f.faceOrder.data(), 0, int32_t(faceCount) - 1);

        double edgeLight = EdgeShift(plant, model, element, ppu);
        for (uint32_t k = 0; k < faceCount; k++) {
            face = HeaderBytes(plant) + f.faceOrder[k].ref;
            uint32_t corners = Get(face, MeshFace::cornerCount);
            Vec3 world[3];
            for (uint32_t c = 0; c < corners; c++) {
                uint32_t corner = FaceCorner(face, c);
                Vec3 p = v[MeshFace::CornerVertex(corner)];
                // The first three corners are enough for the normal; faceColors reads them only
                // when the face has more than two.
                if (c < 3) world[c] = p;
                // Relative to the extents, with z flipped. For minY = -3, maxZ = 20 and ppu = 10,
                // a corner at y = 1, z = 5 lands on (40, 150).
                f.points[c] = PixelPoint{Trunc((p.y - e.minY) * ppu), Trunc((e.maxZ - p.z) * ppu)};
                f.marks[c] = uint8_t(MeshFace::CornerMark(corner));
            }
            f.points[corners] = f.points[0];
            f.marks[corners] = f.marks[0];

            // Called in draw order for every face, dots included, because each call may read or
            // change facing.
            FaceColors colors = faceColors(plant, element, model, face, world, edgeLight, facing);
            // Filled first so that the edges and pixels below lie on top.
            canvas.FillPolygon(f.points.data(), int(corners), colors.fill);
            for (uint32_t c = 1; c <= corners; c++) {
                // A mark belongs to the corner where an edge ends: 1 draws the edge arriving
                // there, 2 sets just that pixel, and other values draw nothing. The copied first
                // corner brings the mark of the closing edge.
                if (f.marks[c] == 1)
                    canvas.DrawLine(f.points[c - 1], f.points[c], colors.edge);
                else if (f.marks[c] == 2)
                    canvas.SetPixel(f.points[c], colors.edge);
            }
        }
    }
    return true;
}

}  // namespace vg
