#include "wrapper/pick.h"

#include "wrapper/debug_dump.h"

namespace quarvel {

namespace {

const EngineCollection kPickables = {
    [](void*) { return qvGlobalListSize(35, 1); },
    [](void*, std::int32_t* c) -> void* { return qvGlobalEntityListItem(35, 1, c); },
    [](void*) { return qvGlobalListChanges(35, 1); }};

}  // namespace

MirrorOf<TEntity>& TPick::pick_list() {
  static auto* m = new MirrorOf<TEntity>(kPickables);  // lives for the whole run
  return *m;
}

Ref<TEntity>& TPick::picked_ent() {
  static auto* w = new Ref<TEntity>();
  return *w;
}

Ref<TSurface>& TPick::picked_surface() {
  static auto* w = new Ref<TSurface>();
  return *w;
}

void TPick::InitGlobals() {
  picked_x = qvGlobalFloatPtr(35, 2);
  picked_y = qvGlobalFloatPtr(35, 3);
  picked_z = qvGlobalFloatPtr(35, 4);
  picked_nx = qvGlobalFloatPtr(35, 5);
  picked_ny = qvGlobalFloatPtr(35, 6);
  picked_nz = qvGlobalFloatPtr(35, 7);
  picked_time = qvGlobalFloatPtr(35, 8);
  picked_triangle = qvGlobalIntPtr(35, 11);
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
  // No surface has a wrapper yet (the surface wrapper type is not part of
  // the wrapper), so picked_surface is always Null.
  dump.Object("picked_surface", nullptr);
  dump.End();
}

void TPick::AddList_(WrapperList& list) {
  if (&list == &pick_list()) pick_list().AddNext(Unwrapped::kLeaveOut, true);
}

void TPick::AddListSince(std::int32_t size_before) {
  for (std::int32_t n = EngineSize() - size_before; n > 0; --n) AddList_(pick_list());
}

void TPick::CopyList_(WrapperList& list) {
  if (&list == &pick_list())
    pick_list().CopyAll();
  else
    list.Clear();
}

// Picking itself (camera, entity and line picks, and the visibility test)
// reaches the engine through flat entries that the collision layer adds;
// until they exist these answer what a pick that hits nothing answers: Null
// and 0. The results of the last pick below are read from the engine's
// statics, which the engine keeps whether or not a pick ran.

Ref<TEntity> TPick::CameraPick(const Ref<TEntity>& camera, float x, float y) {
  (void)camera;
  (void)x;
  (void)y;
  return nullptr;
}

Ref<TEntity> TPick::EntityPick(const Ref<TEntity>& ent, float range) {
  (void)ent;
  (void)range;
  return nullptr;
}

Ref<TEntity> TPick::LinePick(float x, float y, float z, float dx, float dy, float dz,
                             float radius) {
  (void)x, (void)y, (void)z, (void)dx, (void)dy, (void)dz, (void)radius;
  return nullptr;
}

int TPick::EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& destination) {
  (void)source;
  (void)destination;
  return 0;
}

namespace {
float PickedFloat(int member_no) {
  const float* p = qvGlobalFloatPtr(35, member_no);
  return p != nullptr ? *p : 0.0f;
}
}  // namespace

float TPick::PickedX() { return PickedFloat(2); }

float TPick::PickedY() { return PickedFloat(3); }

float TPick::PickedZ() { return PickedFloat(4); }

float TPick::PickedNX() { return PickedFloat(5); }

float TPick::PickedNY() { return PickedFloat(6); }

float TPick::PickedNZ() { return PickedFloat(7); }

float TPick::PickedTime() { return PickedFloat(8); }

Ref<TEntity> TPick::PickedEntity() {
  picked_ent() = ExistingWrapper<TEntity>(qvGlobalPickedEntityObj(35, 9));
  return picked_ent();
}

Ref<TSurface> TPick::PickedSurface() {
  // No surface has a wrapper yet (see DebugGlobals).
  picked_surface().reset();
  return nullptr;
}

int TPick::PickedTriangle() {
  const std::int32_t* p = qvGlobalIntPtr(35, 11);
  return p != nullptr ? *p : 0;
}

Ref<TEntity> TPick::Pick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  (void)x, (void)y, (void)z, (void)dx, (void)dy, (void)dz, (void)radius;
  return nullptr;
}

}  // namespace quarvel
