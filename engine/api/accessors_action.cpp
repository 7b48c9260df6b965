// Members of scripted actions by member number, expanded from the member
// catalogue (engine/api/members/action.inc).
#include "engine/api/binding.h"
#include "engine/api/member_access.h"
#include "engine/collision/action.h"

using binding::Address;

extern "C" {

// Answers the address of the action's int member with this catalogue number. Any number that the
// action catalogue does not list as an int member reaches the default and answers null.
std::int32_t* qvActionIntPtr(Action* action, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(action->name);
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Same lookup for float members, with null for every other number.
float* qvActionFloatPtr(Action* action, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(action->name);
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Entity members are looked up the same way; unmatched numbers answer null.
Entity* qvActionEntityObj(Action* action, int member_no) {
  switch (member_no) {
#define QV_EntityObj(cls, number, name) case number: return Address(action->name);
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

}  // extern "C"
