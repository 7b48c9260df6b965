// TTexture: the wrapper of an engine Texture, and the wrapper's own texture
// pipeline. In the default texture-loader mode every LoadTexture and
// LoadAnimTexture finds the file (a second try under its bare name),
// consults the engine's reuse cache, decodes the image through the
// toolkit's pixmap-loader chain (stb_image first, DDS files through the DDS
// module), converts it to 32-bit RGBA, gives it alpha from brightness or a
// black mask when the flags ask, cuts it into animation frames or cube-map
// faces and uploads it as the GL textures of the engine texture. In mode 2
// the file name goes to the engine's own loader instead.
//
// The two mirrors follow the engine's texture lists: tex_list_loaded the
// reuse cache (list 2), tex_list every handle handed out (list 20, one entry
// per load that returned it). tex_map (TextureFamily) holds textures and
// materials.
//
// TMaterial stands for an engine texture holding a 3D texture: it is entered
// in tex_map but binds no member, so `exists` stays 0.
//
// Calls on a freed or unbound wrapper do
// nothing and answer 0, Null or "".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/api/quarvel.h"
#include "toolkit/pixmap.h"
#include "wrapper/binding/mirror.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TBrush;
class TCamera;

class TTexture : public Wrapper, public FamilyOps<TTexture, Texture> {
 public:
  using Engine = Texture;

  // ---- Fields, in declaration order -------------------------------------------
  std::uint32_t* texture = nullptr;     // GL name (member 1)
  const char* file = nullptr;           // file name (member 3)
  std::uint32_t* frames = nullptr;      // per-frame GL names (the array itself); null without frames
  std::int32_t* flags = nullptr;        // 5
  std::int32_t* blend = nullptr;        // 6
  std::int32_t* coords = nullptr;       // 7
  float* u_scale = nullptr;             // 8
  float* v_scale = nullptr;             // 9
  float* u_pos = nullptr;               // 10
  float* v_pos = nullptr;               // 11
  float* angle = nullptr;               // 12
  const char* file_abs = nullptr;       // 13
  std::int32_t* width = nullptr;        // 14
  std::int32_t* height = nullptr;       // 15
  std::int32_t* no_frames = nullptr;    // 16
  std::uint32_t* framebuffer = nullptr; // framebuffer object, depth renderbuffer (the array itself)
  std::int32_t* cube_face = nullptr;    // 18
  std::int32_t* cube_mode = nullptr;    // 19
  // The decoded image of the last load (Null at first).
  toolkit::PixmapPtr pixmap;
  // The alpha level AlphaDiscard sets; ApplyAlpha does not use it.
  float discard = 1.0f;
  // `frames` when the texture has frames, else `texture`.
  std::uint32_t* gltex = nullptr;
  // Element 0: the texture's mip-map level count.
  std::int32_t no_mipmaps[1] = {0};
  std::int32_t* format = nullptr;       // 21

  // ---- Globals --------------------------------------------------------------------
  // Mirrors of engine texture lists 2 (the reuse cache) and 20 (every handle
  // handed out); their cursors are the mirrors' `cursor`.
  static MirrorOf<TTexture>& tex_list_loaded();
  static MirrorOf<TTexture>& tex_list();
  static FamilyMap& Family();
  // The engine's anisotropy switch and level (class 52 members 22 and 23),
  // bound by InitGlobals.
  static inline std::int32_t* anisotropy_supported = nullptr;
  static inline float* anisotropy = nullptr;
  // 1 only while Copy reloads: the pipeline then reuses no cached texture.
  static inline int tex_reload_bypass = 0;

  Texture* engine() const { return LiveAs<Texture>(); }
  // The engine texture while the member pointers are bound (never for a material).
  Texture* bound() const { return flags != nullptr ? engine() : nullptr; }

  // ---- Construction and binding ---------------------------------------------------
  TTexture();
  ~TTexture() override;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  static void InitGlobals();
  void InitFields() override;
  void DebugFields(int debug_subs, int debug_level) override;
  // The single append to a mirror after the engine appended to its list.
  static void AddList_(WrapperList& list);
  // The full copy of a mirror; any other list is emptied.
  static void CopyList_(WrapperList& list);

  // ---- Operations -----------------------------------------------------------------
  // tex_list_loaded or tex_list: the engine list gets this texture, the mirror its wrapper.
  int TextureListAdd(WrapperList& list);
  // tex_list_loaded or tex_list: every occurrence leaves the engine list and
  // as many leave the mirror, whose cursor goes down once per removal.
  int TextureListRemove(WrapperList& list);
  // Gives back the latest handle the loaders handed out for this texture
  // (a model reader is done with the one its load took; the cache keeps the
  // texture); tex_list is copied again when the engine's list lost it.
  void GiveBackHandle();
  static Ref<TTexture> NewTexture();
  int CountMipmaps();
  void BufferToTex(std::uint8_t* buffer, int frame);
  void TexToBuffer(std::uint8_t* buffer, int frame);
  // GL 2.1 and later: the engine's render to texture; below: the EXT path.
  void CameraToTex(const Ref<TCamera>& camera, int frame);
  void DepthBufferToTex(const Ref<TCamera>& camera);
  void AlphaDiscard(float level);
  void TextureFlags(int value);
  void TextureGLTexEnvi(int target, int name, int value);
  void TextureGLTexEnvf(int target, int name, float value);
  void GlobalAnIsotropic(float level);
  void TextureAnIsotropic(float level);
  void TextureMultitex(float factor);
  std::string GetString(const char* member) const override;
  void SetString(const char* member, const std::string& text) override;
  // Render to texture through EXT framebuffer objects (the frame is not used).
  void CameraToTexEXT(const Ref<TCamera>& camera, int frame);
  void DepthBufferToTexEXT(const Ref<TCamera>& camera, int frame);
  void FreeTexture();
  static Ref<TTexture> CreateTexture(int width, int height, int flags, int frame_count);
  static Ref<TTexture> LoadTexture(const std::string& file, int flags, Ref<TTexture> tex);
  // LoadTexture into a record the caller made for this load alone: when
  // another texture answers (the cache's) or none, the record is freed, so
  // a reader's records leave nothing behind.
  static Ref<TTexture> LoadIntoRecord(const std::string& file, int flags, const Ref<TTexture>& record);
  static Ref<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                       int frame_height, int first_frame, int frame_count,
                                       Ref<TTexture> tex);
  // A source is a file name, or something else (a stream), which finds no file.
  using Source = std::variant<std::string, toolkit::StreamPtr>;
  static Ref<TTexture> LoadAnimTextureStream(const Source& source, int flags, int frame_width,
                                             int frame_height, int first_frame, int frame_count,
                                             Ref<TTexture> tex);
  static Ref<TTexture> LoadCubeMapTextureStream(const Source& source, int flags, int face_width,
                                                int face_height, int first_frame, int frame_count,
                                                Ref<TTexture> tex);
  // A load made while no GL context is current (before StartEngineGraphics)
  // decodes the image and answers the texture with its size, but makes its
  // GL names only here: StartEngineGraphics calls this once the context is
  // up. Textures freed meanwhile are skipped.
  static void UploadDeferred();
  // 1 when the name opens, else when its bare name does (the name then
  // becomes the bare name); 0 and " Invalid texture stream: " otherwise.
  static int FileFind(std::string& name);
  // The name prefixed with the working directory unless it is absolute
  // (starts with "/" or holds ":"); every "\" becomes "/".
  static std::string FileAbs(const std::string& name);
  // Resized to powers of two when a side is not one (no operation calls it).
  static toolkit::PixmapPtr& AdjustPixmap(toolkit::PixmapPtr& pixmap);
  // 4 when every sampled alpha is 0 or every one is 255, else 2 (no operation calls it).
  static int CheckAlpha(const toolkit::PixmapPtr& pixmap);
  // Alpha := (R + G + B) / 3 on every pixel; the level does not change the result.
  static toolkit::PixmapPtr& ApplyAlpha(toolkit::PixmapPtr& pixmap, float level);
  // Alpha 0 on every pixel whose B, G and R equal c1, c2 and c3.
  static toolkit::PixmapPtr& ApplyMask(toolkit::PixmapPtr& pixmap, int c1, int c2, int c3);
  // The smallest power of two, from 1, not below n.
  static int Pow2Size(int n);
  void TextureBlend(int mode);
  void TextureCoords(int set);
  void ScaleTexture(float u, float v);
  void PositionTexture(float u, float v);
  void RotateTexture(float value);
  int TextureWidth();
  int TextureHeight();
  std::string TextureName();
  // The existing wrapper of the texture in a brush slot (0-7), else Null.
  static Ref<TTexture> GetBrushTexture(const Ref<TBrush>& brush, int index);
  static void ClearTextureFilters();
  static void TextureFilter(const std::string& match_text, int value);
  void SetCubeFace(int face);
  void SetCubeMode(int mode);
  void BackBufferToTex(int frame);
  // A new texture with this one's settings, reloaded from its file with the
  // cache bypassed; a non-zero flags value first becomes this texture's flags.
  Ref<TTexture> Copy(int value);
  // The wrapper of the first cached texture with this one's file, flags and
  // combine mode (wrapped now when it has no wrapper), or Null (also when
  // its wrapper is of another kind).
  Ref<TTexture> TexInList();
  void FilterFlags();

 protected:
  void ReleaseFields() override;

 private:
  friend class TextureLoad;
  // The frame and framebuffer arrays and gltex, fetched again from the engine.
  void BindArrays();
  // True when the engine's cache answers this texture's key with this very
  // texture: it holds the picture the cache hands out for that key.
  bool HeldByCache();
  // The wrapper of what the engine's loader answered: `tex` when its
  // texture was loaded into (its arrays fetched again), else the wrapper of
  // the texture the loader made or found.
  static Ref<TTexture> LoadedInto(Texture* loaded, Texture* given, const Ref<TTexture>& tex);
};

// The wrapper's image of one engine texture-filter entry. Its list is made
// at start-up and nothing reads or fills it.
struct TTextureFilter {
  std::string Text;
  int flags = 0;
  static std::vector<std::shared_ptr<TTextureFilter>>& filter_list();
};

class TMaterial : public TTexture {
 public:
  TMaterial();
  ~TMaterial() override;
  // Enters the wrapper in tex_map and sets `instance`; binds nothing.
  static Ref<TMaterial> CreateObject(Texture* address);
  void InitFields() override {}
  // The engine's 3D texture built from the frames of an image strip.
  static Ref<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width,
                                     int frame_height, int first_frame, int frame_count);
};

}  // namespace quarvel
