// TMesh: the wrapper of an engine Mesh. Besides the entity's members it
// binds the surface count, the bounds and the sharing flags, mirrors the
// mesh's surfaces, animated surfaces and bones (surf_list, anim_surf_list,
// bones: elements without a wrapper are wrapped on the spot), and holds the
// sprite matrix mat_sp. It carries the mesh commands to the flat layer and
// does some work itself: a subdivided plane, per-vertex normals averaged
// from world-space faces, vertices moved through a matrix, a hierarchy
// collapsed into one mesh, and wrappers for every descendant of a loaded
// model.
//
// A TMesh made for an entity that is no mesh (a pivot or bone below a loaded
// model, CreateAllChildren) binds only its entity part: mesh operations on it
// do nothing and answer 0 or Null.
//
// The mesh mirrors stay empty until first rebuilt (CreateSurface,
// CreateBone, AddAnimSeq, MeshArrayResize, or a CopyList call).
//
// Ownership: a mesh wrapper holds its surface, animated-surface and bone
// wrappers through its mirrors, and mat_sp. Freeing the mesh empties the
// mirrors; a surface that no mesh outside the freed subtree holds is
// released for good with its brush (exists 0, out of their maps), a shared
// one stays live, in surf_map with its brush: one engine surface has one
// wrapper for as long as any mesh holds it.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrapper/scene/bone.h"
#include "wrapper/scene/entity.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

class TBrush;

extern const EngineCollection kMeshSurfaces;
extern const EngineCollection kMeshAnimSurfaces;
extern const EngineCollection kMeshBones;

class TMesh : public TEntity {
 public:
  // ---- Fields after TEntity's, in declaration order ---------------------------
  std::int32_t* no_surfs = nullptr;
  MirrorOf<TSurface> surf_list{kMeshSurfaces, this};            // cursor: surf_list_id
  MirrorOf<TSurface> anim_surf_list{kMeshAnimSurfaces, this};   // cursor: anim_surf_list_id
  MirrorOf<TBone> bones{kMeshBones, this};                      // cursor: bones_id
  LazyRef<TMatrix> mat_sp;  // the sprite matrix, wrapped when first read
  std::int32_t* reset_col_tree = nullptr;
  std::int32_t* reset_bounds = nullptr;
  float* min_x = nullptr;
  float* min_y = nullptr;
  float* min_z = nullptr;
  float* max_x = nullptr;
  float* max_y = nullptr;
  float* max_z = nullptr;
  std::int32_t* shared_surf = nullptr;
  std::int32_t* shared_anim_surf = nullptr;

  // The engine mesh; null once freed and for a wrapper of an entity that
  // is no mesh.
  Mesh* mesh() const { return entity_only_ ? nullptr : static_cast<Mesh*>(entity()); }
  // False for a wrapper that binds only the entity part of a non-mesh.
  bool has_mesh_part() const { return !entity_only_; }

  // ---- Methods --------------------------------------------------------------------
  TMesh();
  ~TMesh() override;
  // Always a new mesh wrapper for the address (Null for 0).
  static Ref<TMesh> CreateObject(Entity* address);
  // Paired changes of the mesh's lists and their mirrors: a surface wrapper
  // with surf_list or anim_surf_list, a bone wrapper with bones.
  void MeshListAdd(WrapperList& list, const Ref<Wrapper>& obj);
  void MeshListRemove(WrapperList& list, const Ref<Wrapper>& obj);
  // The bones array (qv::Mesh::bones): resized, then bones copied again.
  void MeshArrayResize(int array_no, std::int32_t length);
  // The bones array: the bone in slot `index`; the mirror is not touched.
  void MeshArraySet(int array_no, std::int32_t index, const Ref<Wrapper>& obj);
  // A bare mesh (no parent, in no list), wrapped.
  static Ref<TMesh> NewMesh();
  // A bare surface in no list, wrapped.
  Ref<TSurface> NewSurface();
  // A bare bone, wrapped.
  Ref<TBone> NewBone();
  void LightMesh(float red, float green, float blue, float range, float x, float y, float z);
  // Wraps every descendant that has no wrapper yet, as a TMesh.
  void CreateAllChildren();
  // A square of (d + 1)^2 vertices, 50,000 units wide, built here; Null for d <= 0.
  static Ref<TMesh> CreatePlane(int divisions, const Ref<TEntity>& parent);
  // A new bone of this mesh under the parent; the answer is a second wrapper
  // of it (the bones mirror holds the first).
  Ref<TBone> CreateBone(const Ref<TEntity>& parent);
  static Ref<TMesh> CreateQuad(const Ref<TEntity>& parent);
  static Ref<TMesh> MeshCSG(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2, int method);
  int MeshesIntersect(const Ref<TMesh>& other);
  // A mesh sharing this one's surfaces. The engine makes a plain mesh
  // (also for a sprite), and it is wrapped as one. An animated mesh has its
  // frames baked: the wrappers of the animated surfaces the engine lets go
  // are released, and its mirror lists the baked frames.
  Ref<TMesh> RepeatMesh(const Ref<TEntity>& parent);
  void SkinMesh(int surface_number, int vertex, int bone1, float weight1, int bone2,
                float weight2, int bone3, float weight3, int bone4, float weight4);
  // The mesh operation on this mesh and every descendant with a mesh wrapper.
  void PositionAnimMesh(float x, float y, float z);
  void RotateAnimMesh(float pitch, float yaw, float roll);
  void ScaleAnimMesh(float x, float y, float z);
  // Every stored vertex position of surf_list's surfaces through the matrix.
  void TransformVertices(const Ref<TMatrix>& matrix);
  // Per-vertex normals: the plain average of the world-space unit normals
  // of the triangles using the vertex. 0 for a Null surface, else 1.
  int UpdateVerticesNormals(const Ref<TSurface>& surface);
  static Ref<TMesh> CreateMesh(const Ref<TEntity>& parent);
  static Ref<TMesh> CreateCube(const Ref<TEntity>& parent);
  static Ref<TMesh> CreateSphere(int segments, const Ref<TEntity>& parent);
  static Ref<TMesh> CreateCylinder(int segments, int solid, const Ref<TEntity>& parent);
  static Ref<TMesh> CreateCone(int segments, int solid, const Ref<TEntity>& parent);
  // A plain mesh with copies of this one's surfaces, wrapped as a mesh.
  Ref<TMesh> CopyMesh(const Ref<TEntity>& parent);
  void AddMesh(const Ref<TMesh>& destination);
  void FlipMesh();
  // Paints every surface; the surface wrappers' brushes are bound again.
  void PaintMesh(const Ref<TBrush>& brush);
  void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform);
  void ScaleMesh(float x, float y, float z);
  void RotateMesh(float pitch, float yaw, float roll);
  void PositionMesh(float x, float y, float z);
  void UpdateNormals();
  // A new surface, wrapped; surf_list is copied again.
  Ref<TSurface> CreateSurface(const Ref<TBrush>& brush);
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  int CountSurfaces();
  // The existing wrapper of surface n (from 1), or Null.
  Ref<TSurface> GetSurface(int number);
  // The first surface of surf_list whose brush the engine finds equal.
  Ref<TSurface> FindSurface(const Ref<TBrush>& brush);
  // Sums over the surfaces that have wrappers.
  int CountVertices();
  int CountTriangles();
  static void CopyBonesList(const Ref<TEntity>& entity);
  // A new mesh with copies of the surfaces of this mesh and of its
  // descendants with mesh wrappers, all moved into world space first (the
  // sources keep their world-space vertices).
  Ref<TMesh> CollapseAnimMesh();
  Ref<TMesh> CollapseChildren(const Ref<TEntity>& entity, const Ref<TMesh>& target);
  void TransformMesh(const Ref<TMatrix>& matrix);
  void GetBounds();
  int Alpha();
  void MeshColor(float red, float green, float blue, float alpha);
  void MeshRed(float red);
  void MeshGreen(float green);
  void MeshBlue(float blue);
  void MeshAlpha(float alpha);
  void TreeCheck();
  // The engine mesh's render; kinds that draw otherwise override it.
  virtual void Render();
  void UpdateShadow();

  // Overrides.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // TEntity's single append, then surf_list's, anim_surf_list's or bones'.
  void AddList(WrapperList& list) override;
  // TEntity's full copy, then surf_list's, anim_surf_list's or bones'.
  void CopyList(WrapperList& list) override;
  void FreeEntity() override;
  // The mesh part of releasing the wrapper side, then TEntity's.
  void FreeEntityList() override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;

  // Takes every occurrence of the surface out of a surface list of this mesh
  // and out of its mirror (surface count and bounds follow); answers how
  // many the engine list lost.
  int TakeOutSurface(MirrorOf<TSurface>& list, Surface* surface);

  // After a call that may have added surfaces to the mesh's lists or moved
  // the engine arrays behind its surfaces and its bones' key tables: both
  // surface mirrors are copied again, and every live wrapper of each listed
  // surface and of each bone's key table fetches its array addresses anew.
  void FetchArrays();

 protected:
  void ReleaseFields() override;
  void AnimArraysMoved(int anim_before) override;
  // A copy the engine just made, wrapped by the caller; pickable copies
  // reach pick_list.
  static Ref<TMesh> Copied(Ref<TMesh> copy, std::int32_t pickable_before);

 private:
  bool entity_only_ = false;
};

// A mesh wrapper for any engine entity: one that is no mesh binds only its
// entity part (the same as TMesh::CreateObject, named for what it does).
Ref<TMesh> WrapEntityPart(Entity* address);

// Before the engine lets go of one surface list of the mesh (its animated
// surfaces, when a repeat bakes their frames): the wrappers of the surfaces
// that no other hold keeps, and of their brushes, are released.
void ReleaseListLetGo(Mesh* mesh, int list_no);

// Whether an engine entity is a mesh (of any mesh kind).
bool IsEngineMesh(Entity* entity);

// A new wrapper of the kind of the engine entity's own type: a fluid,
// voxel sprite, particle batch, batch mesh, batch sprite, sprite or mesh
// (any other entity binds only its entity part, as TMesh). Copies are
// wrapped this way: the copy's kind is the engine's choice.
Ref<TMesh> WrapMeshByKind(Entity* address);

// The kinds of special/ (fluids, voxel sprites, particle batches, batch
// meshes and sprites) stand above the scene: WrapMeshByKind reaches them
// through this hook, which special/special_entities.cpp sets before main.
// It answers the wrapper of a special kind, or Null for an entity of none.
using SpecialKindWrap = Ref<TMesh> (*)(Entity* address);
void SetSpecialKindWrap(SpecialKindWrap wrap);

}  // namespace quarvel
