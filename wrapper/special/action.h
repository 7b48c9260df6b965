// TAction: the wrapper of a scripted entity action (move, turn, scale,
// fade, tint, track ... one kind per action). It binds the action's kind,
// end request, lifetime, rate and parameters, holds the existing wrappers of
// the acting and the followed entity, and mirrors the engine's action list
// in action_list (cursor: action_list().cursor).
//
// Life of a wrapper: made when an action command answers a new action, and
// kept by action_map until FreeAction, which acts only once the action has
// finished (its kind reads 0). The engine object is then let go of for
// good: deleted at once when the engine has moved it to its finished list,
// else by the update that does so. Either way the wrapper is freed at once.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <cstdint>

#include "engine/api/binding.h"
#include "engine/api/quarvel.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/wrap_forms.h"
#include "wrapper/scene/entity.h"

namespace quarvel {

class TAction : public Wrapper, public FamilyOps<TAction, Action> {
 public:
  using Engine = Action;

  // ---- Fields, in declaration order -------------------------------------------
  std::int32_t* act = nullptr;       // 2: the kind, 1-11; 0 once finished
  Ref<TEntity> ent;                  // the existing wrapper of the entity acted on
  Ref<TEntity> target;               // the existing wrapper of the entity followed
  float* rate = nullptr;             // 5
  float* a = nullptr;                // 6-8: the kind's parameters
  float* b = nullptr;
  float* c = nullptr;
  std::int32_t* endact = nullptr;    // 11: the end request
  std::int32_t* lifetime = nullptr;  // 12: updates so far

  // The mirror of the engine's action list (class 1, list 1).
  static MirrorOf<TAction>& action_list();

  static FamilyMap& Family();
  Action* action() const { return exists == 1 ? LiveAs<Action>() : nullptr; }

  // ---- Methods ----------------------------------------------------------------
  TAction();
  ~TAction() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // The single append to action_list after the engine listed one action.
  static void AddList_(WrapperList& list);
  // The full copy of action_list; any other list is emptied.
  static void CopyList_(WrapperList& list);
  // `next` starts when this action finishes; the engine takes it out of its
  // action list, and its wrapper leaves action_list with it. 0.
  int AppendAction(const Ref<TAction>& next);
  // Frees a finished action (one whose kind reads 0); a running one is left
  // alone. 0.
  int FreeAction();
  // The action finishes after its next update. 0.
  int EndAction();

  // The wrapper of an action an engine call answered: the existing one, else
  // a new one; Null for none.
  static Ref<TAction> Wrap(Action* action);

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
