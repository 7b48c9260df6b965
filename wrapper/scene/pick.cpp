/*
 * Gives TPick its shared state and forwards each picking command to the engine. Each command turns
 * the engine's result into the entity's existing wrapper instead of making a new one. pick_list
 * mirrors the engine's global list of pickable entities through the kPickables callbacks.
 * picked_ent and picked_surface are heap statics that PickedEntity and PickedSurface refresh and
 * that TSurface::FreeSurface resets. The float and int globals stay null until InitGlobals binds
 * them, so DebugGlobals must run after it.
 */
#include "wrapper/scene/pick.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

namespace {

// The three callbacks report the list's size, yield the next item at a cursor, and report its
// change count; the void* argument goes unused because the list is global.
const EngineCollection kPickables = {
    [](void*) { return qvGlobalListSize(qv::Pick::kClass, qv::Pick::pick_list); },
    [](void*, std::int32_t* c) -> void* {
      return qvGlobalEntityListItem(qv::Pick::kClass, qv::Pick::pick_list, c);
    },
    [](void*) { return qvGlobalListChanges(qv::Pick::kClass, qv::Pick::pick_list); }};

}  // namespace

// The mirror is built and registered in the entities group on first call and never deleted, so the
// reference stays valid for the rest of the run.
MirrorOf<TEntity>& TPick::pick_list() {
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TEntity>(kPickables), MirrorGroup::kEntities);
  return *m;
}

// Allocated once and never freed, like picked_surface below.
Ref<TEntity>& TPick::picked_ent() {
  static auto* w = new Ref<TEntity>();
  return *w;
}

Ref<TSurface>& TPick::picked_surface() {
  static auto* w = new Ref<TSurface>();
  return *w;
}

// Each pointer aims straight at the engine's own static, so later reads through it see every new
// pick without another call.
void TPick::InitGlobals() {
  picked_x = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_x);
  picked_y = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_y);
  picked_z = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_z);
  picked_nx = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_nx);
  picked_ny = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_ny);
  picked_nz = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_nz);
  picked_time = qvGlobalFloatPtr(qv::Pick::kClass, qv::Pick::picked_time);
  picked_triangle = qvGlobalIntPtr(qv::Pick::kClass, qv::Pick::picked_triangle);
}

void TPick::DebugGlobals(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Line(" Pick: ");
  dump.Float("picked_x", picked_x);
  dump.Float("picked_y", picked_y);
  dump.Float("picked_z", picked_z);
  dump.Float("picked_nx", picked_nx);
  dump.Float("picked_ny", picked_ny);
  dump.Float("picked_nz", picked_nz);
  dump.Float("picked_time", picked_time);
  dump.Int("picked_triangle", picked_triangle);
  dump.Object("picked_ent", picked_ent().get());
  dump.Object("picked_surface", picked_surface().get());
  dump.End();
}

// Only pick_list gets an append; any other list passed in is ignored.
void TPick::AddList_(WrapperList& list) {
  if (&list == &pick_list()) pick_list().AddNext(Unwrapped::kLeaveOut, true);
}

// For example, 3 before and 5 now gives two appends; if the engine list has shrunk, n is not
// positive and nothing is appended.
void TPick::AddListSince(std::int32_t size_before) {
  for (std::int32_t n = EngineSize() - size_before; n > 0; --n) AddList_(pick_list());
}

void TPick::CopyList_(WrapperList& list) {
  if (&list == &pick_list())
    pick_list().CopyAll();
  else
    list.Clear();
}

// A Null (or freed) camera or entity picks nothing: the engine is not asked.

Ref<TEntity> TPick::CameraPick(const Ref<TEntity>& camera, float x, float y) {
  // The cast gives null for a wrapper whose entity is no camera, so such a wrapper picks nothing.
  auto* cam = dynamic_cast<Camera*>(InstanceAs<Entity>(camera));
  if (cam == nullptr) return nullptr;
  return ExistingWrapper<TEntity>(qvCameraPick(cam, x, y));
}

Ref<TEntity> TPick::EntityPick(const Ref<TEntity>& ent, float range) {
  Entity* e = InstanceAs<Entity>(ent);
  if (e == nullptr) return nullptr;
  return ExistingWrapper<TEntity>(qvEntityPick(e, range));
}

Ref<TEntity> TPick::LinePick(float x, float y, float z, float dx, float dy, float dz,
                             float radius) {
  return ExistingWrapper<TEntity>(qvLinePick(x, y, z, dx, dy, dz, radius));
}

int TPick::EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& destination) {
  Entity* src = InstanceAs<Entity>(source);
  Entity* dest = InstanceAs<Entity>(destination);
  // Either side Null answers 0 without asking the engine.
  if (src == nullptr || dest == nullptr) return 0;
  return qvEntityVisible(src, dest);
}

float TPick::PickedX() { return qvPickedX(); }

float TPick::PickedY() { return qvPickedY(); }

float TPick::PickedZ() { return qvPickedZ(); }

float TPick::PickedNX() { return qvPickedNX(); }

float TPick::PickedNY() { return qvPickedNY(); }

float TPick::PickedNZ() { return qvPickedNZ(); }

float TPick::PickedTime() { return qvPickedTime(); }

Ref<TEntity> TPick::PickedEntity() {
  // The stored reference comes from the engine's picked_ent field, while the returned wrapper
  // comes from a separate qvPickedEntity call.
  picked_ent() =
      ExistingWrapper<TEntity>(qvGlobalPickedEntityObj(qv::Pick::kClass, qv::Pick::picked_ent));
  return ExistingWrapper<TEntity>(qvPickedEntity());
}

Ref<TSurface> TPick::PickedSurface() {
  // Unlike PickedEntity, this returns the stored reference itself, so the caller and
  // picked_surface agree until the next call or a FreeSurface reset.
  picked_surface() =
      TSurface::GetObject(qvGlobalPickedSurfaceObj(qv::Pick::kClass, qv::Pick::picked_surface));
  return picked_surface();
}

int TPick::PickedTriangle() { return qvPickedTriangle(); }

Ref<TEntity> TPick::Pick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return ExistingWrapper<TEntity>(qvPick(x, y, z, dx, dy, dz, radius));
}

}  // namespace quarvel
