// Element geometry for drawing: the drawing model of an element, the mesh
// its stage and water content choose, and the mesh's vertices placed in
// the world with the element's sizes, axes and position.
#pragma once

#include <cstdint>

#include "simulation/plant.h"

namespace vg {

// The element's DrawingModel, or nullptr when its meshColumns is 0 (the
// element is neither measured nor drawn).
const uint8_t* ElementModel(const Plant& plant, const uint8_t* element);

// The DrawingMesh of the model chosen by the element's stage and water.
const uint8_t* ElementMesh(const Plant& plant, const uint8_t* model, const uint8_t* element);

// World positions of every vertex of the mesh, in vertex order, into out
// (room for vertexCount entries).
void PlaceMeshVertices(const Plant& plant, const uint8_t* mesh, const uint8_t* element, Vec3* out);

// Faces of a mesh, one directly behind the other.
inline const uint8_t* FirstFace(const uint8_t* mesh) { return mesh + DrawingMesh::faces; }
inline const uint8_t* NextFace(const uint8_t* face) {
    return face + MeshFace::Size(Get(face, MeshFace::cornerCount));
}
inline uint32_t FaceCorner(const uint8_t* face, uint32_t k) {
    return LoadU32(face + MeshFace::corners + 4 * k);
}

}  // namespace vg
