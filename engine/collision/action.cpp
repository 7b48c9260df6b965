// Action: creation, the per-update walk and step of each kind, chaining,
// ending and freeing.
#include "engine/collision/action.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/entity.h"

TrackedList<Action*> Action::action_list;
TrackedList<Action*> Action::finished_list;

namespace {

// Whether a goal kind with `remaining` left takes a step of `rate` (else it
// finishes). Nothing left means no step, whatever the rate: there is no
// direction to step in.
bool TakesStep(float remaining, float rate) { return remaining != 0.0f && remaining >= rate; }

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

float AbsSum(float x, float y, float z) { return std::fabs(x) + std::fabs(y) + std::fabs(z); }

}  // namespace

LiveRegistry<const Action>& Action::Live() {
  static LiveRegistry<const Action> live;
  return live;
}

bool Action::IsLive(const Action* action) {
  return action != nullptr && Live().Contains(action);
}

Action::Action(Entity* ent_, Entity* target_) : ent(ent_), target(target_) {
  ent_hold_.Hold(ent_);
  target_hold_.Hold(target_);
  Live().Enter(this);
}

Action::~Action() {
  OrphanEndActions();
  Live().Leave(this);
}

Action* Action::AddAction(Entity* ent, int act, Entity* target, float a, float b, float c,
                          float rate) {
  Action* action = new Action(ent, target);
  action->act = act;
  action->rate = rate;
  action->a = a;
  action->b = b;
  action->c = c;
  action_list.push_back(action);
  action->where_ = std::prev(action_list.end());
  action->place_ = Place::kRunning;
  return action;
}

void Action::UpdateActions() {
  auto it = action_list.begin();
  while (it != action_list.end()) {
    Action* action = *it;
    action->lifetime += 1;
    if (action->act == 0) {
      // Finished: its end actions join the back of the list (and so run
      // later in this walk), and it leaves for the finished list.
      const auto next = action->Finish();
      if (action->released_) {
        action->Detach();
        delete action;
      }
      it = next;
      continue;
    }
    if (action->act >= 1 && action->act <= 11) action->Step();
    if (action->endact != 0) action->act = 0;
    ++it;
  }
}

TrackedList<Action*>::iterator Action::Finish() {
  for (Action* started : end_actions) {
    started->place_ = Place::kRunning;
    started->waiting_on_ = nullptr;
  }
  // Splicing keeps every moved element's iterator valid.
  action_list.splice(action_list.end(), end_actions);
  const auto next = std::next(where_);
  finished_list.splice(finished_list.end(), action_list, where_);
  place_ = Place::kFinished;
  if (endact == 0) endact = 1;
  lifetime = 0;
  return next;
}

void Action::Step() {
  // A record whose entity was freed has none; the kind may have been
  // written back through the flat layer since.
  if (ent == nullptr) return;
  switch (act) {
    case 1: {  // move by, along the entity's own axes
      const float left = Length(a, b, c);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      const float x = a * k, y = b * k, z = c * k;
      a -= x;
      b -= y;
      c -= z;
      ent->MoveEntity(x, y, z);
      return;
    }
    case 2: {  // turn by
      const float left = AbsSum(a, b, c);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      const float p = a * k, y = b * k, r = c * k;
      a -= p;
      b -= y;
      c -= r;
      ent->TurnEntity(p, y, r, 0);
      return;
    }
    case 3:  // vector, in world space
      ent->PositionEntity(ent->EntityX(1) + a, ent->EntityY(1) + b, ent->EntityZ(1) + c, 1);
      return;
    case 4: {  // move to a world position
      const float dx = a - ent->EntityX(1), dy = b - ent->EntityY(1), dz = c - ent->EntityZ(1);
      const float left = Length(dx, dy, dz);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      ent->TranslateEntity(dx * k, dy * k, dz * k, 1);
      return;
    }
    case 5: {  // turn to world angles, without wrapping around
      const float p = ent->EntityPitch(1), y = ent->EntityYaw(1), r = ent->EntityRoll(1);
      const float dp = a - p, dy = b - y, dr = c - r;
      const float left = AbsSum(dp, dy, dr);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      ent->RotateEntity(p + dp * k, y + dy * k, r + dr * k, 1);
      return;
    }
    case 6: {  // scale to, in the entity's own scale
      const float dx = a - ent->sx, dy = b - ent->sy, dz = c - ent->sz;
      const float left = AbsSum(dx, dy, dz);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      ent->ScaleEntity(ent->sx + dx * k, ent->sy + dy * k, ent->sz + dz * k, 0);
      return;
    }
    case 7: {  // fade to
      const float d = a - ent->brush.alpha;
      const float left = std::fabs(d);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      ent->EntityAlpha(ent->brush.alpha + d * rate / left, 0);
      return;
    }
    case 8: {  // tint to, in 0-255 units
      const float red = ent->brush.red * 255.0f, green = ent->brush.green * 255.0f,
                  blue = ent->brush.blue * 255.0f;
      const float dr = a - red, dg = b - green, db = c - blue;
      const float left = AbsSum(dr, dg, db);
      if (!TakesStep(left, rate)) {
        act = 0;
        return;
      }
      const float k = rate / left;
      ent->EntityColor(red + dr * k, green + dg * k, blue + db * k, 0);
      return;
    }
    case 9: {  // track a point of the target, and its orientation
      if (target == nullptr) return;
      float px = a, py = b, pz = c;
      target->mat.TransformVec(px, py, pz, 1);
      const float dx = px - ent->EntityX(1), dy = py - ent->EntityY(1), dz = pz - ent->EntityZ(1);
      const float dist = Length(dx, dy, dz);
      if (TakesStep(dist, rate)) {
        const float k = rate / dist;
        ent->TranslateEntity(dx * k, dy * k, dz * k, 1);
      }
      const float p = ent->EntityPitch(1), y = ent->EntityYaw(1), r = ent->EntityRoll(1);
      const float dp = target->mat.GetPitch() - p, dyaw = target->mat.GetYaw() - y,
                  dr = target->mat.GetRoll() - r;
      const float turn = AbsSum(dp, dyaw, dr);
      if (TakesStep(turn, rate)) {
        const float k = rate / turn;
        ent->RotateEntity(p + dp * k, y + dyaw * k, r + dr * k, 1);
      }
      return;
    }
    case 10: {  // keep a distance to the target, facing it
      if (target == nullptr) return;
      const float d = ent->EntityDistance(target);
      ent->PointEntity(target, 0.0f);
      const float off = d - a;
      const float left = std::fabs(off);
      if (TakesStep(left, rate)) ent->MoveEntity(0.0f, 0.0f, off * rate / left);
      return;
    }
    case 11: {  // newtonian: repeat the last update's world move, times rate
      const float x = ent->EntityX(1), y = ent->EntityY(1), z = ent->EntityZ(1);
      const float vx = x - a, vy = y - b, vz = z - c;
      a = x;
      b = y;
      c = z;
      ent->TranslateEntity(vx * rate, vy * rate, vz * rate, 1);
      return;
    }
    default:
      return;
  }
}

void Action::Detach() {
  switch (place_) {
    case Place::kRunning: action_list.erase(where_); break;
    case Place::kFinished: finished_list.erase(where_); break;
    case Place::kWaiting: waiting_on_->end_actions.erase(where_); break;
    case Place::kNowhere: break;
  }
  place_ = Place::kNowhere;
  waiting_on_ = nullptr;
}

void Action::OrphanEndActions() {
  std::vector<Action*> released;
  for (Action* waiting : end_actions) {
    waiting->place_ = Place::kNowhere;
    waiting->waiting_on_ = nullptr;
    if (waiting->released_) released.push_back(waiting);
  }
  end_actions.clear();
  // Nothing will start these any more, and their owner let go of them.
  for (Action* gone : released) delete gone;
}

void Action::AppendAction(Action* action, Action* next) {
  if (!IsLive(action) || !IsLive(next)) return;
  // An action that has finished, or that nothing will ever start, would
  // never start `next`: it stays where it is.
  if (action->place_ == Place::kFinished || action->place_ == Place::kNowhere) return;
  // Appending an action to itself, or to an action that waits on it, would
  // make a loop that never starts.
  if (WaitsOn(action, next)) return;
  next->Detach();
  action->end_actions.push_back(next);
  next->where_ = std::prev(action->end_actions.end());
  next->place_ = Place::kWaiting;
  next->waiting_on_ = action;
}

bool Action::WaitsOn(const Action* action, const Action* next) {
  // Whether `next` stands on the chain from `action` up the actions it waits
  // on, or (the same) `action` among the actions that wait on `next`,
  // directly or down a chain. Both are searched a step at a time in turn, so
  // the answer costs twice the smaller of the two: appending a new action to
  // the end of a long chain, or a long chain to a new action, takes constant
  // time.
  if (action == next) return true;
  const Action* up = action->waiting_on_;
  std::vector<const Action*> below{next};  // reached from `next`, in the order reached
  std::size_t node = 0;                    // the one whose waiting actions are being read
  auto it = next->end_actions.begin();
  for (;;) {
    // One step up.
    if (up == nullptr) return false;  // the whole chain above `action` seen
    if (up == next) return true;
    up = up->waiting_on_;
    // One step down (passing actions that nothing waits on, each once).
    while (it == below[node]->end_actions.end()) {
      if (++node == below.size()) return false;  // everything below `next` seen
      it = below[node]->end_actions.begin();
    }
    const Action* w = *it++;
    if (w == action) return true;
    below.push_back(w);
  }
}

void Action::EndAction(Action* action) {
  if (!IsLive(action)) return;
  if (action->endact == 0) action->endact = 2;
}

void Action::FreeAction(Action* action) {
  if (!IsLive(action)) return;
  action->act = 0;
  // A running action finishes at its next update, and a waiting one when it
  // starts. A finished one goes now, and so does one that stands nowhere
  // (its predecessor was deleted): nothing would ever finish it.
  if (action->place_ == Place::kFinished || action->place_ == Place::kNowhere) {
    action->Detach();
    delete action;
  }
}

void Action::ReleaseAction(Action* action) {
  if (!IsLive(action)) return;
  action->released_ = true;
  FreeAction(action);
}

void Action::ForgetEntities() {
  ent_hold_.Release();
  target_hold_.Release();
  ent = nullptr;
  target = nullptr;
  act = 0;
}
