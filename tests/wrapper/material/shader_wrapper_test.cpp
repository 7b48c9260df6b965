// The shader, stage, stencil and post-processing wrappers: values fixed and
// bound by address reaching the next frame, a sampler on a high unit, the
// enable and disable callbacks around each shaded draw, a post-processing
// pass with its callback, the shader-file check, frees that reach the
// engine once, stage wrappers that die with their stage, the ambient
// shader's wrapper, and the stencil switch.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/material/shader.h"
#include "tests/support/gl_harness.h"
#include "tests/wrapper/geometry_world.h"
#include "tests/wrapper/scene_world.h"
#include "wrapper/effects/post_fx.h"
#include "wrapper/effects/stencil.h"
#include "wrapper/material/shader.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/surface.h"
#include "wrapper/world/world.h"

namespace {

using namespace quarvel;

const char* kVertex =
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";
// Red from a fixed uniform, green from a bound one, blue from the texture
// on unit 3.
const char* kFragment =
    "uniform vec3 base;\n"
    "uniform float level;\n"
    "uniform sampler2D map;\n"
    "void main() { gl_FragColor = vec4(base.r, level, texture2D(map, vec2(0.5)).b, 1.0); }\n";
const char* kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const char* kInvert =
    "uniform sampler2D src;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(1.0 - texture2D(src, gl_TexCoord[0].xy).rgb, 1.0);\n"
    "}\n";

int Byte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

bool LiveStage(const void* object) {
  const auto& list = ShaderObject::shader_object_list;
  return std::any_of(list.begin(), list.end(),
                     [object](const auto& o) { return o.get() == object; });
}

class ShaderWrapperTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    if (HasFatalFailure()) return;
    qvStartEngineGraphics(gltest::kWidth, gltest::kHeight, 0, 0, 0);
    scene::ResetWorld();
    geometry::ResetWorld();
    camera = TCamera::CreateCamera(nullptr);
    ASSERT_NE(camera, nullptr);
    camera->CameraClsColor(40, 80, 200);
  }
  void TearDown() override {
    for (const Ref<TShader>& s : shaders) s->FreeShader();
    shaders.clear();
    TGlobal::ambient_shader().reset();
    gltest::GLTest::TearDown();
    scene::ResetWorld();
    geometry::ResetWorld();
  }

  Ref<TShader> Keep(Ref<TShader> s) {
    if (s != nullptr) shaders.push_back(s);
    return s;
  }
  // A sphere straight ahead, its surface wrapped.
  Ref<TSurface> Sphere(float x = 0.0f) {
    Mesh* m = qvCreateSphere(16, nullptr);
    qvPositionEntity(m, x, 0.0f, 4.0f, 0);
    return TSurface::CreateObject(qvGetSurface(m, 1));
  }
  static void Frame() {
    qvRenderWorld();
    glFinish();
  }
  static gltest::Rgba Centre() {
    return gltest::ReadPixelTop(gltest::kWidth / 2, gltest::kHeight / 2);
  }

  Ref<TCamera> camera;
  std::vector<Ref<TShader>> shaders;
};

TEST_F(ShaderWrapperTest, FixedAndBoundValuesAndAHighSamplerReachTheFrame) {
  const Ref<TShader> shader = Keep(TShader::CreateShader("values", kVertex, kFragment));
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(shader->GetShaderProgram(), 0);

  // A 1 x 1 texture of blue 200, wrapped in tex_map.
  Texture* t = qvCreateTexture(1, 1, 0, 1);
  ASSERT_NE(t, nullptr);
  glBindTexture(GL_TEXTURE_2D, *qvTextureGLNamePtr(t, 1));
  const unsigned char px[4] = {0, 0, 200, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  const Ref<geometry::FakeTexture> texture = geometry::FakeTexture::CreateObject(t);
  // The engine binds slots from unit 0 up to the first empty one: the
  // units below 3 are filled too (their samplers are not in the program).
  for (int unit = 0; unit < 3; ++unit)
    EXPECT_EQ(shader->ShaderTexture(texture, "unused", unit), texture);
  EXPECT_EQ(shader->ShaderTexture(texture, "map", 3), texture);

  float level = 0.25f;
  shader->SetFloat3("base", 0.8f, 0.1f, 0.1f);
  shader->UseFloat("level", &level);
  shader->ShadeSurface(Sphere());

  Frame();
  EXPECT_PIXEL_NEAR(Centre(), Byte(0.8f), Byte(0.25f), 200, 3);
  // The application's variable is read again at the next draw.
  level = 0.75f;
  Frame();
  EXPECT_PIXEL_NEAR(Centre(), Byte(0.8f), Byte(0.75f), 200, 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Reading a slot back answers its texture's wrapper, made on demand when
  // the texture has none.
  EXPECT_EQ(shader->ShaderTexture(nullptr, "map", 3), texture);
  geometry::FakeTexture::FreeObject(t);
  const Ref<Wrapper> made = shader->ShaderTexture(nullptr, "map", 3);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, texture);
  EXPECT_EQ(TextureFamily().Find(t), made);
  MarkFreed(t);
  qvFreeTexture(t);
}

std::string g_events;
unsigned g_program = 0;
void Enable() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  g_events += static_cast<unsigned>(current) == g_program ? 'E' : 'e';
}
void Disable() { g_events += 'D'; }

TEST_F(ShaderWrapperTest, EnableAndDisableRunAroundEachShadedDraw) {
  const Ref<TShader> shader = Keep(TShader::CreateShader("calls", kVertex, kGreen));
  ASSERT_NE(shader, nullptr);
  g_program = static_cast<unsigned>(shader->GetShaderProgram());
  shader->ShaderFunction(Enable, Disable);
  shader->ShadeSurface(Sphere(-1.2f));
  shader->ShadeSurface(Sphere(1.2f));
  g_events.clear();
  Frame();
  // Enable with the program current, then disable, once per shaded surface.
  EXPECT_EQ(g_events, "EDED");
  g_events.clear();
  Frame();
  EXPECT_EQ(g_events, "EDED");
}

int g_post_calls = 0;
gltest::Rgba g_seen_by_callback;
void AfterPass() {
  ++g_post_calls;
  g_seen_by_callback = gltest::ReadPixel(5, 5);
}

TEST_F(ShaderWrapperTest, PostProcessingPassInvertsTheFrameAndCallsBackAfterIt) {
  const Ref<TShader> invert = Keep(TShader::CreateShader("invert", kVertex, kInvert));
  ASSERT_NE(invert, nullptr);
  const Ref<TPostFX> chain = TPostFX::CreatePostFX(camera, 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(TPostFX::GetObject(chain->chain()), chain);
  chain->AddRenderTarget(0, 1, 0, 8, 1.0f);
  chain->PostFXShader(0, invert);
  chain->PostFXBuffer(0, 0, 1, 0);
  chain->PostFXFunction(0, AfterPass);

  g_post_calls = 0;
  Frame();
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(5, 5), 255 - 40, 255 - 80, 255 - 200, 2);
  EXPECT_EQ(g_post_calls, 1);
  // The callback ran once the pass had drawn.
  EXPECT_PIXEL_NEAR(g_seen_by_callback, 255 - 40, 255 - 80, 255 - 200, 2);
  Frame();
  EXPECT_EQ(g_post_calls, 2);

  // A chain needs a camera and a pass count the engine accepts.
  EXPECT_EQ(TPostFX::CreatePostFX(nullptr, 1), nullptr);
  EXPECT_EQ(TPostFX::CreatePostFX(camera, 0), nullptr);
}

// A source file in the working directory, removed at the end.
class SourceFile {
 public:
  SourceFile(const std::string& name, const char* text) : path_(name) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~SourceFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(ShaderWrapperTest, MissingShaderFilesAreReportedAndTheEngineStillAnswers) {
  const SourceFile vertex("shader_wrapper_test.vert", kVertex);
  const std::string missing = "no_such_dir/missing.frag";
  geometry::LogCapture log;

  const Ref<TShader> shader = Keep(TShader::LoadShader("half", vertex.path(), missing));
  EXPECT_EQ(log.Take(), std::vector<std::string>{" Invalid shader file: " + missing});
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(TShader::GetObject(TShader::GetInstance(shader)), shader);
  EXPECT_NE(shader->GetShaderProgram(), 0);

  // Stages from files: a missing one is reported and none is made; an
  // existing one compiles without a line.
  EXPECT_EQ(TShaderObject::CreateFragShader(shader, missing), nullptr);
  EXPECT_EQ(TShaderObject::CreateVertShader(shader, missing), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>(2, " Invalid shader file: " + missing));
  EXPECT_NE(TShaderObject::CreateVertShader(shader, vertex.path()), nullptr);
  EXPECT_TRUE(log.Take().empty());

  // All three files of the three-stage form are checked.
  const Ref<TShader> vgf = Keep(TShader::LoadShaderVGF("vgf", missing, vertex.path(), missing));
  EXPECT_NE(vgf, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>(2, " Invalid shader file: " + missing));
}

TEST_F(ShaderWrapperTest, FreeingTwiceReachesTheEngineOnce) {
  const Ref<TShader> shader = TShader::CreateShader("once", kVertex, kGreen);
  ASSERT_NE(shader, nullptr);
  Shader* engine = TShader::GetInstance(shader);
  EXPECT_EQ(shader->FreeShader(), 0);
  EXPECT_EQ(shader->exists, 0);
  EXPECT_EQ(TShader::GetObject(engine), nullptr);
  // Under ASan a second engine free would be a use after free.
  EXPECT_EQ(shader->FreeShader(), 0);
  EXPECT_EQ(shader->GetShaderProgram(), 0);
  EXPECT_EQ(shader->SetFloat("base", 1.0f), 0);
  EXPECT_EQ(TShaderObject::CreateFragShaderString(shader, kGreen), nullptr);

  const Ref<TStencil> stencil = TStencil::CreateStencil();
  ASSERT_NE(stencil, nullptr);
  stencil->FreeStencil();
  stencil->FreeStencil();
  EXPECT_EQ(stencil->exists, 0);
  EXPECT_EQ(stencil->StencilAlpha(0.5f), 0);
}

TEST_F(ShaderWrapperTest, DeletedStagesAndStagesFreedWithTheirShaderAreForgotten) {
  const Ref<TShader> shader = TShader::CreateShaderMaterial("stages");
  ASSERT_NE(shader, nullptr);
  const Ref<TShaderObject> vert = TShaderObject::CreateVertShaderString(shader, kVertex);
  const Ref<TShaderObject> frag = TShaderObject::CreateFragShaderString(shader, kGreen);
  const Ref<TShaderObject> spare = TShaderObject::CreateFragShaderString(shader, kGreen);
  ASSERT_TRUE(vert && frag && spare);
  vert->AttachVertShader(shader);
  frag->AttachFragShader(shader);
  shader->LinkShader();

  // A deleted stage leaves the map; a second delete or an attach does nothing.
  ShaderObject* spare_engine = spare->object();
  spare->DeleteFragShader();
  EXPECT_FALSE(LiveStage(spare_engine));
  EXPECT_TRUE(spare->freed());
  EXPECT_EQ(TShaderObject::GetObject(spare_engine), nullptr);
  spare->DeleteFragShader();
  spare->AttachFragShader(shader);

  // Freeing the shader destroys its attached stages: their wrappers follow,
  // and a stage made afterwards (perhaps at a recycled address) survives
  // the old wrappers' deletes.
  ShaderObject* vert_engine = vert->object();
  shader->FreeShader();
  EXPECT_FALSE(LiveStage(vert_engine));
  EXPECT_TRUE(vert->freed());
  EXPECT_TRUE(frag->freed());
  EXPECT_EQ(TShaderObject::GetObject(vert_engine), nullptr);

  const Ref<TShader> other = Keep(TShader::CreateShaderMaterial("other"));
  const Ref<TShaderObject> fresh = TShaderObject::CreateFragShaderString(other, kGreen);
  ASSERT_NE(fresh, nullptr);
  vert->DeleteVertShader();
  frag->DeleteFragShader();
  EXPECT_TRUE(LiveStage(fresh->object()));
  EXPECT_FALSE(fresh->freed());

  // A Null shader makes no stage and attaches nothing.
  EXPECT_EQ(TShaderObject::CreateVertShaderString(nullptr, kVertex), nullptr);
  EXPECT_EQ(fresh->AttachFragShader(nullptr), 0);
}

TEST_F(ShaderWrapperTest, AmbientShaderGlobalHoldsTheVeryWrapperUntilItIsFreed) {
  const Ref<TShader> a = Keep(TShader::CreateShader("a", kVertex, kGreen));
  const Ref<TShader> b = Keep(TShader::CreateShader("b", kVertex, kGreen));
  ASSERT_TRUE(a && b);
  a->AmbientShader();
  EXPECT_EQ(TGlobal::ambient_shader(), a);
  b->AmbientShader();
  EXPECT_EQ(TGlobal::ambient_shader(), b);
  a->FreeShader();
  EXPECT_EQ(TGlobal::ambient_shader(), b);
  b->FreeShader();
  EXPECT_EQ(TGlobal::ambient_shader(), nullptr);
  EXPECT_EQ(qvGlobalShaderObj(21, 9), nullptr);
}

TEST_F(ShaderWrapperTest, UseStencilWithNullOrAFreedStencilSwitchesTheTestOff) {
  const Ref<TStencil> stencil = TStencil::CreateStencil();
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(TStencil::GetObject(stencil->stencil()), stencil);
  glEnable(GL_STENCIL_TEST);
  EXPECT_EQ(TStencil::UseStencil(nullptr), 0);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

  stencil->FreeStencil();
  glEnable(GL_STENCIL_TEST);
  TStencil::UseStencil(stencil);
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
}

}  // namespace
