// TSurface: binding, the array operations with their refetching, the
// forwarders and the dump. FreeSurface and CreateSurface, which reach the
// meshes' mirrors, are with the mesh wrapper (mesh_surfaces.cpp).
#include "wrapper/scene/surface.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/dump_elements.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/scene/brush.h"

namespace quarvel {

namespace {

const MemberTable<TSurface, Surface>& SurfaceMembers() {
  static const MemberTable<TSurface, Surface> table = {
      {&TSurface::tris, qvSurfaceShortPtr, 8},
      {&TSurface::no_verts, qvSurfaceIntPtr, 1},
      {&TSurface::no_tris, qvSurfaceIntPtr, 2},
      {&TSurface::vert_bone1_no, qvSurfaceIntPtr, 9},
      {&TSurface::vert_bone2_no, qvSurfaceIntPtr, 10},
      {&TSurface::vert_bone3_no, qvSurfaceIntPtr, 11},
      {&TSurface::vert_bone4_no, qvSurfaceIntPtr, 12},
      {&TSurface::vert_array_size, qvSurfaceIntPtr, 20},
      {&TSurface::tri_array_size, qvSurfaceIntPtr, 21},
      {&TSurface::vmin, qvSurfaceIntPtr, 22},
      {&TSurface::vmax, qvSurfaceIntPtr, 23},
      {&TSurface::vbo_enabled, qvSurfaceIntPtr, 24},
      {&TSurface::reset_vbo, qvSurfaceIntPtr, 25},
      {&TSurface::alpha_enable, qvSurfaceIntPtr, 26},
      {&TSurface::vbo_id, qvSurfaceIntArrayPtr, 19},
      {&TSurface::vert_coords, qvSurfaceFloatPtr, 3},
      {&TSurface::vert_norm, qvSurfaceFloatPtr, 4},
      {&TSurface::vert_tex_coords0, qvSurfaceFloatPtr, 5},
      {&TSurface::vert_tex_coords1, qvSurfaceFloatPtr, 6},
      {&TSurface::vert_col, qvSurfaceFloatPtr, 7},
      {&TSurface::vert_weight1, qvSurfaceFloatPtr, 13},
      {&TSurface::vert_weight2, qvSurfaceFloatPtr, 14},
      {&TSurface::vert_weight3, qvSurfaceFloatPtr, 15},
      {&TSurface::vert_weight4, qvSurfaceFloatPtr, 16},
  };
  return table;
}

bool FloatArrayNumber(int n) { return (n >= 3 && n <= 7) || (n >= 13 && n <= 16); }

}  // namespace

TSurface::TSurface() { LogNew("TSurface"); }

TSurface::~TSurface() { LogDel("TSurface"); }

FamilyMap& TSurface::Family() {
  static FamilyMap& map = FamilyMap::Of("surf_map");
  return map;
}

// ---- Binding ----------------------------------------------------------------------

void TSurface::InitFields() {
  Surface* s = surface();
  if (s == nullptr) return;
  SurfaceMembers().Bind(*this, s);
  brush = WrapperFor<TBrush>(qvSurfaceBrushObj(s, 17));
  Shader* shader = qvSurfaceShaderObj(s, 18);
  ShaderMat = shader != nullptr ? FamilyMap::Of("shader_map").Find(shader) : nullptr;
  exists = 1;
}

void TSurface::ReleaseFields() {
  SurfaceMembers().Clear(*this);
  brush.reset();
  ShaderMat.reset();
}

float** TSurface::FloatField(int array_no) {
  switch (array_no) {
    case 3: return &vert_coords;
    case 4: return &vert_norm;
    case 5: return &vert_tex_coords0;
    case 6: return &vert_tex_coords1;
    case 7: return &vert_col;
    case 13: return &vert_weight1;
    case 14: return &vert_weight2;
    case 15: return &vert_weight3;
    case 16: return &vert_weight4;
    default: return nullptr;
  }
}

// ---- Array operations --------------------------------------------------------------

float* TSurface::SurfaceFloatArrayCopy(int array_no, const Ref<TSurface>& source) {
  Surface* s = surface();
  Surface* src = InstanceAs<Surface>(source);
  if (s == nullptr || src == nullptr || array_no < 3 || array_no > 7) return nullptr;
  return qvSurfaceFloatArrayCopy(s, array_no, src);
}

std::int32_t* TSurface::SurfaceIntArrayResize(int array_no, std::int32_t length) {
  Surface* s = surface();
  if (s == nullptr || array_no < 9 || array_no > 12) return nullptr;
  return qvSurfaceIntArrayResize(s, array_no, length);
}

float* TSurface::SurfaceFloatArrayResize(int array_no, std::int32_t length) {
  Surface* s = surface();
  if (s == nullptr || !FloatArrayNumber(array_no)) return nullptr;
  return qvSurfaceFloatArrayResize(s, array_no, length);
}

void TSurface::SurfaceFloatArrayAdd(int array_no, float value) {
  Surface* s = surface();
  float** field = FloatField(array_no);
  if (s == nullptr || field == nullptr) return;
  qvSurfaceFloatArrayAdd(s, array_no, value);
  *field = qvSurfaceFloatPtr(s, array_no);
}

// ---- Building with refetching -------------------------------------------------------

void TSurface::UpdateTexCoords() {
  Surface* s = surface();
  if (s == nullptr) return;
  qvUpdateTexCoords(s);
  vert_tex_coords1 = qvSurfaceFloatPtr(s, 6);
}

int TSurface::AddVertex(float x, float y, float z, float u, float v, float w) {
  Surface* s = surface();
  if (s == nullptr) return 0;
  const int result = qvAddVertex(s, x, y, z, u, v, w);
  vert_coords = qvSurfaceFloatPtr(s, 3);
  vert_norm = qvSurfaceFloatPtr(s, 4);
  vert_tex_coords0 = qvSurfaceFloatPtr(s, 5);
  vert_tex_coords1 = qvSurfaceFloatPtr(s, 6);
  vert_col = qvSurfaceFloatPtr(s, 7);
  return result;
}

int TSurface::AddTriangle(int v0, int v1, int v2) {
  Surface* s = surface();
  if (s == nullptr) return 0;
  const int result = qvAddTriangle(s, v0, v1, v2);
  tris = qvSurfaceShortPtr(s, 8);
  return result;
}

void TSurface::RemoveTri(int triangle) {
  Surface* s = surface();
  if (s == nullptr) return;
  qvSurfaceRemoveTri(s, triangle);
  tris = qvSurfaceShortPtr(s, 8);
}

// ---- Brush, copies ------------------------------------------------------------------------

Ref<TBrush> TSurface::GetSurfaceBrush() {
  Surface* s = surface();
  return s != nullptr ? WrapperFor<TBrush>(qvGetSurfaceBrush(s)) : nullptr;
}

void TSurface::PaintSurface(const Ref<TBrush>& new_brush) {
  Surface* s = surface();
  if (s == nullptr) return;
  qvPaintSurface(s, InstanceAs<Brush>(new_brush));
  if (brush != nullptr) brush->InitFields();
}

Ref<TSurface> TSurface::Copy() {
  Surface* s = surface();
  return s != nullptr ? CreateObject(qvSurfaceCopy(s)) : nullptr;
}

// ---- Forwarders ---------------------------------------------------------------------------

void TSurface::ClearSurface(int clear_vertices, int clear_triangles) {
  if (Surface* s = surface()) qvClearSurface(s, clear_vertices, clear_triangles);
}

int TSurface::CountVertices() {
  Surface* s = surface();
  return s != nullptr ? qvCountVertices(s) : 0;
}

int TSurface::CountTriangles() {
  Surface* s = surface();
  return s != nullptr ? qvCountTriangles(s) : 0;
}

void TSurface::VertexCoords(int vertex, float x, float y, float z) {
  if (Surface* s = surface()) qvVertexCoords(s, vertex, x, y, z);
}

void TSurface::VertexColor(int vertex, float red, float green, float blue, float alpha) {
  if (Surface* s = surface()) qvVertexColor(s, vertex, red, green, blue, alpha);
}

void TSurface::VertexNormal(int vertex, float nx, float ny, float nz) {
  if (Surface* s = surface()) qvVertexNormal(s, vertex, nx, ny, nz);
}

void TSurface::VertexTexCoords(int vertex, float u, float v, float w, int coord_set) {
  if (Surface* s = surface()) qvVertexTexCoords(s, vertex, u, v, w, coord_set);
}

#define LB_SURFACE_VERTEX_READ(Method, flat)                  \
  float TSurface::Method(int vertex) {                         \
    Surface* s = surface();                                    \
    return s != nullptr ? flat(s, vertex) : 0.0f;              \
  }
LB_SURFACE_VERTEX_READ(VertexX, qvVertexX)
LB_SURFACE_VERTEX_READ(VertexY, qvVertexY)
LB_SURFACE_VERTEX_READ(VertexZ, qvVertexZ)
LB_SURFACE_VERTEX_READ(VertexRed, qvVertexRed)
LB_SURFACE_VERTEX_READ(VertexGreen, qvVertexGreen)
LB_SURFACE_VERTEX_READ(VertexBlue, qvVertexBlue)
LB_SURFACE_VERTEX_READ(VertexAlpha, qvVertexAlpha)
LB_SURFACE_VERTEX_READ(VertexNX, qvVertexNX)
LB_SURFACE_VERTEX_READ(VertexNY, qvVertexNY)
LB_SURFACE_VERTEX_READ(VertexNZ, qvVertexNZ)
LB_SURFACE_VERTEX_READ(TriangleNX, qvTriangleNX)
LB_SURFACE_VERTEX_READ(TriangleNY, qvTriangleNY)
LB_SURFACE_VERTEX_READ(TriangleNZ, qvTriangleNZ)
#undef LB_SURFACE_VERTEX_READ

float TSurface::VertexU(int vertex, int coord_set) {
  Surface* s = surface();
  return s != nullptr ? qvVertexU(s, vertex, coord_set) : 0.0f;
}

float TSurface::VertexV(int vertex, int coord_set) {
  Surface* s = surface();
  return s != nullptr ? qvVertexV(s, vertex, coord_set) : 0.0f;
}

float TSurface::VertexW(int vertex, int coord_set) {
  Surface* s = surface();
  return s != nullptr ? qvVertexW(s, vertex, coord_set) : 0.0f;
}

int TSurface::TriangleVertex(int triangle, int corner) {
  Surface* s = surface();
  return s != nullptr ? qvTriangleVertex(s, triangle, corner) : 0;
}

void TSurface::UpdateNormals() {
  if (Surface* s = surface()) qvSurfaceUpdateNormals(s);
}

void TSurface::UpdateVBO() {
  if (Surface* s = surface()) qvSurfaceUpdateVBO(s);
}

void TSurface::FreeVBO() {
  if (Surface* s = surface()) qvSurfaceFreeVBO(s);
}

void TSurface::SurfaceColor(float red, float green, float blue, float alpha) {
  if (Surface* s = surface()) qvSurfaceColor(s, red, green, blue, alpha);
}

void TSurface::SurfaceRed(float red) {
  if (Surface* s = surface()) qvSurfaceRed(s, red);
}

void TSurface::SurfaceGreen(float green) {
  if (Surface* s = surface()) qvSurfaceGreen(s, green);
}

void TSurface::SurfaceBlue(float blue) {
  if (Surface* s = surface()) qvSurfaceBlue(s, blue);
}

void TSurface::SurfaceAlpha(float alpha) {
  if (Surface* s = surface()) qvSurfaceAlpha(s, alpha);
}

// ---- Dump ---------------------------------------------------------------------------------

void TSurface::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Surface instance: ", *this);
  Surface* s = surface();
  // Element lines show only what the engine's arrays hold now.
  const auto length = [s](int n) { return s != nullptr ? qvSurfaceArrayLength(s, n) : 0; };
  const auto floats = [s](int n) { return s != nullptr ? qvSurfaceFloatPtr(s, n) : nullptr; };
  const auto ints = [s](int n) { return s != nullptr ? qvSurfaceIntPtr(s, n) : nullptr; };
  DumpArrayHead<std::uint16_t>(dump, "tris", tris, s != nullptr ? qvSurfaceShortPtr(s, 8) : nullptr,
                               3, length(8));
  dump.Int("no_verts", no_verts);
  dump.Int("no_tris", no_tris);
  DumpArrayHead<std::int32_t>(dump, "vert_bone1_no", vert_bone1_no, ints(9), 2, length(9));
  DumpArrayHead<std::int32_t>(dump, "vert_bone2_no", vert_bone2_no, ints(10), 2, length(10));
  DumpArrayHead<std::int32_t>(dump, "vert_bone3_no", vert_bone3_no, ints(11), 2, length(11));
  DumpArrayHead<std::int32_t>(dump, "vert_bone4_no", vert_bone4_no, ints(12), 2, length(12));
  dump.Int("vert_array_size", vert_array_size);
  dump.Int("tri_array_size", tri_array_size);
  dump.Int("vmin", vmin);
  dump.Int("vmax", vmax);
  dump.Int("vbo_enabled", vbo_enabled);
  dump.Int("reset_vbo", reset_vbo);
  dump.Int("alpha_enable", alpha_enable);
  dump.Address("vbo_id", vbo_id);
  dump.IndexedLines("vbo_id", vbo_id, 6);
  DumpArrayHead<float>(dump, "vert_coords", vert_coords, floats(3), 3, length(3));
  DumpArrayHead<float>(dump, "vert_norm", vert_norm, floats(4), 3, length(4));
  DumpArrayHead<float>(dump, "vert_col", vert_col, floats(7), 3, length(7));
  DumpArrayHead<float>(dump, "vert_tex_coords0", vert_tex_coords0, floats(5), 2, length(5));
  DumpArrayHead<float>(dump, "vert_tex_coords1", vert_tex_coords1, floats(6), 2, length(6));
  DumpArrayHead<float>(dump, "vert_weight1", vert_weight1, floats(13), 2, length(13));
  DumpArrayHead<float>(dump, "vert_weight2", vert_weight2, floats(14), 2, length(14));
  DumpArrayHead<float>(dump, "vert_weight3", vert_weight3, floats(15), 2, length(15));
  DumpArrayHead<float>(dump, "vert_weight4", vert_weight4, floats(16), 2, length(16));
  dump.Object("brush", brush.get());
  // The shader's line has no nested dump.
  dump.Line(" ShaderMat: " + AddressText(InstanceOf(ShaderMat)));
  dump.End();
}

}  // namespace quarvel
