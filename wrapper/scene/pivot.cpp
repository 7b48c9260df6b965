#include "wrapper/scene/pivot.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/pick.h"

namespace quarvel {

TPivot::TPivot() { LogNew("TPivot"); }

TPivot::~TPivot() { LogDel("TPivot"); }

Ref<TPivot> TPivot::CreateObject(Entity* address) { return NewWrapper<TPivot>(address); }

Ref<TPivot> TPivot::CreatePivot(const Ref<TEntity>& parent) {
  return CreateObject(qvCreatePivot(InstanceAs<Entity>(parent)));
}

void TPivot::InitFields() { TEntity::InitFields(); }

void TPivot::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Pivot instance: ", *this);
  dump.End();
  if (dump.ContinueToBase()) TEntity::DebugFields(dump.subs(), dump.level());
}

void TPivot::FreeEntity() { TEntity::FreeEntity(); }

Ref<TEntity> TPivot::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The engine lists the copies of pickable entities (the receiver and
  // its descendants) as pickable too: one single append for each.
  const std::int32_t pickable_before = TPick::EngineSize();
  Ref<TPivot> copy = CreateObject(qvCopyEntity(e, InstanceAs<Entity>(new_parent)));
  TPick::AddListSince(pickable_before);
  return copy;
}

void TPivot::Update() {}

}  // namespace quarvel
