// TTexture: binding, the two list mirrors, the forwarders, freeing and the
// dump. The loading pipeline is in texture_pipeline.cpp, render to texture
// below GL 2.1 in texture_render.cpp.
#include "wrapper/material/texture.h"

#include <vector>

#include "wrapper/binding/address_registry.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/mirror_registry.h"
#include "wrapper/gl/hardware_info.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/texture_slots.h"

namespace quarvel {

namespace {

constexpr int kCacheList = qv::Texture::tex_list_loaded;  // the reuse cache
constexpr int kHandleList = qv::Texture::tex_list;        // every handle handed out

// For each list number N this builds once the three callbacks a mirror uses to read that engine
// list: its size, the item at a cursor passed by address, and its change count.
template <int N>
const EngineCollection& TextureCollection() {
  static const EngineCollection c = {
      [](void*) { return qvGlobalListSize(qv::Texture::kClass, N); },
      [](void*, std::int32_t* cursor) -> void* {
        return qvGlobalTextureListItem(qv::Texture::kClass, N, cursor);
      },
      [](void*) { return qvGlobalListChanges(qv::Texture::kClass, N); }};
  return c;
}

// Each row names the wrapper field, the engine accessor for its address (or the getter and setter
// for strings) and the engine member id; Bind, Clear, GetString and SetString all walk these rows.
const MemberTable<TTexture, Texture>& TextureMembers() {
  static const MemberTable<TTexture, Texture> table = {
      {&TTexture::texture, qvTextureGLNamePtr, qv::Texture::texture},
      {&TTexture::file, qvTextureString, qvTextureSetString, qv::Texture::file},
      {&TTexture::frames, qvTextureGLNamePtr, qv::Texture::frames},
      {&TTexture::flags, qvTextureIntPtr, qv::Texture::flags},
      {&TTexture::blend, qvTextureIntPtr, qv::Texture::blend},
      {&TTexture::coords, qvTextureIntPtr, qv::Texture::coords},
      {&TTexture::u_scale, qvTextureFloatPtr, qv::Texture::u_scale},
      {&TTexture::v_scale, qvTextureFloatPtr, qv::Texture::v_scale},
      {&TTexture::u_pos, qvTextureFloatPtr, qv::Texture::u_pos},
      {&TTexture::v_pos, qvTextureFloatPtr, qv::Texture::v_pos},
      {&TTexture::angle, qvTextureFloatPtr, qv::Texture::angle},
      {&TTexture::file_abs, qvTextureString, qvTextureSetString, qv::Texture::file_abs},
      {&TTexture::width, qvTextureIntPtr, qv::Texture::width},
      {&TTexture::height, qvTextureIntPtr, qv::Texture::height},
      {&TTexture::no_frames, qvTextureIntPtr, qv::Texture::no_frames},
      {&TTexture::framebuffer, qvTextureGLNamePtr, qv::Texture::framebuffer},
      {&TTexture::cube_face, qvTextureIntPtr, qv::Texture::cube_face},
      {&TTexture::cube_mode, qvTextureIntPtr, qv::Texture::cube_mode},
      {&TTexture::format, qvTextureIntPtr, qv::Texture::format},
  };
  return table;
}

// After the engine list lost `lost` elements that were this texture: as
// many of its wrappers leave the mirror, and the cursor goes down once per
// element lost.
void RemoveLost(MirrorOf<TTexture>& mirror, TTexture& self, Texture* t, std::int32_t lost) {
  // A list that did not shrink leaves both the mirror and its cursor untouched.
  if (lost <= 0) return;
  const std::vector<Ref<Wrapper>> same = AddressRegistry::Get().WrappersAt(t);
  for (std::int32_t k = 0; k < lost; ++k) {
    // Each lost element removes this wrapper first; only when it is no longer in the mirror is
    // another wrapper at the same address removed in its place.
    bool removed = mirror.RemoveFirst(&self);
    for (std::size_t i = 0; !removed && i < same.size(); ++i) removed = mirror.RemoveFirst(same[i].get());
  }
  // For example, the handle list shrank by 2: two wrappers leave and a cursor of 5 becomes 3,
  // while a cursor of 1 clamps to 0.
  mirror.cursor -= lost;
  if (mirror.cursor < 0) mirror.cursor = 0;
}

// Brush slots (scene/texture_slots.h) wrap an unwrapped engine texture as
// a TTexture and free a TTexture slot with FreeTexture. The hooks are set
// before main (texture_slot_hooks_set below).
Ref<Wrapper> WrapSlotTexture(Texture* texture) { return TTexture::CreateObject(texture); }

// Answers false for a wrapper that is no TTexture, so the slot code can tell that nothing was
// freed.
bool FreeTextureOfSlot(const Ref<Wrapper>& texture) {
  const auto t = std::dynamic_pointer_cast<TTexture>(texture);
  if (t == nullptr) return false;
  t->FreeTexture();
  return true;
}

}  // namespace

// Every program that links the wrapper links this file through this name
// (CMakeLists.txt asks the linker for it), so brush slots find the hooks set
// even where the program names no texture wrapper itself.
extern "C" {
// The extern declaration gives the const external linkage, so the linker can be asked for the
// name; the comma expression installs the hooks during static initialisation and stores true.
extern const bool quarvel_texture_slot_hooks_set;
const bool quarvel_texture_slot_hooks_set =
    (SetTextureSlotHooks({&WrapSlotTexture, &FreeTextureOfSlot}), true);
}

// ---- Construction ---------------------------------------------------------------------

TTexture::TTexture() { LogNew("TTexture"); }

TTexture::~TTexture() { LogDel("TTexture"); }

// Textures take their family map from TextureFamily rather than naming one through FamilyMap::Of.
FamilyMap& TTexture::Family() { return TextureFamily(); }

// Each mirror is built on first use over its engine list, registered in the kOthers group and
// never deleted.
MirrorOf<TTexture>& TTexture::tex_list_loaded() {
  static auto* m =  // lives for the whole run
      RegisterGlobalMirror(new MirrorOf<TTexture>(TextureCollection<kCacheList>()),
                           MirrorGroup::kOthers);
  return *m;
}

MirrorOf<TTexture>& TTexture::tex_list() {
  static auto* m =
      RegisterGlobalMirror(new MirrorOf<TTexture>(TextureCollection<kHandleList>()),
                           MirrorGroup::kOthers);
  return *m;
}

// filter_list is a plain vector that no engine list backs, unlike the two mirrors.
std::vector<std::shared_ptr<TTextureFilter>>& TTextureFilter::filter_list() {
  static auto* l = new std::vector<std::shared_ptr<TTextureFilter>>();
  return *l;
}

void TTexture::InitGlobals() {
  // Both pointers point into the engine's own storage; GlobalAnIsotropic writes through anisotropy
  // and skips the write while it is null.
  anisotropy_supported = qvGlobalIntPtr(qv::Texture::kClass, qv::Texture::anisotropy_supported);
  anisotropy = qvGlobalFloatPtr(qv::Texture::kClass, qv::Texture::anisotropy);
}

void TTexture::InitFields() {
  Texture* t = engine();
  // A wrapper with no live engine texture binds nothing and keeps exists as it was.
  if (t == nullptr) return;
  // Bind points each field at its engine member, so reading a field reads the engine's current
  // value.
  TextureMembers().Bind(*this, t);
  // no_mipmaps[0] is a count copied at this moment, not a bound pointer; DebugFields prints this
  // copy.
  no_mipmaps[0] = qvCountMipmaps(t);
  // gltex points at the frames array when the texture has one, and otherwise at its single texture
  // name.
  gltex = frames != nullptr ? frames : texture;
  // Both mirrors are copied in full from the engine lists, which may now hold this texture.
  CopyList_(tex_list_loaded());
  CopyList_(tex_list());
  exists = 1;
}

void TTexture::BindArrays() {
  Texture* t = engine();
  if (t == nullptr) return;
  // Only the two array pointers are fetched again, because a load can replace those arrays while
  // the scalar members stay where Bind put them.
  frames = qvTextureGLNamePtr(t, qv::Texture::frames);
  framebuffer = qvTextureGLNamePtr(t, qv::Texture::framebuffer);
  gltex = frames != nullptr ? frames : texture;
}

void TTexture::ReleaseFields() {
  TextureMembers().Clear(*this);
  gltex = nullptr;
  // The pixmap is released here too, so a wrapper dropped without FreeTexture does not keep its
  // pixmap.
  pixmap.reset();
}

std::string TTexture::GetString(const char* member) const {
  return TextureMembers().GetString(*this, engine(), member);
}

void TTexture::SetString(const char* member, const std::string& text) {
  TextureMembers().SetString(*this, engine(), member, text);
}

// ---- Mirrors ------------------------------------------------------------------------------

void TTexture::AddList_(WrapperList& list) {
  // Only the two texture mirrors are handled; any other list is ignored here, while CopyList_
  // clears it.
  if (&list == &tex_list_loaded())
    tex_list_loaded().AddNext();
  else if (&list == &tex_list())
    tex_list().AddNext();
}

void TTexture::CopyList_(WrapperList& list) {
  if (&list == &tex_list_loaded())
    tex_list_loaded().CopyAll();
  else if (&list == &tex_list())
    tex_list().CopyAll();
  else
    list.Clear();
}

int TTexture::TextureListAdd(WrapperList& list) {
  Texture* t = engine();
  if (t == nullptr) return 0;
  // The engine list gets t first, and then the mirror takes in the engine's next element, so the
  // two stay in step.
  if (&list == &tex_list_loaded()) {
    qvGlobalTextureListAdd(kCacheList, t);
    AddList_(list);
  } else if (&list == &tex_list()) {
    qvGlobalTextureListAdd(kHandleList, t);
    AddList_(list);
  }
  return 0;
}

int TTexture::TextureListRemove(WrapperList& list) {
  Texture* t = engine();
  if (t == nullptr) return 0;
  const int list_no = &list == &tex_list_loaded() ? kCacheList : &list == &tex_list() ? kHandleList : 0;
  // A list that is neither mirror answers 0 without any engine call.
  if (list_no == 0) return 0;
  MirrorOf<TTexture>& mirror = list_no == kCacheList ? tex_list_loaded() : tex_list();
  // The size is read before and after the removal so the mirror loses exactly as many wrappers as
  // the engine list lost elements; that can be more than one when t was listed several times.
  const std::int32_t before = qvGlobalListSize(qv::Texture::kClass, list_no);
  qvGlobalTextureListRemove(list_no, t);
  RemoveLost(mirror, *this, t, before - qvGlobalListSize(qv::Texture::kClass, list_no));
  return 0;
}

void TTexture::GiveBackHandle() {
  Texture* t = engine();
  if (t == nullptr) return;
  const std::int32_t before = qvGlobalListSize(qv::Texture::kClass, kHandleList);
  qvGiveBackTextureHandle(t);
  // The handle mirror is copied again only when the engine list changed size; an unchanged size is
  // taken as no handle given back.
  if (qvGlobalListSize(qv::Texture::kClass, kHandleList) != before) tex_list().CopyAll();
}

// ---- Freeing ------------------------------------------------------------------------------

void TTexture::FreeTexture() {
  Texture* t = engine();
  // A freed wrapper or one with no engine texture returns at once, so a second FreeTexture does
  // nothing.
  if (exists == 0 || t == nullptr) return;
  // exists drops to 0 before any engine call, so the wrapper already counts as gone while the
  // lists are updated.
  exists = 0;
  // keep holds this wrapper alive while it leaves the mirrors and the family map, until the method
  // ends.
  const Ref<TTexture> keep = RefTo(this);
  pixmap.reset();
  // Both list sizes are read before qvReleaseTexture, so what each list loses across the call
  // tells its mirror how many entries to shed.
  const std::int32_t handles = qvGlobalListSize(qv::Texture::kClass, kHandleList);
  const std::int32_t cached = qvGlobalListSize(qv::Texture::kClass, kCacheList);
  bool destroyed = qvReleaseTexture(t) != 0;
  RemoveLost(tex_list(), *this, t, handles - qvGlobalListSize(qv::Texture::kClass, kHandleList));
  RemoveLost(tex_list_loaded(), *this, t,
             cached - qvGlobalListSize(qv::Texture::kClass, kCacheList));
  // The engine took every handle of this texture out of the handle list and keeps
  // the texture only while another texture with its key has a handle out
  // (two textures share a key when one cell of a strip was cut anew), or
  // when no list held it (NewTexture): either way nobody else can free it.
  if (!destroyed) {
    // qvDestroyTexture can still drop t from the cache list, so the size is read again around that
    // call and the cache mirror sheds the difference.
    const std::int32_t still_cached = qvGlobalListSize(qv::Texture::kClass, kCacheList);
    qvDestroyTexture(t, 0);
    RemoveLost(tex_list_loaded(), *this, t,
               still_cached - qvGlobalListSize(qv::Texture::kClass, kCacheList));
    destroyed = true;
  }
  if (destroyed)
    MarkFreed(t);
  else
    Family().EraseIf(t, this);
}

// ---- Constructors -------------------------------------------------------------------------

Ref<TTexture> TTexture::NewTexture() { return CreateObject(qvNewTexture()); }

Ref<TTexture> TTexture::CreateTexture(int width_value, int height_value, int flags_value,
                                      int frame_count) {
  return CreateObject(qvCreateTexture(width_value, height_value, flags_value, frame_count));
}

// ---- Forwarders ---------------------------------------------------------------------------

int TTexture::CountMipmaps() { return qvCountMipmaps(engine()); }

void TTexture::BufferToTex(std::uint8_t* buffer, int frame) {
  // A freed texture or a null buffer skips the engine call.
  if (Texture* t = engine(); t != nullptr && buffer != nullptr) qvBufferToTex(t, buffer, frame);
}

void TTexture::TexToBuffer(std::uint8_t* buffer, int frame) {
  if (Texture* t = engine(); t != nullptr && buffer != nullptr) qvTexToBuffer(t, buffer, frame);
}

void TTexture::CameraToTex(const Ref<TCamera>& camera, int frame) {
  Texture* t = engine();
  if (t == nullptr) return;
  // From GL 2.1 the engine renders the camera itself, and a Null camera skips it; below that
  // CameraToTexEXT is called with 0 in place of frame.
  if (gl_version >= 2.1f) {
    if (Camera* c = InstanceAs<Camera>(camera)) qvCameraToTex(t, c, frame);
  } else {
    CameraToTexEXT(camera, 0);
  }
}

void TTexture::DepthBufferToTex(const Ref<TCamera>& camera) {
  Texture* t = engine();
  if (t == nullptr) return;
  // Here a Null camera reaches qvDepthBufferToTex as null, unlike in CameraToTex; below GL 2.1 the
  // EXT path gets 0.
  if (gl_version >= 2.1f)
    qvDepthBufferToTex(t, InstanceAs<Camera>(camera));
  else
    DepthBufferToTexEXT(camera, 0);
}

// The level is only stored on the wrapper; no engine call is made.
void TTexture::AlphaDiscard(float level) { discard = level; }

void TTexture::TextureFlags(int value) {
  if (Texture* t = engine()) qvTextureFlags(t, value);
}

void TTexture::TextureGLTexEnvi(int target, int name, int value) {
  qvTextureGLTexEnvi(engine(), target, name, value);
}

void TTexture::TextureGLTexEnvf(int target, int name, float value) {
  qvTextureGLTexEnvf(engine(), target, name, value);
}

void TTexture::GlobalAnIsotropic(float level) {
  // This writes the engine's global setting through the pointer InitGlobals fetched, not a value
  // on this texture.
  if (anisotropy != nullptr) *anisotropy = level;
}

void TTexture::TextureAnIsotropic(float level) {
  if (Texture* t = engine()) qvTextureAnIsotropic(t, level);
}

void TTexture::TextureMultitex(float factor) {
  if (Texture* t = engine()) qvTextureMultitex(t, factor);
}

void TTexture::TextureBlend(int mode) {
  if (Texture* t = engine()) qvTextureBlend(t, mode);
}

void TTexture::TextureCoords(int set) {
  if (Texture* t = engine()) qvTextureCoords(t, set);
}

void TTexture::ScaleTexture(float u, float v) {
  if (Texture* t = engine()) qvScaleTexture(t, u, v);
}

void TTexture::PositionTexture(float u, float v) {
  if (Texture* t = engine()) qvPositionTexture(t, u, v);
}

void TTexture::RotateTexture(float value) {
  if (Texture* t = engine()) qvRotateTexture(t, value);
}

int TTexture::TextureWidth() {
  Texture* t = engine();
  return t != nullptr ? qvTextureWidth(t) : 0;
}

int TTexture::TextureHeight() {
  Texture* t = engine();
  return t != nullptr ? qvTextureHeight(t) : 0;
}

std::string TTexture::TextureName() {
  Texture* t = engine();
  // The engine's text is copied into a std::string; a freed texture answers an empty string.
  return t != nullptr ? std::string(qvTextureName(t)) : std::string();
}

Ref<TTexture> TTexture::GetBrushTexture(const Ref<TBrush>& brush, int index) {
  Brush* b = InstanceAs<Brush>(brush);
  // The slot is checked against TBrush::kSlots before the engine call; for example, an index of -1
  // or of kSlots answers Null.
  if (b == nullptr || index < 0 || index >= TBrush::kSlots) return nullptr;
  // Only a wrapper that already exists is answered; no wrapper is created here, unlike TexInList.
  return ExistingWrapper<TTexture>(qvGetBrushTexture(b, index));
}

void TTexture::ClearTextureFilters() { qvClearTextureFilters(); }

void TTexture::TextureFilter(const std::string& match_text, int value) {
  qvTextureFilter(match_text.c_str(), value);
}

void TTexture::SetCubeFace(int face) {
  if (Texture* t = engine()) qvSetCubeFace(t, face);
}

void TTexture::SetCubeMode(int mode) {
  if (Texture* t = engine()) qvSetCubeMode(t, mode);
}

void TTexture::BackBufferToTex(int frame) {
  if (Texture* t = engine()) qvBackBufferToTex(t, frame);
}

namespace {
// The first texture of the engine's cache with t's key, or null.
Texture* CachedUnderKey(Texture* t) { return qvTexInList(t, qvGlobalTextureListPtr(t, kCacheList)); }
}  // namespace

bool TTexture::HeldByCache() {
  Texture* t = engine();
  // True only when the first cached texture with t's key is t itself; another texture under the
  // same key gives false.
  return t != nullptr && CachedUnderKey(t) == t;
}

Ref<TTexture> TTexture::TexInList() {
  Texture* t = engine();
  if (t == nullptr) return nullptr;
  Texture* cached = CachedUnderKey(t);
  if (cached == nullptr) return nullptr;
  // A texture the engine's own readers cached has no wrapper yet: it is
  // wrapped here, or every load of its file would cache one more copy.
  if (ExistingTextureWrapper(cached) == nullptr) return CreateObject(cached);
  // A cached texture that already has a wrapper gets that wrapper back, not a new one.
  return ExistingWrapper<TTexture>(cached);
}

void TTexture::FilterFlags() {
  if (Texture* t = engine()) qvTextureFilterFlags(t);
}

// ---- Dump ---------------------------------------------------------------------------------

void TTexture::DebugFields(int debug_subs, int debug_level) {
  DumpWriter dump(debug_subs, debug_level);
  dump.Header(" Texture instance: ", *this);
  dump.Int("flags", flags);
  dump.Int("blend", blend);
  dump.Int("coords", coords);
  dump.Int("width", width);
  dump.Int("height", height);
  dump.Int("no_frames", no_frames);
  dump.Int("cube_face", cube_face);
  dump.Int("cube_mode", cube_mode);
  dump.Int("no_mipmaps", &no_mipmaps[0]);
  dump.Value("texture", texture);
  // The arrays are fetched anew: a load may have replaced them.
  BindArrays();
  dump.Address("frames", frames);
  const std::int32_t frame_names = qvTextureArrayLength(engine(), qv::Texture::frames);
  // Frames are printed up to the smaller of no_frames and the array's real length; for example,
  // with no_frames 8 and 4 names, four lines are printed.
  if (frames != nullptr && no_frames != nullptr)
    for (int i = 0; i < *no_frames && i < frame_names; ++i)
      dump.Line(" frames[" + toolkit::IntToString(i) + "] = " + ValueText(frames[i]));
  dump.Address("framebuffer", framebuffer);
  if (framebuffer != nullptr) {
    // A depth render keeps one name; the missing second one reads as 0.
    const std::uint32_t second =
        qvTextureArrayLength(engine(), qv::Texture::framebuffer) > 1 ? framebuffer[1] : 0u;
    dump.Line(" framebuffer[0] = " + ValueText(framebuffer[0]) + " [1] = " + ValueText(second));
  }
  dump.Address("gltex", gltex);
  if (gltex != nullptr) dump.Line(" gltex = " + ValueText(*gltex));
  dump.Float("u_scale", u_scale);
  dump.Float("v_scale", v_scale);
  dump.Float("u_pos", u_pos);
  dump.Float("v_pos", v_pos);
  dump.Float("angle", angle);
  // Each text shows the bound member together with the text GetString reads through the member
  // table.
  dump.Text("file", file, GetString(file));
  dump.Text("file_abs", file_abs, GetString(file_abs));
  dump.End();
}

// ---- TMaterial ----------------------------------------------------------------------------

TMaterial::TMaterial() { LogNew("TMaterial"); }

TMaterial::~TMaterial() { LogDel("TMaterial"); }

// Material wrappers are made by NewWrapper at the address given, without the texture family's
// CreateObject.
Ref<TMaterial> TMaterial::CreateObject(Texture* address) { return NewWrapper<TMaterial>(address); }

Ref<TMaterial> TMaterial::LoadMaterial(const std::string& file_name, int flags_value,
                                       int frame_width, int frame_height, int first_frame,
                                       int frame_count) {
  // The file name and all frame arguments go to qvLoadMaterial unchanged, and the engine's answer
  // is wrapped as it comes.
  return CreateObject(qvLoadMaterial(file_name.c_str(), flags_value, frame_width, frame_height,
                                     first_frame, frame_count));
}

}  // namespace quarvel
