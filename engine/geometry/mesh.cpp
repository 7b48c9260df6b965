#include "engine/geometry/mesh.h"

void Mesh::FreeEntity() {
  Entity::FreeEntity();
  delete this;
}

void Mesh::Update() {}
