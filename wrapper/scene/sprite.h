// TSprite: the wrapper of an engine Sprite, a camera-facing quad mesh. Its
// own members are the angle, scale, handle, view mode and render mode.
#pragma once

#include <cstdint>
#include <string>

#include "wrapper/scene/mesh.h"

namespace quarvel {

class TSprite : public TMesh {
 public:
  // ---- Fields after TMesh's, in declaration order -----------------------------
  float* angle = nullptr;
  float* scale_x = nullptr;
  float* scale_y = nullptr;
  float* handle_x = nullptr;
  float* handle_y = nullptr;
  std::int32_t* view_mode = nullptr;
  std::int32_t* render_mode = nullptr;

  // The engine sprite; null once freed and for a wrapper of an entity that
  // is no sprite (whose sprite members stay unbound).
  Sprite* sprite() const { return dynamic_cast<Sprite*>(mesh()); }

  // ---- Methods --------------------------------------------------------------------
  TSprite();
  ~TSprite() override;
  // Always a new sprite wrapper for the address (Null for 0).
  static Ref<TSprite> CreateObject(Entity* address);
  // A bare sprite (no quad, no parent, in no list), wrapped.
  static Ref<TSprite> NewSprite();
  void SpriteRenderMode(int mode);
  static Ref<TSprite> CreateSprite(const Ref<TEntity>& parent);
  static Ref<TSprite> LoadSprite(const std::string& file, int flags, const Ref<TEntity>& parent);
  void RotateSprite(float angle_value);
  void ScaleSprite(float x_scale, float y_scale);
  void HandleSprite(float x, float y);
  void SpriteViewMode(int mode);
  void SpriteTexCoords(int x, int y, int width, int height, int tex_width, int tex_height,
                       int coord_set);
  void SpriteVertexColor(int vertex, float red, float green, float blue);

  // Overrides.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
