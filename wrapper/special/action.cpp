#include "wrapper/special/action.h"

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/binding/member_table.h"

namespace quarvel {

namespace {

const EngineCollection kActionList = {
    [](void*) { return qvGlobalListSize(1, 1); },
    [](void*, std::int32_t* c) -> void* { return qvGlobalActionListItem(1, 1, c); },
    [](void*) { return qvGlobalListChanges(1, 1); }};

const MemberTable<TAction, Action>& ActionMembers() {
  static const MemberTable<TAction, Action> table = {
      {&TAction::act, qvActionIntPtr, 2},
      {&TAction::rate, qvActionFloatPtr, 5},
      {&TAction::a, qvActionFloatPtr, 6},
      {&TAction::b, qvActionFloatPtr, 7},
      {&TAction::c, qvActionFloatPtr, 8},
      {&TAction::endact, qvActionIntPtr, 11},
      {&TAction::lifetime, qvActionIntPtr, 12},
  };
  return table;
}

// Takes the first listed occurrence of each wrapper of the action out of
// action_list; answers whether any was listed.
bool LeaveActionList(const Action* action) {
  bool listed = false;
  for (const Ref<Wrapper>& w : AddressRegistry::Get().WrappersAt(action))
    if (TAction::action_list().RemoveFirst(w.get())) listed = true;
  return listed;
}

}  // namespace

FamilyMap& TAction::Family() {
  static FamilyMap& map = FamilyMap::Of("action_map");
  return map;
}

MirrorOf<TAction>& TAction::action_list() {
  static auto* m = new MirrorOf<TAction>(kActionList);  // lives for the whole run
  return *m;
}

TAction::TAction() { LogNew("TAction"); }

TAction::~TAction() { LogDel("TAction"); }

// ---- Binding ----------------------------------------------------------------------

void TAction::InitFields() {
  Action* engine = LiveAs<Action>();
  if (engine == nullptr) return;
  ActionMembers().Bind(*this, engine);
  ent = ExistingWrapper<TEntity>(qvActionEntityObj(engine, 3));
  target = ExistingWrapper<TEntity>(qvActionEntityObj(engine, 4));
  CopyList_(action_list());
  exists = 1;
}

void TAction::ReleaseFields() {
  ActionMembers().Clear(*this);
  ent.reset();
  target.reset();
}

// ---- Dump ---------------------------------------------------------------------------

void TAction::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Action instance: ", *this);
  dump.Int("act", act);
  dump.Int("endact", endact);
  dump.Int("lifetime", lifetime);
  dump.Float("rate", rate);
  dump.Float("a", a);
  dump.Float("b", b);
  dump.Float("c", c);
  dump.Object("ent", ent.get());
  dump.Object("target", target.get());
  dump.End();
}

// ---- The action list -----------------------------------------------------------------

void TAction::AddList_(WrapperList& list) {
  if (&list == &action_list()) action_list().AddNext();
}

void TAction::CopyList_(WrapperList& list) {
  if (&list == &action_list())
    action_list().CopyAll();
  else
    list.Clear();
}

// ---- Operations ---------------------------------------------------------------------

int TAction::AppendAction(const Ref<TAction>& next) {
  Action* first = action();
  Action* second = next != nullptr ? next->action() : nullptr;
  if (first == nullptr || second == nullptr) return 0;
  const std::int32_t before = qvGlobalListSize(1, 1);
  qvAppendAction(first, second);
  // The engine took the action out of its list (it refuses an append that
  // would make a loop): the mirror loses it too, and the cursor the element.
  if (qvGlobalListSize(1, 1) < before) {
    LeaveActionList(second);
    --action_list().cursor;
  }
  return 0;
}

int TAction::FreeAction() {
  Action* engine = action();
  if (engine == nullptr || act == nullptr || *act != 0) return 0;
  exists = 0;
  const Ref<Wrapper> keep = shared_from_this();
  // A listed wrapper stands for an element the mirror counted: the engine
  // has moved the action out of its list already, or moves it at the next
  // update. Either way the element leaves the count.
  if (LeaveActionList(engine)) --action_list().cursor;
  // Deleted now when finished, else by the update that finishes it: no
  // engine action outlives both its wrapper and its run.
  qvReleaseAction(engine);
  MarkFreed(engine);
  return 0;
}

int TAction::EndAction() {
  if (Action* engine = action()) qvEndAction(engine);
  return 0;
}

Ref<TAction> TAction::Wrap(Action* engine) { return WrapperFor<TAction>(engine); }

}  // namespace quarvel
