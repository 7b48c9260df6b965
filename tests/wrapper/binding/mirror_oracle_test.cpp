// The mirrors' shortcut against full copies: random runs of creations,
// wrappings, second wrappers, frees, re-parents, paired changes, copies and
// appends, replayed once with the shortcut and once without it; after every
// step every mirror, its cursor and the pending list must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/wrapper/node_kinds.h"

namespace {

using namespace quarvel;
using nodes::TNode;
using nodes::TPivotNode;

// The entity that every walk starts from; LentEntries also counts entities without a parent as its
// own children.
Entity* Root() { return qvGlobalEntityObj(21, 15); }

// Reads one child list entry by entry through the engine's item reader. The cursor starts at 0 and
// is never stepped in the loop, because each read takes it by pointer; the entry count is asked
// once, before the reads.
std::vector<Entity*> ChildEntries(Entity* e) {
  std::vector<Entity*> out;
  const std::int32_t n = qvEntityListSize(e, 2);
  std::int32_t cursor = 0;
  for (std::int32_t i = 0; i < n; ++i) out.push_back(qvEntityListItem(e, 2, &cursor));
  return out;
}

// Every live entity below the root, depth first in child-list order.
std::vector<Entity*> LiveEntities() {
  std::vector<Entity*> out;
  // The root is seen from the start, so a lent entry that points back at it is not walked. An
  // entity reachable through several lists is listed once, at its first visit, so the order is
  // that of the first path found.
  std::unordered_set<Entity*> seen = {Root()};
  std::function<void(Entity*)> walk = [&](Entity* e) {
    for (Entity* c : ChildEntries(e))
      if (seen.insert(c).second) {
        out.push_back(c);
        walk(c);
      }
  };
  walk(Root());
  return out;
}

// Whether `to` can be reached from `from` through child lists (own and foreign entries).
bool Reaches(Entity* from, Entity* to) {
  // The seen set stops the walk from looping when lent entries form a cycle. Since from == to
  // answers true at once, an entity counts as reaching itself, which the callers rely on to refuse
  // making an entity its own parent.
  std::unordered_set<Entity*> seen;
  std::function<bool(Entity*)> walk = [&](Entity* e) {
    if (e == to) return true;
    if (!seen.insert(e).second) return false;
    for (Entity* c : ChildEntries(e))
      if (walk(c)) return true;
    return false;
  };
  return walk(from);
}

// Child-list entries that are not the entity's own children.
int LentEntries(const std::vector<Entity*>& live) {
  // An entry is lent when its engine parent is not the list's owner. For the root, entries with a
  // null parent count as its own. For example, an entry b in a's list whose parent is c adds 1.
  int n = 0;
  std::vector<Entity*> owners = live;
  owners.push_back(Root());
  for (Entity* e : owners)
    for (Entity* c : ChildEntries(e))
      if (qvGetParent(c) != e && !(e == Root() && qvGetParent(c) == nullptr)) ++n;
  return n;
}

// One line per mirror: name, cursor, then the serials in list order, for example "root 2: 3 5".
std::string Describe(const char* name, const MirrorOf<TNode>& m) {
  std::string s = std::string(name) + " " + std::to_string(m.cursor) + ":";
  for (const Ref<TNode>& w : m) s += " " + std::to_string(w->serial);
  return s + "\n";
}

// Drives one world from one seed. made_ keeps every wrapper ever made, so later snapshots still
// report wrappers whose entities are gone.
class Run {
 public:
  explicit Run(unsigned seed) : rng_(seed) {}

  // One random step; answers what it did.
  std::string Step() {
    // Both pools are taken before the step changes anything. wrapped holds only wrappers with a
    // live entity, plus the root's wrapper, so it is never empty and picking from it needs no
    // check.
    const std::vector<Entity*> live = LiveEntities();
    std::vector<Ref<TNode>> wrapped;
    for (const Ref<TNode>& w : made_)
      if (w->Live() != nullptr) wrapped.push_back(w);
    wrapped.push_back(TNode::root_ent());
    const auto any_entity = [&]() -> Entity* {
      // Rolling one past the end yields nullptr, so "no parent" is one of the choices.
      const std::size_t k = Roll(live.size() + 1);
      return k == live.size() ? nullptr : live[k];
    };
    const auto any_wrapper = [&]() { return wrapped[Roll(wrapped.size())]; };
    const auto not_root = [&](const Ref<TNode>& w) { return w != TNode::root_ent(); };

    // Cases 0 and 17 to 19 create, which is four chances in twenty; the default branch is reached
    // only by 16.
    switch (Roll(20)) {
      case 17:
      case 18:
      case 19:  // more creations than anything else, so the lists grow
      case 0: {
        // One time in three the new pivot is made with no parent.
        Ref<TNode> p = Roll(3) == 0 ? nullptr : any_wrapper();
        Keep(TPivotNode::CreateObject(qvCreatePivot(InstanceAs<Entity>(p))));
        return "create wrapped";
      }
      case 1:
        qvCreatePivot(any_entity());
        return "create unwrapped";
      case 2: {
        std::vector<Entity*> bare;
        for (Entity* e : live)
          if (TNode::GetObject(e) == nullptr) bare.push_back(e);
        if (bare.empty()) return "-";
        Keep(TPivotNode::CreateObject(bare[Roll(bare.size())]));
        return "wrap";
      }
      case 3: {
        Ref<TNode> w = any_wrapper();
        if (!not_root(w)) return "-";
        // A second wrapper over an entity that already has one.
        Keep(TPivotNode::CreateObject(w->entity()));
        return "second wrapper";
      }
      case 4: {
        Ref<TNode> w = any_wrapper();
        if (!not_root(w)) return "-";
        // Only the family map's entry goes; the engine entity stays.
        TNode::FreeObject(w->entity());
        return "map entry out";
      }
      case 5: {
        Ref<TNode> w = any_wrapper();
        if (!not_root(w)) return "-";
        // Frees the entity through its wrapper, so engine and mirrors change together.
        w->FreeEntity();
        return "free";
      }
      case 6: {
        if (live.empty()) return "-";
        Entity* e = live[Roll(live.size())];
        // The subtree is marked first, then the engine frees the entity directly, not through a
        // wrapper.
        TNode::MarkSubtree(e);
        qvFreeEntity(e);
        return "engine free";
      }
      case 7: {
        Ref<TNode> w = any_wrapper();
        Ref<TNode> p = Roll(3) == 0 ? nullptr : any_wrapper();
        if (!not_root(w)) return "-";
        // Only where the wrapper's parent field is the engine's parent (a
        // paired change from a stale state would leave the engine tree torn).
        Entity* engine_parent = qvGetParent(w->entity());
        Ref<TNode> known = w->parent.lock();
        const bool consistent = known != nullptr ? known->entity() == engine_parent
                                                 : engine_parent == nullptr ||
                                                       engine_parent == Root();
        if (!consistent) return "-";
        // Refused when p is w itself or lies below w, since the new parent link would close a
        // loop.
        if (p != nullptr && Reaches(w->entity(), p->entity())) return "-";
        w->SetParent(p);
        return "set parent";
      }
      case 8: {
        if (live.empty()) return "-";
        Entity* e = live[Roll(live.size())];
        Entity* p = any_entity();
        if (p != nullptr && Reaches(e, p)) return "-";  // lent entries could close a loop
        // The third argument is 0 or 1, chosen at random.
        qvEntityParent(e, p, static_cast<int>(Roll(2)));
        return "engine parent";
      }
      case 9: {
        // A few lent entries at a time: each one doubles the paths that the
        // engine's descendant walks take through the entries below it.
        Ref<TNode> r = any_wrapper();
        Ref<TNode> o = any_wrapper();
        // Refused when o reaches r (which includes o == r) or when four lent entries exist
        // already, keeping the descendant walks small.
        if (!not_root(o) || Reaches(o->entity(), r->entity()) || LentEntries(live) >= 4)
          return "-";
        r->EntityListAdd(r->child_list, o);
        return "add child";
      }
      case 10: {
        Ref<TNode> r = any_wrapper();
        std::vector<Ref<TNode>> foreign;
        for (Entity* c : ChildEntries(r->entity()))
          if (qvGetParent(c) != r->entity())
            if (Ref<TNode> w = TNode::GetObject(c)) foreign.push_back(w);
        if (foreign.empty()) {
          r->EntityListRemove(r->child_list, any_wrapper());  // often not there
          return "remove child (absent)";
        }
        r->EntityListRemove(r->child_list, foreign[Roll(foreign.size())]);
        return "remove child";
      }
      case 11: {
        Ref<TNode> w = any_wrapper();
        if (!not_root(w)) return "-";
        // The global lists take the receiver itself, so no argument is passed.
        w->EntityListAdd(Roll(2) == 0 ? TNode::entity_list() : TNode::animate_list(), nullptr);
        return "add to global list";
      }
      case 12: {
        Ref<TNode> w = any_wrapper();
        w->EntityListRemove(TNode::animate_list(), nullptr);
        return "remove from animated";
      }
      case 13: {
        Ref<TNode> w = any_wrapper();
        if (!not_root(w)) return "-";
        w->EntityPickMode(static_cast<int>(Roll(3)));
        return "pick mode";
      }
      case 14: {
        Ref<TNode> w = any_wrapper();
        w->CopyList(w->child_list);
        return "copy children";
      }
      case 15: {
        MirrorOf<TNode>* lists[] = {&TNode::entity_list(), &TNode::animate_list(),
                                    &TNode::pick_list(), &TNode::root_ent()->child_list};
        // Any of the four mirrors may be picked, including the root's child list.
        TNode::CopyList_(*lists[Roll(4)]);
        return "copy global";
      }
      // Reached only by roll 16. It picks one of four kinds of single append.
      default: {
        Ref<TNode> w = any_wrapper();
        switch (Roll(4)) {
          case 0: w->AddList(w->child_list); break;
          case 1: w->AddList(TNode::root_ent()->child_list); break;
          case 2: TNode::AddList_(TNode::entity_list()); break;
          default: TNode::AddList_(Roll(2) == 0 ? TNode::pick_list() : TNode::animate_list());
        }
        return "append";
      }
    }
  }

  // Every mirror with its cursor, the pending list, and each wrapper's state.
  std::string Snapshot() const {
    // Everything compared between the two replays: each mirror with its cursor, the pending list,
    // and for each made wrapper whether it exists, its parent's serial (or "-") and its child
    // mirror.
    std::string s = Describe("entities", TNode::entity_list()) +
                    Describe("animated", TNode::animate_list()) +
                    Describe("pickable", TNode::pick_list()) +
                    Describe("root", TNode::root_ent()->child_list) + "pending:";
    for (const Ref<TNode>& w : TNode::pending_list()) s += " " + std::to_string(w->serial);
    s += "\n";
    for (const Ref<TNode>& w : made_) {
      s += std::to_string(w->serial) + (w->exists ? " live " : " gone ");
      Ref<TNode> p = w->parent.lock();
      s += (p ? std::to_string(p->serial) : std::string("-")) + " ";
      s += Describe("children", w->child_list);
    }
    return s;
  }

 private:
  // Roll(0) answers 0 rather than taking a modulo by zero. Callers that index with the result
  // check for emptiness first.
  std::size_t Roll(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  // A null result is not kept, so made_ holds only real wrappers.
  void Keep(Ref<TPivotNode> w) {
    if (w != nullptr) made_.push_back(std::move(w));
  }

  std::mt19937 rng_;
  std::vector<Ref<TNode>> made_;
};

struct Trace {
  std::vector<std::string> steps;
  std::vector<std::string> states;
  long reads = 0;
};

// Serials restart at 0 so both replays of a seed number their wrappers alike. The shortcut is set
// back on afterwards for the tests that follow.
Trace Replay(unsigned seed, int steps, bool shortcut) {
  nodes::serial_count = 0;
  nodes::ResetWorld();
  SetMirrorShortcut(shortcut);
  Trace t;
  const long before = nodes::item_reads;
  {
    Run run(seed);
    for (int i = 0; i < steps; ++i) {
      t.steps.push_back(run.Step());
      t.states.push_back(run.Snapshot());
    }
    // Reads are counted before the world is reset, so the cleanup's reads are not part of the
    // total.
    t.reads = nodes::item_reads - before;
    nodes::ResetWorld();
  }
  SetMirrorShortcut(true);
  return t;
}

// Each seed is replayed with and without the shortcut. The step names must match first, since
// every later choice depends on the world; then each snapshot is compared and a failure names the
// step and what it did.
TEST(MirrorOracleTest, TheShortcutGivesWhatFullCopiesGive) {
  long with_total = 0, without_total = 0;
  for (unsigned seed : {1u, 7u, 42u, 2024u, 90210u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Trace with = Replay(seed, 500, true);
    const Trace without = Replay(seed, 500, false);
    ASSERT_EQ(with.steps, without.steps);
    for (std::size_t i = 0; i < with.states.size(); ++i)
      ASSERT_EQ(with.states[i], without.states[i])
          << "after step " << i << " (" << with.steps[i] << ")";
    with_total += with.reads;
    without_total += without.reads;
  }
  // The shortcut did take: fewer elements were read with it.
  EXPECT_LT(with_total, without_total) << with_total << " against " << without_total;
}

}  // namespace
