// TAnimationKeys: binding, the array resizes, copies and the dump.
// NewAnimationKeys, which sets a bone wrapper's field, is with the bone
// wrapper (bone.cpp).
#include "wrapper/scene/animation_keys.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/dump_elements.h"

namespace quarvel {

namespace {

// Built once, on the first call. The table pairs each wrapper field with the engine getter and the
// array number that fill it, so InitFields, the float resize and ReleaseFields all bind or clear
// the same twelve fields.
const MemberTable<TAnimationKeys, AnimationKeys>& KeyMembers() {
  static const MemberTable<TAnimationKeys, AnimationKeys> table = {
      {&TAnimationKeys::frames, qvAnimationKeysIntPtr, qv::AnimationKeys::frames},
      {&TAnimationKeys::flags, qvAnimationKeysIntPtr, qv::AnimationKeys::flags},
      {&TAnimationKeys::px, qvAnimationKeysFloatPtr, qv::AnimationKeys::px},
      {&TAnimationKeys::py, qvAnimationKeysFloatPtr, qv::AnimationKeys::py},
      {&TAnimationKeys::pz, qvAnimationKeysFloatPtr, qv::AnimationKeys::pz},
      {&TAnimationKeys::sx, qvAnimationKeysFloatPtr, qv::AnimationKeys::sx},
      {&TAnimationKeys::sy, qvAnimationKeysFloatPtr, qv::AnimationKeys::sy},
      {&TAnimationKeys::sz, qvAnimationKeysFloatPtr, qv::AnimationKeys::sz},
      {&TAnimationKeys::qw, qvAnimationKeysFloatPtr, qv::AnimationKeys::qw},
      {&TAnimationKeys::qx, qvAnimationKeysFloatPtr, qv::AnimationKeys::qx},
      {&TAnimationKeys::qy, qvAnimationKeysFloatPtr, qv::AnimationKeys::qy},
      {&TAnimationKeys::qz, qvAnimationKeysFloatPtr, qv::AnimationKeys::qz},
  };
  return table;
}

}  // namespace

TAnimationKeys::TAnimationKeys() { LogNew("TAnimationKeys"); }

TAnimationKeys::~TAnimationKeys() { LogDel("TAnimationKeys"); }

FamilyMap& TAnimationKeys::Family() {
  static FamilyMap& map = FamilyMap::Of("animkeys_map");
  return map;
}

// Without an engine object the fields stay unbound and exists is left as it was; exists becomes 1
// only after the whole table has been bound.
void TAnimationKeys::InitFields() {
  AnimationKeys* k = keys();
  if (k == nullptr) return;
  KeyMembers().Bind(*this, k);
  exists = 1;
}

void TAnimationKeys::ReleaseFields() { KeyMembers().Clear(*this); }

// The engine may move the array when it resizes it, so the returned pointer is the new storage;
// for the flags array, the wrapper's flags field is read again from the engine.
std::int32_t* TAnimationKeys::AnimationKeysIntArrayResize(int array_no, std::int32_t length) {
  AnimationKeys* k = keys();
  if (k == nullptr) return nullptr;
  std::int32_t* moved = qvAnimationKeysIntArrayResize(k, array_no, length);
  // The field follows the array it names.
  if (array_no == qv::AnimationKeys::flags) flags = qvAnimationKeysIntPtr(k, array_no);
  return moved;
}

float* TAnimationKeys::AnimationKeysFloatArrayResize(int array_no, std::int32_t length) {
  AnimationKeys* k = keys();
  if (k == nullptr) return nullptr;
  float* moved = qvAnimationKeysFloatArrayResize(k, array_no, length);
  // A resize of any of the ten float arrays, px through qz, rebinds the whole table, which also
  // refreshes frames and flags; other array numbers leave every field as it was.
  if (array_no >= qv::AnimationKeys::px && array_no <= qv::AnimationKeys::qz)
    KeyMembers().Bind(*this, k);
  return moved;
}

// The copy is a new engine object from qvAnimationKeysCopy, wrapped through CreateObject; Null
// when this wrapper has no engine keys.
Ref<TAnimationKeys> TAnimationKeys::Copy() {
  AnimationKeys* k = keys();
  return k != nullptr ? CreateObject(qvAnimationKeysCopy(k)) : nullptr;
}

// Each array line sets the wrapper's field beside the engine's current pointer and length, so the
// two addresses can be compared.
void TAnimationKeys::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" AnimationKeys instance: ", *this);
  dump.Int("frames", frames);
  AnimationKeys* k = keys();
  // Element lines show only what the engine's arrays hold now.
  const auto length = [k](int n) { return k != nullptr ? qvAnimationKeysArrayLength(k, n) : 0; };
  DumpArrayHead<std::int32_t>(
      dump, "flags", flags,
      k != nullptr ? qvAnimationKeysIntPtr(k, qv::AnimationKeys::flags) : nullptr, 2,
      length(qv::AnimationKeys::flags));
  // Name, field value and engine array number side by side, so one loop dumps all ten float arrays
  // in the table's order.
  const struct {
    const char* name;
    float* field;
    int number;
  } arrays[] = {{"px", px, qv::AnimationKeys::px}, {"py", py, qv::AnimationKeys::py},
                {"pz", pz, qv::AnimationKeys::pz}, {"sx", sx, qv::AnimationKeys::sx},
                {"sy", sy, qv::AnimationKeys::sy}, {"sz", sz, qv::AnimationKeys::sz},
                {"qw", qw, qv::AnimationKeys::qw}, {"qx", qx, qv::AnimationKeys::qx},
                {"qy", qy, qv::AnimationKeys::qy}, {"qz", qz, qv::AnimationKeys::qz}};
  for (const auto& a : arrays) {
    DumpArrayHead<float>(dump, a.name, a.field,
                         k != nullptr ? qvAnimationKeysFloatPtr(k, a.number) : nullptr, 2,
                         length(a.number));
  }
  dump.End();
}

}  // namespace quarvel
