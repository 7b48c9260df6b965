// Members of entities, cameras, lights and brushes by member number, the
// entity's child list, strings in and out, and the small value objects. The
// tables are expanded from the member catalogues (engine/api/members).
#include <string>

#include "engine/api/binding.h"
#include "engine/api/binding_cursor.h"
#include "engine/api/member_access.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/light.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"

namespace {

using binding::Address;

// Maps a list number from the entity catalogue to the EntityList member it names, with one case
// label per QV_ChildList entry. A number with no entry answers null, which every list function
// below treats as no list.
EntityList* ChildList(Entity* e, int list_no) {
  switch (list_no) {
#define QV_ChildList(cls, number, name) case number: return &e->name;
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// ---- Entity ------------------------------------------------------------------

std::int32_t* qvEntityIntPtr(Entity* e, int member_no) {
  // Each QV_IntPtr entry of the entity catalogue expands into one case that answers that int
  // member through Address. Member numbers with no entry fall to default and answer null.
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(e->name);
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// The same dispatch for float members; an unknown number answers null.
float* qvEntityFloatPtr(Entity* e, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(e->name);
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Matrix members by number from the same catalogue, with null for a number that has no
// QV_MatrixObj entry.
Matrix* qvEntityMatrixObj(Entity* e, int member_no) {
  switch (member_no) {
#define QV_MatrixObj(cls, number, name) case number: return Address(e->name);
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Brush* qvEntityBrushObj(Entity* e, int member_no) {
  switch (member_no) {
#define QV_BrushObj(cls, number, name) case number: return Address(e->name);
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Entity* qvEntityParentObj(Entity* e, int member_no) {
  switch (member_no) {
#define QV_ParentObj(cls, number, name) case number: return Address(e->name);
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Answers the member's own character buffer. By std::string rules it stays valid only until that
// string changes (for instance through qvEntitySetString) or the entity is freed, so a caller that
// keeps the text must copy it first.
const char* qvEntityString(Entity* e, int member_no) {
  switch (member_no) {
#define QV_String(cls, number, name) case number: return e->name.c_str();
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

void qvEntitySetString(Entity* e, int member_no, const char* text) {
  // A null text leaves every member as it was.
  if (text == nullptr) return;
  // The text is copied into a local string once, before the member is chosen, and that string is
  // then moved into the member. With an unknown member number the copy is simply dropped.
  std::string value(text);
  switch (member_no) {
#define QV_String(cls, number, name) case number: e->name = std::move(value); break;
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      break;
  }
}

// A list number that names no list counts as empty; the size is narrowed to int32 for the binding.
std::int32_t qvEntityListSize(Entity* e, int list_no) {
  const EntityList* l = ChildList(e, list_no);
  return l != nullptr ? static_cast<std::int32_t>(l->size()) : 0;
}

// Answers the list's changes() count, or 0 when the number names no list.
std::uint64_t qvEntityListChanges(Entity* e, int list_no) {
  const EntityList* l = ChildList(e, list_no);
  return l != nullptr ? l->changes() : 0;
}

Entity* qvEntityListItem(Entity* e, int list_no, std::int32_t* cursor) {
  const EntityList* l = ChildList(e, list_no);
  // An unknown list number answers null and leaves the cursor untouched; otherwise binding::ItemOf
  // picks the item by the cursor.
  if (l == nullptr) return nullptr;
  return binding::ItemOf(*l, cursor);
}

// Appends child to the named list as given: its parent field is not set here, and an unknown list
// number does nothing.
void qvEntityListAdd(Entity* e, int list_no, Entity* child) {
  if (EntityList* l = ChildList(e, list_no)) l->push_back(child);
}

void qvEntityListRemove(Entity* e, int list_no, Entity* child) {
  EntityList* l = ChildList(e, list_no);
  // An unknown list number returns before anything is removed or any parent is cleared.
  if (l == nullptr) return;
  l->Remove(child);
  // An own child taken out is no longer freed with its parent: it must not
  // keep pointing at it.
  if (child != nullptr && child->parent == e) child->parent = nullptr;
}

// ---- Camera ------------------------------------------------------------------

std::uint8_t* qvCameraBytePtr(Camera* c, int member_no) {
  // Camera members come from the camera catalogue. Byte, int and float members each have their own
  // table, and a number missing from the table of the kind asked for answers null.
  switch (member_no) {
#define QV_BytePtr(cls, number, name) case number: return Address(c->name);
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

std::int32_t* qvCameraIntPtr(Camera* c, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(c->name);
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvCameraFloatPtr(Camera* c, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(c->name);
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// ---- Light -------------------------------------------------------------------

std::uint8_t* qvLightBytePtr(Light* l, int member_no) {
  // Light members follow the same scheme with the light catalogue.
  switch (member_no) {
#define QV_BytePtr(cls, number, name) case number: return Address(l->name);
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvLightFloatPtr(Light* l, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(l->name);
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// ---- Brush -------------------------------------------------------------------

std::int32_t* qvBrushIntPtr(Brush* b, int member_no) {
  switch (member_no) {
#define QV_IntPtr(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Only a pointer comes back for an int-array member, so the caller must know the array's length.
std::int32_t* qvBrushIntArrayPtr(Brush* b, int member_no) {
  switch (member_no) {
#define QV_IntArrayPtr(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvBrushFloatPtr(Brush* b, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(b->name);
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

Texture* qvBrushTextureObj(Brush* b, int member_no, int index) {
  // The index is checked against Brush::kMaxTextures before any slot is read; for example -1 or
  // kMaxTextures answers null.
  if (index < 0 || index >= Brush::kMaxTextures) return nullptr;
  switch (member_no) {
// Answers the texture held in the slot, which may itself be null, not the slot's address.
#define QV_TextureSlots(cls, number, name) case number: return b->name[index];
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

const char* qvBrushString(Brush* b, int member_no) {
  switch (member_no) {
#define QV_String(cls, number, name) case number: return b->name.c_str();
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// Unlike qvEntitySetString, the text is assigned straight from the caller's pointer; a null text
// or an unknown member number changes nothing.
void qvBrushSetString(Brush* b, int member_no, const char* text) {
  if (text == nullptr) return;
  switch (member_no) {
#define QV_String(cls, number, name) case number: b->name = text; break;
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      break;
  }
}

// ---- Value objects -----------------------------------------------------------

float* qvMatrixFloatPtr(Matrix* m, int member_no) {
  // Matrix, vector and quaternion fields by number, each from its own catalogue; unknown numbers
  // answer null.
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(m->name);
#define QV_CATALOGUE "engine/api/members/matrix.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvVectorFloatPtr(Vector* v, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(v->name);
#define QV_CATALOGUE "engine/api/members/vector.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

float* qvQuaternionFloatPtr(Quaternion* q, int member_no) {
  switch (member_no) {
#define QV_FloatPtr(cls, number, name) case number: return Address(q->name);
#define QV_CATALOGUE "engine/api/members/quaternion.inc"
#include "engine/api/members/expand.inc"
    default:
      return nullptr;
  }
}

// New value objects with default contents, made with new; nothing here keeps a reference to them
// or frees them.
Matrix* qvNewMatrix() { return new Matrix(); }

Vector* qvNewVector() { return new Vector(); }

Quaternion* qvNewQuaternion() { return new Quaternion(); }

}  // extern "C"
