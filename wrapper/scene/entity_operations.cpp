// TEntity: the methods that carry one entity command to the flat layer.
// Each passes the engine instance of the receiver and of every wrapper
// argument (null for Null and for freed wrappers) and does nothing, or
// answers 0, Null or "", when the receiver's engine entity is gone.
#include <string>

#include "wrapper/scene/entity.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

namespace {

// Every entity argument goes through this, so a Null or freed argument reaches the engine as a
// null entity, or lets the caller skip the engine call, as PointEntity and the distance measures
// do.
Entity* Inst(const Ref<TEntity>& w) { return InstanceAs<Entity>(w); }

// The engine address of a wrapper of the named family; null for Null, for
// a freed wrapper and for a wrapper of any other family.
template <class E>
E* InstanceIn(const Ref<Wrapper>& w, const char* family) {
  // The family is compared by the address of its map before Live is read, so a wrapper of another
  // kind, such as a brush handed to EntityTexture, answers null instead of being cast to the wrong
  // engine type.
  if (w == nullptr || w->family() != &FamilyMap::Of(family)) return nullptr;
  return static_cast<E*>(w->Live());
}

// Engine strings are copied out so that the result does not point into engine memory that may
// move, and a null pointer becomes an empty string because constructing std::string from null is
// undefined.
std::string Copied(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

int TEntity::SetAnimKey(float frame, int position_key, int rotation_key, int scale_key) {
  Entity* e = entity();
  if (e == nullptr) return 0;
  // This is read before the engine call, which may change the animation kind; with anim unbound
  // the kind counts as 0. AnimArraysMoved gets this earlier kind, not the one after the call.
  const int anim_before = anim != nullptr ? *anim : 0;
  qvSetAnimKey(e, frame, position_key, rotation_key, scale_key);
  // A vertex key is a block inserted into the position arrays.
  AnimArraysMoved(anim_before);
  // The answer is 0 whether or not the key was set.
  return 0;
}

void TEntity::AlignToVector(float x, float y, float z, int axis, float rate) {
  if (Entity* e = entity()) qvAlignToVector(e, x, y, z, axis, rate);
}

void TEntity::PositionEntity(float x, float y, float z, int global) {
  if (Entity* e = entity()) qvPositionEntity(e, x, y, z, global);
}

void TEntity::MoveEntity(float x, float y, float z) {
  if (Entity* e = entity()) qvMoveEntity(e, x, y, z);
}

void TEntity::TranslateEntity(float x, float y, float z, int global) {
  if (Entity* e = entity()) qvTranslateEntity(e, x, y, z, global);
}

void TEntity::ScaleEntity(float x, float y, float z, int global) {
  if (Entity* e = entity()) qvScaleEntity(e, x, y, z, global);
}

void TEntity::RotateEntity(float pitch, float yaw, float roll, int global) {
  if (Entity* e = entity()) qvRotateEntity(e, pitch, yaw, roll, global);
}

void TEntity::TurnEntity(float pitch, float yaw, float roll, int global) {
  if (Entity* e = entity()) qvTurnEntity(e, pitch, yaw, roll, global);
}

void TEntity::PointEntity(const Ref<TEntity>& target, float roll) {
  // Without a target there is no direction to point in.
  Entity* e = entity();
  // Inst answers null for a freed target as well as for Null, so either one skips the engine call.
  Entity* t = Inst(target);
  if (e != nullptr && t != nullptr) qvPointEntity(e, t, roll);
}

void TEntity::SetAnimTime(float time, int sequence) {
  if (Entity* e = entity()) qvSetAnimTime(e, time, sequence);
}

int TEntity::AnimSeq() {
  Entity* e = entity();
  // Read-only queries answer 0 for a freed receiver, the same value a live entity may answer.
  return e != nullptr ? qvAnimSeq(e) : 0;
}

int TEntity::AnimLength() {
  Entity* e = entity();
  return e != nullptr ? qvAnimLength(e) : 0;
}

float TEntity::AnimTime() {
  Entity* e = entity();
  return e != nullptr ? qvAnimTime(e) : 0.0f;
}

int TEntity::Animating() {
  Entity* e = entity();
  return e != nullptr ? qvAnimating(e) : 0;
}

void TEntity::EntityColor(float red, float green, float blue) {
  if (Entity* e = entity()) qvEntityColor(e, red, green, blue);
}

void TEntity::EntityAlpha(float alpha) {
  if (Entity* e = entity()) qvEntityAlpha(e, alpha);
}

void TEntity::EntityShininess(float shininess) {
  if (Entity* e = entity()) qvEntityShininess(e, shininess);
}

void TEntity::EntityTexture(const Ref<Wrapper>& texture, int frame, int index) {
  Entity* e = entity();
  if (e == nullptr) return;
  // A texture wrapper of any other family reaches the engine as a null texture, the same as Null.
  qvEntityTexture(e, InstanceIn<Texture>(texture, "tex_map"), frame, index);
  // The brushes' texture slots are wrapped anew: the receiver's and its
  // children's, as the engine command may reach them.
  RebindBrush();
  // Only children in this entity's mirror are reached, and only one level down; grandchildren are
  // not rebound by this loop.
  for (const Ref<TEntity>& child : child_list.Snapshot()) child->RebindBrush();
}

void TEntity::EntityBlend(int blend) {
  if (Entity* e = entity()) qvEntityBlend(e, blend);
}

void TEntity::EntityFX(int fx) {
  if (Entity* e = entity()) qvEntityFX(e, fx);
}

void TEntity::PaintEntity(const Ref<Wrapper>& new_brush) {
  Entity* e = entity();
  if (e == nullptr) return;
  // A wrapper of another family paints with a null brush, the same as Null.
  qvPaintEntity(e, InstanceIn<Brush>(new_brush, "brush_map"));
  // If the brush wrapper was already made, its fields are bound again through InitFields;
  // otherwise the lazy field binds the engine brush as it is now.
  RebindBrush();
}

void TEntity::EntityOrder(int order_value) {
  if (Entity* e = entity()) qvEntityOrder(e, order_value);
}

void TEntity::HideEntity() {
  if (Entity* e = entity()) qvHideEntity(e);
}

void TEntity::NameEntity(const std::string& new_name) {
  Entity* e = entity();
  if (e == nullptr) return;
  qvNameEntity(e, new_name.c_str());
  // The engine string may have moved.
  name = qvEntityString(e, qv::Entity::name);
}

float TEntity::EntityX(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityX(e, global) : 0.0f;
}

float TEntity::EntityY(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityY(e, global) : 0.0f;
}

float TEntity::EntityZ(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityZ(e, global) : 0.0f;
}

float TEntity::EntityPitch(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityPitch(e, global) : 0.0f;
}

float TEntity::EntityYaw(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityYaw(e, global) : 0.0f;
}

float TEntity::EntityRoll(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityRoll(e, global) : 0.0f;
}

std::string TEntity::EntityClass() {
  Entity* e = entity();
  // Both names are read fresh from the engine on each call rather than through the cached
  // class_name and name pointers.
  return e != nullptr ? Copied(qvEntityString(e, qv::Entity::class_name)) : std::string();
}

std::string TEntity::EntityName() {
  Entity* e = entity();
  return e != nullptr ? Copied(qvEntityString(e, qv::Entity::name)) : std::string();
}

int TEntity::CountChildren() {
  Entity* e = entity();
  return e != nullptr ? qvCountChildren(e) : 0;
}

Ref<TEntity> TEntity::GetChild(int number) {
  Entity* e = entity();
  // The engine child is mapped through Existing, the same lookup that FindChild, EntityCollided
  // and CollisionEntity use.
  return e != nullptr ? Existing(qvGetChild(e, number)) : nullptr;
}

Ref<TEntity> TEntity::FindChild(const std::string& child_name) {
  Entity* e = entity();
  return e != nullptr ? Existing(qvFindChild(e, child_name.c_str())) : nullptr;
}

Ref<TEntity> TEntity::EntityPick(float range) {
  if (entity() == nullptr) return nullptr;
  // TPick receives a counted reference to the receiver; the entity check keeps a freed receiver
  // from picking.
  return TPick::EntityPick(RefTo(this), range);
}

Ref<TEntity> TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz,
                               float radius) {
  // There is no entity check: the pick runs the same on a freed or unbound receiver.
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

int TEntity::EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& destination) {
  // This is also unchecked: source and destination go to TPick as wrappers, not as engine
  // entities.
  return TPick::EntityVisible(source, destination);
}

// The measures between the receiver and another entity answer 0 when
// either is Null or freed: the engine reads both.
float TEntity::EntityDistance(const Ref<TEntity>& other) {
  Entity* e = entity();
  Entity* o = Inst(other);
  return e != nullptr && o != nullptr ? qvEntityDistance(e, o) : 0.0f;
}

float TEntity::DeltaYaw(const Ref<TEntity>& other) {
  Entity* e = entity();
  Entity* o = Inst(other);
  return e != nullptr && o != nullptr ? qvDeltaYaw(e, o) : 0.0f;
}

float TEntity::DeltaPitch(const Ref<TEntity>& other) {
  Entity* e = entity();
  Entity* o = Inst(other);
  return e != nullptr && o != nullptr ? qvDeltaPitch(e, o) : 0.0f;
}

void TEntity::TFormPoint(float x, float y, float z, const Ref<TEntity>& source,
                         const Ref<TEntity>& destination) {
  // The engine writes the result to its statics; read it through TFormedX, TFormedY and TFormedZ
  // afterwards, before the next TForm call. A Null or freed source or destination reaches the
  // engine as a null entity.
  qvTFormPoint(x, y, z, Inst(source), Inst(destination));
}

void TEntity::TFormVector(float x, float y, float z, const Ref<TEntity>& source,
                          const Ref<TEntity>& destination) {
  qvTFormVector(x, y, z, Inst(source), Inst(destination));
}

void TEntity::TFormNormal(float x, float y, float z, const Ref<TEntity>& source,
                          const Ref<TEntity>& destination) {
  qvTFormNormal(x, y, z, Inst(source), Inst(destination));
}

// Each of these answers from the engine's last transform, not through the tformed_x, tformed_y and
// tformed_z pointers.
float TEntity::TFormedX() { return qvTFormedX(); }

float TEntity::TFormedY() { return qvTFormedY(); }

float TEntity::TFormedZ() { return qvTFormedZ(); }

void TEntity::ResetEntity() {
  if (Entity* e = entity()) qvResetEntity(e);
}

void TEntity::EntityRadius(float x_radius, float y_radius) {
  if (Entity* e = entity()) qvEntityRadius(e, x_radius, y_radius);
}

void TEntity::EntityBox(float x, float y, float z, float width, float height, float depth) {
  if (Entity* e = entity()) qvEntityBox(e, x, y, z, width, height, depth);
}

void TEntity::EntityType(int collision_type_no, int recursive) {
  if (Entity* e = entity()) qvEntityType(e, collision_type_no, recursive);
}

Ref<TEntity> TEntity::EntityCollided(int type) {
  Entity* e = entity();
  return e != nullptr ? Existing(qvEntityCollided(e, type)) : nullptr;
}

int TEntity::CountCollisions() {
  Entity* e = entity();
  return e != nullptr ? qvCountCollisions(e) : 0;
}

float TEntity::CollisionX(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionX(e, index) : 0.0f;
}

float TEntity::CollisionY(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionY(e, index) : 0.0f;
}

float TEntity::CollisionZ(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionZ(e, index) : 0.0f;
}

float TEntity::CollisionNX(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionNX(e, index) : 0.0f;
}

float TEntity::CollisionNY(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionNY(e, index) : 0.0f;
}

float TEntity::CollisionNZ(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionNZ(e, index) : 0.0f;
}

float TEntity::CollisionTime(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionTime(e, index) : 0.0f;
}

Ref<TEntity> TEntity::CollisionEntity(int index) {
  Entity* e = entity();
  return e != nullptr ? Existing(qvCollisionEntity(e, index)) : nullptr;
}

Ref<TSurface> TEntity::CollisionSurface(int index) {
  Entity* e = entity();
  // The surface is looked up through TSurface's family, since the engine answers a surface, not an
  // entity.
  return e != nullptr ? TSurface::GetObject(qvCollisionSurface(e, index)) : nullptr;
}

int TEntity::CollisionTriangle(int index) {
  Entity* e = entity();
  return e != nullptr ? qvCollisionTriangle(e, index) : 0;
}

int TEntity::GetEntityType() {
  Entity* e = entity();
  return e != nullptr ? qvGetEntityType(e) : 0;
}

void TEntity::MeshCullRadius(float radius) {
  if (Entity* e = entity()) qvMeshCullRadius(e, radius);
}

float TEntity::EntityScaleX(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityScaleX(e, global) : 0.0f;
}

float TEntity::EntityScaleY(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityScaleY(e, global) : 0.0f;
}

float TEntity::EntityScaleZ(int global) {
  Entity* e = entity();
  return e != nullptr ? qvEntityScaleZ(e, global) : 0.0f;
}

int TEntity::Hidden() {
  Entity* e = entity();
  return e != nullptr ? qvEntityHidden(e) : 0;
}

int TEntity::CountAllChildren(const Ref<TEntity>& ent, int count) {
  Entity* e = Inst(ent);
  // A Null or freed entity adds nothing: with count 3 the answer is 3.
  return e != nullptr ? qvCountAllChildren(e, count) : count;
}

Ref<TEntity> TEntity::GetChildFromAll(int child_no, int& counter, const Ref<TEntity>& found) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The engine takes a pointer to a 32-bit count, so the count goes through a local of that type
  // and is written back. This lets the caller carry the running count into the next call.
  std::int32_t running = counter;
  // A Null found starts the search from this entity; a freed receiver answers Null earlier and
  // leaves counter untouched.
  Entity* child = qvGetChildFromAll(e, child_no, &running, Inst(found));
  counter = running;
  return Existing(child);
}

void TEntity::UpdateMat(std::uint8_t load_identity) {
  if (Entity* e = entity()) qvEntityUpdateMat(e, load_identity);
}

void TEntity::UpdateChildren(const Ref<TEntity>& ent) {
  // This is static: a Null or freed ent does nothing.
  if (Entity* e = Inst(ent)) qvEntityUpdateChildren(e);
}

float TEntity::EntityDistanceSquared(const Ref<TEntity>& other) {
  Entity* e = entity();
  Entity* o = Inst(other);
  return e != nullptr && o != nullptr ? qvEntityDistanceSquared(e, o) : 0.0f;
}

void TEntity::MQ_Update() {
  if (Entity* e = entity()) qvEntityMQ_Update(e);
}

void TEntity::MQ_GetInvMatrix(const Ref<TMatrix>& out) {
  Entity* e = entity();
  Matrix* m = InstanceAs<Matrix>(out);
  // A Null or freed out matrix skips the call, leaving that matrix as it was.
  if (e != nullptr && m != nullptr) qvEntityMQ_GetInvMatrix(e, m);
}

void TEntity::MQ_GetMatrix(const Ref<TMatrix>& out) {
  Entity* e = entity();
  Matrix* m = InstanceAs<Matrix>(out);
  if (e != nullptr && m != nullptr) qvEntityMQ_GetMatrix(e, m);
}

void TEntity::MQ_GetScaleXYZ(float& x, float& y, float& z) {
  // The engine writes the scales through the three pointers; on a freed entity the caller's values
  // stay unchanged.
  if (Entity* e = entity()) qvEntityMQ_GetScaleXYZ(e, &x, &y, &z);
}

void TEntity::MQ_Turn(float angle, float x, float y, float z, int global) {
  if (Entity* e = entity()) qvEntityMQ_Turn(e, angle, x, y, z, global);
}

}  // namespace quarvel
