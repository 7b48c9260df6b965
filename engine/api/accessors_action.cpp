// Members of scripted actions by member number.
#include "engine/api/binding.h"
#include "engine/collision/action.h"

extern "C" {

std::int32_t* qvActionIntPtr(Action* action, int member_no) {
  switch (member_no) {
    case 2: return &action->act;
    case 11: return &action->endact;
    case 12: return &action->lifetime;
    default: return nullptr;
  }
}

float* qvActionFloatPtr(Action* action, int member_no) {
  switch (member_no) {
    case 5: return &action->rate;
    case 6: return &action->a;
    case 7: return &action->b;
    case 8: return &action->c;
    default: return nullptr;
  }
}

Entity* qvActionEntityObj(Action* action, int member_no) {
  if (member_no == 3) return action->ent;
  if (member_no == 4) return action->target;
  return nullptr;
}

}  // extern "C"
