// TAnimationKeys: the wrapper of one bone's key table: the frame count, the
// per-frame flags (1 position, 2 scale, 4 rotation) and the ten key arrays,
// bound as pointers into growable engine arrays. The resize operations
// answer the array's new address and store it in the matching field too.
//
// Array numbers (engine member numbers): 2 flags, 3-5 px, py, pz, 6-8 sx,
// sy, sz, 9-12 qw, qx, qy, qz.
//
// Ownership: a key-table wrapper is held by animkeys_map, by the wrapper of
// the bone whose table it is, and by the application. A table goes with its
// bone.
#pragma once

#include <cstdint>

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TBone;

class TAnimationKeys : public Wrapper, public FamilyOps<TAnimationKeys, AnimationKeys> {
 public:
  using Engine = AnimationKeys;

  // ---- Fields, in declaration order -------------------------------------------
  std::int32_t* frames = nullptr;
  std::int32_t* flags = nullptr;  // first element of the per-frame flags
  float* px = nullptr;            // first elements of the key arrays
  float* py = nullptr;
  float* pz = nullptr;
  float* sx = nullptr;
  float* sy = nullptr;
  float* sz = nullptr;
  float* qw = nullptr;
  float* qx = nullptr;
  float* qy = nullptr;
  float* qz = nullptr;

  static FamilyMap& Family();
  AnimationKeys* keys() const { return LiveAs<AnimationKeys>(); }

  // ---- Methods --------------------------------------------------------------------
  TAnimationKeys();
  ~TAnimationKeys() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // A new empty key table, wrapped; for a bone it becomes the bone's table
  // and the bone wrapper's keys field.
  static Ref<TAnimationKeys> NewAnimationKeys(const Ref<TBone>& bone);
  // The flags: their new address; null for any other number.
  std::int32_t* AnimationKeysIntArrayResize(int array_no, std::int32_t length);
  // A key value array (px ... qz): its new address; null otherwise.
  float* AnimationKeysFloatArrayResize(int array_no, std::int32_t length);
  // A new table with this one's keys, wrapped.
  Ref<TAnimationKeys> Copy();

 protected:
  void ReleaseFields() override;
};

}  // namespace quarvel
