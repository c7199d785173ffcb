// Small drawable plants for the renderer's tests: one kind per drawing
// model, meshes given as integer vertices and faces, colour ramps given as
// ColorEntry bytes. Every curve is a constant unless a test says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/species/plant_builder.h"

namespace vg {
namespace test {

// One face as Mesh takes it. colorSet is the offset returned by ColorSetOf or PlainColorSet, and
// the length of corners becomes the face's corner count.
struct FaceSpec {
    int32_t colorSet;
    std::vector<uint32_t> corners;  // vertex index | mark << 28
};

// The mark occupies the top four bits, so a vertex index must stay below 2^28 or it would run into
// the mark. Corner(5, 2) is 0x20000005.
inline uint32_t Corner(uint32_t vertex, uint32_t mark = 0) { return vertex | mark << 28; }

// ColorEntry bytes as a little-endian word.
inline uint32_t Entry(uint8_t weight, uint8_t red, uint8_t green, uint8_t blue) {
    // The arguments run red, green, blue but the bytes after the weight run blue, green, red.
    // Entry(0, 255, 0, 0) is 0xFF000000, while Rgb(255, 0, 0) is 0xFF, so the two words can't be
    // compared directly.
    return uint32_t(weight) | uint32_t(blue) << 8 | uint32_t(green) << 16 | uint32_t(red) << 24;
}

// A colour value as the renderer forms it.
inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Tables are made from the inside out, since each method takes the int32_t offsets that earlier
// calls returned: ramps, colour set, mesh, model, kind, then Element, and Build last. The same
// offsets find the tables in the built Plant.
class RenderPlant {
public:
    RenderPlant() {
        uint8_t* h = b.Header();
        Set(h, PlantHeader::sizeScale, 1.0);
        Set(h, PlantHeader::pixelScaleFactor, 0.0125);
        Set(h, PlantHeader::anchorX, 0.5);
        Set(h, PlantHeader::anchorY, 0.75);
        Set(h, PlantHeader::maxWidth, 1e9);
        Set(h, PlantHeader::maxHeight, 1e9);
        Set(h, PlantHeader::lightDirection, Vec3{1, 0, 0});
        b.AddElement(-1);  // the root
    }

    PackedCurveRef Constant(double v) { return PackedCurveRef{b.AddCurveTable({{0, v}}), 1, 1}; }
    PackedCurveRef Curve(const std::vector<std::pair<double, double>>& points) {
        return PackedCurveRef{b.AddCurveTable(points), 1, 1};
    }

    // The ramp table holds offsets, not colours: each entry gets its own four-byte allocation.
    // b.Table(at) is looked up again after every Allocate, so no pointer taken before an
    // allocation is used after it.
    int32_t Ramp(const std::vector<uint32_t>& entries, PackedCurveRef index) {
        int32_t at = b.Allocate(ColorRamp::kFixedSize + 4 * uint32_t(entries.size()));
        Set(b.Table(at), ColorRamp::entryCount, uint32_t(entries.size()));
        Set(b.Table(at), ColorRamp::indexByStage, index);
        for (uint32_t e = 0; e < entries.size(); e++) {
            int32_t entry = b.Allocate(4, 4);
            StoreU32(b.Table(entry), entries[e]);
            Set(b.Table(at), ColorRamp::entry(e), entry);
        }
        return at;
    }
    int32_t Ramp(uint32_t entry) { return Ramp({entry}, Constant(0)); }

    // Slots 0 and 1 colour the fill of front and back faces, 6 and 7 their edges. u and w choose
    // the place in the model's mix grid.
    int32_t ColorSetOf(const std::array<int32_t, 12>& ramps, PackedCurveRef u, PackedCurveRef w) {
        int32_t at = b.Allocate(ColorSet::kSize);
        for (uint32_t k = 0; k < 12; k++) Set(b.Table(at), ColorSet::ramp(k), ramps[k]);
        Set(b.Table(at), ColorSet::mixColumnByWater, u);
        Set(b.Table(at), ColorSet::mixRowByNutrient, w);
        return at;
    }
    // Every ramp of the set shows one colour, mixed with the first at 100 %.
    int32_t PlainColorSet(uint32_t entry) {
        // The one ramp table is shared by all twelve slots, so editing it afterwards changes every
        // slot.
        int32_t r = Ramp(entry);
        return ColorSetOf({r, r, r, r, r, r, r, r, r, r, r, r}, Constant(0), Constant(0));
    }

    int32_t Mesh(uint32_t unit, const std::vector<std::array<int32_t, 3>>& vertices,
                 const std::vector<FaceSpec>& faces) {
        // Twelve bytes per vertex; the extra four keep the size above zero when there are no
        // vertices.
        int32_t v = b.Allocate(12 * uint32_t(vertices.size()) + 4, 4);
        // Negative coordinates are stored in two's complement, so -1 becomes 0xFFFFFFFF.
        for (uint32_t k = 0; k < vertices.size(); k++)
            for (uint32_t c = 0; c < 3; c++) StoreU32(b.Table(v) + 12 * k + 4 * c, uint32_t(vertices[k][c]));
        // Faces lie back to back and differ in length, so their sizes are summed before
        // allocating. The writing loop must advance by the same MeshFace::Size, or it would leave
        // the table.
        uint32_t size = DrawingMesh::kFixedSize;
        for (const FaceSpec& f : faces) size += MeshFace::Size(uint32_t(f.corners.size()));
        int32_t at = b.Allocate(size, 4);
        Set(b.Table(at), DrawingMesh::unit, unit);
        Set(b.Table(at), DrawingMesh::vertexCount, uint32_t(vertices.size()));
        Set(b.Table(at), DrawingMesh::vertices, v);
        Set(b.Table(at), DrawingMesh::faceCount, uint32_t(faces.size()));
        uint8_t* face = b.Table(at) + DrawingMesh::faces;
        for (const FaceSpec& f : faces) {
            Set(face, MeshFace::colorSet, f.colorSet);
            Set(face, MeshFace::cornerCount, uint32_t(f.corners.size()));
            for (uint32_t k = 0; k < f.corners.size(); k++) StoreU32(face + 8 + 4 * k, f.corners[k]);
            face += MeshFace::Size(uint32_t(f.corners.size()));
        }
        Bound(PlantHeader::maxMeshFaces, uint32_t(faces.size()));
        Bound(PlantHeader::maxMeshVertices, uint32_t(vertices.size()));
        // maxMeshVertices also covers the corners of a single face, because a face may repeat
        // vertices: four vertices with a six-corner face give 6.
        for (const FaceSpec& f : faces) Bound(PlantHeader::maxMeshVertices, uint32_t(f.corners.size()));
        return at;
    }

    // A model of one mesh (or none when mesh is 0: meshColumns 0) with a
    // 2 x 2 mix grid of the given values (first weight << 8 | second).
    int32_t Model(int32_t mesh, std::array<uint32_t, 4> grid = {100 << 8, 100 << 8, 100 << 8, 100 << 8}) {
        uint32_t columns = mesh != 0 ? 1 : 0;
        // The grid follows the mesh slots, so its offset depends on columns; the 16 bytes are its
        // four words. grid[1] is one step along u from grid[0], and grid[2] one step along w.
        int32_t at = b.Allocate(DrawingModel::mixGrid(columns, 1) + 16);
        uint8_t* m = b.Table(at);
        Set(m, DrawingModel::meshColumns, columns);
        Set(m, DrawingModel::meshRows, 1u);
        Set(m, DrawingModel::mixColumns, 2u);
        Set(m, DrawingModel::waterSplit, 1u);
        Set(m, DrawingModel::nutrientSplit, 1u);
        // Constant adds a table, so m is fetched again below before it is used. The four curve
        // fields share this one table; a test can replace a single field without touching the
        // others.
        PackedCurveRef zero = Constant(0);
        Set(b.Table(at), DrawingModel::meshColumnByStage, zero);
        Set(b.Table(at), DrawingModel::meshRowByWater, zero);
        Set(b.Table(at), DrawingModel::shadeByLight, zero);
        Set(b.Table(at), DrawingModel::edgeLightBySize, zero);
        m = b.Table(at);
        if (columns) StoreU32(m + DrawingModel::meshes, uint32_t(mesh));
        for (uint32_t k = 0; k < 4; k++) StoreU32(m + DrawingModel::mixGrid(columns, 1) + 4 * k, grid[k]);
        return at;
    }

    int32_t Kind(int32_t model) {
        int32_t profile = b.Allocate(KindProfile::kSize);
        Set(b.Table(profile), KindProfile::drawingModel, model);
        int32_t kind = b.Allocate(ElementKind::kFixedSize);
        Set(b.Table(kind), ElementKind::profile, profile);
        return kind;
    }

    // An element of the kind at position, unit sizes, world-aligned axes.
    uint32_t Element(int32_t kind, Vec3 position, double stage = 0) {
        // The result is an element index, for use with ElementAt, unlike the table offsets the
        // other methods return.
        uint32_t i = b.AddElement(0);
        uint8_t* e = b.Element(i);
        Set(e, ElementRecord::kind, kind);
        Set(e, ElementRecord::stage, stage);
        Set(e, ElementRecord::sizeX, 1.0);
        Set(e, ElementRecord::sizeY, 1.0);
        Set(e, ElementRecord::sizeZ, 1.0);
        Set(e, ElementRecord::axisX, Vec3{1, 0, 0});
        Set(e, ElementRecord::axisY, Vec3{0, 1, 0});
        Set(e, ElementRecord::axisZ, Vec3{0, 0, 1});
        Set(e, ElementRecord::position, position);
        return i;
    }

    // A kind drawing one mesh whose faces all use a plain colour.
    int32_t PlainKind(uint32_t unit, const std::vector<std::array<int32_t, 3>>& vertices,
                      const std::vector<std::vector<uint32_t>>& faces, uint32_t entry) {
        int32_t set = PlainColorSet(entry);
        std::vector<FaceSpec> specs;
        for (const auto& f : faces) specs.push_back(FaceSpec{set, f});
        return Kind(Model(Mesh(unit, vertices, specs)));
    }

    uint8_t* Header() { return b.Header(); }
    Plant Build() const { return b.Build(); }

    // Public so that tests can lay out tables by hand, such as faces without a mesh. Only Mesh
    // raises the header's mesh maxima.
    PlantBuilder b;

private:
    // Raises the header field but never lowers it, so the largest mesh counts whatever the order:
    // meshes of 2, 5 and 3 faces leave 5.
    void Bound(Field<uint32_t> f, uint32_t v) {
        if (Get(b.Header(), f) < v) Set(b.Header(), f, v);
    }
};

}  // namespace test
}  // namespace vg
