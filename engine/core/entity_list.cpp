#include "engine/core/entity_list.h"

#include <iterator>
#include <unordered_set>
#include <vector>

#include "engine/core/entity.h"

namespace {

EntityListLink& LinkOf(Entity* e, EntityListKind kind) {
  return e->list_links[static_cast<int>(kind)];
}

// Every live list that took an occurrence of an entity listed elsewhere of
// the same kind. Never destroyed: static lists may die after it would.
std::unordered_set<EntityList*>& StrayHolders() {
  static auto* holders = new std::unordered_set<EntityList*>();
  return *holders;
}

}  // namespace

EntityList::~EntityList() {
  if (stray_holder_) StrayHolders().erase(this);
}

void EntityList::RemoveStrays(Entity* e, EntityListKind kind) {
  EntityListLink& link = LinkOf(e, kind);
  if (link.stray <= 0) return;
  // By copy: Remove does not change the set, but keep the walk independent.
  const std::vector<EntityList*> holders(StrayHolders().begin(), StrayHolders().end());
  for (EntityList* list : holders) {
    if (link.stray <= 0) break;
    if (list->kind_ == kind && list != link.owner) list->Remove(e);
  }
}

void EntityList::push_back(Entity* e) {
  Touch();
  items_.push_back(e);
  EntityListLink& link = LinkOf(e, kind_);
  if (link.owner == this) {
    ++link.count;
  } else if (link.owner == nullptr && link.stray == 0) {
    link.owner = this;
    link.pos = std::prev(items_.end());
    link.count = 1;
  } else {
    // Listed elsewhere already (only duplicate additions get here): this
    // occurrence is found by scanning when it is removed.
    ++link.stray;
    if (!stray_holder_) {
      stray_holder_ = true;
      StrayHolders().insert(this);
    }
  }
}

int EntityList::Remove(Entity* e) {
  Touch();
  EntityListLink& link = LinkOf(e, kind_);
  if (link.owner == this) {
    int removed;
    if (link.count == 1) {
      items_.erase(link.pos);
      removed = 1;
    } else {
      removed = RemoveByScan(e);
    }
    link.owner = nullptr;
    link.pos = {};
    link.count = 0;
    if (removed > 0) Reshaped();
    return removed;
  }
  if (link.stray == 0) return 0;  // not in this list
  const int removed = RemoveByScan(e);
  link.stray -= removed;
  if (removed > 0) Reshaped();
  return removed;
}

bool EntityList::Contains(const Entity* e) const {
  const EntityListLink& link = e->list_links[static_cast<int>(kind_)];
  if (link.owner == this) return true;
  if (link.stray == 0) return false;
  for (const Entity* item : items_)
    if (item == e) return true;
  return false;
}

void EntityList::clear() {
  Touch();
  if (!items_.empty()) Reshaped();
  for (Entity* e : items_) {
    EntityListLink& link = LinkOf(e, kind_);
    if (link.owner == this) {
      link.owner = nullptr;
      link.pos = {};
      link.count = 0;
    } else if (link.stray > 0) {
      --link.stray;
    }
  }
  items_.clear();
}

int EntityList::RemoveByScan(Entity* e) {
  int removed = 0;
  for (auto it = items_.begin(); it != items_.end();) {
    if (*it == e) {
      it = items_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

Entity* EntityList::At(std::size_t i) const {
  const std::size_t n = items_.size();
  if (positions_changes_ == changes_ && i < positions_.size()) return positions_[i];
  // The nearest place to walk from: an end, or the last position read.
  std::list<Entity*>::const_iterator it = items_.begin();
  std::size_t at = 0;
  std::size_t walk = i;
  if (n - 1 - i < walk) {
    it = std::prev(items_.end());
    at = n - 1;
    walk = n - 1 - i;
  }
  if (at_changes_ == changes_ && at_index_ < n) {
    const std::size_t d = at_index_ > i ? at_index_ - i : i - at_index_;
    if (d < walk) {
      it = at_pos_;
      at = at_index_;
      walk = d;
    }
  }
  if (walk > 64 && walk >= n / 8) {
    // Far from every known place: list the positions once.
    positions_.assign(items_.begin(), items_.end());
    positions_changes_ = changes_;
    return positions_[i];
  }
  if (i > at)
    std::advance(it, static_cast<std::ptrdiff_t>(i - at));
  else
    std::advance(it, -static_cast<std::ptrdiff_t>(at - i));
  at_changes_ = changes_;
  at_index_ = i;
  at_pos_ = it;
  return *it;
}

const std::vector<Entity*>& EntityList::Elements() const {
  const std::size_t n = items_.size();
  if (positions_changes_ != changes_ || positions_.size() > n) {
    positions_.assign(items_.begin(), items_.end());
    positions_changes_ = changes_;
  } else if (positions_.size() < n) {
    // Only appended to since: the new tail, walked back from the end.
    std::size_t k = n;
    const std::size_t have = positions_.size();
    positions_.resize(n);
    for (auto it = items_.rbegin(); k > have; ++it) positions_[--k] = *it;
  }
  return positions_;
}
