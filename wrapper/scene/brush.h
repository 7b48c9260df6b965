// TBrush: the wrapper of an engine Brush (a surface material): colour,
// alpha, shininess, blend mode, effects, the per-layer cached frames and the
// eight texture slots. Brushes made through the wrapper (CreateBrush,
// LoadBrush, Copy and the brushes answered for entities and surfaces) stand
// in the engine's brush list, which brush_list mirrors; the brushes
// embedded in entities and surfaces are wrapped on demand by their owners'
// wrappers and stand in no list.
//
// Ownership: a brush wrapper is held by brush_map, brush_list, the entity
// or surface wrapper whose brush it is, and the application. It holds the
// wrappers of its texture slots.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0, Null or "".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/api/quarvel.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TEntity;
class TSurface;

class TBrush : public Wrapper, public FamilyOps<TBrush, Brush> {
 public:
  using Engine = Brush;
  static constexpr int kSlots = 8;

  // ---- Fields, in declaration order -------------------------------------------
  std::int32_t* no_texs = nullptr;
  const char* name = nullptr;
  float* red = nullptr;
  float* green = nullptr;
  float* blue = nullptr;
  float* alpha = nullptr;
  float* shine = nullptr;
  std::int32_t* blend = nullptr;
  std::int32_t* fx = nullptr;
  std::int32_t* cache_frame = nullptr;  // the first of eight, one per layer
  // The texture wrappers (tex_map) of the eight layers; Null where empty.
  std::array<Ref<Wrapper>, kSlots> tex;

  // ---- Globals --------------------------------------------------------------------
  // The mirror of the engine's brush list (cursor: brush_list().cursor).
  static MirrorOf<TBrush>& brush_list();
  static FamilyMap& Family();
  Brush* brush() const { return LiveAs<Brush>(); }

  // ---- Methods --------------------------------------------------------------------
  TBrush();
  ~TBrush() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // The single append to brush_list after the engine listed one brush.
  static void AddList_(WrapperList& list);
  // The full copy of brush_list; any other list is emptied.
  static void CopyList_(WrapperList& list);
  // Frees the textures of the filled slots, then binds the slots again to
  // what the engine brush holds afterwards.
  void FreeBrushTextures();
  std::string GetString(const char* member) const override;
  void SetString(const char* member, const std::string& text) override;
  // Colour and alpha 0-1, stored as given.
  void BrushGLColor(float red_value, float green_value, float blue_value, float alpha_value);
  // The custom blend factors (and blend mode 6).
  void BrushGLBlendFunc(int source_factor, int destination_factor);
  // The existing texture wrapper of a layer, or Null.
  Ref<Wrapper> GetBrushTexture(int layer);
  // Takes the brush out of brush_list and frees it; nothing the second time.
  void FreeBrush();
  static Ref<TBrush> CreateBrush(float red_value, float green_value, float blue_value);
  // Null when the texture file cannot be loaded.
  static Ref<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
  void BrushColor(float red_value, float green_value, float blue_value);
  void BrushAlpha(float alpha_value);
  void BrushShininess(float shininess);
  // Puts a texture wrapper (tex_map) into layer 0-7; other layers are ignored.
  void BrushTexture(const Ref<Wrapper>& texture, int frame, int layer);
  void BrushBlend(int blend_mode);
  void BrushFX(int effects);
  // A new listed copy of the entity's brush, wrapped.
  static Ref<TBrush> GetEntityBrush(const Ref<TEntity>& entity);
  // A new listed copy of the surface's brush, wrapped.
  static Ref<TBrush> GetSurfaceBrush(const Ref<TSurface>& surface);
  // A new listed copy of this brush, wrapped.
  Ref<TBrush> Copy();
  // 1 when the engine finds the two brushes equal (Null passes as null).
  static int CompareBrushes(const Ref<TBrush>& a, const Ref<TBrush>& b);

 protected:
  void ReleaseFields() override;

 private:
  // Each slot: the texture wrapper of the engine's slot, wrapped on demand.
  void BindSlots();
};

}  // namespace quarvel
