/*
 * Wraps engine brushes. A static member table binds the colour, blend, effect and cache-frame
 * members, BindSlots wraps the eight texture slots, and brush_list mirrors the engine's global
 * brush list through three callbacks. The constructors create an engine brush and wrap it with
 * CreateObject; InitFields binds the members, refreshes the mirror and only then marks the wrapper
 * live. FreeBrush and FreeBrushTextures tear down engine state and then drop every wrapper that
 * could still reach it. The other methods forward to the engine only while brush() is non-null.
 */
#include "wrapper/scene/brush.h"

#include <algorithm>
#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/scene/surface.h"
#include "wrapper/scene/texture_slots.h"

namespace quarvel {

namespace {

// The callbacks give the mirror the engine list's size, the item at a cursor passed by pointer,
// and a change count; the void* context goes unused.
const EngineCollection kBrushList = {
    [](void*) { return qvGlobalListSize(qv::Brush::kClass, qv::Brush::brush_list); },
    [](void*, std::int32_t* c) -> void* {
      return qvGlobalBrushListItem(qv::Brush::kClass, qv::Brush::brush_list, c);
    },
    [](void*) { return qvGlobalListChanges(qv::Brush::kClass, qv::Brush::brush_list); }};

const MemberTable<TBrush, Brush>& BrushMembers() {
  // name is bound with both a getter and a setter, so GetString and SetString go through this
  // table rather than through the raw pointer.
  static const MemberTable<TBrush, Brush> table(qvBrushMemberPlace, {
      {&TBrush::no_texs, qvBrushIntPtr, qv::Brush::no_texs},
      {&TBrush::name, qvBrushString, qvBrushSetString, qv::Brush::name},
      {&TBrush::red, qvBrushFloatPtr, qv::Brush::red},
      {&TBrush::green, qvBrushFloatPtr, qv::Brush::green},
      {&TBrush::blue, qvBrushFloatPtr, qv::Brush::blue},
      {&TBrush::alpha, qvBrushFloatPtr, qv::Brush::alpha},
      {&TBrush::shine, qvBrushFloatPtr, qv::Brush::shine},
      {&TBrush::blend, qvBrushIntPtr, qv::Brush::blend},
      {&TBrush::fx, qvBrushIntPtr, qv::Brush::fx},
      {&TBrush::cache_frame, qvBrushIntArrayPtr, qv::Brush::cache_frame},
  });
  return table;
}

// Compares engine texture addresses in all eight engine slots, not the wrappers held in tex.
bool InSlots(Brush* b, Texture* t) {
  for (int i = 0; i < TBrush::kSlots; ++i)
    if (qvBrushTextureObj(b, qv::Brush::tex, i) == t) return true;
  return false;
}

}  // namespace

TBrush::TBrush() { LogNew("TBrush"); }

TBrush::~TBrush() { LogDel("TBrush"); }

FamilyMap& TBrush::Family() {
  // Looked up by name once; the same map reference serves every later call.
  static FamilyMap& map = FamilyMap::Of("brush_map");
  return map;
}

MirrorOf<TBrush>& TBrush::brush_list() {
  // Allocated on the heap and never deleted, so the mirror stays usable however the static
  // destructors are ordered.
  static auto* m = new MirrorOf<TBrush>(kBrushList);  // lives for the whole run
  return *m;
}

// ---- Binding ----------------------------------------------------------------------

void TBrush::InitFields() {
  Brush* b = brush();
  // An unbound wrapper returns early and keeps its exists value unchanged.
  if (b == nullptr) return;
  BrushMembers().Bind(*this, b);
  BindSlots();
  // brush_list is refreshed from the engine before exists is set to 1.
  CopyList_(brush_list());
  exists = 1;
}

void TBrush::BindSlots() {
  Brush* b = brush();
  // With no engine brush, every slot becomes Null.
  for (int i = 0; i < kSlots; ++i)
    tex[i] = b != nullptr ? TextureSlotWrapper(qvBrushTextureObj(b, qv::Brush::tex, i)) : nullptr;
}

void TBrush::ReleaseFields() {
  BrushMembers().Clear(*this);
  for (Ref<Wrapper>& t : tex) t.reset();
}

std::string TBrush::GetString(const char* member) const {
  return BrushMembers().GetString(*this, brush(), member);
}

void TBrush::SetString(const char* member, const std::string& text) {
  BrushMembers().SetString(*this, brush(), member, text);
}

// ---- Mirror -------------------------------------------------------------------------

void TBrush::AddList_(WrapperList& list) {
  // Only brush_list takes the single append; any other list is left as it is, whereas CopyList_
  // empties it.
  if (&list == &brush_list()) brush_list().AddNext();
}

void TBrush::CopyList_(WrapperList& list) {
  if (&list == &brush_list())
    brush_list().CopyAll();
  else
    list.Clear();
}

// ---- Freeing ------------------------------------------------------------------------

void TBrush::FreeBrushTextures() {
  Brush* b = brush();
  if (b == nullptr) return;
  // Each distinct texture is freed once, even when several slots hold it.
  std::vector<Texture*> freed;
  // For example, when slots 0 and 2 hold the same texture T, slot 0 frees T and records it, and
  // slot 2 finds T in freed and is skipped.
  for (const Ref<Wrapper>& slot : tex) {
    Texture* t = TextureInstance(slot);
    if (t == nullptr || std::find(freed.begin(), freed.end(), t) != freed.end()) continue;
    freed.push_back(t);
    // Recorded before the free so that the check afterwards can tell a texture that left the slots
    // from one that is still listed there.
    const bool listed_here = InSlots(b, t);
    FreeSlotTexture(slot);
    // A destroyed texture leaves every brush's slots; one that stays in
    // this brush's slots is still shared under its cache key.
    if (!listed_here || !InSlots(b, t)) MarkFreed(t);
  }
  // No slot keeps the wrapper of a texture the frees destroyed.
  BindSlots();
}

void TBrush::FreeBrush() {
  Brush* b = brush();
  // A second call finds exists at 0 and returns.
  if (exists == 0 || b == nullptr) return;
  exists = 0;
  // This reference holds the object while its brush_list entry is removed.
  const Ref<TBrush> keep = RefTo(this);
  // The wrappers at b are snapshotted before any removal, so the loop below still sees them.
  const std::vector<Ref<Wrapper>> same = AddressRegistry::Get().WrappersAt(b);
  // This wrapper's brush_list entry is removed together with the engine free, which RemoveWith
  // runs.
  brush_list().RemoveWith(this, [b] { qvFreeBrush(b); });
  // Every other wrapper of the same brush is removed repeatedly until RemoveFirst finds none, so
  // duplicate entries go too.
  for (const Ref<Wrapper>& w : same)
    if (w.get() != this)
      while (brush_list().RemoveFirst(w.get())) {
      }
  // The engine keeps a brush that a surface still draws with, but nothing
  // may reach it through a freed wrapper: every wrapper of it is released.
  MarkFreed(b);
  Family().EraseIf(b, this);
}

// ---- Constructors ---------------------------------------------------------------------

Ref<TBrush> TBrush::CreateBrush(float red_value, float green_value, float blue_value) {
  // The engine brush is wrapped by CreateObject from FamilyOps; the engine lists it, as it does
  // the brushes from LoadBrush and Copy.
  return CreateObject(qvCreateBrush(red_value, green_value, blue_value));
}

Ref<TBrush> TBrush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return CreateObject(qvLoadBrush(file.c_str(), flags, u_scale, v_scale));
}

Ref<TBrush> TBrush::Copy() {
  Brush* b = brush();
  // A freed or unbound wrapper answers Null without asking the engine.
  return b != nullptr ? CreateObject(qvBrushCopy(b)) : nullptr;
}

Ref<TBrush> TBrush::GetSurfaceBrush(const Ref<TSurface>& surface) {
  Surface* s = InstanceAs<Surface>(surface);
  // Unlike the constructors, the answered brush goes through WrapperFor rather than CreateObject.
  return s != nullptr ? WrapperFor<TBrush>(qvGetSurfaceBrush(s)) : nullptr;
}

// ---- Forwarders ---------------------------------------------------------------------------

void TBrush::BrushGLColor(float red_value, float green_value, float blue_value, float alpha_value) {
  if (Brush* b = brush()) qvBrushGLColor(b, red_value, green_value, blue_value, alpha_value);
}

void TBrush::BrushGLBlendFunc(int source_factor, int destination_factor) {
  if (Brush* b = brush()) qvBrushGLBlendFunc(b, source_factor, destination_factor);
}

Ref<Wrapper> TBrush::GetBrushTexture(int layer) {
  Brush* b = brush();
  // A layer outside 0-7 answers Null before the engine is asked; for layer 8 the engine is never
  // called.
  if (b == nullptr || layer < 0 || layer >= kSlots) return nullptr;
  return ExistingTextureWrapper(qvGetBrushTexture(b, layer));
}

void TBrush::BrushColor(float red_value, float green_value, float blue_value) {
  if (Brush* b = brush()) qvBrushColor(b, red_value, green_value, blue_value);
}

void TBrush::BrushAlpha(float alpha_value) {
  if (Brush* b = brush()) qvBrushAlpha(b, alpha_value);
}

void TBrush::BrushShininess(float shininess) {
  if (Brush* b = brush()) qvBrushShininess(b, shininess);
}

void TBrush::BrushTexture(const Ref<Wrapper>& texture, int frame, int layer) {
  Brush* b = brush();
  if (b == nullptr || layer < 0 || layer >= kSlots) return;
  Texture* t = TextureInstance(texture);
  // After the engine call, tex changes only when the engine slot now holds t; for example, layer 3
  // with texture T sets slot 3 to T, so tex[3] becomes the given wrapper, while a Null texture
  // leaves tex[3] as it was.
  qvBrushTexture(b, t, frame, layer);
  // The slot follows the engine's, which takes no null texture.
  if (t != nullptr && qvBrushTextureObj(b, qv::Brush::tex, layer) == t) tex[layer] = texture;
}

void TBrush::BrushBlend(int blend_mode) {
  if (Brush* b = brush()) qvBrushBlend(b, blend_mode);
}

void TBrush::BrushFX(int effects) {
  if (Brush* b = brush()) qvBrushFX(b, effects);
}

int TBrush::CompareBrushes(const Ref<TBrush>& a, const Ref<TBrush>& b) {
  // A Null wrapper reaches the engine as a null pointer.
  return qvCompareBrushes(InstanceAs<Brush>(a), InstanceAs<Brush>(b));
}

// ---- Dump ---------------------------------------------------------------------------------

void TBrush::DebugFields(int debug_subs, int debug_level) {
  // The dump prints cache_frame's address and then its eight values, name through GetString, and
  // only the filled slots, labelled like "tex[2]" for slot 2.
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Brush instance: ", *this);
  dump.Int("no_texs", no_texs);
  dump.Int("blend", blend);
  dump.Int("fx", fx);
  dump.Address("cache_frame", cache_frame);
  dump.IndexedLines("cache_frame", cache_frame, kSlots);
  dump.Float("red", red);
  dump.Float("green", green);
  dump.Float("blue", blue);
  dump.Float("alpha", alpha);
  dump.Float("shine", shine);
  dump.Text("name", name, GetString(name));
  for (int i = 0; i < kSlots; ++i) {
    if (tex[i] == nullptr) continue;
    const std::string label = "tex[" + toolkit::IntToString(i) + "]";
    dump.Object(label.c_str(), tex[i].get());
  }
  dump.End();
}

}  // namespace quarvel
