// Post-processing chains, checked by reading the frame back: one pass that
// inverts the camera's image, two passes whose order shows in the result,
// an int uniform per pass, passes without sources, floating-point and
// depth-stencil targets, checked indices, a chain turned off by hiding its
// camera, and chains that outlive their camera or shader.
#include "engine/render/post_fx.h"

#include <GL/glew.h>

#include <string>
#include <vector>

#include "engine/core/pivot.h"
#include "engine/material/shader.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::Byte;

const char* kVertex = R"(
void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0;
})";

std::string Fragment(const std::string& body) {
  return "uniform sampler2D src;\nuniform int mode;\nvoid main() {\n"
         "  vec3 c = texture2D(src, gl_TexCoord[0].xy).rgb;\n" +
         body + "\n}";
}

class PostFXTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    if (HasFatalFailure()) return;
    // Background (40, 80, 200) and a full-bright red quad in the middle.
    cam->CameraClsColor(40, 80, 200);
    FlatQuad(0, 0, 5, 255, 0, 0);
  }
  void TearDown() override {
    for (PostFX* fx : chains_) fx->FreePostFX();
    chains_.clear();
    for (Shader* s : shaders_) s->FreeShader();
    shaders_.clear();
    rendertest::RenderTest::TearDown();
  }

  PostFX* Chain(int passes) {
    PostFX* fx = PostFX::CreatePostFX(cam, passes);
    if (fx != nullptr) chains_.push_back(fx);
    return fx;
  }
  Shader* Program(const std::string& body) {
    Shader* s = Shader::CreateShaderMaterial("post");
    shaders_.push_back(s);
    EXPECT_EQ(s->CreateShader(kVertex, kShaderVertex), 1) << ShaderObject::last_log;
    EXPECT_EQ(s->CreateShader(Fragment(body), kShaderFragment), 1) << ShaderObject::last_log;
    EXPECT_EQ(s->LinkShader(), 1);
    return s;
  }
  // A one-pass chain that inverts the camera's image onto the screen.
  PostFX* InvertingChain() {
    PostFX* fx = Chain(1);
    if (fx == nullptr) return nullptr;
    fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
    fx->PostFXShader(0, Program("gl_FragColor = vec4(1.0 - c, 1.0);"));
    fx->PostFXBuffer(0, 0, 1, 0);
    return fx;
  }
  // The screen holds the camera's image inverted.
  void ExpectInverted() {
    EXPECT_PIXEL_NEAR(Middle(), 0, 255, 255, 2);
    EXPECT_PIXEL_NEAR(Corner(), 255 - 40, 255 - 80, 255 - 200, 2);
  }
  // Window pixels of the red quad's middle and of the background.
  gltest::Rgba Middle() { return Centre(); }
  gltest::Rgba Corner() { return gltest::ReadPixel(5, 5); }

  std::vector<PostFX*> chains_;
  std::vector<Shader*> shaders_;
};

TEST_F(PostFXTest, OnePassInvertsTheCameraImage) {
  ASSERT_NE(InvertingChain(), nullptr);
  RenderFrame();
  ExpectInverted();
  // The renderer's caches say what the pass left: no blending, full-bright.
  EXPECT_EQ(Global::alpha_enable, 0);
  EXPECT_EQ(Global::fx1, 1);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  // A second frame gives the same picture.
  RenderFrame();
  EXPECT_PIXEL_NEAR(Middle(), 0, 255, 255, 2);
}

// Pass 0 inverts into pass 1's target, pass 1 halves onto the screen:
// half(invert(x)), which differs from invert(half(x)).
TEST_F(PostFXTest, TwoPassesComposeInOrder) {
  PostFX* fx = Chain(2);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
  fx->AddRenderTarget(1, 1, 0, 8, 1.0f);
  fx->PostFXShader(0, Program("gl_FragColor = vec4(1.0 - c, 1.0);"));
  fx->PostFXBuffer(0, 0, 1, 0);
  fx->PostFXShader(1, Program("gl_FragColor = vec4(0.5 * c, 1.0);"));
  fx->PostFXBuffer(1, 1, 1, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Middle(), 0, 128, 128, 2);
  EXPECT_PIXEL_NEAR(Corner(), Byte(0.5f * (215 / 255.0f)), Byte(0.5f * (175 / 255.0f)),
                    Byte(0.5f * (55 / 255.0f)), 2);
}

// The int uniform of a pass is sent at every draw: mode 1 passes the image
// through, mode 0 inverts it.
TEST_F(PostFXTest, PassUniformChoosesTheEffect) {
  PostFX* fx = Chain(1);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
  fx->PostFXShader(0, Program("gl_FragColor = vec4(mode == 1 ? c : 1.0 - c, 1.0);"));
  fx->PostFXBuffer(0, 0, 1, 0);
  struct Case {
    int mode;
    int r, g, b;
  };
  for (const Case& c : {Case{1, 255, 0, 0}, Case{0, 0, 255, 255}}) {
    SCOPED_TRACE(c.mode);
    fx->PostFXShaderPass(0, "mode", c.mode);
    EXPECT_GE(fx->passes[0].uniform_loc, 0);
    RenderFrame();
    EXPECT_PIXEL_NEAR(Middle(), c.r, c.g, c.b, 2);
  }
}

// Without a shader the pass shows its source texture as it is.
TEST_F(PostFXTest, PassWithoutShaderCopiesItsSource) {
  PostFX* fx = Chain(1);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
  fx->PostFXBuffer(0, 0, 1, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 2);
  EXPECT_PIXEL_NEAR(Corner(), 40, 80, 200, 2);
}

int g_callbacks = 0;
void CountCallback() { ++g_callbacks; }

// A pass without sources runs its shader and callback but draws nothing:
// the screen keeps the camera's own image from the world render, not the
// inverted one.
TEST_F(PostFXTest, PassWithoutSourcesDrawsNothingButCallsBack) {
  PostFX* fx = Chain(1);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
  fx->PostFXShader(0, Program("gl_FragColor = vec4(1.0 - c, 1.0);"));
  fx->PostFXFunction(0, CountCallback);
  g_callbacks = 0;
  RenderFrame();
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 1);
}

// A depth-stencil texture on pass 0 is a working depth buffer for the
// camera: the near quad, drawn first, hides the far one drawn after it.
TEST_F(PostFXTest, DepthStencilTargetTakesTheCameraDepth) {
  // Made after the red quad at z 5, so drawn after it.
  FlatQuad(0, 0, 8, 0, 255, 0, 3.0f);
  PostFX* fx = Chain(1);
  fx->AddRenderTarget(0, 1, 1, 8, 1.0f);
  fx->PostFXBuffer(0, 0, 1, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fx->fbo[0]);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 2);
  // Beside the red quad the far green one shows.
  EXPECT_PIXEL_NEAR(gltest::ReadPixelTop(gltest::kWidth / 2 + 45, gltest::kHeight / 2), 0, 255, 0,
                    2);
}

// Two half-size 16-bit float colour targets and a depth-stencil texture;
// attachment 0 of the pass names the depth-stencil texture.
TEST_F(PostFXTest, FloatTargetsAtHalfScale) {
  PostFX* fx = Chain(2);
  fx->AddRenderTarget(0, 2, 1, 16, 0.5f);
  const PostFXPass& p = fx->passes[0];
  EXPECT_EQ(p.width, gltest::kWidth / 2);
  EXPECT_EQ(p.height, gltest::kHeight / 2);
  ASSERT_EQ(p.tex.size(), 3u);
  EXPECT_EQ(p.no_tex, 2);
  EXPECT_EQ(p.depth_tex, 2);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, p.tex[i]);
    GLint format = 0, w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(format, GL_RGBA16F);
    EXPECT_EQ(w, gltest::kWidth / 2);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  fx->PostFXBuffer(1, 0, 0, 3);
  fx->PostFXBuffer(1, 0, 2, 1);
  ASSERT_EQ(fx->passes[1].sources.size(), 2u);
  EXPECT_EQ(fx->passes[1].sources[0], std::make_pair(3, p.tex[2]));
  EXPECT_EQ(fx->passes[1].sources[1], std::make_pair(1, p.tex[1]));
}

// Calls that name a pass, source, attachment, colour count, unit or frame
// that does not exist change nothing.
TEST_F(PostFXTest, OutOfRangeIndicesChangeNothing) {
  PostFX* fx = Chain(2);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);  // pass 0: one colour texture, no depth
  Texture* strip = Texture::CreateTexture(4, 4, 1, 1);
  textures.push_back(strip);
  strip->no_frames = 3;
  strip->frames.assign(3, 0u);
  glGenTextures(3, strip->frames.data());
  Shader* s = Program("gl_FragColor = vec4(c, 1.0);");

  fx->AddRenderTarget(2, 1, 0, 8, 1.0f);
  fx->AddRenderTarget(-1, 1, 0, 8, 1.0f);
  fx->AddRenderTarget(1, 10, 0, 8, 1.0f);
  fx->AddRenderTarget(1, -1, 0, 8, 1.0f);
  fx->PostFXShader(2, s);
  fx->PostFXShaderPass(1, "mode", 1);  // no shader on pass 1
  fx->PostFXFunction(-1, CountCallback);
  fx->PostFXBuffer(2, 0, 1, 0);
  fx->PostFXBuffer(1, 2, 1, 0);
  fx->PostFXBuffer(1, 0, 2, 0);   // pass 0 has one colour texture
  fx->PostFXBuffer(1, 0, 0, 0);   // and no depth texture
  fx->PostFXBuffer(1, 0, -1, 0);
  fx->PostFXBuffer(1, 0, 1, -1);
  fx->PostFXBuffer(1, 0, 1, 32);
  fx->PostFXBuffer(1, 1, 1, 0);   // pass 1 has no targets
  fx->PostFXTexture(1, nullptr, 0, 0);
  fx->PostFXTexture(1, strip, 0, 3);
  fx->PostFXTexture(1, strip, 0, -1);
  fx->PostFXTexture(3, strip, 0, 0);

  for (const PostFXPass& p : fx->passes) {
    EXPECT_TRUE(p.sources.empty());
    EXPECT_EQ(p.shader, nullptr);
    EXPECT_EQ(p.uniform_loc, -1);
    EXPECT_EQ(p.callback, nullptr);
  }
  EXPECT_EQ(fx->passes[0].tex.size(), 1u);
  EXPECT_TRUE(fx->passes[1].tex.empty());
  EXPECT_EQ(PostFX::CreatePostFX(cam, 0), nullptr);
  EXPECT_EQ(PostFX::CreatePostFX(nullptr, 1), nullptr);

  // In range, a strip of three frames gives the frame's name.
  fx->PostFXTexture(1, strip, 2, 1);
  ASSERT_EQ(fx->passes[1].sources.size(), 1u);
  EXPECT_EQ(fx->passes[1].sources[0], std::make_pair(2, strip->frames[1]));
}

// A chain whose camera is freed stops rendering; a pass whose shader is
// freed draws without it.
// A pass count a chain cannot hold makes no chain (and allocates nothing).
TEST_F(PostFXTest, PassCountsBeyondTheLimitMakeNoChain) {
  for (int passes : {0, -1, PostFX::kMaxPasses + 1, 0x7fffffff}) {
    EXPECT_EQ(PostFX::CreatePostFX(cam, passes), nullptr) << passes;
  }
  EXPECT_TRUE(PostFX::postfx_list.empty());
  PostFX* most = PostFX::CreatePostFX(cam, PostFX::kMaxPasses);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(most->no_passes, PostFX::kMaxPasses);
  most->FreePostFX();
}

// A chain whose camera is hidden, itself or through its parent, is turned
// off: the camera that is shown is what the screen holds, not the hidden
// camera's last picture; shown again, the chain draws again.
TEST_F(PostFXTest, HiddenCameraTurnsItsChainOff) {
  Camera* other = Camera::CreateCamera();
  other->CameraClsColor(10, 200, 10);
  Entity* holder = Pivot::CreatePivot();
  cam->EntityParent(holder, 1);
  ASSERT_NE(InvertingChain(), nullptr);
  RenderFrame();
  ExpectInverted();

  for (Entity* hidden : {static_cast<Entity*>(cam), holder}) {
    SCOPED_TRACE(hidden == cam ? "camera hidden" : "its parent hidden");
    hidden->HideEntity();
    RenderFrame();
    EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(Corner(), 10, 200, 10, 1);
    hidden->ShowEntity();
    RenderFrame();
    ExpectInverted();
  }
}

// A shader function that frees the chain's camera while the chain renders
// it: the passes still run with the matrix the picture was drawn with, the
// picture of that frame reaches the screen, and the next frame belongs to
// the camera that is left.
TEST_F(PostFXTest, CameraFreedDuringTheChainsOwnRenderLeavesItsPassesRunning) {
  PostFX* fx = InvertingChain();
  ASSERT_NE(fx, nullptr);
  // The pass's shader reads the matrix it is given.
  fx->passes[0].shader->UseMatrix("view", 0);
  Camera* other = Camera::CreateCamera();
  other->CameraClsColor(10, 200, 10);
  static Camera* victim = nullptr;
  static int enables = 0;
  victim = cam;
  enables = 0;
  // The world's pass of the chain's camera draws the quad first; the
  // chain's own render of that camera draws it second, and frees it. (The
  // other camera draws it too, and is not counted.)
  Mesh* quad = FlatQuad(-2.5f, -1.5f, 5, 0, 255, 0, 0.5f);
  quad->ShadeMesh(Program("gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);"));
  shaders_.back()->ShaderFunction(
      [] {
        if (victim == nullptr || Global::camera_in_use != victim) return;
        if (++enables == 2) {
          victim->FreeEntity();
          victim = nullptr;
        }
      },
      nullptr);
  RenderFrame();
  EXPECT_EQ(enables, 2);
  EXPECT_EQ(fx->camera, nullptr);
  cam = other;
  // The frame's last picture is the chain's: the background inverted.
  EXPECT_PIXEL_NEAR(Corner(), 255 - 40, 255 - 80, 255 - 200, 2);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Corner(), 10, 200, 10, 1);
  EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 2);
}

TEST_F(PostFXTest, FreedCameraAndShaderAreForgotten) {
  PostFX* fx = Chain(1);
  fx->AddRenderTarget(0, 1, 0, 8, 1.0f);
  Shader* s = Program("gl_FragColor = vec4(1.0 - c, 1.0);");
  fx->PostFXShader(0, s);
  fx->PostFXShaderPass(0, "mode", 0);
  fx->PostFXBuffer(0, 0, 1, 0);

  shaders_.clear();
  s->FreeShader();
  EXPECT_EQ(fx->passes[0].shader, nullptr);
  EXPECT_EQ(fx->passes[0].uniform_loc, -1);
  RenderFrame();
  EXPECT_PIXEL_NEAR(Middle(), 255, 0, 0, 2);

  Camera* other = Camera::CreateCamera();
  other->CameraClsColor(0, 0, 0);
  other->EntityOrder(-5);
  cam->FreeEntity();
  cam = other;
  EXPECT_EQ(fx->camera, nullptr);
  // The remaining camera draws straight to the screen; the chain adds nothing.
  RenderFrame();
  EXPECT_PIXEL_NEAR(Corner(), 0, 0, 0, 1);
}

}  // namespace
