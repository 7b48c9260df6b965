// TLight: the wrapper of an engine Light (at most eight exist). Besides the
// entity's members it binds the light's type, colour, range and cone,
// mirrors the engine's light array in light_list, and saves and restores
// the GL parameters of the lights in use (GetLightValues, SetLightValues).
#pragma once

#include <cstdint>

#include "wrapper/scene/entity.h"

namespace quarvel {

class TLight : public TEntity {
 public:
  std::uint8_t* cast_shadow = nullptr;
  std::uint8_t* light_type = nullptr;
  float* Range = nullptr;  // what the engine stores for the range: its reciprocal
  float* red = nullptr;
  float* green = nullptr;
  float* blue = nullptr;
  float* inner_ang = nullptr;
  float* outer_ang = nullptr;

  // Pointers to the engine's Light statics (bound by InitGlobals).
  static inline std::int32_t* light_no = nullptr;
  static inline std::int32_t* no_lights = nullptr;
  static inline std::int32_t* max_lights = nullptr;
  static inline std::int32_t* gl_light = nullptr;  // the table of eight GL light names
  // Mirror of the engine's light array (cursor light_list().cursor).
  static MirrorOf<TLight>& light_list();

  // The saved GL light parameters: array k holds, for GL light i, the
  // kLightSaveCounts[k] values of parameter kLightSaveParams[k] in
  // light_save[k][i][0 ...].
  static constexpr int kLightSaveArrays = 10;
  static constexpr int kLightSaveRows = 8;
  static constexpr unsigned kLightSaveParams[kLightSaveArrays] = {
      0x1200, 0x1201, 0x1202, 0x1203, 0x1204, 0x1205, 0x1206, 0x1207, 0x1208, 0x1209};
  static constexpr int kLightSaveCounts[kLightSaveArrays] = {4, 4, 4, 4, 3, 1, 1, 1, 1, 1};
  static inline float light_save[kLightSaveArrays][kLightSaveRows][4] = {};

  Light* light() const { return static_cast<Light*>(entity()); }

  TLight();
  ~TLight() override;
  static void InitGlobals();
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // TEntity's single append, then light_list's.
  static void AddList_(WrapperList& list);
  // light_list's full copy; other lists as TEntity copies them.
  static void CopyList_(WrapperList& list);
  void FreeEntity() override;
  Ref<TEntity> CopyEntity(const Ref<TEntity>& new_parent) override;
  void Update() override;

  // Methods after those of TEntity.
  static Ref<TLight> CreateObject(Entity* address);
  static void DebugGlobals(int debug_subs, int debug_level);
  // Reads the ten parameters of GL lights 0 to no_lights - 1 into light_save.
  static void GetLightValues();
  // Writes them back from light_save.
  static void SetLightValues();
  // A new engine light, wrapped; Null when eight lights exist already.
  static Ref<TLight> CreateLight(int type, const Ref<TEntity>& parent);
  void LightRange(float range);
  void LightColor(float red_value, float green_value, float blue_value);
  void LightConeAngles(float inner, float outer);

  // Also takes the wrapper out of its kind's global mirror.
  void FreeEntityList() override;

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
