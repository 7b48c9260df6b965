// The pending list: entity wrappers whose engine children were not all
// wrapped when their child mirror was last built; each is on it at most once.
//
// E is the family's base wrapper type (TEntity): it has a `child_list`
// (MirrorOf<E>) that mirrors the engine children. After a child mirror's
// full copy, the caller puts the owner on the list when the copy left any
// child out (Add) and then gives every pending entity another try (Retry).
#pragma once

#include "wrapper/binding/mirror.h"
#include "wrapper/binding/object_list.h"

namespace quarvel {

template <class E>
class PendingList : public ListOf<E> {
 public:
  // Puts the entity on the list unless it is there already.
  void Add(const Ref<E>& entity) {
    if (entity != nullptr && !this->Contains(entity.get())) this->Append(entity);
  }

  // Each pending entity whose engine children all have wrappers now leaves
  // the list, and its child mirror is built again in full. One that still
  // has an unwrapped child stays, untouched (its cursor too). An entity whose
  // engine object is gone leaves without being read.
  void Retry() {
    for (const Ref<E>& e : this->Snapshot()) {
      if (!this->Contains(e.get())) continue;  // taken off meanwhile
      if (e->Live() == nullptr) {
        this->RemoveFirst(e.get());
        continue;
      }
      if (!AllChildrenWrapped(*e)) continue;
      this->RemoveFirst(e.get());
      e->child_list.CopyAll();
    }
  }

 private:
  static bool AllChildrenWrapped(E& e) {
    // The probe has its own cursor: the entity's own one stays as it is.
    const std::int32_t n = e.child_list.EngineSize();
    std::int32_t probe = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      void* child = e.child_list.ReadAt(&probe);
      if (child != nullptr && ExistingWrapper<E>(static_cast<typename E::Engine*>(child)) == nullptr)
        return false;
    }
    return true;
  }
};

}  // namespace quarvel
