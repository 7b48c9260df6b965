// EntityList: an ordered list of Entity pointers that can take an entity out
// in constant time.
//
// The engine keeps entities in several lists: every live entity, the
// animated entities, each entity's children, one list per collision type and
// the pick list. Freeing or re-parenting an entity takes it out of them, and
// doing that by scanning would cost time proportional to the list. Instead
// each entity remembers where it stands, one record (a "link") per kind of
// list: an entity stands in at most one child list, one collision-type list,
// and so on, so one record per kind is enough.
//
// The lists still behave as plain lists of pointers: order is the order of
// appending, push_back appends even when the entity is already listed (the
// flat layer may do that), and Remove takes out every occurrence. A link
// counts the occurrences in the list that owns it; occurrences in any other
// list of the same kind are counted as "stray" and found by scanning, which
// only ever happens after such duplicate or foreign additions.
//
// Change these lists only through this class: erasing through anything else
// would leave a link pointing at a freed node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class Entity;

// The kinds of list an entity can stand in; each has one link per entity.
enum class EntityListKind : int {
  kAll = 0,        // Entity::entity_list
  kAnimate,        // Entity::animate_list
  kChildren,       // the child_list of the parent (or of the root entity)
  kCollisionType,  // one of the collision-type lists
  kPick,           // the pick list
  kCount
};

// Where an entity stands in the lists of one kind.
struct EntityListLink {
  const class EntityList* owner = nullptr;  // the list that `pos` points into
  std::list<Entity*>::iterator pos{};       // an occurrence in `owner`
  int count = 0;                            // occurrences in `owner`
  int stray = 0;                            // occurrences in other lists of this kind
};

class EntityList {
 public:
  using iterator = std::list<Entity*>::iterator;
  using const_iterator = std::list<Entity*>::const_iterator;

  explicit EntityList(EntityListKind kind) : kind_(kind) {}
  // Entities may still point into the list: it cannot be copied or moved.
  EntityList(const EntityList&) = delete;
  EntityList& operator=(const EntityList&) = delete;
  // An entity is always taken out of its lists before it dies; a list that
  // dies first (the static lists at exit) leaves its entities alone.
  ~EntityList();

  EntityListKind kind() const { return kind_; }

  // Appends the entity at the tail (even when it is listed already).
  void push_back(Entity* e);
  // Takes out every occurrence of the entity; answers how many there were.
  // Constant time in the usual case of one occurrence or none.
  int Remove(Entity* e);
  // Whether the entity stands in this list.
  bool Contains(const Entity* e) const;
  // Takes every occurrence of the entity out of the lists of this kind that
  // do not own its link (duplicate or foreign additions), wherever those
  // lists are: every list that ever took such an occurrence is known, whoever
  // holds it.
  static void RemoveStrays(Entity* e, EntityListKind kind);
  // Empties the list; the entities that stood in it keep living.
  void clear();

  // Changes with every change of the list's contents or order and is never
  // shared by two lists (nor by a list and a later one at the same address),
  // so a reader that remembers a position in the list can tell when it is stale.
  std::uint64_t stamp() const { return stamp_; }
  // Like the stamp, but kept by appends at the tail: while it reads as before,
  // every element a reader saw then is still there, at the same position.
  std::uint64_t changes() const { return changes_; }

  // The entity at 0-based position i (below size()). Reading the positions
  // in turn, or any of them while the list keeps its order, costs constant
  // time per read: the last position read is remembered, and a read far from
  // it and from both ends lists every position once, until the list changes
  // other than at its tail. A read costs at most a small multiple of a walk
  // from the nearest end.
  Entity* At(std::size_t i) const;
  // The entities in order, side by side in memory: the walks over the
  // scene read a list's elements from here rather than node by node, each
  // node a separate place in memory. Kept with the positions At lists and
  // brought up to date when the list changed since (appends at the tail
  // are added, any other change lists every position afresh); good until
  // the list next changes.
  const std::vector<Entity*>& Elements() const;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  Entity* front() const { return items_.front(); }
  Entity* back() const { return items_.back(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::list<Entity*>::reverse_iterator rbegin() { return items_.rbegin(); }
  std::list<Entity*>::reverse_iterator rend() { return items_.rend(); }

 private:
  int RemoveByScan(Entity* e);

  void Touch() { stamp_ = ++last_stamp_; }
  // After Touch, for a change other than an append at the tail.
  void Reshaped() { changes_ = stamp_; }

  EntityListKind kind_;
  std::list<Entity*> items_;
  // 1 while this list stands among the lists that took stray occurrences.
  bool stray_holder_ = false;
  // For At and Elements: the last position read and every position, each
  // good while changes_ reads as it did when they were taken (positions_
  // then lists a leading part of the list: appends come after it).
  mutable std::uint64_t at_changes_ = 0;
  mutable std::size_t at_index_ = 0;
  mutable std::list<Entity*>::const_iterator at_pos_{};
  mutable std::uint64_t positions_changes_ = 0;
  mutable std::vector<Entity*> positions_;
  static inline std::uint64_t last_stamp_ = 0;
  std::uint64_t stamp_ = ++last_stamp_;
  std::uint64_t changes_ = stamp_;
};
