// Post-processing chains. A chain renders one camera into off-screen render
// targets and then runs its full-screen passes in order: pass e draws a
// screen-filling quad, through an optional shader and with chosen source
// textures bound, into the render targets of pass e + 1; the last pass draws
// onto the screen inside the camera's viewport.
//
// Passes, source passes, attachments, colour counts, texture units and
// frames are checked: a call that names something that does not exist
// changes nothing. A chain whose camera is hidden (itself or through a
// parent) is skipped until the camera is shown again, and one whose camera
// is freed stops rendering: hiding the camera is how a chain is turned off.
// A pass whose shader is freed draws without one.
#pragma once

#include <list>
#include <utility>
#include <vector>

class Camera;
class Shader;
class Texture;

using PostFXCallback = void (*)();

struct PostFXPass {
  Shader* shader = nullptr;              // the program the pass draws with
  std::vector<unsigned int> tex;         // colour textures, then the depth-stencil texture
  int depth_tex = 0;                     // index of the depth-stencil texture; 0 none
  int no_tex = 0;                        // number of colour textures
  int width = 0;                         // size of the pass's render targets
  int height = 0;
  std::vector<std::pair<int, unsigned int>> sources;  // (texture unit, GL name) bound while drawing
  int uniform_loc = -1;                  // one int uniform of the pass's program; -1 none
  int uniform_value = 0;
  PostFXCallback callback = nullptr;     // run after the pass's quad
};

class PostFX {
 public:
  int vx = 0;                            // the camera's viewport when the chain was made
  int vy = 0;
  int vwidth = 0;
  int vheight = 0;
  int no_passes = 0;                     // fixed at creation
  std::vector<PostFXPass> passes;        // no_passes entries
  Camera* camera = nullptr;              // the camera rendered into the chain; null once freed
  std::vector<unsigned int> fbo;         // framebuffer i holds pass i's render targets
  unsigned int depth_rb = 0;             // depth-stencil renderbuffer shared by passes without one

  static std::list<PostFX*> postfx_list;  // every chain, in creation order

  // The most passes one chain holds.
  static constexpr int kMaxPasses = 4096;

  // Null for a null camera, or a pass count below 1 or above kMaxPasses.
  static PostFX* CreatePostFX(Camera* camera, int pass_count);
  // count colour textures (0-9), plus a depth-stencil texture with the flag;
  // bits 16 or 32 make floating-point colour; sizes are the camera's
  // viewport times scale.
  void AddRenderTarget(int pass, int count, int depth_flag, int bits, float scale);
  void PostFXShader(int pass, Shader* shader);
  void PostFXShaderPass(int pass, const char* uniform, int value);
  // attachment 0: the source pass's depth-stencil texture; n >= 1: its
  // colour texture n - 1.
  void PostFXBuffer(int pass, int source_pass, int attachment, int unit);
  void PostFXTexture(int pass, Texture* texture, int unit, int frame);
  void PostFXFunction(int pass, PostFXCallback callback);
  void Render();

  // Deletes the chain's GL objects (when a context is current), takes it out
  // of the list and frees it.
  void FreePostFX();

  // Called when a camera or a shader is freed: no chain keeps naming it.
  static void ForgetCamera(Camera* camera);
  static void ForgetShader(Shader* shader);

  PostFX(const PostFX&) = delete;
  PostFX& operator=(const PostFX&) = delete;

 private:
  PostFX() = default;
  ~PostFX() = default;
  bool ValidPass(int pass) const { return pass >= 0 && pass < no_passes; }
  // Makes the framebuffers and the shared renderbuffer when they are not
  // made yet and a GL context is current.
  void EnsureFramebuffers();
};
