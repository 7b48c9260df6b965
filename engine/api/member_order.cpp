// Compile-time checks of the member catalogues (engine/api/members): in each,
// the numbers rise line by line, and the data members lie in the object in
// the catalogue's order, so the numbers follow declaration order. (Statics
// have no place in the object; their lines are checked by number only.)
#include <cstddef>
#include <initializer_list>

#include "engine/collision/action.h"
#include "engine/collision/collision_data.h"
#include "engine/collision/pick.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/animation/animation_keys.h"
#include "engine/animation/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/dds.h"
#include "engine/material/texture.h"
#include "engine/render/shadow_object.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "engine/special/terrain.h"

namespace {

// Returns true when the list strictly increases. An empty or one-item list passes and any repeat
// fails, so {0, 4, 4} is false while {0, 4, 8} is true.
constexpr bool Rising(std::initializer_list<std::size_t> values) {
  // first skips the comparison for the opening item, so a list may start at any value, 0 included.
  bool first = true;
  std::size_t previous = 0;
  for (std::size_t v : values) {
    // Using <= rather than < makes two equal numbers, or two members at the same offset, a
    // failure.
    if (!first && v <= previous) return false;
    first = false;
    previous = v;
  }
  // Reached only when no neighbouring pair was out of order.
  return true;
}

// Most of these classes have virtual functions, so they are not
// standard-layout; GCC still gives the offset of a member of a class without
// virtual bases, which is all the order check needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/expand.inc"
}), "action.inc: the member numbers must rise line by line");
// offsetof yields each catalogued data member's byte offset in cls. Strictly rising offsets mean
// the catalogue lists members in the order the class declares them, so moving a member in only one
// of the two places stops the build.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/expand.inc"
}), "action.inc: the data members must stand in declaration order");

// The number list takes plain members, statics and each element entry of a static array alike, so
// numbers must keep rising across all three kinds.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/expand.inc"
}), "animation_keys.inc: the member numbers must rise line by line");
// Only QV_MEMBER is defined for the offset lists, since offsetof cannot be applied to a static
// member.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/expand.inc"
}), "animation_keys.inc: the data members must stand in declaration order");

// A line copied without renumbering shows up here: numbers 4, 7, 6 fail at 6, and 4, 7, 7 fail at
// the second 7.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/batch_sprite.inc"
#include "engine/api/members/expand.inc"
}), "batch_sprite.inc: the member numbers must rise line by line");
// A name that is not a data member of cls, or that is a bit-field, makes offsetof ill-formed, so
// such a line stops the build here instead of passing.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/batch_sprite.inc"
#include "engine/api/members/expand.inc"
}), "batch_sprite.inc: the data members must stand in declaration order");

// Gaps are allowed, so 0, 2, 9 passes: only the order is checked, not that the numbers are
// consecutive.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/batch_sprite_mesh.inc"
#include "engine/api/members/expand.inc"
}), "batch_sprite_mesh.inc: the member numbers must rise line by line");
// Offsets need not start at 0; only the rise between neighbouring lines matters.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/batch_sprite_mesh.inc"
#include "engine/api/members/expand.inc"
}), "batch_sprite_mesh.inc: the data members must stand in declaration order");

// Each catalogue is checked on its own, so numbers only have to rise within bone.inc, not across
// catalogues.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
}), "bone.inc: the member numbers must rise line by line");
// If the class declares two catalogued members in the opposite order to bone.inc, the later line
// has the smaller offset and this assert fires.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
}), "bone.inc: the data members must stand in declaration order");

// brush.inc's numbers, statics included, must rise strictly; nothing else about them is checked
// here.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
}), "brush.inc: the member numbers must rise line by line");
// An array member contributes only its starting offset, one entry like any other member.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
}), "brush.inc: the data members must stand in declaration order");

// Element entries from QV_STATIC_AT carry their own numbers, so a static array of three elements
// takes three rising numbers in this list.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
}), "camera.inc: the member numbers must rise line by line");
// A member moved in camera.inc or in the class makes the offsets fall, and the error names
// camera.inc.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
}), "camera.inc: the data members must stand in declaration order");

// A catalogue with a single line passes this check trivially.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/collision_pivots.inc"
#include "engine/api/members/expand.inc"
}), "collision_pivots.inc: the member numbers must rise line by line");
// A catalogue with no data-member lines gives an empty list, which Rising accepts.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/collision_pivots.inc"
#include "engine/api/members/expand.inc"
}), "collision_pivots.inc: the data members must stand in declaration order");

// The error text names the catalogue to edit when entity.inc's numbers fall or repeat.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
}), "entity.inc: the member numbers must rise line by line");
// Two lines naming the same member give equal offsets, which also fails.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
}), "entity.inc: the data members must stand in declaration order");

// Every line in global.inc contributes its number here, whether it is a member, a static or an
// element entry.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/global.inc"
#include "engine/api/members/expand.inc"
}), "global.inc: the member numbers must rise line by line");
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/global.inc"
#include "engine/api/members/expand.inc"
}), "global.inc: the data members must stand in declaration order");

// Reordering lines in light.inc without renumbering them fails here even when the class is
// unchanged.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/expand.inc"
}), "light.inc: the member numbers must rise line by line");
// Renumbering light.inc without moving members leaves this check passing.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/expand.inc"
}), "light.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/matrix.inc"
#include "engine/api/members/expand.inc"
}), "matrix.inc: the member numbers must rise line by line");
// Matrix offsets: the catalogue must follow Matrix's declaration order.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/matrix.inc"
#include "engine/api/members/expand.inc"
}), "matrix.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
}), "mesh.inc: the member numbers must rise line by line");
// Mesh offsets: the catalogue must match the class member by member in order.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
}), "mesh.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/pick.inc"
#include "engine/api/members/expand.inc"
}), "pick.inc: the member numbers must rise line by line");
// offsetof takes the class from each line's cls argument.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/pick.inc"
#include "engine/api/members/expand.inc"
}), "pick.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/quaternion.inc"
#include "engine/api/members/expand.inc"
}), "quaternion.inc: the member numbers must rise line by line");
// Quaternion offsets; listing its members out of declaration order fails here.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/quaternion.inc"
#include "engine/api/members/expand.inc"
}), "quaternion.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
}), "shadow_object.inc: the member numbers must rise line by line");
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/expand.inc"
}), "shadow_object.inc: the data members must stand in declaration order");

// Comparing neighbours is enough, because a strict rise between each pair orders the whole list.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/expand.inc"
}), "sprite.inc: the member numbers must rise line by line");
// Sprite offsets of 8, 16, 12 would fail at 12, the third data-member line.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/expand.inc"
}), "sprite.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
}), "surface.inc: the member numbers must rise line by line");
// A member added to the class but not to surface.inc does not affect this check, since only listed
// members are compared.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
}), "surface.inc: the data members must stand in declaration order");

// A gap left by a removed line in terrain.inc is fine; a repeated number is not.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/expand.inc"
}), "terrain.inc: the member numbers must rise line by line");
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/expand.inc"
}), "terrain.inc: the data members must stand in declaration order");

// texture.inc numbers 10, 11, 11 would fail at the second 11.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
}), "texture.inc: the member numbers must rise line by line");
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/expand.inc"
}), "texture.inc: the data members must stand in declaration order");

static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#define QV_STATIC(cls, number, kind, name) number,
#define QV_STATIC_AT(cls, number, kind, name, i) number,
#define QV_CATALOGUE "engine/api/members/vector.inc"
#include "engine/api/members/expand.inc"
}), "vector.inc: the member numbers must rise line by line");
// Moving a Vector data member in its class needs the matching move in vector.inc.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#define QV_CATALOGUE "engine/api/members/vector.inc"
#include "engine/api/members/expand.inc"
}), "vector.inc: the data members must stand in declaration order");

// dds_members.inc is included directly, without QV_CATALOGUE or expand.inc, and only QV_MEMBER is
// defined for its number list, unlike the others.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) number,
#include "engine/material/dds_members.inc"
}), "dds_members.inc: the member numbers must rise line by line");
// The same file again, this time expanding each line to the member's offset in its class.
static_assert(Rising({
#define QV_MEMBER(cls, number, kind, name) offsetof(cls, name),
#include "engine/material/dds_members.inc"
}), "dds_members.inc: the data members must stand in declaration order");

#pragma GCC diagnostic pop

}  // namespace
