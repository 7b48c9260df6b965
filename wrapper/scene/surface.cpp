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

// Each entry ties a field to the engine accessor for its element type and to the engine member
// number. Bind fills every listed field from the live surface and Clear nulls them, so a field
// missing here is neither fetched nor released. The table is a function-local static, built once
// on first use. brush and ShaderMat are not pointers into engine memory and are handled apart in
// InitFields and ReleaseFields.
const MemberTable<TSurface, Surface>& SurfaceMembers() {
  // tris goes through the short accessor; counts, flags and bone numbers through the int one;
  // vbo_id through the int-array one; vertex and weight arrays through the float one.
  static const MemberTable<TSurface, Surface> table(qvSurfaceMemberPlace, {
      {&TSurface::tris, qvSurfaceShortPtr, qv::Surface::tris},
      {&TSurface::no_verts, qvSurfaceIntPtr, qv::Surface::no_verts},
      {&TSurface::no_tris, qvSurfaceIntPtr, qv::Surface::no_tris},
      {&TSurface::vert_bone1_no, qvSurfaceIntPtr, qv::Surface::vert_bone1_no},
      {&TSurface::vert_bone2_no, qvSurfaceIntPtr, qv::Surface::vert_bone2_no},
      {&TSurface::vert_bone3_no, qvSurfaceIntPtr, qv::Surface::vert_bone3_no},
      {&TSurface::vert_bone4_no, qvSurfaceIntPtr, qv::Surface::vert_bone4_no},
      {&TSurface::vert_array_size, qvSurfaceIntPtr, qv::Surface::vert_array_size},
      {&TSurface::tri_array_size, qvSurfaceIntPtr, qv::Surface::tri_array_size},
      {&TSurface::vmin, qvSurfaceIntPtr, qv::Surface::vmin},
      {&TSurface::vmax, qvSurfaceIntPtr, qv::Surface::vmax},
      {&TSurface::vbo_enabled, qvSurfaceIntPtr, qv::Surface::vbo_enabled},
      {&TSurface::reset_vbo, qvSurfaceIntPtr, qv::Surface::reset_vbo},
      {&TSurface::alpha_enable, qvSurfaceIntPtr, qv::Surface::alpha_enable},
      {&TSurface::vbo_id, qvSurfaceIntArrayPtr, qv::Surface::vbo_id},
      {&TSurface::vert_coords, qvSurfaceFloatPtr, qv::Surface::vert_coords},
      {&TSurface::vert_norm, qvSurfaceFloatPtr, qv::Surface::vert_norm},
      {&TSurface::vert_tex_coords0, qvSurfaceFloatPtr, qv::Surface::vert_tex_coords0},
      {&TSurface::vert_tex_coords1, qvSurfaceFloatPtr, qv::Surface::vert_tex_coords1},
      {&TSurface::vert_col, qvSurfaceFloatPtr, qv::Surface::vert_col},
      {&TSurface::vert_weight1, qvSurfaceFloatPtr, qv::Surface::vert_weight1},
      {&TSurface::vert_weight2, qvSurfaceFloatPtr, qv::Surface::vert_weight2},
      {&TSurface::vert_weight3, qvSurfaceFloatPtr, qv::Surface::vert_weight3},
      {&TSurface::vert_weight4, qvSurfaceFloatPtr, qv::Surface::vert_weight4},
  });
  return table;
}

}  // namespace

// Construction and destruction only log; every pointer field stays null until InitFields binds it.
TSurface::TSurface() { LogNew("TSurface"); }

TSurface::~TSurface() { LogDel("TSurface"); }

// The surf_map lookup runs once and is cached in a function-local static reference.
FamilyMap& TSurface::Family() {
  static FamilyMap& map = FamilyMap::Of("surf_map");
  return map;
}

// ---- Binding ----------------------------------------------------------------------

void TSurface::InitFields() {
  Surface* s = surface();
  // An unbound or freed wrapper returns here with its fields null and exists unchanged.
  if (s == nullptr) return;
  SurfaceMembers().Bind(*this, s);
  // The brush is only bound here; its wrapper is made when brush is first read.
  brush.Bind(qvSurfaceBrushObj(s, qv::Surface::brush));
  // The shader is looked up in shader_map and never wrapped here, so ShaderMat is null both for a
  // surface without a shader and for a shader that has no wrapper yet.
  Shader* shader = qvSurfaceShaderObj(s, qv::Surface::ShaderMat);
  ShaderMat = shader != nullptr ? FamilyMap::Of("shader_map").Find(shader) : nullptr;
  // exists is set only after every field is bound.
  exists = 1;
}

void TSurface::ReleaseFields() {
  // Nulling the table's fields leaves no pointer into engine arrays once the surface is gone; the
  // brush and shader references are dropped after.
  SurfaceMembers().Clear(*this);
  brush.reset();
  ShaderMat.reset();
}

void TSurface::FetchArrays() {
  // Rebinds the whole table, counts included, but leaves brush and ShaderMat as they are; does
  // nothing on an unbound wrapper.
  if (Surface* s = surface()) SurfaceMembers().Bind(*this, s);
}

// Covers only the five vertex arrays and the four weight arrays. For tris and the bone numbers it
// answers null, so the float operations below skip the refetch for them: vert_weight2 gives
// &vert_weight2, the tris number gives null.
float** TSurface::FloatField(int array_no) {
  switch (array_no) {
    case qv::Surface::vert_coords:
      return &vert_coords;
    case qv::Surface::vert_norm:
      return &vert_norm;
    case qv::Surface::vert_tex_coords0:
      return &vert_tex_coords0;
    case qv::Surface::vert_tex_coords1:
      return &vert_tex_coords1;
    case qv::Surface::vert_col:
      return &vert_col;
    case qv::Surface::vert_weight1:
      return &vert_weight1;
    case qv::Surface::vert_weight2:
      return &vert_weight2;
    case qv::Surface::vert_weight3:
      return &vert_weight3;
    case qv::Surface::vert_weight4:
      return &vert_weight4;
    default: return nullptr;
  }
}

// ---- Array operations --------------------------------------------------------------

float* TSurface::SurfaceFloatArrayCopy(int array_no, const Ref<TSurface>& source) {
  Surface* s = surface();
  Surface* src = InstanceAs<Surface>(source);
  // Both this surface and the source must be live, else nothing is copied and null is returned.
  if (s == nullptr || src == nullptr) return nullptr;
  float* moved = qvSurfaceFloatArrayCopy(s, array_no, src);
  // The engine call may move the array, so the field is read again through the accessor; for a
  // number without a float field the engine's answer is still returned but no field changes.
  if (float** field = FloatField(array_no)) *field = qvSurfaceFloatPtr(s, array_no);
  return moved;
}

std::int32_t* TSurface::SurfaceIntArrayResize(int array_no, std::int32_t length) {
  Surface* s = surface();
  if (s == nullptr) return nullptr;
  // The engine resizes first; the matching bone-number field is fetched again afterwards, since
  // the resize may move the array.
  std::int32_t* moved = qvSurfaceIntArrayResize(s, array_no, length);
  std::int32_t** field = nullptr;
  // Only the four bone-number arrays have a field to refresh here; any other number leaves every
  // field untouched while still returning the engine's answer.
  switch (array_no) {
    case qv::Surface::vert_bone1_no: field = &vert_bone1_no; break;
    case qv::Surface::vert_bone2_no: field = &vert_bone2_no; break;
    case qv::Surface::vert_bone3_no: field = &vert_bone3_no; break;
    case qv::Surface::vert_bone4_no: field = &vert_bone4_no; break;
    default: break;
  }
  if (field != nullptr) *field = qvSurfaceIntPtr(s, array_no);
  return moved;
}

float* TSurface::SurfaceFloatArrayResize(int array_no, std::int32_t length) {
  Surface* s = surface();
  if (s == nullptr) return nullptr;
  // Same order as the int resize: resize, then refetch the float field if the number has one.
  float* moved = qvSurfaceFloatArrayResize(s, array_no, length);
  if (float** field = FloatField(array_no)) *field = qvSurfaceFloatPtr(s, array_no);
  return moved;
}

void TSurface::SurfaceFloatArrayAdd(int array_no, float value) {
  Surface* s = surface();
  float** field = FloatField(array_no);
  // Unlike the resizes, the field is checked before the engine call, so an array number without a
  // float field makes no engine call at all.
  if (s == nullptr || field == nullptr) return;
  qvSurfaceFloatArrayAdd(s, array_no, value);
  *field = qvSurfaceFloatPtr(s, array_no);
}

// ---- Building with refetching -------------------------------------------------------

void TSurface::UpdateTexCoords() {
  Surface* s = surface();
  if (s == nullptr) return;
  // Only the second texture-coordinate field is fetched again afterwards; the other fields keep
  // the addresses they had.
  qvUpdateTexCoords(s);
  vert_tex_coords1 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords1);
}

int TSurface::AddVertex(float x, float y, float z, float u, float v, float w) {
  Surface* s = surface();
  // An unbound wrapper answers 0 and adds nothing.
  if (s == nullptr) return 0;
  const int result = qvAddVertex(s, x, y, z, u, v, w);
  // Adding a vertex may grow each per-vertex array, so all five vertex arrays are fetched again;
  // the weight and bone arrays and the count pointers are not refetched here.
  vert_coords = qvSurfaceFloatPtr(s, qv::Surface::vert_coords);
  vert_norm = qvSurfaceFloatPtr(s, qv::Surface::vert_norm);
  vert_tex_coords0 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords0);
  vert_tex_coords1 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords1);
  vert_col = qvSurfaceFloatPtr(s, qv::Surface::vert_col);
  return result;
}

int TSurface::AddTriangle(int v0, int v1, int v2) {
  Surface* s = surface();
  if (s == nullptr) return 0;
  const int result = qvAddTriangle(s, v0, v1, v2);
  // The triangle array may have grown, so tris is fetched again.
  tris = qvSurfaceShortPtr(s, qv::Surface::tris);
  return result;
}

void TSurface::RemoveTri(int triangle) {
  Surface* s = surface();
  if (s == nullptr) return;
  qvSurfaceRemoveTri(s, triangle);
  // tris is fetched again after the removal as well, so the field follows wherever the engine
  // leaves the array.
  tris = qvSurfaceShortPtr(s, qv::Surface::tris);
}

// ---- Brush, copies ------------------------------------------------------------------------

Ref<TBrush> TSurface::GetSurfaceBrush() {
  Surface* s = surface();
  // WrapperFor turns the engine's brush into a wrapper; an unbound surface answers null.
  return s != nullptr ? WrapperFor<TBrush>(qvGetSurfaceBrush(s)) : nullptr;
}

void TSurface::PaintSurface(const Ref<TBrush>& new_brush) {
  Surface* s = surface();
  if (s == nullptr) return;
  qvPaintSurface(s, InstanceAs<Brush>(new_brush));
  // If the surface's brush wrapper has been made, its InitFields runs again so its bound fields
  // follow the painted brush; an unmade one binds when first read.
  if (TBrush* b = brush.made()) b->InitFields();
}

Ref<TSurface> TSurface::Copy() {
  Surface* s = surface();
  // CreateObject, from FamilyOps, wraps the engine's new copy; an unbound surface answers null.
  return s != nullptr ? CreateObject(qvSurfaceCopy(s)) : nullptr;
}

// ---- Forwarders ---------------------------------------------------------------------------

void TSurface::ClearSurface(int clear_vertices, int clear_triangles) {
  // Forwarded to the engine without fetching any field again.
  if (Surface* s = surface()) qvClearSurface(s, clear_vertices, clear_triangles);
}

// The count comes from the engine call, not from the no_verts field; an unbound wrapper answers 0.
int TSurface::CountVertices() {
  Surface* s = surface();
  return s != nullptr ? qvCountVertices(s) : 0;
}

int TSurface::CountTriangles() {
  Surface* s = surface();
  return s != nullptr ? qvCountTriangles(s) : 0;
}

// The per-vertex setters write into existing entries and fetch no field again.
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
  Surface* s = surface();
  if (s == nullptr) return;
  qvVertexTexCoords(s, vertex, u, v, w, coord_set);
  // Three components per vertex (any set but 0 and 1) grow the second set.
  if (coord_set != 0 && coord_set != 1)
    vert_tex_coords1 = qvSurfaceFloatPtr(s, qv::Surface::vert_tex_coords1);
}

// Expands to one reader per use below. Each asks the engine for a value of one vertex, or of one
// triangle for the Triangle normals, and answers 0.0f on an unbound wrapper. The macro is
// undefined right after its uses.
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
  // The texture-coordinate readers pass coord_set through to the engine and answer 0.0f when
  // unbound.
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

// Answers 0 when unbound.
int TSurface::TriangleVertex(int triangle, int corner) {
  Surface* s = surface();
  return s != nullptr ? qvTriangleVertex(s, triangle, corner) : 0;
}

void TSurface::UpdateNormals() {
  Surface* s = surface();
  if (s == nullptr) return;
  qvSurfaceUpdateNormals(s);
  // A normal array shorter than the vertices is grown.
  vert_norm = qvSurfaceFloatPtr(s, qv::Surface::vert_norm);
}

void TSurface::UpdateVBO() {
  // The buffer calls go straight to the engine; vbo_id keeps its bound address.
  if (Surface* s = surface()) qvSurfaceUpdateVBO(s);
}

void TSurface::FreeVBO() {
  if (Surface* s = surface()) qvSurfaceFreeVBO(s);
}

void TSurface::SurfaceColor(float red, float green, float blue, float alpha) {
  // The surface-wide colour setters are forwarded without refetching any field.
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
  // DumpWriter carries debug_subs and debug_level for every line written below.
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Surface instance: ", *this);
  Surface* s = surface();
  // Element lines show only what the engine's arrays hold now.
  const auto length = [s](int n) { return s != nullptr ? qvSurfaceArrayLength(s, n) : 0; };
  // The lambdas fall back to 0 or null when the surface is unbound, so an unbound wrapper still
  // dumps its fields.
  const auto floats = [s](int n) { return s != nullptr ? qvSurfaceFloatPtr(s, n) : nullptr; };
  const auto ints = [s](int n) { return s != nullptr ? qvSurfaceIntPtr(s, n) : nullptr; };
  // Each array line gets both the wrapper's field and the engine's current address, so a field
  // left behind by a move shows beside the live one. tris reads its live address through the short
  // accessor directly, since no lambda covers shorts.
  DumpArrayHead<std::uint16_t>(dump, "tris", tris,
                               s != nullptr ? qvSurfaceShortPtr(s, qv::Surface::tris) : nullptr, 3,
                               length(qv::Surface::tris));
  dump.Int("no_verts", no_verts);
  dump.Int("no_tris", no_tris);
  DumpArrayHead<std::int32_t>(dump, "vert_bone1_no", vert_bone1_no,
                              ints(qv::Surface::vert_bone1_no), 2,
                              length(qv::Surface::vert_bone1_no));
  DumpArrayHead<std::int32_t>(dump, "vert_bone2_no", vert_bone2_no,
                              ints(qv::Surface::vert_bone2_no), 2,
                              length(qv::Surface::vert_bone2_no));
  DumpArrayHead<std::int32_t>(dump, "vert_bone3_no", vert_bone3_no,
                              ints(qv::Surface::vert_bone3_no), 2,
                              length(qv::Surface::vert_bone3_no));
  DumpArrayHead<std::int32_t>(dump, "vert_bone4_no", vert_bone4_no,
                              ints(qv::Surface::vert_bone4_no), 2,
                              length(qv::Surface::vert_bone4_no));
  dump.Int("vert_array_size", vert_array_size);
  dump.Int("tri_array_size", tri_array_size);
  dump.Int("vmin", vmin);
  dump.Int("vmax", vmax);
  dump.Int("vbo_enabled", vbo_enabled);
  dump.Int("reset_vbo", reset_vbo);
  dump.Int("alpha_enable", alpha_enable);
  // vbo_id gets an address line followed by six indexed lines.
  dump.Address("vbo_id", vbo_id);
  dump.IndexedLines("vbo_id", vbo_id, 6);
  DumpArrayHead<float>(dump, "vert_coords", vert_coords, floats(qv::Surface::vert_coords), 3,
                       length(qv::Surface::vert_coords));
  DumpArrayHead<float>(dump, "vert_norm", vert_norm, floats(qv::Surface::vert_norm), 3,
                       length(qv::Surface::vert_norm));
  DumpArrayHead<float>(dump, "vert_col", vert_col, floats(qv::Surface::vert_col), 3,
                       length(qv::Surface::vert_col));
  DumpArrayHead<float>(dump, "vert_tex_coords0", vert_tex_coords0,
                       floats(qv::Surface::vert_tex_coords0), 2,
                       length(qv::Surface::vert_tex_coords0));
  DumpArrayHead<float>(dump, "vert_tex_coords1", vert_tex_coords1,
                       floats(qv::Surface::vert_tex_coords1), 2,
                       length(qv::Surface::vert_tex_coords1));
  DumpArrayHead<float>(dump, "vert_weight1", vert_weight1, floats(qv::Surface::vert_weight1), 2,
                       length(qv::Surface::vert_weight1));
  DumpArrayHead<float>(dump, "vert_weight2", vert_weight2, floats(qv::Surface::vert_weight2), 2,
                       length(qv::Surface::vert_weight2));
  DumpArrayHead<float>(dump, "vert_weight3", vert_weight3, floats(qv::Surface::vert_weight3), 2,
                       length(qv::Surface::vert_weight3));
  DumpArrayHead<float>(dump, "vert_weight4", vert_weight4, floats(qv::Surface::vert_weight4), 2,
                       length(qv::Surface::vert_weight4));
  // The brush's nested dump goes through brush.get().
  dump.Object("brush", brush.get());
  // The shader's line has no nested dump.
  dump.Line(" ShaderMat: " + AddressText(InstanceOf(ShaderMat)));
  dump.End();
}

}  // namespace quarvel
