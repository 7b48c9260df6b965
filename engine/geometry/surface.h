// Surface: one drawable batch of a mesh. Growable vertex arrays (positions,
// normals, two texture-coordinate sets, RGBA colours, four bone numbers and
// weights per vertex), a 16-bit triangle index array, its own brush, an
// optional shader, and six GL buffer objects kept in step with the arrays
// through the dirty bits in `reset_vbo`.
//
// Stored form: positions and normals are kept with z negated and triangle
// corners in the reverse of the order they were given; the accessors turn
// both back. Code that reads the arrays directly (the renderer, the buffer
// upload, the flat layer) sees the stored form.
//
// The arrays are handed out by address (their layout is part of the
// contract), so a caller may write them directly and set the dirty bits
// itself. Every accessor that takes a vertex or triangle number checks it
// against the counts and the array sizes: a write out of range does nothing
// and a read out of range answers 0.
//
// Ownership: a surface is held by the meshes whose lists name it. Each such
// hold is counted (Retain/Release, see Mesh); the surface's own brush is held
// through Brush::AddUse/DropUse and goes with the surface, leaving the global
// brush list when it stands there too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/draw_hold.h"
#include "engine/core/shader_slot.h"

class Brush;
class Shader;

class Surface {
 public:
  // Dirty bits of `reset_vbo`.
  static constexpr int kDirtyCoords = 1;
  static constexpr int kDirtyTexCoords = 2;
  static constexpr int kDirtyNormals = 4;
  static constexpr int kDirtyColors = 8;
  static constexpr int kDirtyTris = 16;
  static constexpr int kDirtyAll = -1;

  // Highest vertex number a 16-bit triangle corner can address.
  static constexpr int kMaxIndex = 65535;
  static constexpr int kMaxVerts = kMaxIndex + 1;

  // Members in binding order, numbered in engine/api/members/surface.inc.
  int no_verts = 0;                          // number of vertices
  int no_tris = 0;                           // number of triangles
  std::vector<float> vert_coords;            // x, y, -z per vertex
  std::vector<float> vert_norm;              // nx, ny, -nz per vertex
  std::vector<float> vert_tex_coords0;       // set 0: u, v per vertex
  std::vector<float> vert_tex_coords1;       // set 1: u, v (or u, v, w) per vertex
  std::vector<float> vert_col;               // red, green, blue, alpha per vertex, 0-1
  std::vector<unsigned short> tris;          // 3 per triangle, corners reversed
  std::vector<int> vert_bone1_no;            // bone numbers per vertex
  std::vector<int> vert_bone2_no;
  std::vector<int> vert_bone3_no;
  std::vector<int> vert_bone4_no;
  std::vector<float> vert_weight1;           // bone weights per vertex
  std::vector<float> vert_weight2;
  std::vector<float> vert_weight3;
  std::vector<float> vert_weight4;
  Brush* brush = nullptr;                    // the surface's own brush
  ShaderSlot ShaderMat;                      // shader used instead of texture layers; not owned
  int vbo_id[7] = {0, 0, 0, 0, 0, 0, 0};     // GL buffers: coords, tex0, tex1, normals, colours, tris
  int vert_array_size = 1;                   // vertex capacity of the vertex arrays
  int tri_array_size = 1;                    // triangle capacity of the triangle array
  int vmin = 1000000;                        // lowest vertex index used (kept by model readers)
  int vmax = 0;                              // highest such index
  int vbo_enabled = 0;                       // 1 = may be drawn from buffer objects
  int reset_vbo = -1;                        // dirty bits of the buffer objects
  int alpha_enable = 0;                      // 1 = drawn blended without depth writes

  // Not exposed.
  // Floats per vertex held by texture set 1: 2, or 3 after a three-component
  // write or UpdateTexCoords. The upload sends set 1 with this many
  // components and the renderer points at it with the same count.
  int tex_coords1_size = 2;
  // Number of vertices (or triangles) each buffer object was last filled
  // with, and the components of set 1 then. A buffer whose size no longer
  // matches the arrays is sent again even without its dirty bit.
  int vbo_count[6] = {0, 0, 0, 0, 0, 0};
  int vbo_tex1_size = 2;
  // Holds taken by meshes (see Mesh::FreeEntity).
  int use_count = 0;
  // Set when the surface was freed while meshes still held it: whoever lets
  // go of the last hold destroys it.
  bool freed = false;

  Surface();
  // Frees the buffer objects (when a GL context is current), lets go of the
  // brush and frees the arrays. Does not touch any mesh list nor ShaderMat.
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Building.
  int AddVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f, float w = 0.0f);
  int AddTriangle(int v0, int v1, int v2);
  // Many at once, for readers: the same arrays and counts as `count` calls
  // of AddVertex(x, y, z) (positions given as x, y, z in turn) or of
  // AddTriangle (corners given three a triangle; one AddTriangle refuses is
  // skipped), with the arrays grown once. AddVertices answers the number of
  // the first new vertex, or -1 (nothing added) when the count would pass
  // what the arrays can address; AddTriangles the triangle count.
  int AddVertices(const float* xyz, int count);
  int AddTriangles(const int* corners, int count);
  void ClearSurface(int clear_verts = 1, int clear_tris = 1);
  void RemoveTri(int tri);
  int CountVertices() const { return no_verts; }
  int CountTriangles() const { return no_tris; }

  // Per-vertex setters and getters (public form).
  void VertexCoords(int vid, float x, float y, float z);
  void VertexNormal(int vid, float nx, float ny, float nz);
  void VertexColor(int vid, float r, float g, float b, float a);
  void VertexTexCoords(int vid, float u, float v, float w = 0.0f, int coord_set = 0);
  float VertexX(int vid) const;
  float VertexY(int vid) const;
  float VertexZ(int vid) const;
  float VertexRed(int vid) const;
  float VertexGreen(int vid) const;
  float VertexBlue(int vid) const;
  float VertexAlpha(int vid) const;
  float VertexNX(int vid) const;
  float VertexNY(int vid) const;
  float VertexNZ(int vid) const;
  float VertexU(int vid, int coord_set = 0) const;
  float VertexV(int vid, int coord_set = 0) const;
  float VertexW(int vid, int coord_set = 0) const;

  // Triangles.
  int TriangleVertex(int tri, int corner) const;
  float TriangleNX(int tri) const;
  float TriangleNY(int tri) const;
  float TriangleNZ(int tri) const;

  // Whole-surface colour. They flag the colours for upload, so a surface
  // drawn from buffer objects shows the new colours.
  void SurfaceColor(float r, float g, float b, float a);
  void SurfaceColor(float r, float g, float b);
  void SurfaceRed(float r);
  void SurfaceGreen(float g);
  void SurfaceBlue(float b);
  void SurfaceAlpha(float a);

  // Brush.
  void PaintSurface(Brush* other);
  Brush* GetSurfaceBrush();
  // Replaces the surface's brush by `b` (taking a hold on it and letting go
  // of the old one).
  void SetBrush(Brush* b);

  // Copies and derived data.
  Surface* Copy() const;
  void UpdateNormals();
  void UpdateTexCoords();

  // Buffer objects. UpdateVBO uploads the arrays whose dirty bit is set or
  // whose buffer no longer matches their size; it does nothing when no GL
  // context is current. FreeVBO deletes the buffers and forgets their names.
  void UpdateVBO();
  void FreeVBO();
  // True when every buffer exists and matches the arrays: drawing from the
  // buffers then needs no upload first.
  bool VBOUpToDate() const;

  // Ownership holds taken by meshes. Release answers the count left.
  void Retain() { ++use_count; }
  int Release() { return --use_count; }

  // A draw that runs an application's functions holds the surfaces it draws
  // (engine/core/draw_hold.h): a surface freed meanwhile has left its
  // meshes' lists already, and its record goes when the hold ends.
  using DrawHold = DrawHoldOf<Surface>;
  // Destroys a surface that nothing holds any more, or, while a draw holds
  // it, leaves that to the end of the draw. Every free of a surface goes
  // through here.
  static void Destroy(Surface* surf);

  // Smooth normals over several surfaces at once: vertices at the same
  // position (within 1e-6 on every axis) share one normal, the normalised
  // sum of the unit normals of the triangles touching that position.
  // Zero-area triangles are skipped; a vertex whose sum is zero gets (0,0,0).
  // Sets the normals dirty bit of each surface.
  static void SmoothNormals(Surface* const* surfaces, int count);

  // The highest vertex number a corner of the drawn triangles names (-1
  // with none). Counted again only after the triangles changed, so the
  // renderer can refuse, at no cost per draw, a surface whose corners name
  // vertices it does not have.
  int MaxCorner() const;

  // Whether a vertex or triangle number is in range.
  bool HasVertex(int vid) const { return vid >= 0 && vid < no_verts; }
  bool HasTriangle(int tri) const {
    return tri >= 0 && tri < no_tris && static_cast<size_t>(tri) * 3 + 2 < tris.size();
  }

 private:
  // What a draw hold does when it ends on a surface freed meanwhile.
  friend class DrawHoldOf<Surface>;
  static void FinishHeldFree(Surface* surf) { delete surf; }

  void GrowVertexArrays();

  // What MaxCorner counted, and for how many triangles of which array
  // (-1: count again).
  mutable int max_corner_ = -1;
  mutable int max_corner_tris_ = -1;
  mutable const unsigned short* max_corner_data_ = nullptr;
};
