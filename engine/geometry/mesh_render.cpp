// Mesh::Render, the fixed-function draw of meshes and sprites.
// Placeholder until the draw is written: draws nothing.
#include "engine/geometry/mesh.h"

void Mesh::Render() {}
