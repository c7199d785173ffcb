// Element geometry for drawing: model and mesh choice, vertex placement.
#include "render/element_mesh.h"

#include <cassert>

#include "render/truncate.h"
#include "simulation/curves.h"

namespace vg {

// Goes from the element to its kind, the kind's profile and the profile's drawing model.
// ElementMesh reads the model without a null check, so test the result before passing it on.
const uint8_t* ElementModel(const Plant& plant, const uint8_t* element) {
    const uint8_t* kind = TableAt(plant, Get(element, ElementRecord::kind));
    const uint8_t* profile = TableAt(plant, Get(kind, ElementKind::profile));
    const uint8_t* model = TableAt(plant, Get(profile, KindProfile::drawingModel));
    return Get(model, DrawingModel::meshColumns) == 0 ? nullptr : model;
}

const uint8_t* ElementMesh(const Plant& plant, const uint8_t* model, const uint8_t* element) {
    int32_t column = Trunc(evaluateCurve(plant, Get(model, DrawingModel::meshColumnByStage),
                                         Get(element, ElementRecord::stage)));
    int32_t row = Trunc(evaluateCurve(plant, Get(model, DrawingModel::meshRowByWater),
                                      Get(element, ElementRecord::waterContent)));
    uint32_t columns = Get(model, DrawingModel::meshColumns);
    // Both curves must stay inside the mesh grid by themselves, as these checks vanish when NDEBUG
    // is defined.
    assert(column >= 0 && uint32_t(column) < columns);
    assert(row >= 0 && uint32_t(row) < Get(model, DrawingModel::meshRows));
    // The mesh references lie row by row, four bytes each: with 4 columns, row 2 and column 1 give
    // entry 9, 36 bytes in.
    size_t at = size_t(row) * columns + size_t(column);
    return TableAt(plant, int32_t(LoadU32(model + DrawingModel::meshes + 4 * at)));
}

void PlaceMeshVertices(const Plant& plant, const uint8_t* mesh, const uint8_t* element, Vec3* out) {
    double sizeX = Get(element, ElementRecord::sizeX);
    double sizeY = Get(element, ElementRecord::sizeY);
    double sizeZ = Get(element, ElementRecord::sizeZ);
    Vec3 axisX = Get(element, ElementRecord::axisX);
    Vec3 axisY = Get(element, ElementRecord::axisY);
    Vec3 axisZ = Get(element, ElementRecord::axisZ);
    Vec3 position = Get(element, ElementRecord::position);
    // A stored coordinate equal to the unit spans the element's whole size: with unit 1000 and
    // sizeX 3, 500 becomes 1.5.
    double unit = double(Get(mesh, DrawingMesh::unit));
    assert(unit != 0);
    uint32_t count = Get(mesh, DrawingMesh::vertexCount);
    const uint8_t* v = TableAt(plant, Get(mesh, DrawingMesh::vertices));
    for (uint32_t k = 0; k < count; k++, v += DrawingMesh::kVertexSize) {
        // The cast to signed comes before the one to double, so 0xFFFFFFFF is read as -1 and not
        // 4294967295.
        Vec3 local{double(int32_t(LoadU32(v))) * sizeX / unit,
                   double(int32_t(LoadU32(v + 4))) * sizeY / unit,
                   double(int32_t(LoadU32(v + 8))) * sizeZ / unit};
        // The position is added last, so neither sizes nor axes alter it.
        out[k] = Add(ToWorld(local, axisX, axisY, axisZ), position);
    }
}

}  // namespace vg
