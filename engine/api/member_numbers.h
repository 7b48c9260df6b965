// The flat layer's class and member numbers by name, expanded from the
// member catalogues (engine/api/members/*.inc): qv::<class>::kClass is the
// class number (classes with statics only), qv::<class>::<member> the member
// number, element i of a static array numbered element by element is
// <member>_<i>.
//
//   qvGlobalIntPtr(qv::Global::kClass, qv::Global::width)
//   qvEntityFloatPtr(entity, qv::Entity::px)
#pragma once

namespace qv::Action {
#define QV_CATALOGUE "engine/api/members/action.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Action

namespace qv::AnimationKeys {
#define QV_CATALOGUE "engine/api/members/animation_keys.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::AnimationKeys

namespace qv::BatchSprite {
#define QV_CATALOGUE "engine/api/members/batch_sprite.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::BatchSprite

namespace qv::BatchSpriteMesh {
#define QV_CATALOGUE "engine/api/members/batch_sprite_mesh.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::BatchSpriteMesh

namespace qv::Bone {
#define QV_CATALOGUE "engine/api/members/bone.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Bone

namespace qv::Brush {
#define QV_CATALOGUE "engine/api/members/brush.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Brush

namespace qv::Camera {
#define QV_CATALOGUE "engine/api/members/camera.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Camera

namespace qv::CollisionPivots {
#define QV_CATALOGUE "engine/api/members/collision_pivots.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::CollisionPivots

namespace qv::Entity {
#define QV_CATALOGUE "engine/api/members/entity.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Entity

namespace qv::Global {
#define QV_CATALOGUE "engine/api/members/global.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Global

namespace qv::Light {
#define QV_CATALOGUE "engine/api/members/light.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Light

namespace qv::Matrix {
#define QV_CATALOGUE "engine/api/members/matrix.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Matrix

namespace qv::Mesh {
#define QV_CATALOGUE "engine/api/members/mesh.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Mesh

namespace qv::Pick {
#define QV_CATALOGUE "engine/api/members/pick.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Pick

namespace qv::Quaternion {
#define QV_CATALOGUE "engine/api/members/quaternion.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Quaternion

namespace qv::ShadowObject {
#define QV_CATALOGUE "engine/api/members/shadow_object.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::ShadowObject

namespace qv::Sprite {
#define QV_CATALOGUE "engine/api/members/sprite.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Sprite

namespace qv::Surface {
#define QV_CATALOGUE "engine/api/members/surface.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Surface

namespace qv::Terrain {
#define QV_CATALOGUE "engine/api/members/terrain.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Terrain

namespace qv::Texture {
#define QV_CATALOGUE "engine/api/members/texture.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Texture

namespace qv::Vector {
#define QV_CATALOGUE "engine/api/members/vector.inc"
#include "engine/api/members/numbers.inc"
}  // namespace qv::Vector
