// TSurface: the wrapper of an engine Surface. Its counts, vertex arrays,
// triangle indices, bone numbers and weights are bound as pointers into the
// engine's growable arrays, so readers fill and patch vertex data directly;
// every operation that may grow an array fetches that array's address
// again. The brush is wrapped on demand, the shader only when it has a
// wrapper already.
//
// Array numbers (engine member numbers): 3 vert_coords, 4 vert_norm,
// 5 vert_tex_coords0, 6 vert_tex_coords1, 7 vert_col, 8 tris,
// 9-12 vert_bone1_no ... vert_bone4_no, 13-16 vert_weight1 ... vert_weight4.
// The resize and copy operations answer the array's new address and store
// it in the matching field as well, so the field never names the old array.
//
// Ownership: a surface wrapper is held by surf_map, by the mirrors of the
// meshes that list it, and by the application. It holds its brush wrapper.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0, Null or a null pointer.
#pragma once

#include <cstdint>

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TBrush;
class TMesh;

class TSurface : public Wrapper, public FamilyOps<TSurface, Surface> {
 public:
  using Engine = Surface;

  // ---- Fields, in declaration order -------------------------------------------
  std::int32_t* no_verts = nullptr;
  std::int32_t* no_tris = nullptr;
  float* vert_coords = nullptr;  // x, y, -z per vertex
  float* vert_norm = nullptr;
  float* vert_tex_coords0 = nullptr;
  float* vert_tex_coords1 = nullptr;
  float* vert_col = nullptr;
  std::uint16_t* tris = nullptr;  // three per triangle, corners reversed
  std::int32_t* vert_bone1_no = nullptr;
  std::int32_t* vert_bone2_no = nullptr;
  std::int32_t* vert_bone3_no = nullptr;
  std::int32_t* vert_bone4_no = nullptr;
  float* vert_weight1 = nullptr;
  float* vert_weight2 = nullptr;
  float* vert_weight3 = nullptr;
  float* vert_weight4 = nullptr;
  LazyRef<TBrush> brush;   // the surface's brush, wrapped when first read
  Ref<Wrapper> ShaderMat;  // the existing wrapper of the surface's shader (shader_map)
  std::int32_t* vbo_id = nullptr;  // the GL buffer names (six are dumped)
  std::int32_t* vert_array_size = nullptr;
  std::int32_t* tri_array_size = nullptr;
  std::int32_t* vmin = nullptr;
  std::int32_t* vmax = nullptr;
  std::int32_t* vbo_enabled = nullptr;
  std::int32_t* reset_vbo = nullptr;
  std::int32_t* alpha_enable = nullptr;

  static FamilyMap& Family();
  Surface* surface() const { return LiveAs<Surface>(); }

  // ---- Methods --------------------------------------------------------------------
  TSurface();
  ~TSurface() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // Appends the source's vertex array (vert_coords ... vert_col) to this
  // surface's; the new address (also in the field), or null for any other
  // number.
  float* SurfaceFloatArrayCopy(int array_no, const Ref<TSurface>& source);
  // The bone-number arrays; the new address (also in the field), or null for
  // any other number.
  std::int32_t* SurfaceIntArrayResize(int array_no, std::int32_t length);
  // The vertex and weight arrays; the new address (also in the field), or
  // null otherwise.
  float* SurfaceFloatArrayResize(int array_no, std::int32_t length);
  // Appends one value to a vertex or weight array and fetches that field again.
  void SurfaceFloatArrayAdd(int array_no, float value);
  // Takes the surface out of every mesh mirror and engine list that holds
  // it, then frees it; nothing the second time.
  void FreeSurface();
  void UpdateTexCoords();
  // A new listed copy of the surface's brush, wrapped.
  Ref<TBrush> GetSurfaceBrush();
  // A new surface of the mesh, wrapped; the mesh's surf_list is copied again.
  static Ref<TSurface> CreateSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& new_brush);
  void PaintSurface(const Ref<TBrush>& new_brush);
  void ClearSurface(int clear_vertices, int clear_triangles);
  int AddVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f, float w = 0.0f);
  int AddTriangle(int v0, int v1, int v2);
  int CountVertices();
  int CountTriangles();
  void VertexCoords(int vertex, float x, float y, float z);
  void VertexColor(int vertex, float red, float green, float blue, float alpha = 1.0f);
  void VertexNormal(int vertex, float nx, float ny, float nz);
  void VertexTexCoords(int vertex, float u, float v, float w = 0.0f, int coord_set = 0);
  float VertexX(int vertex);
  float VertexY(int vertex);
  float VertexZ(int vertex);
  float VertexRed(int vertex);
  float VertexGreen(int vertex);
  float VertexBlue(int vertex);
  float VertexAlpha(int vertex);
  float VertexNX(int vertex);
  float VertexNY(int vertex);
  float VertexNZ(int vertex);
  float VertexU(int vertex, int coord_set = 0);
  float VertexV(int vertex, int coord_set = 0);
  float VertexW(int vertex, int coord_set = 0);
  int TriangleVertex(int triangle, int corner);
  // A new surface with this one's data (in no mesh), wrapped.
  Ref<TSurface> Copy();
  void UpdateNormals();
  float TriangleNX(int triangle);
  float TriangleNY(int triangle);
  float TriangleNZ(int triangle);
  void UpdateVBO();
  void FreeVBO();
  void RemoveTri(int triangle);
  void SurfaceColor(float red, float green, float blue, float alpha);
  void SurfaceRed(float red);
  void SurfaceGreen(float green);
  void SurfaceBlue(float blue);
  void SurfaceAlpha(float alpha);

  // Fetches every member address again, after a call that may have moved
  // the engine arrays behind the fields (a mesh's animation, normals, or a
  // copy growing the surface through another wrapper).
  void FetchArrays();

 protected:
  void ReleaseFields() override;

 private:
  // The field that holds a vertex or weight array, or null for another number.
  float** FloatField(int array_no);
};

}  // namespace quarvel
