// Action: a scripted per-update behaviour of an entity.
//
// Kinds (`act`), with the meaning of a, b, c and `rate`:
//   1 move by (x, y, z remaining; step length)     7 fade to (alpha goal; step)
//   2 turn by (angles remaining; step in degrees)  8 tint to (colour goal 0-255; step)
//   3 vector (world move per update; 0)            9 track by point (point of the target)
//   4 move to (world goal; step length)            10 track by distance (distance; step)
//   5 turn to (world angles goal; step)            11 newtonian (last world position; factor)
//   6 scale to (scale goal; step)
// A goal kind (1, 2, 4 to 8) moves by whole steps of `rate` and finishes,
// without a last partial step, once less than `rate` remains; kinds 3, 9, 10
// and 11 run until they are ended or freed.
//
// Life of an action: running (in action_list) -> finishing (`act` 0, by its
// goal, EndAction, FreeAction or the freeing of its entity) -> finished (in
// finished_list, from the next update on) -> deleted (FreeAction, or the
// finishing update itself once ReleaseAction let go of it). An action
// appended to another waits in that one's end_actions until it finishes.
// Each action knows where it stands, so no operation searches a list.
//
// Members are declared in binding order (engine/api/members/action.inc numbers them,
// statics counted in place). Members it does not list are internal.
#pragma once

#include <unordered_set>

#include "engine/collision/entity_hold.h"
#include "engine/core/live_registry.h"
#include "engine/core/tracked_list.h"

class Entity;

class Action final : private EntityHolder {
 public:
  static TrackedList<Action*> action_list;  // running and finishing actions
  int act = 0;                              // the kind, 1-11; 0 once finishing
  Entity* ent = nullptr;                    // the entity acted on
  Entity* target = nullptr;                 // the entity followed (kinds 9, 10)
  float rate = 0.0f;                        // the step per update
  float a = 0.0f, b = 0.0f, c = 0.0f;       // the kind's parameters
  TrackedList<Action*> end_actions;         // started when this one finishes
  static TrackedList<Action*> finished_list;  // finished, not yet freed
  int endact = 0;                           // 0 running; 2 end requested; 1 finished by itself
  int lifetime = 0;                         // updates since the action started

  // A new running action with those fields, appended to action_list.
  static Action* AddAction(Entity* ent, int act, Entity* target, float a, float b, float c,
                           float rate);
  // Advances every running action once, in list order.
  static void UpdateActions();
  // `next` leaves wherever it stands and waits in `action`'s end_actions,
  // to start when `action` finishes. Refused when `next` is `action`,
  // `action` already waits (directly or down a chain) on `next`, or
  // `action` has finished already (or will never run): `next` would never
  // start.
  static void AppendAction(Action* action, Action* next);
  // Asks a running action to finish after its next update.
  static void EndAction(Action* action);
  // Deletes a finished action; a running or waiting one is set to finish
  // (its next update makes it finished and starts its end actions).
  static void FreeAction(Action* action);
  // FreeAction for an owner that lets go of the action for good: a finished
  // action is deleted now, any other is set to finish and is deleted by the
  // update that finishes it (or with the action it waits on, should that one
  // be deleted first), so that nothing need free it again.
  static void ReleaseAction(Action* action);
  // Whether the address is an action that has not been deleted. Every
  // operation above ignores an address that is not.
  static bool IsLive(const Action* action);

 private:
  enum class Place { kRunning, kFinished, kWaiting, kNowhere };

  Action(Entity* ent, Entity* target);
  ~Action();

  void ForgetEntities() override;
  // The kind's step for this update.
  void Step();
  // Takes the action out of the list it stands in.
  void Detach();
  // Moves the end actions to the back of action_list, and this action from
  // action_list to finished_list; answers the element of action_list that
  // followed this action.
  TrackedList<Action*>::iterator Finish();
  // Whether `action` is `next` or waits on it, directly or down a chain.
  static bool WaitsOn(const Action* action, const Action* next);
  // End actions of a deleted action stand nowhere: nothing starts them.
  void OrphanEndActions();

  Place place_ = Place::kNowhere;
  // Its element in action_list, finished_list or the waited-on action's
  // end_actions.
  TrackedList<Action*>::iterator where_{};
  Action* waiting_on_ = nullptr;
  // Released: deleted as soon as it stands in finished_list or nowhere.
  bool released_ = false;
  EntityHold ent_hold_{this};
  EntityHold target_hold_{this};

  static LiveRegistry<const Action>& Live();
};
