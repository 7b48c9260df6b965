// Flat commands that make, load, edit and query meshes, surfaces and sprites,
// the boolean operations and the overlap test included.
#include <string>
#include <vector>

#include "engine/api/flag.h"
#include "engine/api/quarvel.h"
#include "engine/animation/bone.h"
#include "engine/formats/md2_normals.h"
#include "engine/geometry/csg.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"

namespace {
// Empties a vector and gives back its storage. The empty temporary swapped in takes the old buffer
// and frees it at the end of the statement, whereas clear() alone would keep that buffer.
template <class T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}
}  // namespace

extern "C" {

// ---- Making and loading meshes ------------------------------------------------

Mesh* qvNewMesh() { return Mesh::NewMesh(); }
Mesh* qvCreateMesh(Entity* parent) { return Mesh::CreateMesh(parent); }
Mesh* qvCreateCube(Entity* parent) { return Mesh::CreateCube(parent); }
Mesh* qvCreateSphere(int segments, Entity* parent) { return Mesh::CreateSphere(segments, parent); }

Mesh* qvCreateCylinder(int segments, int solid, Entity* parent) {
  // solid is masked to its low byte; segments passes in full.
  return Mesh::CreateCylinder(segments, Flag(solid), parent);
}

Mesh* qvCreateCone(int segments, int solid, Entity* parent) {
  return Mesh::CreateCone(segments, Flag(solid), parent);
}

Mesh* qvCreatePlane(int divisions, Entity* parent) { return Mesh::CreatePlane(divisions, parent); }
Mesh* qvCreateQuad(Entity* parent) { return Mesh::CreateQuad(parent); }

Mesh* qvLoadMesh(const char* file, Entity* parent) {
  // file is copied into a std::string, so it must point to a NUL-terminated string and may not be
  // null.
  return Mesh::LoadMesh(std::string(file), parent);
}

Mesh* qvLoadAnimMesh(const char* file, Entity* parent) {
  return Mesh::LoadAnimMesh(std::string(file), parent);
}

// The rows of the two-dimensional table are contiguous, so the address of its first element lets
// the caller read the whole table as one flat float array.
const float* qvMD2Normals() { return &kMD2Normals[0][0]; }

Mesh* qvCopyMesh(Mesh* mesh, Entity* parent) { return mesh->CopyMesh(parent); }
Mesh* qvRepeatMesh(Mesh* mesh, Entity* parent) { return mesh->RepeatMesh(parent); }
// The mesh argument is unused, because the bone comes from a static call that is given no mesh.
Bone* qvNewBone(Mesh* /*mesh*/) { return Mesh::NewBone(); }
// Unlike qvNewBone, this asks the mesh itself, so here the mesh argument counts.
Bone* qvCreateBone(Mesh* mesh, Entity* parent) { return mesh->CreateBone(parent); }

Mesh* qvMeshCSG(Mesh* mesh, Mesh* other, int method) {
  // method passes unmasked, and the result is whatever mesh MeshCSG returns.
  return CSG::MeshCSG(mesh, other, method);
}

// ---- Mesh editing and queries -------------------------------------------------------

int qvCountSurfaces(Mesh* mesh) { return mesh->CountSurfaces(); }
Surface* qvGetSurface(Mesh* mesh, int index) { return mesh->GetSurface(index); }
Surface* qvCreateSurface(Mesh* mesh, Brush* brush) { return mesh->CreateSurface(brush); }
// As with bones, the mesh argument is ignored and the surface comes from a static call.
Surface* qvNewSurface(Mesh* /*mesh*/) { return Mesh::NewSurface(); }
// The order is source first: mesh calls AddMesh with destination as its argument.
void qvAddMesh(Mesh* mesh, Mesh* destination) { mesh->AddMesh(destination); }
void qvPaintMesh(Mesh* mesh, Brush* brush) { mesh->PaintMesh(brush); }

void qvFitMesh(Mesh* mesh, float x, float y, float z, float width, float height, float depth,
               int uniform) {
  // Only uniform is masked; the box values pass as given.
  mesh->FitMesh(x, y, z, width, height, depth, Flag(uniform));
}

void qvPositionMesh(Mesh* mesh, float x, float y, float z) { mesh->PositionMesh(x, y, z); }

void qvRotateMesh(Mesh* mesh, float pitch, float yaw, float roll) {
  mesh->RotateMesh(pitch, yaw, roll);
}

void qvScaleMesh(Mesh* mesh, float x, float y, float z) { mesh->ScaleMesh(x, y, z); }
void qvFlipMesh(Mesh* mesh) { mesh->FlipMesh(); }
void qvUpdateNormals(Mesh* mesh) { mesh->UpdateNormals(); }
float qvMeshWidth(Mesh* mesh) { return mesh->MeshWidth(); }
float qvMeshHeight(Mesh* mesh) { return mesh->MeshHeight(); }
float qvMeshDepth(Mesh* mesh) { return mesh->MeshDepth(); }
int qvMeshesIntersect(Mesh* mesh, Mesh* other) { return mesh->MeshesIntersect(other); }

void qvLightMesh(Mesh* mesh, float red, float green, float blue, float range, float x, float y,
                 float z) {
  mesh->LightMesh(red, green, blue, range, x, y, z);
}

void qvSkinMesh(Mesh* mesh, int surface_number, int vertex, int bone1, float weight1, int bone2,
                float weight2, int bone3, float weight3, int bone4, float weight4) {
  // There are four bone and weight pairs per vertex, each passed through unchecked.
  mesh->SkinMesh(surface_number, vertex, bone1, weight1, bone2, weight2, bone3, weight3, bone4,
                 weight4);
}

// ---- Surfaces -------------------------------------------------------------------------

void qvFreeSurface(Surface* surface) {
  // A null surface is ignored.
  if (surface == nullptr) return;
  // With no use count left, the surface is destroyed at once and nothing below runs.
  if (surface->use_count <= 0) {
    Surface::Destroy(surface);
    return;
  }
  // Meshes still list the surface and would later draw or free it: the
  // object must outlive their entries. Its GL buffers and its contents go
  // now, and the object goes with the last mesh that lets go of it.
  surface->freed = true;
  surface->FreeVBO();
  // Both flags are 1, so vertices and triangles are both cleared before Release gives back each
  // array's storage.
  surface->ClearSurface(1, 1);
  // Every per-vertex and triangle array, bone numbers and weights included, ends up empty with its
  // storage given back, so a freed surface that meshes still hold keeps little memory.
  Release(surface->vert_coords);
  Release(surface->vert_norm);
  Release(surface->vert_tex_coords0);
  Release(surface->vert_tex_coords1);
  Release(surface->vert_col);
  Release(surface->tris);
  Release(surface->vert_bone1_no);
  Release(surface->vert_bone2_no);
  Release(surface->vert_bone3_no);
  Release(surface->vert_bone4_no);
  Release(surface->vert_weight1);
  Release(surface->vert_weight2);
  Release(surface->vert_weight3);
  Release(surface->vert_weight4);
}

void qvClearSurface(Surface* surface, int clear_vertices, int clear_triangles) {
  // Both clear flags are masked to their low byte.
  surface->ClearSurface(Flag(clear_vertices), Flag(clear_triangles));
}

int qvCountVertices(Surface* surface) { return surface->CountVertices(); }
int qvCountTriangles(Surface* surface) { return surface->CountTriangles(); }

int qvAddVertex(Surface* surface, float x, float y, float z, float u, float v, float w) {
  return surface->AddVertex(x, y, z, u, v, w);
}

// The three vertex numbers pass unchecked to AddTriangle.
int qvAddTriangle(Surface* surface, int v0, int v1, int v2) {
  return surface->AddTriangle(v0, v1, v2);
}

int qvTriangleVertex(Surface* surface, int triangle, int corner) {
  return surface->TriangleVertex(triangle, corner);
}

void qvVertexCoords(Surface* surface, int vertex, float x, float y, float z) {
  surface->VertexCoords(vertex, x, y, z);
}

void qvVertexNormal(Surface* surface, int vertex, float nx, float ny, float nz) {
  surface->VertexNormal(vertex, nx, ny, nz);
}

void qvVertexColor(Surface* surface, int vertex, float red, float green, float blue,
                   float alpha) {
  surface->VertexColor(vertex, red, green, blue, alpha);
}

void qvVertexTexCoords(Surface* surface, int vertex, float u, float v, float w, int set) {
  // set passes unmasked, as it does in the U, V and W readers below.
  surface->VertexTexCoords(vertex, u, v, w, set);
}

float qvVertexX(Surface* surface, int vertex) { return surface->VertexX(vertex); }
float qvVertexY(Surface* surface, int vertex) { return surface->VertexY(vertex); }
float qvVertexZ(Surface* surface, int vertex) { return surface->VertexZ(vertex); }
float qvVertexNX(Surface* surface, int vertex) { return surface->VertexNX(vertex); }
float qvVertexNY(Surface* surface, int vertex) { return surface->VertexNY(vertex); }
float qvVertexNZ(Surface* surface, int vertex) { return surface->VertexNZ(vertex); }
float qvVertexRed(Surface* surface, int vertex) { return surface->VertexRed(vertex); }
float qvVertexGreen(Surface* surface, int vertex) { return surface->VertexGreen(vertex); }
float qvVertexBlue(Surface* surface, int vertex) { return surface->VertexBlue(vertex); }
float qvVertexAlpha(Surface* surface, int vertex) { return surface->VertexAlpha(vertex); }
float qvVertexU(Surface* surface, int vertex, int set) { return surface->VertexU(vertex, set); }
float qvVertexV(Surface* surface, int vertex, int set) { return surface->VertexV(vertex, set); }
float qvVertexW(Surface* surface, int vertex, int set) { return surface->VertexW(vertex, set); }
void qvUpdateTexCoords(Surface* surface) { surface->UpdateTexCoords(); }
void qvPaintSurface(Surface* surface, Brush* brush) { surface->PaintSurface(brush); }
Brush* qvGetSurfaceBrush(Surface* surface) { return surface->GetSurfaceBrush(); }

// ---- Sprites ----------------------------------------------------------------------------

Sprite* qvNewSprite() { return Sprite::NewSprite(); }
Sprite* qvCreateSprite(Entity* parent) { return Sprite::CreateSprite(parent); }

Sprite* qvLoadSprite(const char* file, int flags, Entity* parent) {
  // flags passes as a full int, not through Flag, and file is copied into a std::string, so it
  // must not be null.
  return Sprite::LoadSprite(std::string(file), flags, parent);
}

void qvRotateSprite(Sprite* sprite, float angle) { sprite->RotateSprite(angle); }
void qvScaleSprite(Sprite* sprite, float x_scale, float y_scale) {
  sprite->ScaleSprite(x_scale, y_scale);
}
void qvHandleSprite(Sprite* sprite, float x, float y) { sprite->HandleSprite(x, y); }
// The view mode and the render mode both pass as full ints.
void qvSpriteViewMode(Sprite* sprite, int mode) { sprite->SpriteViewMode(mode); }
void qvSpriteRenderMode(Sprite* sprite, int mode) { sprite->SpriteRenderMode(mode); }

}  // extern "C"
