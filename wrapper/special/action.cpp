#include "wrapper/special/action.h"

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/binding/member_table.h"

namespace quarvel {

namespace {

const EngineCollection kActionList = {
    [](void*) { return qvGlobalListSize(qv::Action::kClass, qv::Action::action_list); },
    [](void*, std::int32_t* c) -> void* {
      return qvGlobalActionListItem(qv::Action::kClass, qv::Action::action_list, c);
    },
    [](void*) { return qvGlobalListChanges(qv::Action::kClass, qv::Action::action_list); }};

const MemberTable<TAction, Action>& ActionMembers() {
  static const MemberTable<TAction, Action> table = {
      {&TAction::act, qvActionIntPtr, qv::Action::act},
      {&TAction::rate, qvActionFloatPtr, qv::Action::rate},
      {&TAction::a, qvActionFloatPtr, qv::Action::a},
      {&TAction::b, qvActionFloatPtr, qv::Action::b},
      {&TAction::c, qvActionFloatPtr, qv::Action::c},
      {&TAction::endact, qvActionIntPtr, qv::Action::endact},
      {&TAction::lifetime, qvActionIntPtr, qv::Action::lifetime},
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
  ent = ExistingWrapper<TEntity>(qvActionEntityObj(engine, qv::Action::ent));
  target = ExistingWrapper<TEntity>(qvActionEntityObj(engine, qv::Action::target));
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
  const std::int32_t before = qvGlobalListSize(qv::Action::kClass, qv::Action::action_list);
  qvAppendAction(first, second);
  // The engine took the action out of its list (it refuses an append that
  // would make a loop): the mirror loses it too, and the cursor the element.
  if (qvGlobalListSize(qv::Action::kClass, qv::Action::action_list) < before) {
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
