// Texture: the engine's handle on one OpenGL texture (or one per animation
// frame, or a cube map): file name, texture flags, combine mode, the
// texture-coordinate transform applied when drawn, size, cube-map state and
// render targets. Also the two global texture lists and the file-name filters
// that add flags to textures as they are made.
//
// Texture flags (bits of `flags`): 1 colour (no effect of its own), 2 alpha
// from brightness, 4 masked, 8 mip-mapped, 16 clamp u, 32 clamp v, 64 sphere
// map, 128 cube map, 1024 anisotropic filtering.
// Combine modes (`blend`): 0 replace, 1 decal, 2 modulate (default; also every
// value outside 0-9), 3 add, 4 dot3, 5 modulate twice, 6 blend, 7 subtract,
// 8 interpolate by `multitex_factor`, 9 the texture's own environment table.
//
// No GL is touched when a texture is edited or copied. A texture made by
// CreateTexture gets its GL name at once when a context is current, else on
// demand (EnsureGLName), the first time it is needed with a context current.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/core/tracked_list.h"

class Camera;

enum TextureFlag {
  TEX_COLOR = 1,
  TEX_ALPHA = 2,
  TEX_MASKED = 4,
  TEX_MIPMAP = 8,
  TEX_CLAMP_U = 16,
  TEX_CLAMP_V = 32,
  TEX_SPHEREMAP = 64,
  TEX_CUBEMAP = 128,
  TEX_ANISOTROPIC = 1024,
};

enum TextureCombine {
  TEX_COMBINE_REPLACE = 0,
  TEX_COMBINE_DECAL = 1,
  TEX_COMBINE_MODULATE = 2,
  TEX_COMBINE_ADD = 3,
  TEX_COMBINE_DOT3 = 4,
  TEX_COMBINE_MODULATE2X = 5,
  TEX_COMBINE_BLEND = 6,
  TEX_COMBINE_SUBTRACT = 7,
  TEX_COMBINE_INTERPOLATE = 8,
  TEX_COMBINE_CUSTOM = 9,
};

// One file-name filter: textures whose file name contains Text gain flags.
struct TextureFilterEntry {
  std::string Text;
  int flags = 0;
};

class Texture {
 public:
  // Members in binding order, numbered in engine/api/members/texture.inc.
  unsigned int texture = 0;                    // GL name (frame 0 of a strip)
  static TrackedList<Texture*> tex_list_loaded;  // cache of loaded textures
  std::string file;                            // file name as resolved by the loader
  std::vector<unsigned int> frames;            // GL name per frame of a strip (owned)
  int flags = 0;                               // texture flags
  int blend = 2;                               // combine mode
  int coords = 0;                              // texture-coordinate set, 0 or 1
  float u_scale = 1.0f;                        // 1/u of ScaleTexture
  float v_scale = 1.0f;                        // 1/v
  float u_pos = 0.0f;                          // -u of PositionTexture
  float v_pos = 0.0f;                          // -v
  float angle = 0.0f;                          // rotation in degrees
  std::string file_abs;                        // absolute file name (not read by the engine)
  int width = 0;                               // width in pixels
  int height = 0;                              // height in pixels
  int no_frames = 1;                           // number of frames
  std::vector<unsigned int> framebuffer;       // render-target objects (owned)
  int cube_face = 0;                           // cube face addressed by render to texture
  int cube_mode = 1;                           // 1 reflection map, 2 normal map
  static TrackedList<Texture*> tex_list;       // every handle the loaders handed out

  // Not exposed: the texture-environment table of combine mode 9 and the
  // constant of combine mode 8.
  static constexpr int kMaxTexEnv = 12;
  int tex_env_target[kMaxTexEnv] = {};
  int tex_env_pname[kMaxTexEnv] = {};
  int tex_env_int[kMaxTexEnv] = {};
  float tex_env_float[kMaxTexEnv] = {};
  int tex_env_count = 0;
  float multitex_factor = 0.5f;

  int format = 0;                              // GL format of the DDS source, else 0
  static int anisotropy_supported;             // 1 when anisotropic filtering exists
  static float anisotropy;                     // engine-wide level; 0 = GL maximum

  float aniso_level = 0.0f;  // this texture's own anisotropy cap; 0 = none

  // Not exposed: 1 for a texture made by CreateTexture. Such a texture gets its
  // GL name on demand and is destroyed by FreeTexture like a loaded one.
  int created = 0;

  // Not exposed: set just before destroying a texture that nothing has ever
  // held (no list, brush or shader): the destructor then skips the walks
  // that take it out of them.
  bool held_by_nothing = false;

  // The file-name filters, in order of creation.
  static std::list<TextureFilterEntry> tex_filter_list;

  // Not exposed: records that stand for texture files a model named but that
  // did not load (settings, no image, GL name 0). They are never in the
  // cache, and ClearTextures frees them with the loaded textures.
  static std::list<Texture*> tex_list_placeholders;

  Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Destroying a texture deletes its GL names (texture, frames and render
  // targets) when a GL context is current, takes it out of both lists and
  // empties every brush slot that holds it.
  ~Texture();

  // How many textures exist (made and not yet destroyed), whatever holds them.
  static int LiveCount();

  // Creation and release.
  static Texture* NewTexture();
  static Texture* CreateTexture(int width, int height, int flags, int frame_count);
  // Answers true when the texture was destroyed (its address is then gone).
  bool FreeTexture();

  // Settings.
  void TextureBlend(int mode);
  void TextureCoords(int set);
  void ScaleTexture(float u, float v);
  void PositionTexture(float u, float v);
  void RotateTexture(float angle);
  void TextureMultitex(float factor);
  void TextureAnIsotropic(float level);

  // File-name filters.
  static void TextureFilter(const std::string& text, int flags);
  static void ClearTextureFilters();
  void FilterFlags();

  // The first texture of the list with this texture's key (file, flags,
  // combine mode), else null.
  Texture* TexInList(const std::list<Texture*>& list);

  // Writes the loaders' failure line, "Error: Can't Load File '<name>'".
  static void ReportCantLoad(const std::string& name);

  // Loading (file name updated in place with the resolved name).
  static Texture* LoadTexture(std::string& file, int flags, Texture* texture = nullptr);
  static Texture* LoadAnimTexture(std::string& file, int flags, int frame_width, int frame_height,
                                  int first_frame, int frame_count, Texture* texture = nullptr);
  static Texture* LoadCubeMapTexture(std::string file, int flags, int face_width, int face_height,
                                     int unused_a, int unused_b, Texture* texture = nullptr);
  Texture* Copy(int flags);
  // A 3D texture whose slices are the frames of one image (material_3d.cpp);
  // null when the file does not resolve or decode or the frames do not fit.
  static Texture* LoadMaterial(const std::string& file, int flags, int frame_width,
                               int frame_height, int first_frame, int frame_count);

  // Render to texture and pixel copies (engine/render/render_to_texture.cpp).
  // `buffer` holds width x height RGBA bytes; the frame arguments are not used.
  void BufferToTex(const unsigned char* buffer, int frame = 0);
  void BackBufferToTex(int frame = 0);
  void CameraToTex(Camera* camera, int frame = 0);
  void TexToBuffer(unsigned char* buffer, int frame = 0);
  void DepthBufferToTex(Camera* camera = nullptr);
  static void CopyPixels(const unsigned char* src, int src_width, int src_height, int x, int y,
                         unsigned char* dst, int width, int height, int bytes_per_pixel,
                         int flip);

  // Helpers.
  // True when both have equal file (same bytes), flags and combine mode.
  bool SameKey(const Texture& other) const;
  // The GL name drawn for a layer that asks for this frame: a texture of three
  // or more frames gives the name of the frame (clamped to the frames there
  // are), any other texture its own name.
  unsigned int FrameName(int frame);
  // Lets go of the picture before another is loaded into this texture: the
  // GL names of the image and its frames are deleted (when a context is
  // current) and an upload still waiting for a context is forgotten; then
  // no GL name, no frames (a frame count of 1), size 0 x 0 and no DDS
  // format. The key, the settings and the render targets stay.
  void ForgetImage();
  // Makes the GL name of a CreateTexture texture when it has none yet and a
  // context is current; returns `texture`.
  unsigned int EnsureGLName();
  // Frees every loaded texture and every placeholder record and empties the
  // lists (the texture step of clearing the world). Ends even when two cached textures share a key.
  static void ClearTextures();
};
