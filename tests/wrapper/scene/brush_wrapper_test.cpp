// TBrush with its texture slots and brush_list, and TAnimationKeys: binding,
// frees, slot rules, the resize answers and the dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animation_keys.h"
#include "tests/wrapper/geometry_world.h"
#include "wrapper/binding/debug_dump.h"

namespace {

using namespace quarvel;
using geometry::FakeTexture;
using geometry::LogCapture;

class BrushWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { geometry::ResetWorld(); }
  void TearDown() override {
    for (Texture* t : textures_) {
      MarkFreed(t);
      qvFreeTexture(t);
    }
    geometry::ResetWorld();
  }
  // A texture with a stand-in wrapper in tex_map; freed at the end unless
  // the test frees it (then it leaves the list).
  Ref<FakeTexture> NewTexture() {
    Texture* t = qvCreateTexture(4, 4, 0, 1);
    textures_.push_back(t);
    return FakeTexture::CreateObject(t);
  }
  void Forget(Texture* t) { textures_.erase(std::find(textures_.begin(), textures_.end(), t)); }

  std::vector<Texture*> textures_;
};

TEST_F(BrushWrapperTest, MadeBrushesAreBoundAndMirroredInOrder) {
  Ref<TBrush> a = TBrush::CreateBrush(255, 51, 0);
  Ref<TBrush> b = TBrush::CreateBrush(0, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->exists, 1);
  EXPECT_EQ(*a->red, 1.0f);
  EXPECT_FLOAT_EQ(*a->green, 0.2f);
  a->BrushAlpha(0.5f);
  a->BrushShininess(0.25f);
  a->BrushBlend(3);
  a->BrushFX(17);
  EXPECT_EQ(*a->alpha, 0.5f);
  EXPECT_EQ(*a->shine, 0.25f);
  EXPECT_EQ(*a->blend, 3);
  EXPECT_EQ(*a->fx, 17);
  a->BrushGLColor(2.0f, 3.0f, 4.0f, 0.75f);
  EXPECT_EQ(*a->blue, 4.0f);  // stored unscaled
  a->BrushGLBlendFunc(1, 0);
  EXPECT_EQ(*a->blend, 6);
  a->SetString(a->name, "stone");
  EXPECT_EQ(a->GetString(a->name), "stone");
  EXPECT_EQ(a->GetString(reinterpret_cast<const char*>(a->red)), "");

  Ref<TBrush> c = a->Copy();
  EXPECT_EQ(TBrush::CompareBrushes(a, c), 1);
  EXPECT_EQ(TBrush::CompareBrushes(a, b), 0);
  EXPECT_EQ(TBrush::CompareBrushes(nullptr, nullptr), 1);
  EXPECT_EQ(TBrush::CompareBrushes(a, nullptr), 0);
  EXPECT_EQ(TBrush::brush_list().Snapshot(), (std::vector<Ref<TBrush>>{a, b, c}));
  EXPECT_EQ(TBrush::brush_list().cursor, 3);

  // Another list handed to CopyList_ is emptied.
  ListOf<TBrush> other;
  other.Append(a);
  TBrush::CopyList_(other);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(TBrush::LoadBrush("no/such/file.png", 0, 1, 1), nullptr);
}

TEST_F(BrushWrapperTest, FreeBrushFreesOnceAndReleasesEveryWrapperOfIt) {
  Ref<TBrush> a = TBrush::CreateBrush(1, 2, 3);
  Ref<TBrush> b = TBrush::CreateBrush(4, 5, 6);
  Ref<TBrush> second = TBrush::CreateObject(a->brush());  // a second wrapper
  ASSERT_EQ(qvGlobalListSize(5, 12), 2);
  a->FreeBrush();
  EXPECT_EQ(qvGlobalListSize(5, 12), 1);
  EXPECT_EQ(a->exists, 0);
  EXPECT_EQ(second->exists, 0);
  EXPECT_EQ(second->red, nullptr);  // nothing reaches the freed brush
  EXPECT_EQ(TBrush::GetObject(static_cast<Brush*>(a->instance)), nullptr);
  EXPECT_EQ(TBrush::brush_list().Snapshot(), (std::vector<Ref<TBrush>>{b}));
  EXPECT_EQ(TBrush::brush_list().cursor, 1);
  a->FreeBrush();  // the second free does nothing
  second->FreeBrush();
  EXPECT_EQ(qvGlobalListSize(5, 12), 1);
  EXPECT_EQ(TBrush::brush_list().cursor, 1);
  a->BrushColor(1, 1, 1);  // calls on a freed brush are harmless
  EXPECT_EQ(a->Copy(), nullptr);
  // The mirror stays in step for later brushes.
  Ref<TBrush> c = TBrush::CreateBrush(7, 8, 9);
  EXPECT_EQ(TBrush::brush_list().Snapshot(), (std::vector<Ref<TBrush>>{b, c}));
}

TEST_F(BrushWrapperTest, TextureSlotsFollowTheEngineAndIgnoreLayersOutsideTheEight) {
  Ref<TBrush> brush = TBrush::CreateBrush(255, 255, 255);
  Ref<FakeTexture> t0 = NewTexture();
  Ref<FakeTexture> t2 = NewTexture();
  brush->BrushTexture(t2, 0, 2);
  // The slot holds the given wrapper before any new binding.
  EXPECT_EQ(brush->tex[2], t2);
  brush->BrushTexture(t0, 0, 0);
  for (int layer : {8, -1, 100}) {
    brush->BrushTexture(t0, 0, layer);
    EXPECT_EQ(brush->GetBrushTexture(layer), nullptr);
  }
  EXPECT_EQ(*brush->no_texs, 3);
  for (int i = 0; i < TBrush::kSlots; ++i)
    EXPECT_EQ(brush->tex[i], i == 0 ? t0 : i == 2 ? t2 : nullptr) << i;
  // A Null texture changes neither the engine slot nor the wrapper's.
  brush->BrushTexture(nullptr, 0, 2);
  EXPECT_EQ(brush->tex[2], t2);
  EXPECT_EQ(brush->GetBrushTexture(2), t2);
  // Binding again finds the existing wrappers.
  brush->InitFields();
  EXPECT_EQ(brush->tex[0], t0);
  EXPECT_EQ(brush->tex[2], t2);

  LogCapture log;
  brush->DebugFields(0, 0);
  std::vector<std::string> lines = log.Take();
  std::vector<std::string> tex_lines;
  for (const std::string& l : lines)
    if (l.rfind(" tex[", 0) == 0) tex_lines.push_back(l);
  EXPECT_EQ(tex_lines, (std::vector<std::string>{" tex[0]: " + AddressText(t0->instance),
                                                 " tex[2]: " + AddressText(t2->instance)}));
  EXPECT_EQ(lines[0], " Brush instance: " + AddressText(brush->instance));
  EXPECT_EQ(lines[4], " cache_frame: " + AddressText(brush->cache_frame));
  EXPECT_EQ(lines[12], " cache_frame[7] = 0");
  EXPECT_EQ(lines[13], " red: 1.00000000");
  // With nested dumps each texture's dump follows its line.
  brush->DebugFields(1, 0);
  lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  texture dump"), 2);
}

TEST_F(BrushWrapperTest, FreeBrushTexturesLeavesNoSlotWithADestroyedTexture) {
  Ref<TBrush> brush = TBrush::CreateBrush(255, 255, 255);
  Ref<TBrush> other = TBrush::CreateBrush(255, 255, 255);
  Ref<FakeTexture> t = NewTexture();
  Ref<FakeTexture> u = NewTexture();
  brush->BrushTexture(t, 0, 1);
  brush->BrushTexture(t, 0, 4);  // one texture in two slots is freed once
  brush->BrushTexture(u, 0, 5);
  other->BrushTexture(t, 0, 0);
  Forget(static_cast<Texture*>(t->instance));
  Forget(static_cast<Texture*>(u->instance));
  brush->FreeBrushTextures();
  for (int i = 0; i < TBrush::kSlots; ++i) {
    EXPECT_EQ(brush->tex[i], nullptr) << i;
    EXPECT_EQ(qvBrushTextureObj(brush->brush(), 11, i), nullptr) << i;
  }
  EXPECT_EQ(t->exists, 0);
  EXPECT_EQ(u->exists, 0);
  // The other brush's engine slot was emptied too; its wrapper slot holds a
  // released wrapper that reaches nothing.
  EXPECT_EQ(qvBrushTextureObj(other->brush(), 11, 0), nullptr);
  EXPECT_EQ(InstanceOf(other->tex[0]), nullptr);
  other->InitFields();
  EXPECT_EQ(other->tex[0], nullptr);
}

class KeyTableWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { geometry::ResetWorld(); }
  void TearDown() override {
    for (AnimationKeys* k : loose_) {
      MarkFreed(k);
      delete k;
    }
    geometry::ResetWorld();
  }
  Ref<TAnimationKeys> Loose() {
    loose_.push_back(qvNewAnimationKeys(nullptr));
    return TAnimationKeys::CreateObject(loose_.back());
  }
  std::vector<AnimationKeys*> loose_;
};

TEST_F(KeyTableWrapperTest, ResizesAnswerTheNewAddressOnlyForTheirArrays) {
  Ref<TAnimationKeys> k = Loose();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(*k->frames, 0);
  EXPECT_EQ(k->flags, nullptr);  // no entries yet
  for (int n = -1; n <= 14; ++n) {
    SCOPED_TRACE(n);
    std::int32_t* ints = k->AnimationKeysIntArrayResize(n, 4);
    float* floats = k->AnimationKeysFloatArrayResize(n, 6);
    EXPECT_EQ(ints != nullptr, n == 2);
    EXPECT_EQ(floats != nullptr, n >= 3 && n <= 12);
    if (n == 2) {
      EXPECT_EQ(ints, qvAnimationKeysIntPtr(k->keys(), 2));
    }
    if (floats != nullptr) {
      EXPECT_EQ(floats, qvAnimationKeysFloatPtr(k->keys(), n));
      EXPECT_EQ(qvAnimationKeysArrayLength(k->keys(), n), 6);
    }
  }
  EXPECT_EQ(qvAnimationKeysArrayLength(k->keys(), 2), 4);
  // Each resize stored its array's new address in the field as well, and
  // binding again finds the same.
  EXPECT_EQ(k->flags, qvAnimationKeysIntPtr(k->keys(), 2));
  EXPECT_EQ(k->px, qvAnimationKeysFloatPtr(k->keys(), 3));
  EXPECT_EQ(k->qz, qvAnimationKeysFloatPtr(k->keys(), 12));
  k->InitFields();
  EXPECT_EQ(k->px, qvAnimationKeysFloatPtr(k->keys(), 3));
  k->px[5] = 2.5f;
  Ref<TAnimationKeys> copy = k->Copy();
  loose_.push_back(copy->keys());
  EXPECT_NE(copy->instance, k->instance);
  EXPECT_EQ(copy->px[5], 2.5f);
}

TEST_F(KeyTableWrapperTest, DumpShowsAtMostTheEntriesTheTableHolds) {
  LogCapture log;
  Ref<TAnimationKeys> k = Loose();
  k->DebugFields(0, 0);
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 14u);  // header, frames, eleven address lines, end
  EXPECT_EQ(lines[0], " AnimationKeys instance: " + AddressText(k->instance));
  EXPECT_EQ(lines[1], " frames: 0");
  EXPECT_EQ(lines[2], " flags: Null");
  EXPECT_EQ(lines[12], " qz: Null");
  EXPECT_EQ(lines[13], "");

  // One entry: one element per line. Then emptied again, with the fields
  // still holding the storage: no element lines.
  *k->frames = 1;
  k->AnimationKeysIntArrayResize(2, 1);
  for (int n = 3; n <= 12; ++n) k->AnimationKeysFloatArrayResize(n, 1);
  k->InitFields();
  k->flags[0] = 5;
  k->qw[0] = -1.0f;
  k->DebugFields(0, 0);
  lines = log.Take();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], " flags: " + AddressText(k->flags));
  EXPECT_EQ(lines[3], " flags[0] = 5 ...");
  EXPECT_EQ(lines[17], " qw[0] = -1.00000000 ...");

  k->AnimationKeysIntArrayResize(2, 0);
  for (int n = 3; n <= 12; ++n) k->AnimationKeysFloatArrayResize(n, 0);
  k->DebugFields(0, 0);
  EXPECT_EQ(log.Take().size(), 14u);
}

}  // namespace
