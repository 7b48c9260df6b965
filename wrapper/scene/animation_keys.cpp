// TAnimationKeys: binding, the array resizes, copies and the dump.
// NewAnimationKeys, which sets a bone wrapper's field, is with the bone
// wrapper (bone.cpp).
#include "wrapper/scene/animation_keys.h"

#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/dump_elements.h"

namespace quarvel {

namespace {

const MemberTable<TAnimationKeys, AnimationKeys>& KeyMembers() {
  static const MemberTable<TAnimationKeys, AnimationKeys> table = {
      {&TAnimationKeys::frames, qvAnimationKeysIntPtr, 1},
      {&TAnimationKeys::flags, qvAnimationKeysIntPtr, 2},
      {&TAnimationKeys::px, qvAnimationKeysFloatPtr, 3},
      {&TAnimationKeys::py, qvAnimationKeysFloatPtr, 4},
      {&TAnimationKeys::pz, qvAnimationKeysFloatPtr, 5},
      {&TAnimationKeys::sx, qvAnimationKeysFloatPtr, 6},
      {&TAnimationKeys::sy, qvAnimationKeysFloatPtr, 7},
      {&TAnimationKeys::sz, qvAnimationKeysFloatPtr, 8},
      {&TAnimationKeys::qw, qvAnimationKeysFloatPtr, 9},
      {&TAnimationKeys::qx, qvAnimationKeysFloatPtr, 10},
      {&TAnimationKeys::qy, qvAnimationKeysFloatPtr, 11},
      {&TAnimationKeys::qz, qvAnimationKeysFloatPtr, 12},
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

void TAnimationKeys::InitFields() {
  AnimationKeys* k = keys();
  if (k == nullptr) return;
  KeyMembers().Bind(*this, k);
  exists = 1;
}

void TAnimationKeys::ReleaseFields() { KeyMembers().Clear(*this); }

std::int32_t* TAnimationKeys::AnimationKeysIntArrayResize(int array_no, std::int32_t length) {
  AnimationKeys* k = keys();
  if (k == nullptr || array_no != 2) return nullptr;
  return qvAnimationKeysIntArrayResize(k, array_no, length);
}

float* TAnimationKeys::AnimationKeysFloatArrayResize(int array_no, std::int32_t length) {
  AnimationKeys* k = keys();
  if (k == nullptr || array_no < 3 || array_no > 12) return nullptr;
  return qvAnimationKeysFloatArrayResize(k, array_no, length);
}

Ref<TAnimationKeys> TAnimationKeys::Copy() {
  AnimationKeys* k = keys();
  return k != nullptr ? CreateObject(qvAnimationKeysCopy(k)) : nullptr;
}

void TAnimationKeys::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" AnimationKeys instance: ", *this);
  dump.Int("frames", frames);
  AnimationKeys* k = keys();
  // Element lines show only what the engine's arrays hold now.
  const auto length = [k](int n) { return k != nullptr ? qvAnimationKeysArrayLength(k, n) : 0; };
  DumpArrayHead<std::int32_t>(dump, "flags", flags,
                              k != nullptr ? qvAnimationKeysIntPtr(k, 2) : nullptr, 2, length(2));
  const struct {
    const char* name;
    float* field;
  } arrays[] = {{"px", px}, {"py", py}, {"pz", pz}, {"sx", sx}, {"sy", sy},
                {"sz", sz}, {"qw", qw}, {"qx", qx}, {"qy", qy}, {"qz", qz}};
  int number = 3;
  for (const auto& a : arrays) {
    DumpArrayHead<float>(dump, a.name, a.field,
                         k != nullptr ? qvAnimationKeysFloatPtr(k, number) : nullptr, 2,
                         length(number));
    ++number;
  }
  dump.End();
}

}  // namespace quarvel
