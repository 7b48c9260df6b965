// The entity's brush as a wrapper field. The brush wrapper type is not part
// of the wrapper yet: until it is, the field stays Null, painting has no
// brush wrapper to bind again, the dump's brush line reads 0 and
// GetEntityBrush answers Null without making an engine brush. The brush
// map is emptied of an entity's brush when the entity is freed all the same
// (entity.cpp), so nothing here needs to change when the type arrives but
// these four functions.
#include "wrapper/entity.h"

namespace quarvel {

void TEntity::BindBrush() { brush.reset(); }

void TEntity::RebindBrush() {}

Wrapper* TEntity::BrushWrapper() const { return nullptr; }

Ref<TBrush> TEntity::GetEntityBrush() { return nullptr; }

}  // namespace quarvel
