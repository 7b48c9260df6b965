// TEntity: the base of every scene-node wrapper (TCamera, TLight, TPivot,
// and the mesh, sprite, bone, terrain and special kinds). It binds the
// engine Entity's members by number, mirrors the entity's children in
// child_list, holds its world and rotation matrices and its brush as object
// fields and its parent weakly, and carries the entity commands to the flat
// layer while keeping the list mirrors in step.
//
// Every entity kind shares one family map, entity_map; each kind declares
// its own CreateObject, so that the wrapper made for an address has the
// kind's type. TEntity itself is abstract: CopyEntity and Update belong to
// the kinds.
//
// Ownership: an entity wrapper is held by entity_map, entity_list, its
// parent's (or the root's) child_list, pending_list, while listed by
// animate_list, pick_list, camera_list and light_list, by TWorldState's root_ent
// and camera_in_use, and by the application. It holds its children through
// child_list, and mat, rotmat and brush; its parent only weakly.
// FreeEntityList drops every one of these references for the entity and its
// wrapped descendants before the engine frees them.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0, Null or "".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/pending_list.h"
#include "wrapper/binding/wrap_forms.h"
#include "wrapper/maths/matrix.h"

namespace quarvel {

class TBrush;
class TSurface;

// The engine collection behind every entity's child_list.
extern const EngineCollection kEntityChildren;

class TEntity : public Wrapper, public FamilyOps<TEntity, Entity> {
 public:
  using Engine = Entity;

  // ---- Fields, in declaration order -----------------------------------------
  MirrorOf<TEntity> child_list{kEntityChildren, this};  // cursor: child_list_id
  WeakRef<TEntity> parent;  // the existing wrapper of the engine parent
  LazyRef<TMatrix> mat;     // the world matrix, wrapped when first read
  LazyRef<TMatrix> rotmat;  // the local rotation matrix, wrapped when first read
  float* px = nullptr;
  float* py = nullptr;
  float* pz = nullptr;
  float* sx = nullptr;
  float* sy = nullptr;
  float* sz = nullptr;
  float* rx = nullptr;
  float* ry = nullptr;
  float* rz = nullptr;
  float* qw = nullptr;
  float* qx = nullptr;
  float* qy = nullptr;
  float* qz = nullptr;
  LazyRef<TBrush> brush;  // the entity's own brush, wrapped when first read
  std::int32_t* order = nullptr;
  float* alpha_order = nullptr;
  std::int32_t* hide = nullptr;
  float* cull_radius = nullptr;
  const char* name = nullptr;
  const char* class_name = nullptr;
  std::int32_t* anim = nullptr;
  std::int32_t* anim_render = nullptr;
  std::int32_t* anim_mode = nullptr;
  float* anim_time = nullptr;
  float* anim_speed = nullptr;
  std::int32_t* anim_seq = nullptr;
  std::int32_t* anim_trans = nullptr;
  std::int32_t* anim_dir = nullptr;
  // The first elements of the per-sequence first-frame and last-frame
  // arrays; fetched again after every call that may grow them.
  std::int32_t* anim_seqs_first = nullptr;
  std::int32_t* anim_seqs_last = nullptr;
  std::int32_t* no_seqs = nullptr;
  std::int32_t* anim_update = nullptr;
  std::int32_t* anim_list = nullptr;
  std::int32_t* collision_type = nullptr;
  float* radius_x = nullptr;
  float* radius_y = nullptr;
  float* box_x = nullptr;
  float* box_y = nullptr;
  float* box_z = nullptr;
  float* box_w = nullptr;
  float* box_h = nullptr;
  float* box_d = nullptr;
  std::int32_t* no_collisions = nullptr;
  std::int32_t* pick_mode = nullptr;
  std::int32_t* obscurer = nullptr;
  // 1 once a mesh made its first bone.
  std::int32_t is_anim = 0;

  // ---- Globals ----------------------------------------------------------------
  // Mirrors of the engine's entity list and animated-entity list (cursors
  // entity_list().cursor and animate_list().cursor).
  static MirrorOf<TEntity>& entity_list();
  static MirrorOf<TEntity>& animate_list();
  // Entities whose engine children were not all wrapped at their last copy.
  static PendingList<TEntity>& pending_list();
  // The engine statics that TFormPoint and its kin fill (bound by InitGlobals).
  static inline float* tformed_x = nullptr;
  static inline float* tformed_y = nullptr;
  static inline float* tformed_z = nullptr;

  static FamilyMap& Family();
  Entity* entity() const { return LiveAs<Entity>(); }

  // ---- Methods ----------------------------------------------------------------
  TEntity();
  ~TEntity() override;
  // A copy of the entity (and of its subtree) under the new parent.
  virtual Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) = 0;
  virtual void Update() = 0;
  // FreeObject, GetObject and GetInstance come from FamilyOps.
  static void InitGlobals();
  void InitFields() override;
  // While one lives, binding an entity leaves the full copies of entity_list
  // and the root's child_list to the run's end, where each list asked for
  // is copied once: a mesh bound with its bones (a copy of a skinned model)
  // then reads only the entities new in those lists, not both lists once
  // per bone. The lists end as the copies in each binding would leave them.
  // Runs nest; the outermost one copies.
  class BindingRun {
   public:
    BindingRun();
    ~BindingRun();
    BindingRun(const BindingRun&) = delete;
    BindingRun& operator=(const BindingRun&) = delete;
  };
  void DebugFields(int debug_subs, int debug_level) override;
  // The single append after the engine appended one child (to this entity,
  // or to the root entity when `list` is the root's child_list).
  virtual void AddList(WrapperList& list);
  // The single append to entity_list or animate_list.
  static void AddList_(WrapperList& list);
  // The full copy of this entity's child_list; any other list is emptied.
  virtual void CopyList(WrapperList& list);
  // The full copy of entity_list, animate_list or the root's child_list;
  // any other list is emptied.
  static void CopyList_(WrapperList& list);
  // Paired changes of an engine list and its mirror.
  void EntityListAdd(WrapperList& list, const Ref<TEntity>& obj);
  void EntityListRemove(WrapperList& list, const Ref<TEntity>& obj);
  // Adds an animation sequence; the engine arrays it grows are fetched again.
  int AddAnimSeq(int length);
  int SetAnimKey(float frame, int position_key, int rotation_key, int scale_key);
  void AlignToVector(float x, float y, float z, int axis, float rate);
  std::string GetString(const char* member) const override;
  void SetString(const char* member, const std::string& text) override;
  // Frees the engine entity and its subtree, and releases their wrappers.
  virtual void FreeEntity();
  // Releases the wrapper side of this entity and of its wrapped descendants.
  virtual void FreeEntityList();
  // Takes the entity out of its parent's (or the root's) child lists, then AddParent.
  void SetParent(const Ref<TEntity>& new_parent);
  void PositionEntity(float x, float y, float z, int global = 0);
  void MoveEntity(float x, float y, float z);
  void TranslateEntity(float x, float y, float z, int global = 0);
  void ScaleEntity(float x, float y, float z, int global = 0);
  void RotateEntity(float pitch, float yaw, float roll, int global = 0);
  void TurnEntity(float pitch, float yaw, float roll, int global = 0);
  void PointEntity(const Ref<TEntity>& target, float roll);
  int LoadAnimSeq(const std::string& file);
  int ExtractAnimSeq(int first_frame, int last_frame, int sequence);
  void Animate(int mode, float speed, int sequence, int transition);
  void SetAnimTime(float time, int sequence);
  int AnimSeq();
  int AnimLength();
  float AnimTime();
  int Animating();
  void EntityColor(float red, float green, float blue);
  void EntityAlpha(float alpha);
  void EntityShininess(float shininess);
  // texture: a texture wrapper (tex_map) or Null; any other wrapper passes as Null.
  void EntityTexture(const Ref<Wrapper>& texture, int frame, int index);
  void EntityBlend(int blend);
  void EntityFX(int fx);
  // new_brush: a brush wrapper (brush_map) or Null; any other wrapper passes as Null.
  void PaintEntity(const Ref<Wrapper>& new_brush);
  // A new engine brush copied from the entity's, wrapped.
  Ref<TBrush> GetEntityBrush();
  void EntityOrder(int order_value);
  void ShowEntity();
  void HideEntity();
  void NameEntity(const std::string& new_name);
  // Moves the entity under another parent; the old and new parents' (or the
  // root's) child mirrors are built again.
  void EntityParent(const Ref<TEntity>& new_parent, int global);
  Ref<TEntity> GetParent();
  float EntityX(int global = 0);
  float EntityY(int global = 0);
  float EntityZ(int global = 0);
  float EntityPitch(int global = 0);
  float EntityYaw(int global = 0);
  float EntityRoll(int global = 0);
  std::string EntityClass();
  std::string EntityName();
  int CountChildren();
  Ref<TEntity> GetChild(int number);
  Ref<TEntity> FindChild(const std::string& child_name);
  Ref<TEntity> EntityPick(float range);
  // The receiver is not used.
  Ref<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  // The receiver is not used.
  int EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& destination);
  float EntityDistance(const Ref<TEntity>& other);
  float DeltaYaw(const Ref<TEntity>& other);
  float DeltaPitch(const Ref<TEntity>& other);
  static void TFormPoint(float x, float y, float z, const Ref<TEntity>& source,
                         const Ref<TEntity>& destination);
  static void TFormVector(float x, float y, float z, const Ref<TEntity>& source,
                          const Ref<TEntity>& destination);
  static void TFormNormal(float x, float y, float z, const Ref<TEntity>& source,
                          const Ref<TEntity>& destination);
  static float TFormedX();
  static float TFormedY();
  static float TFormedZ();
  // Element (row, column) of the world matrix; 0 outside 0-3.
  float GetMatElement(int row, int column);
  void ResetEntity();
  void EntityRadius(float x_radius, float y_radius);
  void EntityBox(float x, float y, float z, float width, float height, float depth);
  void EntityType(int collision_type_no, int recursive);
  void EntityPickMode(int mode, int obscurer_flag);
  Ref<TEntity> EntityCollided(int type);
  int CountCollisions();
  float CollisionX(int index);
  float CollisionY(int index);
  float CollisionZ(int index);
  float CollisionNX(int index);
  float CollisionNY(int index);
  float CollisionNZ(int index);
  float CollisionTime(int index);
  Ref<TEntity> CollisionEntity(int index);
  Ref<TSurface> CollisionSurface(int index);
  int CollisionTriangle(int index);
  int GetEntityType();
  void MeshCullRadius(float radius);
  float EntityScaleX(int global = 0);
  float EntityScaleY(int global = 0);
  float EntityScaleZ(int global = 0);
  int Hidden();
  static int CountAllChildren(const Ref<TEntity>& ent, int count);
  // The n-th descendant (from 1) of `found` (of this entity when Null),
  // counting on from `counter`.
  Ref<TEntity> GetChildFromAll(int child_no, int& counter, const Ref<TEntity>& found);
  // Appends the parent, its parent and so on, as GetParent answers them.
  void ListParents(ListOf<TEntity>& list);
  void UpdateMat(std::uint8_t load_identity);
  // Attaches the entity to a parent and rebuilds that parent's (or the
  // root's) child mirror.
  void AddParent(const Ref<TEntity>& new_parent);
  static void UpdateChildren(const Ref<TEntity>& ent);
  float EntityDistanceSquared(const Ref<TEntity>& other);
  void MQ_Update();
  void MQ_GetInvMatrix(const Ref<TMatrix>& out);
  void MQ_GetMatrix(const Ref<TMatrix>& out);
  void MQ_GetScaleXYZ(float& x, float& y, float& z);
  void MQ_Turn(float angle, float x, float y, float z, int global);

 protected:
  void ReleaseFields() override;
  // Called by AddAnimSeq, SetAnimKey and LoadAnimSeq after the engine call,
  // with the animation kind the entity had before it: a kind whose engine
  // arrays the call may move (meshes: surfaces, animated surfaces, bone
  // keys) fetches them again.
  virtual void AnimArraysMoved(int anim_before) { (void)anim_before; }
  // Takes every occurrence of every wrapper of the address out of a mirror
  // and answers how many were taken out.
  static int TakeOutWrappersOf(WrapperList& mirror, const void* address);

 private:
  // The brush field: bound on demand, bound again after the engine brush
  // changed, and the wrapper behind it for dumps (entity_brush.cpp).
  void BindBrush();
  void RebindBrush();
  Wrapper* BrushWrapper() const;
  // The sequence arrays may have moved: fetch their first elements again.
  void FetchSeqArrays();
  // The existing wrapper of an engine entity, as TEntity.
  static Ref<TEntity> Existing(Entity* e) { return ExistingWrapper<TEntity>(e); }
};

// The wrappers of the root entity's children: TWorldState's root_ent's
// child_list, or null while the root is not wrapped.
MirrorOf<TEntity>* RootChildList();

// What the engine destroys with a subtree of entities besides the entity
// parts (a mesh's sprite matrix and the surfaces that no mesh outside the
// subtree holds, with their brushes; a bone's key table and matrices): every
// wrapper of those objects is released. FreeEntity calls it, with the
// engine entities still intact, just before the engine free
// (mesh_surfaces.cpp).
void ReleaseKindParts(const std::vector<Entity*>& subtree);

}  // namespace quarvel
