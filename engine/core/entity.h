// Entity: the scene-graph node and the base of every kind of object that has
// a place in the world (pivots, cameras, lights, meshes, bones, terrains ...).
//
// An entity has a parent and an ordered list of children, a local position,
// rotation and scale, and a world matrix that is kept up to date eagerly:
// every operation that changes a transform recomputes the world matrix of the
// entity and of all its descendants at once, parents first.
//
// Conventions:
// - Matrices are row-major with row vectors (p' = p x M); rows 0-2 are the
//   images of the local axes, row 3 the translation.
// - The matrices hold the stored form, in which z is negated; the local
//   position (px, py, pz) is kept in the public form. So the world z of an
//   entity is -mat.grid[3][2].
// - Angles are degrees. rotmat = Rz(roll) x Rx(pitch) x Ry(yaw).
// - Descendant order is depth-first pre-order in child-list order.
// - Entities made without a parent have parent == nullptr and stand in the
//   root entity's child list (Global::root_ent).
//
// Lifetime: an entity is created by its kind's creator or copy operation and
// destroyed only through its virtual FreeEntity, which also frees its whole
// subtree and takes everything out of every list that can name it.
//
// Members are declared in binding order: the number in each comment is the
// member number through which the flat layer hands the member out (statics
// counted in place). Members without a number are internal.
#pragma once

#include <string>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/entity_list.h"
#include "engine/core/matrix.h"

class Camera;
class ColTree;
class CollisionSweep;
class Surface;
class Texture;
struct CollisionRecord;

class Entity {
 public:
  // The flat layer numbers these members: engine/api/members/entity.inc.
  static EntityList entity_list;             // every live entity, in order of creation
  EntityList child_list{EntityListKind::kChildren};  // children, in order of attaching
  Entity* parent = nullptr;                  // null for an entity made without a parent
  Matrix mat;                                // world matrix (stored form)
  Matrix rotmat;                             // local rotation (stored form)
  float px = 0.0f, py = 0.0f, pz = 0.0f;     // local position (public form)
  float sx = 1.0f, sy = 1.0f, sz = 1.0f;     // local scale
  float rx = 0.0f, ry = 0.0f, rz = 0.0f;     // Euler angles kept for the model readers
  float qw = 1.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;  // quaternion kept likewise
  Brush brush;                               // the entity's own material
  int order = 0;                             // render order
  float alpha_order = 0.0f;                  // depth key of the render list
  int hide = 0;                              // 1 = hidden
  float cull_radius = 0.0f;                  // culling radius of a mesh
  std::string name;
  std::string class_name;                    // "Pivot", "Camera", "Mesh" ...
  static EntityList animate_list;            // entities started by Animate
  int anim = 0;                              // kind of animation data
  int anim_render = 0;                       // 1: draw the animated surface copies
  int anim_mode = 0;                         // playback mode
  float anim_time = 0.0f;                    // current frame (blend factor in a transition)
  float anim_speed = 0.0f;                   // frames per world update
  int anim_seq = 0;                          // current sequence
  int anim_trans = 0;                        // remaining transition steps
  int anim_dir = 1;                          // ping-pong direction
  std::vector<int> anim_seqs_first{0};       // first frame of each sequence
  std::vector<int> anim_seqs_last{0};        // last frame of each sequence
  int no_seqs = 0;                           // highest sequence number
  int anim_update = 0;                       // 1 while the world update advances it
  int anim_list = 0;                         // 1 while in animate_list
  int collision_type = 0;                    // 0 = none, else 1-99
  float radius_x = 1.0f, radius_y = 1.0f;    // collision radii
  float box_x = -1.0f, box_y = -1.0f, box_z = -1.0f;  // collision box corner
  float box_w = 2.0f, box_h = 2.0f, box_d = 2.0f;     // collision box size
  int no_collisions = 0;                     // records of the last collision update
  std::vector<CollisionRecord*> collision;   // those records, owned by the entity
  float old_x = 0.0f, old_y = 0.0f, old_z = 0.0f;        // start of the next sweep
  float spare_x = 0.0f, spare_y = 0.0f, spare_z = 0.0f;  // for the flat layer only
  float final_x = 0.0f, final_y = 0.0f, final_z = 0.0f;  // after the collision response
  int spare_flag = 0;                        // for the flat layer only
  Matrix old_mat;                            // world matrix at the last collision update
  int coll_moving = 0;                       // 1: a moving collision destination
  float spare_1 = 0.0f, spare_2 = 0.0f, spare_3 = 0.0f;  // for the flat layer only
  float spare_4 = 0.0f, spare_5 = 0.0f, spare_6 = 0.0f;
  int pick_mode = 0;                         // 0 = not pickable
  int obscurer = 0;                          // stored pick setting
  static float tformed_x;                    // result of the last TFormPoint/Vector/Normal
  static float tformed_y;
  static float tformed_z;

  // Internal: where this entity stands in each kind of EntityList.
  EntityListLink list_links[static_cast<int>(EntityListKind::kCount)];

  // ---- Virtual operations -----------------------------------------------
  // The public virtual operations are numbered, as members are: slot 0
  // CopyEntity, 1 FreeEntity, 2 Update, 3 Render, in declaration order.
  // Every kind declares its overrides in this same order and a kind that
  // adds public operations numbers them on (the terrains' 4 UpdateTerrain
  // and 5 TreeCheck), so a slot number names the same operation in every
  // kind, and each kind's header can say by number which operations it
  // takes over and which it leaves to its base. The internal virtual
  // operations (CollisionTree, the copy steps, the destructor) have no number.
  // 0: a copy of this entity (and of its subtree) under parent.
  virtual Entity* CopyEntity(Entity* parent) = 0;
  // 1: frees the entity and its subtree. Entity::FreeEntity is the base part
  // that every kind's override runs first; the override then releases what
  // the kind owns and finally the object itself.
  virtual void FreeEntity();
  // 2, 3: do nothing here.
  virtual void Update();
  virtual void Render();
  // The collision tree that the polygon method of collisions and picking
  // tests for this entity, brought up to date first; null for kinds without
  // one (the default). Kinds that build their tree around the sweep under
  // test (the terrains) read the sweep's line.
  virtual ColTree* CollisionTree(const CollisionSweep& sweep);

  // ---- Copying in steps -------------------------------------------------
  // A copy of a hierarchy walks it with an explicit stack (CopyTree), so that
  // any depth copies without a deep call stack. A kind that copies this way
  // answers true from CopiesInSteps: CopyStart makes the new object before
  // the children are copied (a job left without a copy copies nothing, the
  // subtree included) and may change the parent it will join; CopyFinish
  // completes the copy once the copies of the children stand under it. Kinds
  // that only override CopyEntity are copied by that call.
  struct CopyJob {
    Entity* copy = nullptr;    // the new entity
    Entity* parent = nullptr;  // the entity the copy joins when finished
    bool deep = false;         // a mesh copy with surfaces of its own (CopyMesh)
    int note = 0;              // kept for CopyFinish by the kind (a light's GL slot)
    // Bones among the finished copies below (and the copy itself, when the
    // kind counts itself); -1 when a kind that copies in one call stands
    // below, so that the count is not known. CopyTree adds up the children.
    int bones = 0;
    // The kind rebuilds the world matrices of its whole subtree when it
    // finishes (set by CopyStart)...
    bool refreshes_subtree = false;
    // ...and a copy above this one does so later (set by CopyTree), which
    // makes rebuilding them here work that will be overwritten.
    bool refreshed_above = false;
  };
  virtual bool CopiesInSteps() const;
  virtual void CopyStart(CopyJob& job);
  virtual void CopyFinish(CopyJob& job);

  // ---- Hierarchy and lifecycle ------------------------------------------
  // Attaches a new entity: with a parent, takes its world matrix and joins
  // its child list; without, joins the root entity's child list (parent
  // stays null). Used once by every creator.
  void AddParent(Entity* parent_ent);
  Entity* GetParent();
  int CountChildren();
  // The n-th child, counting from 1; null outside 1..count.
  Entity* GetChild(int n);
  // The first descendant (not this entity) whose name is exactly `child_name`.
  Entity* FindChild(const std::string& child_name);
  // count plus the number of all descendants.
  int CountAllChildren(int count = 0);
  // The n-th descendant of start (this entity when null) in descendant order,
  // with *counter as the running count; null when there are fewer than n.
  Entity* GetChildFromAll(int n, int* counter, Entity* start = nullptr);
  // Calls fn(child, camera) for every child of every visible entity of the
  // subtree, never for anything below a hidden entity; nothing when this
  // entity or an ancestor is hidden.
  using VisitFn = void (*)(Entity* entity, Camera* camera);
  void VisitDescendants(VisitFn fn, Camera* camera);

  // Internal helpers for the creators and copy operations of every kind.
  // Appends this entity to entity_list.
  void AddToEntityList();
  // Takes the source's collision type and pick mode and enters the lists
  // they name, as every copy operation does (the lists through the collision
  // entries, engine/core/collision_entries.h).
  void TakeCollisionListsFrom(const Entity* source);
  // Enters the tree under parent (the root entity's list when null) and
  // entity_list, and computes the world matrix from the local values, as
  // every creator does.
  void EnterScene(Entity* parent);
  // Takes the source's local position, scale, angles and quaternion (not
  // rotmat nor the world matrix), as copy operations do.
  void CopyLocalTransformFrom(const Entity& source);
  // Takes the source's cull radius, collision radii and box, and obscurer
  // setting, as copy operations do.
  void CopyShapeFrom(const Entity& source);
  // The part of copying shared by pivots, cameras, lights and sprites, done on
  // `copy`, a new object of this entity's kind: copies of the children go
  // under it first (while it still has its default matrices), then it enters
  // the tree under new_parent and the lists this entity is in, and takes the
  // world matrix, local transform, names, order and collision shape. It is
  // shown.
  void CopyBaseInto(Entity* copy, Entity* new_parent);
  // The part of CopyBaseInto after the children are copied.
  void CopyBaseFinish(Entity* copy, Entity* new_parent);
  // Copies this entity and its subtree through the kinds' copy steps, in the
  // order recursive copying would take: each copy is started, then its
  // children are copied under it in list order, then it is finished. `deep`
  // starts this entity's job. Answers this entity's copy (null when none).
  Entity* CopyTree(Entity* parent, bool deep);
  // Whether `ancestor` is this entity or stands above it in the tree (an
  // entity without a parent stands below the root entity).
  bool IsSelfOrDescendantOf(const Entity* ancestor) const;
  // Calls f(e) for this entity and then every descendant, in descendant
  // order. f must not change the tree.
  template <class F>
  void ForSelfAndDescendants(F&& f);
  // Calls f(e) for every descendant (not this entity), in descendant order.
  // f must not change the tree.
  template <class F>
  void ForDescendants(F&& f);
  // Calls pred(e) for the descendants in descendant order until it answers
  // true, and answers that descendant (null when none does). pred must not
  // change the tree.
  template <class P>
  Entity* FindDescendant(P&& pred);

  // ---- World matrix maintenance -----------------------------------------
  // out := local matrix x the parent's world matrix (local alone without a parent).
  void MQ_GetMatrix(Matrix* out);
  // Recomputes mat and every descendant's mat, parents first.
  void MQ_Update();
  void UpdateMat(bool load_identity = false);
  // Recomputes the mat of every descendant of entity (not entity's own).
  static void UpdateChildren(Entity* entity);
  // out := the inverse world matrix, built from the local values.
  void MQ_GetInvMatrix(Matrix* out);
  // The world scale of the three axes.
  void MQ_GetScaleXYZ(float* x, float* y, float* z);
  // mat := m; the local position follows; rotation and scale stay.
  void SetMatrix(const Matrix* m);
  float* EntityMatrixPtr();

  // ---- Setting the transform --------------------------------------------
  void PositionEntity(float x, float y, float z, int global = 0);
  void MoveEntity(float x, float y, float z);
  void TranslateEntity(float x, float y, float z, int global = 0);
  void ScaleEntity(float x, float y, float z, int global = 0);
  void RotateEntity(float pitch, float yaw, float roll, int global = 0);
  void TurnEntity(float pitch, float yaw, float roll, int global = 0);
  void MQ_Turn(float angle, float ax, float ay, float az, int global);
  void PointEntity(Entity* target, float roll = 0.0f);
  // axis: 1 x, 2 y, 3 z; rate 0-1 (1 or more turns all the way).
  void AlignToVector(float x, float y, float z, int axis, float rate = 1.0f);
  // Moves the entity under another parent (null: top level), keeping its
  // world transform when global is not 0. Refused (nothing changes) when the
  // new parent is this entity or one of its descendants.
  void EntityParent(Entity* parent_ent, int global = 1);

  // ---- Reading the transform ---------------------------------------------
  float EntityX(int global = 0);
  float EntityY(int global = 0);
  float EntityZ(int global = 0);
  float EntityPitch(int global = 0);
  float EntityYaw(int global = 0);
  float EntityRoll(int global = 0);
  float EntityScaleX(int global = 0);
  float EntityScaleY(int global = 0);
  float EntityScaleZ(int global = 0);
  float EntityDistance(Entity* other);
  float EntityDistanceSquared(Entity* other);
  float DeltaYaw(Entity* other);
  float DeltaPitch(Entity* other);
  // Transform a point, direction or normal from source's space (world when
  // null) to dest's space (world when null); results in tformed_x/y/z.
  static void TFormPoint(float x, float y, float z, Entity* source, Entity* dest);
  static void TFormVector(float x, float y, float z, Entity* source, Entity* dest);
  static void TFormNormal(float x, float y, float z, Entity* source, Entity* dest);
  static float TFormedX();
  static float TFormedY();
  static float TFormedZ();

  // ---- Appearance ---------------------------------------------------------
  // A recursive argument of exactly 1 applies the setter to every descendant.
  void EntityColor(float red, float green, float blue, int recursive);
  void EntityColor(float red, float green, float blue, float alpha, int recursive);
  void EntityRed(float red, int recursive = 0);
  void EntityGreen(float green, int recursive = 0);
  void EntityBlue(float blue, int recursive = 0);
  void EntityAlpha(float alpha, int recursive = 0);
  void EntityShininess(float shine, int recursive = 0);
  void EntityBlend(int blend, int recursive = 0);
  void EntityFX(int fx, int recursive = 0);
  void EntityTexture(Texture* texture, int frame = 0, int index = 0, int recursive = 0);
  void PaintEntity(Brush* paint);
  Brush* GetEntityBrush();
  void EntityOrder(int render_order, int recursive = 0);
  void ShowEntity();
  void HideEntity();
  int Hidden();
  void NameEntity(const std::string& entity_name);
  std::string EntityName();
  std::string EntityClass();

  // ---- Animation ----------------------------------------------------------
  void Animate(int mode, float speed, int seq, int trans);
  void SetAnimTime(float time, int seq);
  float AnimTime();
  int AnimLength();
  int ExtractAnimSeq(int first, int last, int seq);
  int AddAnimSeq(int length);
  void SetAnimKey(float frame, int pos_key, int rot_key, int scale_key);
  int LoadAnimSeq(const std::string& file);

  // ---- Collision and pick settings ---------------------------------------
  // type -99..99; a negative type makes the entity a moving destination.
  void EntityType(int type, int recursive = 0);
  int GetEntityType();
  void EntityRadius(float rx_, float ry_ = 0.0f);
  void EntityBox(float x, float y, float z, float w, float h, float d);
  void ResetEntity();
  Entity* EntityCollided(int type);
  int CountCollisions();
  // Record queries count from 1; 0 or null outside 1..no_collisions.
  float CollisionX(int i);
  float CollisionY(int i);
  float CollisionZ(int i);
  float CollisionNX(int i);
  float CollisionNY(int i);
  float CollisionNZ(int i);
  float CollisionTime(int i);
  Entity* CollisionEntity(int i);
  Surface* CollisionSurface(int i);
  int CollisionTriangle(int i);
  void EntityPickMode(int mode, int obscurer_ = 0);

  // Deletes the collision records and empties the array (through the
  // collision entries).
  void ClearCollisionRecords();

 protected:
  Entity() = default;
  // Only FreeEntity destroys an entity.
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

 private:
  // Local matrix L = S x rotmat x T(px, py, -pz).
  void LocalMatrix(Matrix* out) const;
  // Takes this entity out of the child list it stands in.
  void LeaveParent();
  // Recomputes this entity's mat from its parent's.
  void RefreshMat();
  // Takes a world point into the parent's space in place (through
  // TFormPoint, so tformed_x/y/z follow); unchanged without a parent.
  void WorldPointToParent(float* x, float* y, float* z) const;
  // Refers the walk helpers to a scratch stack of the right nesting depth.
  friend class EntityWalk;
};

// Scratch stacks for the iterative descendant walks (no allocation once warm,
// and deep trees cannot overflow the call stack). Nested walks take a stack
// each.
class EntityWalk {
 public:
  EntityWalk();
  ~EntityWalk();
  EntityWalk(const EntityWalk&) = delete;
  EntityWalk& operator=(const EntityWalk&) = delete;
  std::vector<Entity*>& stack() { return *stack_; }

  // Pushes e's children so that they pop in list order.
  void PushChildren(Entity* e) {
    const std::vector<Entity*>& children = e->child_list.Elements();
    stack_->insert(stack_->end(), children.rbegin(), children.rend());
  }

 private:
  std::vector<Entity*>* stack_;
};

template <class P>
Entity* Entity::FindDescendant(P&& pred) {
  EntityWalk walk;
  walk.PushChildren(this);
  std::vector<Entity*>& st = walk.stack();
  while (!st.empty()) {
    Entity* e = st.back();
    st.pop_back();
    if (pred(e)) return e;
    walk.PushChildren(e);
  }
  return nullptr;
}

template <class F>
void Entity::ForDescendants(F&& f) {
  FindDescendant([&f](Entity* e) {
    f(e);
    return false;
  });
}

template <class F>
void Entity::ForSelfAndDescendants(F&& f) {
  EntityWalk walk;
  std::vector<Entity*>& st = walk.stack();
  st.push_back(this);
  while (!st.empty()) {
    Entity* e = st.back();
    st.pop_back();
    f(e);
    walk.PushChildren(e);
  }
}
