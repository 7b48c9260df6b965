// TShadowObject: the wrapper of a stencil shadow cast by a mesh. It binds
// the shadow's counters and flags (cnt_tris, Render, Static, VCreated),
// holds the caster's wrapper (Parent) and the volume mesh's (ShadowMesh),
// and, as type-level data, points at the shadow class's statics (volume
// length, caps, the light position, the stencil value and the shadow
// colour) and mirrors the engine's shadow list in shadow_list.
//
// Ownership: a shadow wrapper is held by shadow_map, shadow_list and the
// application; it holds the wrappers of its caster and volume mesh. The
// engine frees the volume mesh with the shadow; a shadow whose caster was
// freed leaves the engine's list and forgets the caster, and one whose
// volume was freed (clearing the world) forgets the volume: FreeShadow reads
// both from the engine when it runs, so it never touches either again.
//
// Calls on a freed or unbound wrapper
// do nothing and answer 0 or Null.
#pragma once

#include <cstdint>

#include "engine/api/quarvel.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TCamera;
class TMesh;
class TSurface;

class TShadowObject : public Wrapper, public FamilyOps<TShadowObject, ShadowObject> {
 public:
  using Engine = ShadowObject;

  // ---- Fields, in declaration order -------------------------------------------
  Ref<TMesh> Parent;            // the existing wrapper of the caster
  std::int32_t* cnt_tris = nullptr;
  Ref<TMesh> ShadowMesh;        // the volume mesh's wrapper, made when it has none
  Ref<TSurface> ShadowVolume;   // never bound
  std::uint8_t* Render = nullptr;
  std::uint8_t* Static = nullptr;
  std::uint8_t* VCreated = nullptr;

  // ---- Globals: the shadow class's statics, bound by InitGlobals ------------------
  static inline std::uint8_t* top_caps = nullptr;    // 10
  // n: the light positions times n + 1 (lights pushed away from the world's
  // origin, so rays nearly parallel) and no far caps; 0 by default.
  static inline std::int32_t* parallel = nullptr;    // 11
  static inline std::int32_t* midStencilVal = nullptr;  // 15
  static inline float* VolumeLength = nullptr;       // 9
  static inline float* light_x = nullptr;            // 12
  static inline float* light_y = nullptr;            // 13
  static inline float* light_z = nullptr;            // 14
  static inline float* ShadowRed = nullptr;          // 16
  static inline float* ShadowGreen = nullptr;        // 17
  static inline float* ShadowBlue = nullptr;         // 18
  static inline float* ShadowAlpha = nullptr;        // 19
  // The mirror of the engine's shadow list (cursor: shadow_list().cursor).
  static MirrorOf<TShadowObject>& shadow_list();

  static FamilyMap& Family();
  ShadowObject* shadow() const { return exists == 1 ? LiveAs<ShadowObject>() : nullptr; }

  // ---- Methods ----------------------------------------------------------------
  TShadowObject() = default;
  ~TShadowObject() override = default;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  static void InitGlobals();
  void InitFields() override;
  static void DebugGlobals(int debug_subs, int debug_level);
  void DebugFields(int debug_subs, int debug_level) override;
  // The single append to shadow_list after the engine listed one shadow.
  static void AddList_(WrapperList& list);
  // The full copy of shadow_list; any other list is emptied.
  static void CopyList_(WrapperList& list);
  // The volume is built again at the next shadow update.
  int ResetShadow();
  // A shadow of the mesh (static: built once); Null for a Null mesh.
  static Ref<TShadowObject> CreateShadow(const Ref<TMesh>& mesh, int static_flag);
  // Frees the engine shadow and its volume mesh once; their wrappers leave
  // shadow_list, entity_list and the maps.
  int FreeShadow();
  static int ShadowInit();
  // Takes every shadow of the mesh out of the engine's shadow list; the
  // mirror is copied again.
  int RemoveShadowfromMesh(const Ref<TMesh>& mesh);
  static int Update(const Ref<TCamera>& camera);
  static int RenderVolume();
  int UpdateAnim();
  int Init();
  int InitShadow();
  int UpdateCaster();
  static int ShadowRenderWorldZFail();

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
