// Mesh: the entity kind that carries geometry. An ordered list of surfaces,
// a parallel list of animated surface copies, a bone list, a bounding box
// kept on demand and a collision tree built on demand.
//
// Vertex edits work on the stored form of Surface (z negated, corners
// reversed) unless said otherwise; "the caller's frame" means z as given.
//
// Surface ownership. Meshes may share surfaces (instances made by
// CopyEntity, repeats made by RepeatMesh). shared_surf / shared_anim_surf
// say 0 own, 1 borrowed, 2 own and lent. Behind those flags every mesh list
// that names a surface holds one use of it (Surface::Retain); freeing a mesh
// releases its uses, and a surface is destroyed when its last holder lets go.
// So owner and borrowers may be freed in any order. Code that puts a surface
// into a mesh list should take a hold with AttachSurface/AttachAnimSurface
// (or Surface::Retain); a surface added without one counts as owned by the
// mesh that frees it, unless that mesh only borrows it.
//
// The collision tree is shared the same way: copies and repeats hold the
// same tree, and it lives until the last mesh that refers to it drops it.
//
// Members are declared in binding order (engine/api/members/mesh.inc numbers them).
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/draw_hold.h"
#include "engine/core/entity.h"
#include "engine/core/matrix.h"
#include "engine/core/tracked_list.h"
#include "engine/geometry/mesh_bone_array.h"
#include "engine/geometry/surface.h"

class Bone;
class Brush;
class ColTree;
class Shader;

// A box grown by positions in the stored form, taken back to the caller's
// frame (z negated). It starts where the bounds of a mesh without vertices
// stand: minima 1e9, maxima -1e9.
struct PositionBox {
  float min_x = 1e9f, min_y = 1e9f, min_z = 1e9f;
  float max_x = -1e9f, max_y = -1e9f, max_z = -1e9f;

  // Grows by the first n positions of coords (three floats each).
  void TakeStored(const float* coords, std::size_t n);
  // True while it holds no position.
  bool Empty() const { return !(min_x <= max_x); }
};

class Mesh : public Entity {
 public:
  int no_surfs = 0;                          // surfaces in surf_list; -1 on a repeat
  TrackedList<Surface*> surf_list;           // the surfaces, in drawing order
  TrackedList<Surface*> anim_surf_list;      // animated copies, one per surface
  MeshBones bones{this};                     // bones that deform this mesh
  Matrix mat_sp;                             // draw matrix of sprites
  std::shared_ptr<ColTree> col_tree;         // collision tree (shared by copies)
  int reset_col_tree = 0;                    // 1 = collision tree stale
  int reset_bounds = 1;                      // 1 = bounding box stale
  float min_x = 0.0f;                        // bounding box, caller's frame
  float min_y = 0.0f;
  float min_z = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  float max_z = 0.0f;
  int shared_surf = 0;                       // 0 own, 1 borrowed, 2 own and lent
  int shared_anim_surf = 0;                  // the same for anim_surf_list

  // Not exposed.
  // Baked frames (anim 64): the block of anim_surf_list that stands first,
  // swapped with block 0, so that it is drawn (see Animation::AnimateMesh).
  int baked_shown = 0;
  // Moves with every change of `bones` but an append at its tail, to a
  // stamp no tracked list nor other array ever had (tracked_list.h): a
  // reader that sees the value it saw before knows that the bones it read
  // are still there, at the same positions. 0 once the array was handed out
  // by address (qvMeshArrayPtr), after which no change can be seen.
  std::uint64_t bones_changes = ++tracked_list_detail::LastStamp();
  void BonesChanged() {
    if (bones_changes != 0) bones_changes = ++tracked_list_detail::LastStamp();
  }
  // Where the frames of a vertex-animated model reach: the box of every
  // position its surfaces store, every key block included. Kept for a model
  // whose surfaces the mesh does not count (an MD2 model read whole, no_surfs
  // -1), whose bounds therefore hold nothing: its cull radius is taken from
  // this box (UpdateBounds), so the camera culls it by where any frame of its
  // animation can stand. Empty on other meshes; copies and repeats take it.
  PositionBox frame_box;
  // Sets frame_box over every position the surfaces of surf_list store and
  // marks the bounds stale. The model readers call it once, at load.
  void KeepFrameBox();

  // ---- Virtual operations (slots as in entity.h) -------------------------
  Entity* CopyEntity(Entity* parent) override;  // 0: an instance sharing the surfaces
  // Copy steps of CopyEntity and CopyMesh (job.deep): a mesh copies its mesh
  // children the way it is copied, its other children by their own copy.
  bool CopiesInSteps() const override;
  void CopyStart(CopyJob& job) override;
  void CopyFinish(CopyJob& job) override;
  void FreeEntity() override;                   // 1
  void Update() override;                       // 2: nothing
  void Render() override;                       // 3: the fixed-function draw
  // The mesh's own tree (TreeCheck first); the sweep is not read.
  ColTree* CollisionTree(const CollisionSweep& sweep) override;

  // ---- Creation and primitives -------------------------------------------
  static Mesh* NewMesh();
  static Mesh* CreateMesh(Entity* parent = nullptr);
  static Mesh* CreateQuad(Entity* parent = nullptr);
  static Mesh* CreatePlane(int divisions = 1, Entity* parent = nullptr);
  static Mesh* CreateCube(Entity* parent = nullptr);
  static Mesh* CreateSphere(int segments = 8, Entity* parent = nullptr);
  static Mesh* CreateCylinder(int segments = 8, int solid = 1, Entity* parent = nullptr);
  static Mesh* CreateCone(int segments = 8, int solid = 1, Entity* parent = nullptr);

  // ---- Surfaces ----------------------------------------------------------
  static Surface* NewSurface();
  Surface* CreateSurface(Brush* bru = nullptr);
  int CountSurfaces();
  // The n-th surface, from 1; null outside 1..no_surfs.
  Surface* GetSurface(int n);
  void ShadeMesh(Shader* shader);
  // Appends a surface to surf_list / anim_surf_list and takes a hold on it
  // (no_surfs is not changed).
  void AttachSurface(Surface* surf);
  void AttachAnimSurface(Surface* surf);
  // The meshes whose surf_list or anim_surf_list names the surface, each
  // once, in no set order: kept as the lists change, so the answer costs
  // the meshes found, not the meshes there are.
  static std::vector<Mesh*> MeshesHolding(const Surface* surf);

  // ---- Bounds --------------------------------------------------------------
  void UpdateBounds();
  void GetBounds();
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();

  // ---- Whole-mesh edits ----------------------------------------------------
  void FlipMesh();
  void PaintMesh(Brush* bru);
  void MeshColor(float r, float g, float b, float a);
  void MeshColor(float r, float g, float b);
  void MeshRed(float r);
  void MeshGreen(float g);
  void MeshBlue(float b);
  void MeshAlpha(float a);
  void ScaleMesh(float sx, float sy, float sz);
  void PositionMesh(float x, float y, float z);
  void RotateMesh(float pitch, float yaw, float roll);
  void TransformMesh(const Matrix& m);
  void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform = 0);
  void UpdateNormals();
  void SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2 = 0, float weight2 = 0.0f,
                int bone3 = 0, float weight3 = 0.0f, int bone4 = 0, float weight4 = 0.0f);
  void LightMesh(float red, float green, float blue, float range = 0.0f, float x = 0.0f,
                 float y = 0.0f, float z = 0.0f);
  // Appends this mesh's geometry to dest, merging surfaces by brush.
  void AddMesh(Mesh* dest);
  static Mesh* CollapseChildren(Entity* entity, Mesh* mesh);

  // ---- Transparency, collision, shadows, loading ---------------------------
  int Alpha();
  void TreeCheck();
  void UpdateShadow();
  // Defined with the model readers (engine/formats/model_readers.cpp), as is
  // LoadMesh.
  static Mesh* LoadAnimMesh(const std::string& file, Entity* parent = nullptr);

  // ---- Copying, loading, bones ---------------------------------------------
  static Mesh* LoadMesh(const std::string& file, Entity* parent = nullptr);
  Mesh* CopyMesh(Entity* parent = nullptr);
  Mesh* RepeatMesh(Entity* parent = nullptr);
  Mesh* CollapseAnimMesh(Mesh* target = nullptr);
  // Defined with the animation code (engine/animation/mesh_bones.cpp).
  static Bone* NewBone();
  Bone* CreateBone(Entity* parent = nullptr);
  static void CopyBonesList(Entity* entity, std::vector<Bone*>& list);
  // Takes a bone that is going out of every array that names it, visiting
  // only those meshes and the ones whose arrays were handed out
  // (bone_names.cpp).
  static void ForgetBone(const Bone* bone);
  // Whether a mesh of the entity list other than `except` names the bone in
  // its bones array; asks only the meshes the index has for the bone (and
  // those whose array was handed out).
  static bool BoneNamedByAnother(const Bone* bone, const Mesh* except);

  // ---- Boolean operations and overlap (csg.cpp, tri_intersect.cpp) -------
  // A new mesh: 0 this minus other, 1 their union, 2 their intersection.
  Mesh* MeshCSG(Mesh* other, int method = 0);
  // 1 when some triangle of this mesh meets one of other's, in world space.
  int MeshesIntersect(Mesh* other);

  // Number of surfaces the numbered operations walk: no_surfs, but never
  // more than surf_list holds (and none for a repeat).
  int WalkCount() const;
  // The animated copy whose positions the mesh draws in place of surf's own
  // (anim_surf, the copy paired with surf, or null): the copy while the mesh
  // draws its animation and the copy holds a position for every vertex of
  // surf; null when surf's own positions are drawn.
  Surface* PosedCopy(const Surface* surf, Surface* anim_surf) const;
  // Moves the stored geometry of surfaces 1..no_surfs by m: each position as
  // a row vector (w = 1) times m, each normal times its upper 3x3, not
  // renormalised. No dirty bit or flag changes.
  void TransformGeometry(const Matrix& m);

  // A draw that runs an application's functions holds the mesh it draws
  // (engine/core/draw_hold.h): freed meanwhile, the mesh leaves the scene,
  // the render list and every index at once, and its surfaces and record go
  // when the hold ends.
  using DrawHold = DrawHoldOf<Mesh>;

 protected:
  // Both surface lists report to the index MeshesHolding reads.
  Mesh();
  ~Mesh() override;

  // Releases this mesh's holds on the surfaces of one list (see the top of
  // this file) and empties the list.
  static void ReleaseSurfaces(TrackedList<Surface*>& list, int shared_flag);
  // The mesh-kind part of freeing: surfaces, collision tree and bones.
  void ReleaseGeometry();
  // The mesh leaves the index of the bones it names (bone_names.cpp): from
  // then on a bone that goes leaves its array as it is.
  void ForgetBoneNames();
  // The end of a mesh kind's FreeEntity, after Entity::FreeEntity:
  // ReleaseGeometry and delete, or, while a draw holds the mesh, only its
  // leaving the render list and the indexes, the rest when the hold ends.
  void ReleaseAndDelete();

 private:
  // What a draw hold does when it ends on a mesh freed meanwhile.
  friend class DrawHoldOf<Mesh>;
  static void FinishHeldFree(Mesh* mesh);
};
