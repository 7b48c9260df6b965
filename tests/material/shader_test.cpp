// GLSL shaders: compiling and linking, the active-variable map, freeing,
// texture slots, bindings re-sent at every draw, callbacks and the ambient
// program. Rendering is checked by reading pixels back.
#include "engine/material/shader.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/api/quarvel.h"
#include "engine/core/camera.h"
#include "engine/core/global.h"
#include "engine/core/matrix.h"
#include "engine/core/pivot.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/geometry/surface.h"
#include "engine/material/texture.h"
#include "engine/render/post_fx.h"
#include "engine/special/blob.h"
#include "engine/special/fluid.h"
#include "engine/special/terrain.h"
#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"

namespace {

// Positions are given in clip space, so the quad fills the window.
const char* kVertexPassThrough = R"(
void main() {
  gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_MultiTexCoord1;
})";

const char* kFragmentLevel = R"(
uniform float level;
void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); })";

// A fragment stage that does not compile.
const char* kFragmentBroken = R"(
void main() { gl_FragColor = vec4(undeclared_thing, 1.0); })";

bool StageListed(const std::vector<ShaderObject*>& list, const ShaderObject* o) {
  return std::find(list.begin(), list.end(), o) != list.end();
}

bool ObjectLive(const ShaderObject* o) {
  for (const auto& p : ShaderObject::shader_object_list)
    if (p.get() == o) return true;
  return false;
}

GLint CurrentProgram() {
  GLint p = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

class ShaderTest : public gltest::GLTest {
 protected:
  void SetUp() override {
    gltest::GLTest::SetUp();
    dir_ = testfs::FreshScratchDir("lb_shader_test_", false);
    if (IsSkipped()) return;
    Global::ambient_shader = nullptr;
    Shader::ambient_program = 0;
    glUseProgram(0);
    // A known GL state, whatever an earlier test (or a world render) left.
    Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
    glViewport(0, 0, gltest::kWidth, gltest::kHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDepthMask(GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void TearDown() override {
    for (Shader* s : shaders_) s->FreeShader();
    shaders_.clear();
    for (Texture* t : textures_) delete t;
    textures_.clear();
    Global::ambient_shader = nullptr;
    gltest::GLTest::TearDown();
    std::filesystem::remove_all(dir_);
  }

  // A path in this process's own folder.
  std::string TempPath(const std::string& leaf) const { return (dir_ / leaf).string(); }
  std::filesystem::path dir_;

  // A shader from two sources, linked; both stages must compile and link.
  Shader* Make(const std::string& vs, const std::string& fs, const std::string& name = "t") {
    Shader* s = Keep(Shader::CreateShaderMaterial(name));
    EXPECT_EQ(s->CreateShader(vs, kShaderVertex), 1) << ShaderObject::last_log;
    EXPECT_EQ(s->CreateShader(fs, kShaderFragment), 1) << ShaderObject::last_log;
    EXPECT_EQ(s->LinkShader(), 1) << s->program->link_log;
    return s;
  }

  Shader* Keep(Shader* s) {
    shaders_.push_back(s);
    return s;
  }
  void Forget(Shader* s) { shaders_.erase(std::remove(shaders_.begin(), shaders_.end(), s), shaders_.end()); }

  // A one-texel texture of the given colour.
  Texture* SolidTexture(unsigned char r, unsigned char g, unsigned char b, int flags = 0) {
    Texture* t = Texture::NewTexture();
    t->flags = flags;
    GLuint name = 0;
    glGenTextures(1, &name);
    t->texture = name;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char px[4] = {r, g, b, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    return t;
  }

  // A quad covering the window, texture coordinates 0..1 in set 0.
  static std::unique_ptr<Surface> Quad(int vbo_enabled = 0) {
    auto s = std::make_unique<Surface>();
    s->vbo_enabled = vbo_enabled;
    s->AddVertex(-1, -1, 0, 0, 0);
    s->AddVertex(1, -1, 0, 1, 0);
    s->AddVertex(1, 1, 0, 1, 1);
    s->AddVertex(-1, 1, 0, 0, 1);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    return s;
  }

  // Draws a surface the way the mesh renderer does around a shader:
  // arrays set, TurnOn, the draw under the model-view matrix, TurnOff.
  static void Draw(Shader* shader, Surface* surf) {
    const bool buffers = surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    if (buffers) {
      surf->UpdateVBO();
      glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[0]);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surf->vbo_id[5]);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
    }
    Matrix identity;
    shader->TurnOn(&identity, surf, nullptr, nullptr);
    glMatrixMode(GL_MODELVIEW);
    glDrawElements(GL_TRIANGLES, surf->no_tris * 3, GL_UNSIGNED_SHORT,
                   buffers ? nullptr : surf->tris.data());
    shader->TurnOff();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glMatrixMode(GL_MODELVIEW);
  }

  // Uploads a surface's buffers and unbinds them, so that client pointers
  // set afterwards are read as addresses.
  static void UploadBuffers(Surface* surf) {
    surf->UpdateVBO();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }

  static gltest::Rgba Centre() { return gltest::ReadPixel(gltest::kWidth / 2, gltest::kHeight / 2); }

  std::vector<Shader*> shaders_;
  std::vector<Texture*> textures_;
};

// ---------------------------------------------------------------------------
// Making shaders

TEST_F(ShaderTest, UnnamedShadersGetDefaultNameAndConsecutiveIds) {
  Shader* a = Keep(Shader::CreateShaderMaterial(""));
  Shader* b = Keep(Shader::CreateShaderMaterial(""));
  Shader* c = Keep(Shader::CreateShaderMaterial("wall"));
  EXPECT_EQ(a->name, "NoName");
  EXPECT_EQ(b->name, "NoName");
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(c->id, a->id + 2);
  ASSERT_NE(a->program, nullptr);
  ASSERT_NE(c->program, nullptr);
  EXPECT_EQ(a->program->name, "NoName" + std::to_string(a->id));
  EXPECT_EQ(c->program->name, "wall" + std::to_string(c->id));
  EXPECT_NE(a->program->program, 0u);
  EXPECT_EQ(ShaderProgram::program_list.back().get(), c->program);
}

TEST_F(ShaderTest, SourcesOfTwelveBytesOrLessAreRefused) {
  // "void main(){}" is 13 characters: the shortest source accepted.
  const std::string thirteen = "void main(){}";
  ASSERT_EQ(thirteen.size(), 13u);
  const std::string twelve = "void main(){";  // 12 bytes, refused before GL sees it
  const std::string file13 = TempPath("13.glsl"), file12 = TempPath("12.glsl");
  WriteFile(file13, thirteen);
  WriteFile(file12, thirteen.substr(0, 12));

  struct Case {
    const char* what;
    bool from_file;
    std::string arg;
    int expected;
  } cases[] = {
      {"13-char text", false, thirteen, 1},
      {"12-char text", false, twelve, 0},
      {"empty text", false, "", 0},
      {"13-byte file", true, file13, 1},
      {"12-byte file", true, file12, 0},
      {"missing file", true, TempPath("missing.glsl"), 0},
      {"empty file name", true, "", 0},
      {"a directory", true, dir_.string(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shader* s = Keep(Shader::CreateShaderMaterial("len"));
    const size_t live_before = ShaderObject::shader_object_list.size();
    const int r = c.from_file ? s->LoadShader(c.arg, kShaderFragment)
                              : s->CreateShader(c.arg, kShaderFragment);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(s->program->frag_objects.size(), static_cast<size_t>(c.expected));
    EXPECT_EQ(ShaderObject::shader_object_list.size(), live_before + c.expected);
    if (c.expected == 1) {
      ShaderObject* o = s->program->frag_objects[0];
      EXPECT_EQ(o->source_name, c.from_file ? c.arg : std::string());
      ASSERT_EQ(o->programs.size(), 1u);
      EXPECT_EQ(o->programs[0], s->program);
    }
  }
  std::remove(file13.c_str());
  std::remove(file12.c_str());
}

TEST_F(ShaderTest, CompileFailureReportsZeroKeepsLogAndPrintsNothing) {
  Shader* s = Keep(Shader::CreateShaderMaterial("broken"));
  const size_t live_before = ShaderObject::shader_object_list.size();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(s->CreateShader(kVertexPassThrough, kShaderVertex), 1);
  EXPECT_EQ(s->CreateShader(kFragmentBroken, kShaderFragment), 0);
  const std::string compile_log = ShaderObject::last_log;
  // The program links with the stage that compiled.
  EXPECT_EQ(s->LinkShader(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(compile_log.find("undeclared_thing"), std::string::npos) << compile_log;
  EXPECT_EQ(s->program->vert_objects.size(), 1u);
  EXPECT_TRUE(s->program->frag_objects.empty());
  EXPECT_EQ(ShaderObject::shader_object_list.size(), live_before + 1);
  // A later good compilation clears the log.
  EXPECT_NE(ShaderObject::CreateFromString(kFragmentLevel, kShaderFragment), nullptr);
  EXPECT_EQ(ShaderObject::last_log, "");
  ShaderObject::DeleteShader(ShaderObject::shader_object_list.back().get(), kShaderFragment);
}

TEST_F(ShaderTest, LinkFailureReportsZeroAndForgetsTheProgram) {
  // The fragment stage reads a varying that no vertex stage writes.
  const char* fs = R"(
varying vec3 never_written;
void main() { gl_FragColor = vec4(never_written, 1.0); })";
  Shader* s = Keep(Shader::CreateShaderMaterial("unlinked"));
  ASSERT_EQ(s->CreateShader("void main(){ gl_Position = gl_Vertex; }", kShaderVertex), 1);
  ASSERT_EQ(s->CreateShader(fs, kShaderFragment), 1);
  ShaderObject* vs_obj = s->program->vert_objects.at(0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(s->LinkShader(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s->program->program, 0u);
  EXPECT_FALSE(s->program->link_log.empty());
  EXPECT_TRUE(s->program->active_vars.empty());

  // Nothing is sent any more, nothing fails, no GL error arises.
  while (glGetError() != GL_NO_ERROR) {
  }
  float v = 1.0f;
  s->SetFloat("never_written", 1.0f);
  s->UseFloat("never_written", &v);
  s->SetInteger("x", 1);
  EXPECT_TRUE(s->bindings.empty());
  EXPECT_EQ(s->CreateShader(kFragmentLevel, kShaderFragment), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Freeing still deletes the stages it held.
  Forget(s);
  s->FreeShader();
  EXPECT_FALSE(ObjectLive(vs_obj));
}

TEST_F(ShaderTest, ActiveVariablesMapUniformsAndAttributesByGLNames) {
  const char* vs = R"(
attribute vec4 tint;
varying vec4 v_tint;
void main() { v_tint = tint; gl_Position = gl_Vertex; })";
  const char* fs = R"(
struct Light { float Float; vec3 colour; };
uniform Light lightradius[2];
uniform float weights[3];
uniform vec4 base;
varying vec4 v_tint;
void main() {
  gl_FragColor = base * v_tint * (weights[0] + weights[2] + lightradius[0].Float +
                                  lightradius[1].Float + lightradius[1].colour.x);
})";
  Shader* s = Make(vs, fs);
  const auto& m = s->program->active_vars;
  EXPECT_EQ(m.count("weights[0]"), 1u);
  EXPECT_EQ(m.count("weights[1]"), 0u);
  EXPECT_EQ(m.count("weights"), 0u);
  EXPECT_EQ(m.count("lightradius[1].Float"), 1u);
  EXPECT_EQ(m.count("lightradius[0].Float"), 1u);
  EXPECT_EQ(m.at("base"), 1);
  EXPECT_EQ(m.at("tint"), 2);

  // A name outside the map is ignored by the map-consulting operations.
  float f = 0.5f;
  s->UseFloat("weights", &f);
  s->UseFloat4("base", &f, &f, &f, &f);
  s->UseFloat("tint", &f);
  ASSERT_EQ(s->bindings.size(), 2u);
  EXPECT_EQ(s->bindings[0].kind, 3);  // uniform vec4
  EXPECT_EQ(s->bindings[1].kind, 4);  // attribute, one float
}

TEST_F(ShaderTest, DeletingASharedStageTakesItOutOfEveryProgram) {
  Shader* a = Keep(Shader::CreateShaderMaterial("a"));
  Shader* b = Keep(Shader::CreateShaderMaterial("b"));
  ShaderObject* o = ShaderObject::CreateFromString(kFragmentLevel, kShaderFragment);
  ASSERT_NE(o, nullptr);
  ShaderObject::Attach(a->program, o, kShaderFragment);
  ShaderObject::Attach(b->program, o, kShaderFragment);
  ShaderObject::Attach(b->program, o, kShaderFragment);
  EXPECT_EQ(b->program->frag_objects.size(), 2u);
  EXPECT_EQ(o->programs.size(), 3u);

  // Freeing a deletes the object; b no longer names it, so freeing b later
  // cannot delete it a second time.
  Forget(a);
  a->FreeShader();
  EXPECT_FALSE(ObjectLive(o));
  EXPECT_FALSE(StageListed(b->program->frag_objects, o));

  // The same through a direct delete with a stage other than the one the
  // object was recorded under.
  ShaderObject* v = ShaderObject::CreateFromString(kVertexPassThrough, kShaderVertex);
  ASSERT_NE(v, nullptr);
  ShaderObject::Attach(b->program, v, kShaderVertex);
  ShaderObject::DeleteShader(v, kShaderFragment);
  EXPECT_FALSE(StageListed(b->program->vert_objects, v));
  ShaderObject::DeleteShader(nullptr, kShaderVertex);  // nothing happens
}

TEST_F(ShaderTest, FreeingTheAmbientShaderLeavesNothingPointingAtIt) {
  Shader* s = Make(kVertexPassThrough, kFragmentLevel);
  Global::ambient_shader = s;
  s->BindProgram();
  const GLuint name = s->program->program;
  EXPECT_EQ(Shader::ambient_program, name);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(name));

  // Surfaces made now receive the ambient shader; a mesh's surfaces get it too.
  Mesh* mesh = Mesh::CreateMesh();
  Surface* made = mesh->CreateSurface();
  EXPECT_EQ(made->ShaderMat, s);
  Mesh* other = Mesh::CreateMesh();
  Surface* shaded = other->CreateSurface();
  shaded->ShaderMat = nullptr;
  other->ShadeMesh(s);
  EXPECT_EQ(shaded->ShaderMat, s);

  Forget(s);
  s->FreeShader();
  EXPECT_EQ(made->ShaderMat, nullptr);
  EXPECT_EQ(shaded->ShaderMat, nullptr);
  mesh->FreeEntity();
  other->FreeEntity();
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(Shader::ambient_program, 0u);
  EXPECT_EQ(CurrentProgram(), 0);
  EXPECT_FALSE(glIsProgram(name));
}

// Shaders given by every way there is (surfaces made under the ambient
// shader, set directly, ShadeMesh, the flat layer's shade calls, copies of
// meshes and terrains, terrains made under the ambient shader), to surfaces
// of meshes in the scene and outside it, terrains and post-processing
// passes; surfaces, meshes, terrains and shaders freed in random order. A
// shader's free finds the surfaces and terrains that name it through an
// index, each of these ways must enter it: after every free exactly the
// holders that named the shader name nothing, every other keeps its shader.
TEST_F(ShaderTest, FreedShadersLeaveEveryHolderThatNamedThemHoweverTheyCameIn) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const auto number = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const auto pick = [&](auto& v) { return v[static_cast<std::size_t>(number(static_cast<int>(v.size())))]; };
    std::vector<Shader*> shaders;  // live, and null
    std::vector<Mesh*> bare = {Mesh::NewMesh(), Mesh::NewMesh()};
    Camera* cam = Camera::CreateCamera();
    PostFX* chain = PostFX::CreatePostFX(cam, 3);
    ASSERT_NE(chain, nullptr);
    std::vector<Mesh*> meshes;
    std::vector<Surface*> surfaces;
    std::vector<Terrain*> terrains;
    // What holds a shader, as the scene now has it, and the shader each names.
    const auto gather = [&] {
      std::map<const void*, Shader*> held;
      meshes = bare;
      for (Entity* e : Entity::entity_list)
        if (Mesh* m = dynamic_cast<Mesh*>(e)) meshes.push_back(m);
      surfaces.clear();
      for (Mesh* m : meshes)
        for (const auto* list : {&m->surf_list, &m->anim_surf_list})
          for (Surface* surface : *list) {
            surfaces.push_back(surface);
            held[surface] = surface->ShaderMat;
          }
      terrains.assign(Terrain::terrain_list.begin(), Terrain::terrain_list.end());
      for (Terrain* t : terrains) held[t] = t->ShaderMat;
      for (PostFXPass& p : chain->passes) held[&p] = p.shader;
      return held;
    };
    for (int i = 0; i < 3; ++i) shaders.push_back(Shader::CreateShaderMaterial("random"));
    shaders.push_back(nullptr);
    for (int i = 0; i < 3; ++i) Mesh::CreateCube();
    Terrain::CreateTerrain(4);
    gather();
    for (int step = 0; step < 600; ++step) {
      Shader* shader = pick(shaders);
      Mesh* m = pick(meshes);
      Surface* surface = surfaces.empty() ? nullptr : pick(surfaces);
      Terrain* terrain = terrains.empty() ? nullptr : pick(terrains);
      const bool listed = std::find(bare.begin(), bare.end(), m) == bare.end();
      switch (number(15)) {
        case 0: shaders.insert(shaders.begin(), Shader::CreateShaderMaterial("random")); break;
        case 1: Global::ambient_shader = shader; break;
        case 2: m->CreateSurface(); break;
        case 3: if (surface != nullptr) surface->ShaderMat = shader; break;
        case 4: m->ShadeMesh(shader); break;
        case 5: if (surface != nullptr) qvShadeSurface(surface, shader); break;
        case 6: qvShadeEntity(number(2) == 0 || terrain == nullptr ? static_cast<Entity*>(m) : terrain, shader); break;
        case 7: if (listed) m->CopyMesh(nullptr); break;
        case 8: if (listed) m->CopyEntity(nullptr); break;
        case 9: number(2) == 0 || terrain == nullptr ? Terrain::CreateTerrain(4) : terrain->CopyEntity(nullptr); break;
        case 10: if (terrain != nullptr) terrain->ShaderMat = shader; break;
        case 11: chain->PostFXShader(number(3), shader); break;
        case 12: if (surface != nullptr && number(3) == 0) qvFreeSurface(surface); break;
        case 13:
          if (listed && meshes.size() > 4) m->FreeEntity();
          else if (terrain != nullptr && terrains.size() > 2) terrain->FreeEntity();
          break;
        case 14: {
          if (shader == nullptr || shaders.size() < 3) break;
          std::map<const void*, Shader*> expected = gather();
          for (auto& [holder, named] : expected)
            if (named == shader) named = nullptr;
          shaders.erase(std::find(shaders.begin(), shaders.end(), shader));
          shader->FreeShader();
          ASSERT_EQ(gather(), expected) << "step " << step << ": the holders after a shader's free";
          break;
        }
      }
      gather();
    }
    for (Shader* s : shaders)
      if (s != nullptr) s->FreeShader();
    for (const auto& [holder, named] : gather()) EXPECT_EQ(named, nullptr);
    chain->FreePostFX();
    Global::ClearWorld(1, 0, 0);
    for (Mesh* m : bare) m->FreeEntity();
  }
}

TEST_F(ShaderTest, ShaderWithoutProgramRecordIsHandled) {
  Shader* s = Keep(Shader::CreateShaderMaterial("bare"));
  s->program = nullptr;  // as when GL gives no program
  static int calls;
  calls = 0;
  s->ShaderFunction([] { ++calls; }, [] { calls += 10; });
  float f = 1.0f;
  int i = 1;
  s->UseFloat("level", &f);
  s->UseInteger("level", &i);
  s->UseMatrix("m", 0);
  EXPECT_EQ(s->bindings.size(), 1u);  // only the callbacks
  EXPECT_EQ(s->LoadShader("x.glsl", kShaderVertex), 0);
  EXPECT_EQ(s->CreateShader(kVertexPassThrough, kShaderVertex), 0);
  EXPECT_EQ(s->LinkShader(), 0);
  s->SetFloat("level", 1.0f);
  auto surf = Quad();
  Matrix identity;
  s->TurnOn(&identity, surf.get(), nullptr, nullptr);
  s->TurnOff();
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(CurrentProgram(), 0);
}

TEST_F(ShaderTest, DirectProgramOperationsPassStraightToGL) {
  const char* vs = R"(
attribute vec4 extra;
varying vec4 v;
void main() { v = extra; gl_Position = gl_Vertex; })";
  const char* fs = R"(
uniform vec4 tint;
uniform mat2 m2;
varying vec4 v;
void main() { gl_FragColor = tint * v + vec4(m2[1], 0.0, 0.0); })";
  Shader* s = Make(vs, fs);
  ShaderProgram* p = s->program;
  p->Use();
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(p->program));
  const int tint = p->GetUniformLocation("tint");
  const int m2 = p->GetUniformLocation("m2");
  const int extra = p->GetAttribLocation("extra");
  ASSERT_GE(tint, 0);
  ASSERT_GE(m2, 0);
  ASSERT_GE(extra, 0);

  float got[4] = {0, 0, 0, 0};
  ShaderProgram::SetFloat4(1, tint, 0.1f, 0.2f, 0.3f, 0.4f);
  glGetUniformfv(p->program, tint, got);
  EXPECT_FLOAT_EQ(got[2], 0.3f);
  ShaderProgram::SetFloat4(3, tint, 9, 9, 9, 9);  // other kinds send nothing
  glGetUniformfv(p->program, tint, got);
  EXPECT_FLOAT_EQ(got[2], 0.3f);
  const float m[4] = {1, 2, 3, 4};
  ShaderProgram::SetMatrix(m2, m, 2);
  glGetUniformfv(p->program, m2, got);
  EXPECT_FLOAT_EQ(got[3], 4.0f);  // not transposed

  // Floats sent as shorts are truncated toward zero.
  const float shorts[4] = {2.9f, -2.9f, 7.5f, 100000.0f};
  ShaderProgram::SetAttribShort(extra, shorts, 4);
  glGetVertexAttribfv(extra, GL_CURRENT_VERTEX_ATTRIB, got);
  EXPECT_FLOAT_EQ(got[0], 2.0f);
  EXPECT_FLOAT_EQ(got[1], -2.0f);
  EXPECT_FLOAT_EQ(got[2], 7.0f);
  EXPECT_FLOAT_EQ(got[3], 32767.0f);

  ShaderProgram::UseAmbient();
  EXPECT_EQ(CurrentProgram(), 0);

  ShaderObject* frag = p->frag_objects.at(0);
  p->Detach(frag, kShaderFragment);
  EXPECT_TRUE(p->frag_objects.empty());
  EXPECT_TRUE(frag->programs.empty());
  EXPECT_TRUE(ObjectLive(frag));
  ShaderObject::DeleteShader(frag, kShaderFragment);
}

// ---------------------------------------------------------------------------
// Values and bindings reaching the program at draw time

TEST_F(ShaderTest, UniformByValueStaysWhileUniformByAddressFollowsTheVariable) {
  auto surf = Quad();
  Shader* s = Make(kVertexPassThrough, kFragmentLevel);

  // By value: sent once, kept by the program across draws.
  s->SetFloat("level", 1.0f);
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 255, 0, 0, 2);

  // By address: read at every draw; the application only changes its variable.
  float level = 0.25f;
  s->UseFloat("level", &level);
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 64, 0, 0, 2);
  level = 0.75f;
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 191, 0, 0, 2);

  // Two bindings of one name: both are sent in order, the later one wins.
  float later = 0.5f;
  s->UseFloat("level", &later);
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 128, 0, 0, 2);
}

TEST_F(ShaderTest, RenderWorldDrawsShadedMeshesWithBindingsReadEveryFrame) {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  const char* vs = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }";
  Shader* s = Make(vs, R"(
uniform float level;
uniform int on;
void main() { gl_FragColor = vec4(level, float(on), 0.0, 1.0); })");
  Shader* ambient = Make(vs, "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }");
  float level = 0.25f;
  int on = 0;
  s->UseFloat("level", &level);
  s->UseInteger("on", &on);

  Camera* cam = Camera::CreateCamera();
  Mesh* centre = Mesh::CreateCube();
  centre->PositionEntity(0, 0, 5);
  centre->ShadeMesh(s);
  // New surfaces receive the ambient shader.
  Global::ambient_shader = ambient;
  Mesh* left = Mesh::CreateCube();
  left->PositionEntity(-3.5f, 0, 5);

  const int left_x = gltest::kWidth / 8;
  Global::RenderWorld();
  EXPECT_PIXEL_NEAR(Centre(), 64, 0, 0, 2);
  EXPECT_PIXEL_NEAR(gltest::ReadPixel(left_x, gltest::kHeight / 2), 0, 0, 255, 2);
  // Between draws the ambient program is current.
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  // The application changes its own variables; the next frame shows them.
  level = 1.0f;
  on = 1;
  Global::RenderWorld();
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 0, 2);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  centre->FreeEntity();
  left->FreeEntity();
  cam->FreeEntity();
}

// An application's enable or disable function may free entities while the
// world renders: the mesh being drawn (or its parent, or the whole world),
// a mesh further on in the list, the camera of the pass. The frame goes on
// with what is left: the freed mesh is drawn no further, the other meshes
// are, and the next frame draws without it.
TEST_F(ShaderTest, FreesInsideShaderFunctionsDuringARenderLeaveTheRestDrawn) {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  const char* vs = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }";
  Shader* red = Make(vs, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }", "red");
  Shader* green = Make(vs, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }", "green");

  // What the functions free: the entity, or the whole world (ClearWorld).
  static Entity* victim;
  static bool clear_world;
  auto free_victim = [] {
    if (clear_world) {
      clear_world = false;
      Global::ClearWorld(1, 0, 0);
    }
    if (victim != nullptr) {
      Entity* e = victim;
      victim = nullptr;
      e->FreeEntity();
    }
  };
  enum Target { kSelf, kParent, kLater, kCamera, kWorld, kSprite };
  struct Case {
    const char* what;
    Target target;
    bool in_enable;  // else in the disable function
  };
  const Case cases[] = {
      {"enable frees the mesh it draws", kSelf, true},
      {"disable frees the mesh it draws", kSelf, false},
      {"enable frees the mesh's parent", kParent, true},
      {"disable frees the mesh's parent", kParent, false},
      {"enable frees a mesh drawn later", kLater, true},
      {"enable frees the camera", kCamera, true},
      {"disable clears the world", kWorld, false},
      {"enable frees the sprite it draws", kSprite, true},
  };
  const int left_x = gltest::kWidth / 4, right_x = gltest::kWidth * 3 / 4, mid_y = gltest::kHeight / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Global::ClearWorld(1, 0, 0);
    Shader* freeing = Shader::CreateShaderMaterial("freeing");
    freeing->CreateShader(vs, kShaderVertex);
    freeing->CreateShader("void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }", kShaderFragment);
    freeing->LinkShader();
    if (c.in_enable) freeing->ShaderFunction(free_victim, nullptr);
    else freeing->ShaderFunction(nullptr, free_victim);

    Camera* cam = Camera::CreateCamera();
    cam->CameraClsColor(0, 0, 0);
    // Opaque meshes of one order are drawn newest first: the one on the
    // left, made last, is drawn before the one on the right.
    Mesh* right = Mesh::CreateCube();
    right->PositionEntity(2.5f, 0, 6);
    right->ShadeMesh(c.target == kLater ? freeing : green);
    Pivot* parent = Pivot::CreatePivot();
    Mesh* left = nullptr;
    if (c.target == kSprite) {
      left = Sprite::CreateSprite(parent);
    } else {
      left = Mesh::CreateCube(parent);
      // A second surface: the draw of the mesh goes on past the first.
      Surface* more = left->CreateSurface();
      const int a = more->AddVertex(-1, -1, -1.5f), b = more->AddVertex(-1, 1, -1.5f),
                d = more->AddVertex(1, 1, -1.5f);
      more->AddTriangle(a, b, d);
    }
    left->PositionEntity(-2.5f, 0, 6);
    if (c.target != kLater) left->ShadeMesh(freeing);
    else left->ShadeMesh(red);

    Entity* expected_gone = nullptr;
    clear_world = c.target == kWorld;
    switch (c.target) {
      case kSelf: case kSprite: victim = expected_gone = left; break;
      case kParent: victim = parent; expected_gone = left; break;
      case kLater: victim = expected_gone = right; break;
      case kCamera: victim = expected_gone = cam; break;
      case kWorld: victim = nullptr; expected_gone = left; break;
    }
    Global::RenderWorld();
    glFinish();
    EXPECT_EQ(victim, nullptr) << "the function ran";
    EXPECT_FALSE(clear_world) << "the function ran";
    EXPECT_EQ(std::find(Entity::entity_list.begin(), Entity::entity_list.end(), expected_gone),
              Entity::entity_list.end());
    // What the frame drew after the free.
    if (c.target == kLater) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(left_x, mid_y), 255, 0, 0, 2);
      // Freed before its draw.
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(right_x, mid_y), 0, 0, 0, 2);
    } else if (c.target != kWorld) {
      // Drawn after the free.
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(right_x, mid_y), 0, 255, 0, 2);
    }
    // Freed before its draw.
    if (c.in_enable && c.target != kLater && c.target != kCamera && c.target != kWorld) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(left_x, mid_y), 0, 0, 0, 2);
    }
    // The next frame, with whatever is left.
    Global::RenderWorld();
    glFinish();
    if (c.target != kCamera && c.target != kWorld) {
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(left_x, mid_y), c.target == kLater ? 255 : 0, 0, 0, 2);
      EXPECT_PIXEL_NEAR(gltest::ReadPixel(right_x, mid_y), 0, c.target == kLater ? 0 : 255, 0, 2);
    }
    victim = nullptr;
    Global::ClearWorld(1, 0, 0);
    freeing->FreeShader();
  }
}

// An application's enable or disable function frees the shader itself while
// it draws a mesh, a fluid, a terrain or a post-processing pass. Nothing
// names the shader any more from then on, and it goes when that draw ends:
// a draw whose enable function freed it is not made with it (a pass is made
// without it), the rest of the frame is drawn, and the next frame draws the
// same things without the shader.
TEST_F(ShaderTest, ShaderFreedInsideItsOwnFunctionsGoesWhenItsDrawEnds) {
  Global::width = gltest::kWidth;
  Global::height = gltest::kHeight;
  Global::GraphicsInit();
  const char* vs = R"(
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_TexCoord[0] = gl_MultiTexCoord0;
})";
  const char* red = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
  const char* invert = R"(
uniform sampler2D src;
void main() { gl_FragColor = vec4(1.0 - texture2D(src, gl_TexCoord[0].xy).rgb, 1.0); })";
  static Shader* victim;
  auto free_victim = [] {
    if (victim == nullptr) return;
    Shader* s = victim;
    victim = nullptr;
    s->FreeShader();
  };
  enum Kind { kMesh, kFluid, kTerrain, kPass };
  struct Case {
    const char* what;
    Kind kind;
    bool in_enable;  // else in the disable function
  };
  const Case cases[] = {
      {"mesh, enable", kMesh, true},       {"mesh, disable", kMesh, false},
      {"fluid, enable", kFluid, true},     {"fluid, disable", kFluid, false},
      {"terrain, enable", kTerrain, true}, {"terrain, disable", kTerrain, false},
      {"pass, enable", kPass, true},       {"pass, disable", kPass, false},
  };
  using Rgb = std::array<int, 3>;
  const Rgb kBlue = {0, 0, 255}, kGreen = {0, 255, 0}, kRed = {255, 0, 0}, kBlack = {0, 0, 0};
  auto inverted = [](const Rgb& c) { return Rgb{255 - c[0], 255 - c[1], 255 - c[2]}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Global::ClearWorld(1, 0, 0);
    Shader* freeing = Shader::CreateShaderMaterial("freeing");
    ASSERT_EQ(freeing->CreateShader(vs, kShaderVertex), 1);
    ASSERT_EQ(freeing->CreateShader(c.kind == kPass ? invert : red, kShaderFragment), 1);
    ASSERT_EQ(freeing->LinkShader(), 1);
    if (c.in_enable) freeing->ShaderFunction(free_victim, nullptr);
    else freeing->ShaderFunction(nullptr, free_victim);

    // Looking down on the ground: the shaded thing at (-4, 0, 0), full-bright
    // blue without its shader, and a full-bright green cube at (4, 0, 0),
    // made first so that it is drawn after the meshes made later.
    Camera* cam = Camera::CreateCamera();
    cam->CameraClsColor(0, 0, 0);
    cam->CameraRange(1, 100);
    cam->PositionEntity(0, 20, 0);
    cam->RotateEntity(-90, 0, 0);
    Mesh* control = Mesh::CreateCube();
    control->PositionEntity(4, 0, 0);
    control->ScaleEntity(2, 2, 2);
    control->EntityColor(0, 255, 0, 0);
    control->EntityFX(1);
    Entity* shaded = nullptr;
    Surface* shaded_surface = nullptr;
    Terrain* terrain = nullptr;
    PostFX* chain = nullptr;
    switch (c.kind) {
      case kMesh:
      case kPass: {
        Mesh* m = Mesh::CreateCube();
        m->PositionEntity(-4, 0, 0);
        m->ScaleEntity(2, 2, 2);
        if (c.kind == kMesh) m->ShadeMesh(freeing);
        shaded = m;
        shaded_surface = m->GetSurface(1);
        break;
      }
      case kFluid: {
        Fluid* f = Fluid::CreateFluid();
        Blob::CreateBlob(f, 2.0f)->PositionEntity(-4, 0, 0);
        f->ShadeMesh(freeing);
        shaded = f;
        shaded_surface = f->GetSurface(1);
        break;
      }
      case kTerrain:
        terrain = Terrain::CreateTerrain(8);
        terrain->PositionEntity(-8, 0, 4);
        terrain->ShaderMat = freeing;
        shaded = terrain;
        break;
    }
    shaded->EntityColor(0, 0, 255, 0);
    shaded->EntityFX(1);
    if (c.kind == kPass) {
      chain = PostFX::CreatePostFX(cam, 1);
      ASSERT_NE(chain, nullptr);
      chain->AddRenderTarget(0, 1, 0, 8, 1.0f);
      chain->PostFXShader(0, freeing);
      chain->PostFXBuffer(0, 0, 1, 0);
    }
    auto pixel_at = [cam](float x) {
      cam->CameraProject(x, 0.0f, 0.0f);
      return gltest::ReadPixelTop(static_cast<int>(Camera::ProjectedX()),
                                  static_cast<int>(Camera::ProjectedY()));
    };

    victim = freeing;
    Global::RenderWorld();
    glFinish();
    EXPECT_EQ(victim, nullptr) << "the function ran";
    // Nothing names the freed shader.
    if (shaded_surface != nullptr) {
      EXPECT_EQ(shaded_surface->ShaderMat, nullptr);
    }
    if (terrain != nullptr) {
      EXPECT_EQ(terrain->ShaderMat, nullptr);
    }
    if (chain != nullptr) {
      EXPECT_EQ(chain->passes[0].shader, nullptr);
    }
    // This frame: drawn with the shader when only its disable function freed it.
    Rgb left = c.in_enable ? kBlack : kRed, right = kGreen;
    if (c.kind == kPass) {
      left = c.in_enable ? kBlue : inverted(kBlue);
      right = c.in_enable ? kGreen : inverted(kGreen);
    }
    EXPECT_PIXEL_NEAR(pixel_at(-4), left[0], left[1], left[2], 2);
    EXPECT_PIXEL_NEAR(pixel_at(4), right[0], right[1], right[2], 2);
    // The next frame: without the shader.
    Global::RenderWorld();
    glFinish();
    EXPECT_PIXEL_NEAR(pixel_at(-4), kBlue[0], kBlue[1], kBlue[2], 2);
    EXPECT_PIXEL_NEAR(pixel_at(4), kGreen[0], kGreen[1], kGreen[2], 2);

    victim = nullptr;
    if (chain != nullptr) chain->FreePostFX();
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    Global::ClearWorld(1, 0, 0);
  }
}

TEST_F(ShaderTest, IntegerAndMatrixBindingsAreReadAtEveryDraw) {
  const char* vs = R"(
uniform mat4 place;
void main() { gl_Position = place * vec4(gl_Vertex.xy, 0.0, 1.0); })";
  const char* fs = R"(
uniform int on;
uniform ivec2 pair;
void main() { gl_FragColor = vec4(float(on), float(pair.y) / 4.0, 0.0, 1.0); })";
  Shader* s = Make(vs, fs);
  int on = 0, px = 0, py = 2;
  s->UseInteger("on", &on);
  s->UseInteger2("pair", &px, &py);
  s->UseMatrix("place", 0);

  // The quad scaled to a quarter and moved right: a matrix in the engine's
  // row-vector layout, translation in row 3.
  auto surf = Quad();
  Matrix m;
  m.grid[0][0] = 0.25f;
  m.grid[1][1] = 0.25f;
  m.grid[3][0] = 0.5f;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
  for (int frame = 0; frame < 2; ++frame) {
    on = frame;  // flipped by the application between frames
    glClear(GL_COLOR_BUFFER_BIT);
    s->TurnOn(&m, surf.get(), nullptr, nullptr);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, surf->tris.data());
    s->TurnOff();
    // Clip x 0.5 is three quarters across; the centre stays black.
    EXPECT_PIXEL_NEAR(gltest::ReadPixel(gltest::kWidth * 3 / 4, gltest::kHeight / 2),
                      255 * frame, 128, 0, 2);
    EXPECT_PIXEL_NEAR(Centre(), 0, 0, 0, 2);
  }
}

TEST_F(ShaderTest, EntityAndCameraMatrixBindingsSendTheEngineLayout) {
  const char* vs = R"(
uniform mat4 world, inverse, view, proj, eye, given;
void main() {
  gl_Position = gl_Vertex + world[0] + inverse[0] + view[0] + proj[0] + eye[0] + given[0];
})";
  Shader* s = Make(vs, "void main() { gl_FragColor = vec4(1.0); }");
  Pivot* piv = Pivot::CreatePivot();
  piv->PositionEntity(1, 2, 3);
  piv->RotateEntity(10, 20, 30);
  Camera* cam = Camera::CreateCamera();
  cam->PositionEntity(-4, 5, 6);
  cam->RotateEntity(0, 90, 0);
  for (int i = 0; i < 16; ++i) {
    cam->mod_mat[i] = static_cast<float>(i);
    cam->proj_mat[i] = static_cast<float>(100 + i);
  }
  Camera* saved = Global::camera_in_use;
  Global::camera_in_use = cam;
  s->UseEntity("world", piv, 0);
  s->UseEntity("inverse", piv, 1);
  s->UseEntity("world", piv, 2);  // no such mode: nothing is added
  s->UseMatrix("view", 1);
  s->UseMatrix("proj", 2);
  s->UseMatrix("eye", 3);
  s->UseMatrix("given", 0);
  s->UseMatrix("given", 4);  // no such mode
  EXPECT_EQ(s->bindings.size(), 6u);

  Matrix m;
  m.grid[3][0] = 7.0f;
  s->TurnOn(&m, nullptr, nullptr, nullptr);
  auto uniform = [s](const char* name) {
    std::vector<float> v(16);
    glGetUniformfv(s->program->program, glGetUniformLocation(s->program->program, name), v.data());
    return v;
  };
  auto flat = [](const Matrix& x) { return std::vector<float>(&x.grid[0][0], &x.grid[0][0] + 16); };
  Matrix inv, view, eye = m;
  piv->mat.GetInverse(inv);
  cam->mat.GetInverse(view);
  eye.Multiply2(view);
  const std::vector<float> mod(cam->mod_mat, cam->mod_mat + 16), proj(cam->proj_mat, cam->proj_mat + 16);
  struct Case {
    const char* name;
    std::vector<float> expected;
  } cases[] = {{"world", flat(piv->mat)}, {"inverse", flat(inv)}, {"view", mod},
               {"proj", proj},            {"eye", flat(eye)},     {"given", flat(m)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> got = uniform(c.name);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << i;
  }
  s->TurnOff();
  // The inverse really is one: world x inverse is the identity.
  Matrix check = piv->mat;
  check.Multiply2(inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(check.grid[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
  Global::camera_in_use = saved;
  piv->FreeEntity();
  cam->FreeEntity();
}

TEST_F(ShaderTest, SurfaceAttributeComesFromBuffersOrClientMemory) {
  const char* vs = R"(
attribute vec4 colour_in;
varying vec4 colour;
void main() { colour = colour_in; gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); })";
  const char* fs = R"(
varying vec4 colour;
void main() { gl_FragColor = colour; })";
  Shader* s = Make(vs, fs);
  // Array 6: the 4-float vertex colours of the surface being drawn.
  s->UseSurface("colour_in", nullptr, 6);

  struct Case {
    const char* what;
    int vbo_enabled;
    int min_tris;      // Global::vbo_min_tris for the draw
    bool make_buffers;  // buffers uploaded before the binding reads them
  } cases[] = {
      {"client arrays", 0, 0, false},
      {"buffer objects", 1, 0, true},
      {"buffers never made", 1, 0, false},
      {"surface below the buffer threshold", 1, 100, true},
  };
  const int saved_min = Global::vbo_min_tris;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto surf = Quad(c.vbo_enabled);
    surf->SurfaceColor(0, 0, 255, 1);
    if (c.make_buffers) UploadBuffers(surf.get());
    Global::vbo_min_tris = c.min_tris;
    surf->reset_vbo = 0;
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
    Matrix identity;
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    GLint buffer = -1;
    glGetVertexAttribiv(glGetAttribLocation(s->program->program, "colour_in"),
                        GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, surf->tris.data());
    s->TurnOff();
    EXPECT_PIXEL_NEAR(Centre(), 0, 0, 255, 2);
    const bool from_buffer = c.vbo_enabled && c.make_buffers && c.min_tris == 0;
    EXPECT_EQ(buffer != 0, from_buffer);
    // The colours' dirty bit is added, never replacing the others.
    surf->reset_vbo = Surface::kDirtyNormals;
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    s->TurnOff();
    EXPECT_EQ(surf->reset_vbo,
              c.vbo_enabled ? (Surface::kDirtyNormals | Surface::kDirtyColors) : Surface::kDirtyNormals);
  }
  Global::vbo_min_tris = saved_min;
}

TEST_F(ShaderTest, WithoutASurfaceAttributesComeFromTheInterleavedArrayAndNoSlotIsBound) {
  const char* vs = R"(
attribute vec3 normal_in;
varying vec3 colour;
void main() { colour = normal_in; gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); })";
  const char* fs = R"(
varying vec3 colour;
void main() { gl_FragColor = vec4(colour, 1.0); })";
  Shader* s = Make(vs, fs);
  s->UseSurface("normal_in", nullptr, 4);  // array 4: the normal at byte 12
  s->ShaderTexture("unused", 0, SolidTexture(255, 255, 255), 0);
  // x, y, z, nx, ny, nz, u, v per vertex; the "normal" carries a colour.
  std::vector<float> verts;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners)
    verts.insert(verts.end(), {c[0], c[1], 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f});
  const unsigned short tris[6] = {0, 1, 2, 0, 2, 3};

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 8 * sizeof(float), verts.data());
  Matrix identity;
  s->TurnOn(&identity, nullptr, &verts, nullptr);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, tris);
  s->TurnOff();
  EXPECT_PIXEL_NEAR(Centre(), 255, 128, 0, 2);
  GLint enabled = 1;
  glGetVertexAttribiv(glGetAttribLocation(s->program->program, "normal_in"),
                      GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);

  // With neither a surface nor an array there is nothing to point at: the
  // attribute array stays off.
  s->TurnOn(&identity, nullptr, nullptr, nullptr);
  glGetVertexAttribiv(glGetAttribLocation(s->program->program, "normal_in"),
                      GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  s->TurnOff();
}

TEST_F(ShaderTest, CallbacksRunAroundTheDrawInOrderWithTheProgramCurrent) {
  static std::vector<std::string> events;
  static GLint program_in_enable;
  events.clear();
  Shader* s = Make(kVertexPassThrough, kFragmentLevel);
  s->ShaderFunction(
      [] {
        events.push_back("enable 1");
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_in_enable);
      },
      [] { events.push_back("disable 1"); });
  s->ShaderFunction([] { events.push_back("enable 2"); }, nullptr);
  s->ShaderFunction(nullptr, [] { events.push_back("disable 2"); });
  auto surf = Quad();
  Matrix identity;
  s->TurnOn(&identity, surf.get(), nullptr, nullptr);
  events.push_back("draw");
  s->TurnOff();
  const std::vector<std::string> expected = {"enable 1", "enable 2", "draw", "disable 1",
                                             "disable 2"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(program_in_enable, static_cast<GLint>(s->program->program));
}

TEST_F(ShaderTest, AmbientProgramIsCurrentAgainAfterAShadedDraw) {
  Shader* ambient = Make(kVertexPassThrough, kFragmentLevel, "ambient");
  Shader* other = Make(kVertexPassThrough, kFragmentLevel, "other");
  auto surf = Quad();

  // Before any ambient use, a shaded draw returns GL to no program.
  Draw(other, surf.get());
  EXPECT_EQ(CurrentProgram(), 0);

  Global::ambient_shader = ambient;
  Draw(ambient, surf.get());
  EXPECT_EQ(Shader::ambient_program, ambient->program->program);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  Matrix identity;
  other->TurnOn(&identity, surf.get(), nullptr, nullptr);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(other->program->program));
  other->TurnOff();
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  // The value setters of another shader also return to the ambient program.
  other->SetFloat("level", 0.5f);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));
}

// ---------------------------------------------------------------------------
// Texture slots

TEST_F(ShaderTest, SamplerSlotsBindTexturesUpToTheFirstEmptySlot) {
  const char* fs = R"(
uniform sampler2D t0, t1, t3;
void main() {
  vec2 uv = gl_TexCoord[0].xy;
  gl_FragColor = vec4(texture2D(t0, uv).r, texture2D(t1, uv).g, texture2D(t3, uv).r, 1.0);
})";
  Shader* s = Make(kVertexPassThrough, fs);
  Texture* red = SolidTexture(255, 0, 0);
  Texture* green = SolidTexture(0, 255, 0);
  Texture* blue = SolidTexture(0, 0, 255);
  Texture* white = SolidTexture(255, 255, 255);
  EXPECT_EQ(s->ShaderTexture("t0", 0, red, 0), red);
  EXPECT_EQ(s->ShaderTexture("t1", 1, white, 0), white);
  EXPECT_EQ(s->ShaderTexture("t1", 1, green, 0), green);  // replaces slot 1
  EXPECT_EQ(s->ShaderTexture("t3", 3, blue, 0), blue);     // slot 2 stays empty
  EXPECT_EQ(s->ShaderTexture("t1", 1, nullptr, 0), green);  // reads the slot back
  EXPECT_EQ(s->ShaderTexture("t2", 2, nullptr, 0), nullptr);
  EXPECT_EQ(s->ShaderTexture("tx", 255, blue, 0), blue);   // outside the table
  EXPECT_EQ(s->ShaderTexture("tx", -1, blue, 0), blue);
  EXPECT_EQ(s->slot_count, 8);
  ASSERT_TRUE(s->slots[1]);
  EXPECT_EQ(s->slots[1]->unit, 1);

  // Unit 3 holds a white texture from elsewhere: the walk stops at the empty
  // slot 2, so slot 3's blue texture is never bound and white's red shows
  // in the blue channel.
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, white->texture);
  glActiveTexture(GL_TEXTURE0);
  auto surf = Quad();
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 255, 2);

  // With slot 2 filled the walk reaches slot 3.
  s->ShaderTexture("t2", 2, white, 0);
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 255, 255, 0, 2);
  glActiveTexture(GL_TEXTURE3);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(blue->texture));
  glActiveTexture(GL_TEXTURE0);
}

TEST_F(ShaderTest, SlotSettingsFollowTheTextureFlagsAndCombineMode) {
  Shader* s = Make(kVertexPassThrough, kFragmentLevel);
  const bool aniso = GLEW_EXT_texture_filter_anisotropic;
  GLfloat max_aniso = 1.0f;
  if (aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
  const int saved_supported = Texture::anisotropy_supported;
  const float saved_level = Texture::anisotropy;
  Texture::anisotropy_supported = aniso ? 1 : 0;
  Texture::anisotropy = 0.0f;

  struct Case {
    const char* what;
    int flags, blend;
    float aniso_level;
    GLint min_filter, wrap_s, wrap_t, env_mode, combine_rgb, rgb_scale;
    float anisotropy;  // expected when the extension exists; 0 = the maximum
    bool alpha_test;
  } cases[] = {
      {"plain", 0, 2, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_MODULATE, -1, -1, 1, false},
      {"mipmapped, clamped u", 8 | 16, 0, 0, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT,
       GL_REPLACE, -1, -1, 1, false},
      {"masked, clamped v, add", 4 | 32, 3, 0, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_ADD, -1,
       -1, 1, true},
      {"dot3", 0, 4, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_COMBINE, GL_DOT3_RGB_EXT, -1, 1,
       false},
      {"modulate twice", 0, 5, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_COMBINE, GL_MODULATE, 2, 1,
       false},
      {"custom mode acts as modulate", 0, 9, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_MODULATE, -1,
       -1, 1, false},
      {"anisotropic, own cap 2", 1024, 2, 2, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_MODULATE, -1, -1,
       2, false},
      {"anisotropic, no cap", 1024, 2, 0, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_MODULATE, -1, -1, 0,
       false},
  };
  auto surf = Quad();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture* t = SolidTexture(255, 255, 255, c.flags);
    t->blend = c.blend;
    t->aniso_level = c.aniso_level;
    t->u_pos = 0.25f;
    t->angle = 90.0f;
    s->ShaderTexture("tex", 0, t, 0);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
    Matrix identity;
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, c.min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, c.wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, c.wrap_t);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, c.env_mode);
    if (c.combine_rgb >= 0) {
      glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &v);
      EXPECT_EQ(v, c.combine_rgb);
    }
    if (c.rgb_scale >= 0) {
      glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE, &v);
      EXPECT_EQ(v, c.rgb_scale);
    }
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) == GL_TRUE, c.alpha_test);
    if (aniso) {
      GLfloat a = 0.0f;
      glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
      EXPECT_FLOAT_EQ(a, c.anisotropy == 0 ? max_aniso : c.anisotropy);
    }
    // Texture matrix: translate by the position, then turn by the angle.
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_NEAR(m[12], 0.25f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);  // x axis turned onto y
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    s->TurnOff();
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
  glDisable(GL_ALPHA_TEST);
  Texture::anisotropy_supported = saved_supported;
  Texture::anisotropy = saved_level;
}

TEST_F(ShaderTest, CubeMapSlotGetsItsSettingsOnTheCubeMapTarget) {
  const char* fs = R"(
uniform samplerCube sky;
void main() { gl_FragColor = textureCube(sky, vec3(1.0, 0.0, 0.0)); })";
  Shader* s = Make(kVertexPassThrough, fs);
  Texture* cube = Texture::NewTexture();
  textures_.push_back(cube);
  cube->flags = TEX_CUBEMAP;
  GLuint name = 0;
  glGenTextures(1, &name);
  cube->texture = name;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  // A fresh texture asks for mipmaps it does not have: it samples black until
  // the slot's nearest filtering lands on the cube-map target.
  const unsigned char faces[6][4] = {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255},
                                     {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, faces[f]);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  s->ShaderTexture("sky", 0, cube, 0);

  struct Case {
    int cube_mode;
    GLint gen_mode;
  } cases[] = {{1, GL_REFLECTION_MAP}, {2, GL_NORMAL_MAP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cube_mode);
    cube->cube_mode = c.cube_mode;
    while (glGetError() != GL_NO_ERROR) {
    }
    auto surf = Quad();
    Matrix identity;
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint bound = 0, wrap = 0, filter = 0, gen = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &wrap);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen);
    EXPECT_EQ(bound, static_cast<GLint>(name));
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(gen, c.gen_mode);
    glMatrixMode(GL_MODELVIEW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, surf->tris.data());
    s->TurnOff();
    EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);  // the +X face
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  }
}

TEST_F(ShaderTest, ThreeDimensionalSlotReadsOnlyTheComponentsTheSetHolds) {
  const char* fs = R"(
uniform sampler3D volume;
void main() { gl_FragColor = texture3D(volume, gl_TexCoord[0].xyz); })";
  Shader* s = Make(kVertexPassThrough, fs);
  // Two slices: red below w 0.5, green above.
  Texture* vol = Texture::NewTexture();
  textures_.push_back(vol);
  vol->flags = TEX_CLAMP_U | TEX_CLAMP_V;
  GLuint name = 0;
  glGenTextures(1, &name);
  vol->texture = name;
  glBindTexture(GL_TEXTURE_3D, name);
  const unsigned char texels[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_3D, 0);
  s->ShaderTexture("volume", 0, vol, 1);

  for (int vbo : {0, 1}) {
    SCOPED_TRACE(vbo ? "buffer objects" : "client arrays");
    // Set 1 holds two floats per vertex: the slot takes two.
    auto surf = Quad(vbo);
    for (int v = 0; v < 4; ++v) surf->VertexTexCoords(v, 0.5f, 0.5f, 0.0f, 1);
    if (vbo) UploadBuffers(surf.get());
    Matrix identity;
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    GLint size = 0;
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
    EXPECT_EQ(size, 2);
    s->TurnOff();

    // With three floats per vertex it takes three, and w picks the slice.
    for (int v = 0; v < 4; ++v) surf->VertexTexCoords(v, 0.5f, 0.5f, 0.75f, 2);
    ASSERT_EQ(surf->tex_coords1_size, 3);
    if (vbo) UploadBuffers(surf.get());
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, surf->vert_coords.data());
    s->TurnOn(&identity, surf.get(), nullptr, nullptr);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
    EXPECT_EQ(size, 3);
    glMatrixMode(GL_MODELVIEW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, surf->tris.data());
    s->TurnOff();
    EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);
  }
}

// ---------------------------------------------------------------------------
// Geometry stage

TEST_F(ShaderTest, GeometryStageTakesPartWhenTheContextOffersIt) {
  if (!GLEW_VERSION_3_2) GTEST_SKIP() << "no geometry shaders in this context";
  const char* vs = R"(#version 150 compatibility
void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); })";
  const char* gs = R"(#version 150 compatibility
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
out vec4 g_colour;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    g_colour = vec4(0.0, 1.0, 0.0, 1.0);
    EmitVertex();
  }
  EndPrimitive();
})";
  const char* fs = R"(#version 150 compatibility
in vec4 g_colour;
void main() { gl_FragColor = g_colour; })";
  Shader* s = Keep(Shader::CreateShaderMaterial("vgf"));
  ASSERT_EQ(s->CreateShader(vs, kShaderVertex), 1) << ShaderObject::last_log;
  ASSERT_EQ(s->CreateShader(gs, kShaderGeometry), 1) << ShaderObject::last_log;
  ASSERT_EQ(s->CreateShader(fs, kShaderFragment), 1) << ShaderObject::last_log;
  EXPECT_EQ(s->program->geom_objects.size(), 1u);
  ASSERT_EQ(s->LinkShader(), 1) << s->program->link_log;
  auto surf = Quad();
  Draw(s, surf.get());
  EXPECT_PIXEL_NEAR(Centre(), 0, 255, 0, 2);
}

}  // namespace
