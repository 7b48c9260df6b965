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

extern "C" {

#define QV_PLACE_FUNCTION qvEntityMemberPlace
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvMeshMemberPlace
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvSurfaceMemberPlace
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvBrushMemberPlace
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvBoneMemberPlace
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvSpriteMemberPlace
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvCameraMemberPlace
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/places.inc"

#define QV_PLACE_FUNCTION qvLightMemberPlace
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/places.inc"

}  // extern "C"

#pragma GCC diagnostic pop
