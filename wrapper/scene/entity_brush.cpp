// The entity's brush as a wrapper field: the embedded engine brush, wrapped
// on demand, bound again after painting and texturing, and the brushes the
// engine answers for an entity.
#include "wrapper/scene/brush.h"
#include "wrapper/scene/entity.h"

namespace quarvel {

void TEntity::BindBrush() {
  Entity* e = entity();
  brush.Bind(e != nullptr ? qvEntityBrushObj(e, qv::Entity::brush) : nullptr);
}

// A brush wrapper not made yet binds the engine brush as it is then.
void TEntity::RebindBrush() {
  if (TBrush* b = brush.made())
    b->InitFields();
  else
    BindBrush();
}

Wrapper* TEntity::BrushWrapper() const { return brush.get(); }

Ref<TBrush> TEntity::GetEntityBrush() {
  Entity* e = entity();
  return e != nullptr ? WrapperFor<TBrush>(qvGetEntityBrush(e)) : nullptr;
}

Ref<TBrush> TBrush::GetEntityBrush(const Ref<TEntity>& entity) {
  return entity != nullptr ? entity->GetEntityBrush() : nullptr;
}

}  // namespace quarvel
