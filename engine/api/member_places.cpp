// Where the members served by address lie inside their objects, expanded
// from the member catalogues alongside the accessors (accessors*.cpp), so
// that both read the same member for each number.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/api/binding.h"
#include "engine/animation/bone.h"
#include "engine/core/brush.h"
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/light.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"

namespace {

// Whether binding::Address answers a place inside the object for a member
// of type M: a plain value, an embedded object without storage of its own,
// or a fixed array of such; not a pointer (Address answers what it points
// at) nor a growable array (Address answers its storage).
template <class M>
constexpr bool kInside = std::is_array_v<M> ? kInside<std::remove_extent_t<M>>
                                            : !std::is_pointer_v<M> && !requires(M& m) { m.data(); };

template <class M>
constexpr std::int32_t Place(std::size_t offset) {
  return kInside<M> ? static_cast<std::int32_t>(offset) : -1;
}

}  // namespace

// The engine classes are polymorphic, so offsetof is only conditionally
// supported for them; GCC gives the member's offset for every class without
// virtual bases, which none of these has.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define QV_PLACE(cls, number, name) \
  case number:                      \
    return Place<decltype(cls::name)>(offsetof(cls, name));

extern "C" {

std::int32_t qvEntityMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvMeshMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvSurfaceMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvBrushMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvBoneMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvSpriteMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvCameraMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

std::int32_t qvLightMemberPlace(int member_no) {
  switch (member_no) {
#define QV_BytePtr QV_PLACE
#define QV_IntPtr QV_PLACE
#define QV_FloatPtr QV_PLACE
#define QV_IntArrayPtr QV_PLACE
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/expand.inc"
    default:
      return -1;
  }
}

}  // extern "C"

#undef QV_PLACE
#pragma GCC diagnostic pop
