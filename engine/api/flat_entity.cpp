// Flat commands that act on any entity: creation of pivots, copies and
// freeing, the hierarchy, transforms, appearance, animation state and the
// collision and pick settings.
#include <string>

#include "engine/api/flag.h"
#include "engine/api/quarvel.h"
#include "engine/core/entity.h"
#include "engine/core/pivot.h"

namespace {
// The appearance setters always change the entity alone.
constexpr int kNotRecursive = 0;
}  // namespace

extern "C" {

// ---- Creation, copy, free and hierarchy --------------------------------------

Pivot* qvCreatePivot(Entity* parent) { return Pivot::CreatePivot(parent); }

// The copy is handed out typed as Entity, whatever kind the source is.
Entity* qvCopyEntity(Entity* entity, Entity* parent) { return entity->CopyEntity(parent); }

void qvFreeEntity(Entity* entity) { entity->FreeEntity(); }

int qvCountChildren(Entity* entity) { return entity->CountChildren(); }

// n is passed on unchecked, so GetChild decides what an out-of-range n gives.
Entity* qvGetChild(Entity* entity, int n) { return entity->GetChild(n); }

Entity* qvFindChild(Entity* entity, const char* name) {
  // name is copied into a std::string before the search, so it must point to a NUL-terminated
  // string and may not be null.
  return entity->FindChild(std::string(name));
}

Entity* qvGetParent(Entity* entity) { return entity->GetParent(); }

void qvEntityParent(Entity* entity, Entity* parent, int global) {
  // Flag keeps only the low byte of global, so 1 and 257 both reach EntityParent as 1, while 256
  // reaches it as 0.
  entity->EntityParent(parent, Flag(global));
}

// NameEntity is given a copy of the caller's characters, so the caller may reuse its buffer after
// the call; name must not be null.
void qvNameEntity(Entity* entity, const char* name) { entity->NameEntity(std::string(name)); }

// The entity's own characters, never a temporary copy.
const char* qvEntityName(Entity* entity) { return entity->name.c_str(); }

// Like the name, the pointer points into the entity's own class_name string. It stays valid only
// while that string is unchanged and the entity lives.
const char* qvEntityClass(Entity* entity) { return entity->class_name.c_str(); }

// ---- Transforms ---------------------------------------------------------------------

void qvPositionEntity(Entity* entity, float x, float y, float z, int global) {
  entity->PositionEntity(x, y, z, Flag(global));
}

// MoveEntity takes no global flag, unlike the other transform setters.
void qvMoveEntity(Entity* entity, float x, float y, float z) { entity->MoveEntity(x, y, z); }

void qvTranslateEntity(Entity* entity, float x, float y, float z, int global) {
  entity->TranslateEntity(x, y, z, Flag(global));
}

void qvScaleEntity(Entity* entity, float x, float y, float z, int global) {
  entity->ScaleEntity(x, y, z, Flag(global));
}

void qvRotateEntity(Entity* entity, float pitch, float yaw, float roll, int global) {
  entity->RotateEntity(pitch, yaw, roll, Flag(global));
}

void qvTurnEntity(Entity* entity, float pitch, float yaw, float roll, int global) {
  entity->TurnEntity(pitch, yaw, roll, Flag(global));
}

void qvPointEntity(Entity* entity, Entity* target, float roll) {
  entity->PointEntity(target, roll);
}

// Each getter masks its global flag to the low byte, the same way the setters do.
float qvEntityX(Entity* entity, int global) { return entity->EntityX(Flag(global)); }
float qvEntityY(Entity* entity, int global) { return entity->EntityY(Flag(global)); }
float qvEntityZ(Entity* entity, int global) { return entity->EntityZ(Flag(global)); }
float qvEntityPitch(Entity* entity, int global) { return entity->EntityPitch(Flag(global)); }
float qvEntityYaw(Entity* entity, int global) { return entity->EntityYaw(Flag(global)); }
float qvEntityRoll(Entity* entity, int global) { return entity->EntityRoll(Flag(global)); }
float qvEntityScaleX(Entity* entity, int global) { return entity->EntityScaleX(Flag(global)); }
float qvEntityScaleY(Entity* entity, int global) { return entity->EntityScaleY(Flag(global)); }
float qvEntityScaleZ(Entity* entity, int global) { return entity->EntityScaleZ(Flag(global)); }

float qvEntityDistance(Entity* entity, Entity* other) { return entity->EntityDistance(other); }
float qvDeltaPitch(Entity* entity, Entity* other) { return entity->DeltaPitch(other); }
float qvDeltaYaw(Entity* entity, Entity* other) { return entity->DeltaYaw(other); }

void qvTFormPoint(float x, float y, float z, Entity* source, Entity* destination) {
  // The three TForm calls return nothing. qvTFormedX, Y and Z take no arguments and read back the
  // result that Entity holds, so a TForm call must come first.
  Entity::TFormPoint(x, y, z, source, destination);
}

void qvTFormVector(float x, float y, float z, Entity* source, Entity* destination) {
  Entity::TFormVector(x, y, z, source, destination);
}

void qvTFormNormal(float x, float y, float z, Entity* source, Entity* destination) {
  Entity::TFormNormal(x, y, z, source, destination);
}

float qvTFormedX() { return Entity::TFormedX(); }
float qvTFormedY() { return Entity::TFormedY(); }
float qvTFormedZ() { return Entity::TFormedZ(); }

float* qvEntityMatrixPtr(Entity* entity) { return entity->EntityMatrixPtr(); }

// ---- Appearance ---------------------------------------------------------------------

void qvEntityColor(Entity* entity, float red, float green, float blue) {
  // The colour components go through as given; only the recursion argument is fixed.
  entity->EntityColor(red, green, blue, kNotRecursive);
}

void qvEntityAlpha(Entity* entity, float alpha) { entity->EntityAlpha(alpha, kNotRecursive); }

void qvEntityShininess(Entity* entity, float shininess) {
  entity->EntityShininess(shininess, kNotRecursive);
}

// frame and index go through unmasked, and the recursion argument is again zero.
void qvEntityTexture(Entity* entity, Texture* texture, int frame, int index) {
  entity->EntityTexture(texture, frame, index, kNotRecursive);
}

// blend, fx and order are passed as full ints, not through Flag, so bits above the low byte reach
// the entity.
void qvEntityBlend(Entity* entity, int blend) { entity->EntityBlend(blend, kNotRecursive); }

void qvEntityFX(Entity* entity, int fx) { entity->EntityFX(fx, kNotRecursive); }

void qvEntityOrder(Entity* entity, int order) { entity->EntityOrder(order, kNotRecursive); }

void qvPaintEntity(Entity* entity, Brush* brush) { entity->PaintEntity(brush); }

Brush* qvGetEntityBrush(Entity* entity) { return entity->GetEntityBrush(); }

void qvHideEntity(Entity* entity) { entity->HideEntity(); }

void qvShowEntity(Entity* entity) { entity->ShowEntity(); }

// The radius is written straight to the field with its sign flipped, so 5 is stored as -5.
void qvMeshCullRadius(Entity* entity, float radius) { entity->cull_radius = -radius; }

// ---- Animation ----------------------------------------------------------------------

void qvAnimate(Entity* entity, int mode, float speed, int sequence, int transition) {
  // None of these arguments is masked; mode and transition pass as full ints.
  entity->Animate(mode, speed, sequence, transition);
}

void qvSetAnimTime(Entity* entity, float time, int sequence) {
  entity->SetAnimTime(time, sequence);
}

int qvAddAnimSeq(Entity* entity, int length) { return entity->AddAnimSeq(length); }

int qvExtractAnimSeq(Entity* entity, int first_frame, int last_frame, int sequence) {
  return entity->ExtractAnimSeq(first_frame, last_frame, sequence);
}

int qvLoadAnimSeq(Entity* entity, const char* file) {
  // The file name is copied into a std::string, so file must not be null.
  return entity->LoadAnimSeq(std::string(file));
}

void qvSetAnimKey(Entity* entity, float frame, int position_key, int rotation_key,
                  int scale_key) {
  entity->SetAnimKey(frame, position_key, rotation_key, scale_key);
}

int qvAnimLength(Entity* entity) { return entity->AnimLength(); }

float qvAnimTime(Entity* entity) { return entity->AnimTime(); }

// Reads the anim_seq field directly, not through a method.
int qvAnimSeq(Entity* entity) { return entity->anim_seq; }

int qvAnimating(Entity* entity) {
  // Answers 1 when either the mode field or the transition field is non-zero, so mode 0 with
  // anim_trans 2 still gives 1. Only both zero gives 0.
  return (entity->anim_mode != 0 || entity->anim_trans != 0) ? 1 : 0;
}

// ---- Collision and pick settings ------------------------------------------------------

void qvEntityType(Entity* entity, int type, int recursive) {
  // Only the recursive flag is masked; the type number passes in full.
  entity->EntityType(type, Flag(recursive));
}

int qvGetEntityType(Entity* entity) { return entity->GetEntityType(); }

void qvEntityRadius(Entity* entity, float x_radius, float y_radius) {
  entity->EntityRadius(x_radius, y_radius);
}

void qvEntityBox(Entity* entity, float x, float y, float z, float width, float height,
                 float depth) {
  entity->EntityBox(x, y, z, width, height, depth);
}

void qvResetEntity(Entity* entity) { entity->ResetEntity(); }

void qvEntityPickMode(Entity* entity, int mode, int obscurer) {
  // obscurer is masked to its low byte, while mode passes in full.
  entity->EntityPickMode(mode, Flag(obscurer));
}

int qvCountCollisions(Entity* entity) { return entity->CountCollisions(); }

// Each reader passes number on unchecked to the Entity method of the same name.
float qvCollisionX(Entity* entity, int number) { return entity->CollisionX(number); }
float qvCollisionY(Entity* entity, int number) { return entity->CollisionY(number); }
float qvCollisionZ(Entity* entity, int number) { return entity->CollisionZ(number); }
float qvCollisionNX(Entity* entity, int number) { return entity->CollisionNX(number); }
float qvCollisionNY(Entity* entity, int number) { return entity->CollisionNY(number); }
float qvCollisionNZ(Entity* entity, int number) { return entity->CollisionNZ(number); }
float qvCollisionTime(Entity* entity, int number) { return entity->CollisionTime(number); }

Entity* qvCollisionEntity(Entity* entity, int number) { return entity->CollisionEntity(number); }

Surface* qvCollisionSurface(Entity* entity, int number) {
  return entity->CollisionSurface(number);
}

int qvCollisionTriangle(Entity* entity, int number) { return entity->CollisionTriangle(number); }

// type passes unmasked, as it does in qvEntityType.
Entity* qvEntityCollided(Entity* entity, int type) { return entity->EntityCollided(type); }

}  // extern "C"
