/*
 * Wraps an engine sprite, whose seven own members are bound as pointers through one shared member
 * table after TMesh's fields. The factories create or load the engine sprite and wrap the address
 * in a new TSprite. Each sprite command forwards to the engine only when sprite() resolves, so a
 * wrapper of a non-sprite entity ignores them. CopyEntity records the pickable count before
 * copying so the copy can be wrapped by its kind and pick_list caught up.
 */
#include "wrapper/scene/sprite.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/scene/pick.h"

namespace quarvel {

namespace {

// Built once, on first use; each row pairs a wrapper field with the engine accessor and member id
// that Bind uses to fill it and Clear uses to null it.
const MemberTable<TSprite, Sprite>& SpriteMembers() {
  static const MemberTable<TSprite, Sprite> table(qvSpriteMemberPlace, {
      {&TSprite::angle, qvSpriteFloatPtr, qv::Sprite::angle},
      {&TSprite::scale_x, qvSpriteFloatPtr, qv::Sprite::scale_x},
      {&TSprite::scale_y, qvSpriteFloatPtr, qv::Sprite::scale_y},
      {&TSprite::handle_x, qvSpriteFloatPtr, qv::Sprite::handle_x},
      {&TSprite::handle_y, qvSpriteFloatPtr, qv::Sprite::handle_y},
      {&TSprite::view_mode, qvSpriteIntPtr, qv::Sprite::view_mode},
      {&TSprite::render_mode, qvSpriteIntPtr, qv::Sprite::render_mode},
  });
  return table;
}

Entity* Inst(const Ref<TEntity>& w) { return InstanceAs<Entity>(w); }

}  // namespace

TSprite::TSprite() { LogNew("TSprite"); }

TSprite::~TSprite() { LogDel("TSprite"); }

Ref<TSprite> TSprite::CreateObject(Entity* address) { return NewWrapper<TSprite>(address); }

Ref<TSprite> TSprite::NewSprite() { return CreateObject(qvNewSprite()); }

Ref<TSprite> TSprite::CreateSprite(const Ref<TEntity>& parent) {
  return CreateObject(qvCreateSprite(Inst(parent)));
}

Ref<TSprite> TSprite::LoadSprite(const std::string& file, int flags, const Ref<TEntity>& parent) {
  return CreateObject(qvLoadSprite(file.c_str(), flags, Inst(parent)));
}

// Base fields are bound first; with no engine sprite, the sprite pointers stay null.
void TSprite::InitFields() {
  TMesh::InitFields();
  Sprite* s = sprite();
  if (s == nullptr) return;
  SpriteMembers().Bind(*this, s);
}

// This runs in reverse order to InitFields: the sprite pointers are cleared before the base
// releases its own.
void TSprite::ReleaseFields() {
  SpriteMembers().Clear(*this);
  TMesh::ReleaseFields();
}

Ref<TEntity> TSprite::CopyEntity(const Ref<TEntity>& new_parent) {
  Entity* e = entity();
  if (e == nullptr) return nullptr;
  // The size is read before the copy, because the copy may append pickable entities to the engine
  // list that pick_list must then catch up on.
  const std::int32_t pickable_before = TPick::EngineSize();
  return Copied(WrapMeshByKind(qvCopyEntity(e, Inst(new_parent))), pickable_before);
}

// This and the other sprite commands do nothing when sprite() is null.
void TSprite::SpriteRenderMode(int mode) {
  if (Sprite* s = sprite()) qvSpriteRenderMode(s, mode);
}

void TSprite::RotateSprite(float angle_value) {
  if (Sprite* s = sprite()) qvRotateSprite(s, angle_value);
}

void TSprite::ScaleSprite(float x_scale, float y_scale) {
  if (Sprite* s = sprite()) qvScaleSprite(s, x_scale, y_scale);
}

void TSprite::HandleSprite(float x, float y) {
  if (Sprite* s = sprite()) qvHandleSprite(s, x, y);
}

void TSprite::SpriteViewMode(int mode) {
  if (Sprite* s = sprite()) qvSpriteViewMode(s, mode);
}

void TSprite::SpriteTexCoords(int x, int y, int width, int height, int tex_width,
                              int tex_height, int coord_set) {
  if (Sprite* s = sprite())
    qvSpriteTexCoords(s, x, y, width, height, tex_width, tex_height, coord_set);
}

void TSprite::SpriteVertexColor(int vertex, float red, float green, float blue) {
  if (Sprite* s = sprite()) qvSpriteVertexColor(s, vertex, red, green, blue);
}

// The fields are dumped before the base's, and the base is dumped only when the writer allows it.
void TSprite::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Sprite instance: ", *this);
  dump.Int("view_mode", view_mode);
  dump.Int("render_mode", render_mode);
  dump.Float("angle", angle);
  dump.Float("scale_x", scale_x);
  dump.Float("scale_y", scale_y);
  dump.Float("handle_x", handle_x);
  dump.Float("handle_y", handle_y);
  dump.End();
  if (dump.ContinueToBase()) TMesh::DebugFields(dump.subs(), dump.level());
}

}  // namespace quarvel
