// Shader commands of the flat layer: shaders made from files and texts
// (stages, link, the shader returned whatever failed), the stage guards,
// attaching and deleting stages, values and bindings, and putting shaders on
// surfaces, meshes and entities.
#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/api/quarvel.h"
#include "engine/core/global.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "tests/api/flat_fixture.h"
#include "tests/support/gl_harness.h"
#include "tests/support/scratch_dir.h"

namespace {

// Declares the uniform scale, so a program linked from this vertex stage alone still lists scale
// as active, which the half-loaded shader below relies on.
const char* kVertex =
    "uniform float scale;\n"
    "void main() { gl_Position = ftransform() * scale; }\n";
// Each of tint, mode and map feeds the output colour, so none is an unused uniform that could drop
// out of the linked program; the values test reads them back by location.
const char* kFragment =
    "uniform vec3 tint;\n"
    "uniform int mode;\n"
    "uniform sampler2D map;\n"
    "void main() { gl_FragColor = vec4(tint, float(mode)) * texture2D(map, vec2(0.5)); }\n";
// Geometry stages need GLSL 1.50, and the compatibility profile keeps ftransform and gl_FragColor
// available at that version.
const char* kVertex150 =
    "#version 150 compatibility\n"
    "void main() { gl_Position = ftransform(); }\n";
// Passes each triangle through unchanged: three vertices in, the same three emitted as one strip.
const char* kGeometry150 =
    "#version 150 compatibility\n"
    "layout(triangles) in;\n"
    "layout(triangle_strip, max_vertices = 3) out;\n"
    "void main() {\n"
    "  for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
    "  EndPrimitive();\n"
    "}\n";
const char* kFragment150 =
    "#version 150 compatibility\n"
    "void main() { gl_FragColor = vec4(1.0); }\n";

// Asks GL for the link status of the program id the flat layer reports, so a current context is
// needed; a program never linked reports false, which the stages test checks before linking.
bool Linked(Shader* shader) {
  GLint status = 0;
  glGetProgramiv(static_cast<GLuint>(qvGetShaderProgram(shader)), GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

// Looks the name up in the engine's own record of the program's active uniforms, not in GL.
bool Active(Shader* shader, const std::string& name) {
  return shader->program->active_vars.count(name) != 0;
}

class FlatShader : public flattest::StartedEngineTest {
 protected:
  // The base set-up runs first so the context and engine exist; each test then gets its own fresh
  // folder for shader files.
  void SetUp() override {
    flattest::StartedEngineTest::SetUp();
    dir_ = testfs::FreshScratchDir("lb_flat_shader_", true);
  }
  // The ambient shader is reset before the world is cleared, so a test that stops early does not
  // hand its shader to surfaces created by the next test; the folder goes last.
  void TearDown() override {
    qvAmbientShader(nullptr);
    flattest::StartedEngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }

  // Writes a shader file in the test's own folder; answers its path.
  std::string WriteFile(const std::string& name, const char* text) const {
    // The temporary stream is flushed and closed at the end of the full expression, so the file is
    // complete before its path is returned.
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }

  // Set in SetUp and removed with its contents in TearDown.
  std::filesystem::path dir_;
};

TEST_F(FlatShader, ShadersFromTextsAndFiles) {
  Shader* made = qvCreateShader("made", kVertex, kFragment);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "made");
  ASSERT_NE(made->program, nullptr);
  // A nonzero id means a GL program object exists; the flat layer hands it out as an int.
  EXPECT_EQ(qvGetShaderProgram(made), static_cast<int>(made->program->program));
  EXPECT_NE(qvGetShaderProgram(made), 0);
  EXPECT_TRUE(Linked(made));
  EXPECT_TRUE(Active(made, "tint"));
  EXPECT_EQ(made->program->vert_objects.size(), 1u);
  EXPECT_EQ(made->program->frag_objects.size(), 1u);

  const std::string vert = WriteFile("flat_shader.vert", kVertex);
  const std::string frag = WriteFile("flat_shader.frag", kFragment);
  Shader* loaded = qvLoadShader("loaded", vert.c_str(), frag.c_str());
  EXPECT_TRUE(Linked(loaded));
  EXPECT_TRUE(Active(loaded, "scale"));

  // A missing fragment file: the shader comes back, with the vertex stage
  // attached, and the link was still run (it found the vertex uniform).
  Shader* half = qvLoadShader("half", vert.c_str(), "no/such/file.frag");
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->program->vert_objects.size(), 1u);
  EXPECT_EQ(half->program->frag_objects.size(), 0u);
  EXPECT_TRUE(Active(half, "scale"));

  // Geometry stages, from texts and from files.
  Shader* vgf = qvCreateShaderVGF("vgf", kVertex150, kGeometry150, kFragment150);
  // One geometry object attached means the third text was compiled as a geometry stage.
  EXPECT_EQ(vgf->program->geom_objects.size(), 1u);
  EXPECT_TRUE(Linked(vgf));
  Shader* vgf_files =
      qvLoadShaderVGF("vgf files", WriteFile("flat_shader150.vert", kVertex150).c_str(),
                      WriteFile("flat_shader150.geom", kGeometry150).c_str(),
                      WriteFile("flat_shader150.frag", kFragment150).c_str());
  EXPECT_EQ(vgf_files->program->vert_objects.size(), 1u);
  EXPECT_EQ(vgf_files->program->geom_objects.size(), 1u);
  EXPECT_EQ(vgf_files->program->frag_objects.size(), 1u);
  EXPECT_TRUE(Linked(vgf_files));

  // A material with a GL program but no stages, the starting point for attaching stages by hand.
  Shader* bare = qvCreateShaderMaterial("bare");
  EXPECT_EQ(bare->name, "bare");
  EXPECT_TRUE(bare->program->vert_objects.empty());

  for (Shader* s : {made, loaded, half, vgf, vgf_files, bare}) qvFreeShader(s);
}

TEST_F(FlatShader, StagesAreMadeAttachedAndDeletedSeparately) {
  Shader* shader = qvCreateShaderMaterial("stages");
  // Baseline count of stage objects: the guards below must add none, and deleting the two real
  // stages must return to it.
  const size_t objects = ShaderObject::shader_object_list.size();

  // Guards: empty texts, and a shader without a GL program, make nothing.
  EXPECT_EQ(qvCreateVertShader(shader, ""), nullptr);
  EXPECT_EQ(qvCreateFragShader(shader, ""), nullptr);
  EXPECT_EQ(qvCreateVertShaderString(shader, ""), nullptr);
  EXPECT_EQ(qvCreateFragShaderString(shader, ""), nullptr);
  // The program is taken off for the guard checks and put back afterwards, so the later attach,
  // link and free act on it.
  ShaderProgram* program = shader->program;
  shader->program = nullptr;
  EXPECT_EQ(qvCreateVertShaderString(shader, kVertex), nullptr);
  EXPECT_EQ(qvCreateFragShader(shader, WriteFile("guard.frag", kFragment).c_str()), nullptr);
  shader->program = program;
  EXPECT_EQ(ShaderObject::shader_object_list.size(), objects);

  ShaderObject* vert = qvCreateVertShaderString(shader, kVertex);
  ShaderObject* frag = qvCreateFragShader(shader, WriteFile("stage.frag", kFragment).c_str());
  ASSERT_NE(vert, nullptr);
  ASSERT_NE(frag, nullptr);
  // Creating a stage does not attach it: neither the stage nor the program lists the other yet.
  EXPECT_TRUE(vert->programs.empty());  // not attached yet
  EXPECT_TRUE(program->vert_objects.empty());

  // Null stages are ignored, leaving the program's lists empty.
  qvAttachFragShader(shader, nullptr);
  qvAttachVertShader(shader, nullptr);
  EXPECT_TRUE(program->frag_objects.empty());

  qvAttachVertShader(shader, vert);
  qvAttachFragShader(shader, frag);
  ASSERT_EQ(program->vert_objects.size(), 1u);
  ASSERT_EQ(program->frag_objects.size(), 1u);
  EXPECT_EQ(program->vert_objects[0], vert);
  EXPECT_EQ(program->frag_objects[0], frag);
  // Attaching does not link; the status stays false until qvLinkShader.
  EXPECT_FALSE(Linked(shader));
  qvLinkShader(shader);
  EXPECT_TRUE(Linked(shader));

  // Deleting a stage detaches it from the program and removes it from the global list.
  qvDeleteVertShader(vert);
  qvDeleteFragShader(frag);
  EXPECT_TRUE(program->vert_objects.empty());
  EXPECT_TRUE(program->frag_objects.empty());
  EXPECT_EQ(ShaderObject::shader_object_list.size(), objects);
  qvFreeShader(shader);
}

// Counts calls of the enable callback; reset just before rendering so it counts one frame.
int g_enabled = 0;
void Enable() { ++g_enabled; }
void Disable() {}

TEST_F(FlatShader, ValuesBindingsAndSamplers) {
  Shader* shader = qvCreateShader("values", kVertex, kFragment);
  const GLuint program = static_cast<GLuint>(qvGetShaderProgram(shader));

  // The set commands write to the GL program at once, which the glGetUniform reads confirm.
  qvSetFloat3(shader, "tint", 0.25f, 0.5f, 0.75f);
  qvSetInteger(shader, "mode", 7);
  qvSetFloat(shader, "scale", 2.0f);
  float tint[3] = {};
  GLint mode = 0;
  float scale = 0;
  glGetUniformfv(program, glGetUniformLocation(program, "tint"), tint);
  glGetUniformiv(program, glGetUniformLocation(program, "mode"), &mode);
  glGetUniformfv(program, glGetUniformLocation(program, "scale"), &scale);
  EXPECT_EQ(tint[1], 0.5f);
  EXPECT_EQ(tint[2], 0.75f);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(scale, 2.0f);

  // Each binding command adds one binding of its kind, keeping the caller's
  // addresses to read at every draw.
  float x = 1, y = 2, z = 3, w = 4;
  int i = 1, j = 2, k = 3, l = 4;
  Mesh* mesh = qvCreateCube(nullptr);
  qvUseFloat(shader, "scale", &x);
  qvUseFloat2(shader, "tint", &x, &y);
  qvUseFloat3(shader, "tint", &x, &y, &z);
  qvUseFloat4(shader, "tint", &x, &y, &z, &w);
  qvUseInteger(shader, "mode", &i);
  qvUseInteger2(shader, "mode", &i, &j);
  qvUseInteger3(shader, "mode", &i, &j, &k);
  qvUseInteger4(shader, "mode", &i, &j, &k, &l);
  qvUseEntity(shader, "tint", mesh, 1);
  qvUseSurface(shader, "tint", qvGetSurface(mesh, 1), 2);
  qvUseMatrix(shader, "tint", 2);
  qvShaderFunction(shader, Enable, Disable);
  // Bindings are appended in call order; an n-component command gives base kind plus n minus one
  // (qvUseFloat3 gives kBindFloat1 + 2), qvUseMatrix with 2 gives kBindMatrix + 2, and qvUseEntity
  // with 1 gives kBindEntityInverse.
  const int kinds[] = {kBindFloat1,        kBindFloat1 + 1, kBindFloat1 + 2, kBindFloat1 + 3,
                       kBindInt1,          kBindInt1 + 1,   kBindInt1 + 2,   kBindInt1 + 3,
                       kBindEntityInverse, kBindSurface,    kBindMatrix + 2, kBindFunction};
  ASSERT_EQ(shader->bindings.size(), std::size(kinds));
  for (size_t n = 0; n < std::size(kinds); ++n) EXPECT_EQ(shader->bindings[n].kind, kinds[n]) << n;
  // The stored arguments are the caller's addresses: binding 3 came from qvUseFloat4, so its
  // fourth argument is the address of w.
  EXPECT_EQ(shader->bindings[0].arg1.ptr, &x);
  EXPECT_EQ(shader->bindings[3].arg4.ptr, &w);
  EXPECT_EQ(shader->bindings[7].arg4.ptr, &l);
  EXPECT_EQ(shader->bindings[8].arg1.ptr, mesh);
  EXPECT_EQ(shader->bindings[11].arg1.fn, &Enable);

  Texture* t = qvCreateTexture(2, 2, 1, 1);
  // qvShaderTexture answers the texture it was given and fills the slot with three_d 0;
  // qvShaderMaterial fills its slot the same way with three_d 1.
  EXPECT_EQ(qvShaderTexture(shader, t, "map", 3), t);
  ASSERT_NE(shader->slots[3], nullptr);
  EXPECT_EQ(shader->slots[3]->texture, t);
  EXPECT_EQ(shader->slots[3]->three_d, 0);
  qvShaderMaterial(shader, t, "map", 4);
  ASSERT_NE(shader->slots[4], nullptr);
  EXPECT_EQ(shader->slots[4]->three_d, 1);

  // The callback runs when the shaded mesh is drawn.
  qvShadeEntity(mesh, shader);
  // A camera is needed for the render pass to draw the mesh at all; it is not otherwise used.
  Camera* cam = qvCreateCamera(nullptr);
  qvPositionEntity(mesh, 0, 0, 5, 0);
  g_enabled = 0;
  // One render draws the shaded cube once, so the enable callback runs exactly once.
  qvRenderWorld();
  EXPECT_EQ(g_enabled, 1);
  (void)cam;

  // Made by hand, so freed by hand.
  qvFreeShader(shader);
  qvFreeTexture(t);
}

TEST_F(FlatShader, PuttingShadersOnGeometry) {
  Shader* shader = qvCreateShader("place", kVertex, kFragment);

  Mesh* mesh = qvCreateMesh(nullptr);
  // Surfaces made with a null brush, each starting without a shader.
  Surface* a = qvCreateSurface(mesh, nullptr);
  Surface* b = qvCreateSurface(mesh, nullptr);
  qvShadeSurface(a, shader);
  EXPECT_EQ(a->ShaderMat, shader);
  EXPECT_EQ(b->ShaderMat, nullptr);
  // Shading the mesh reaches every surface, including b, which was not shaded directly.
  qvShadeMesh(mesh, shader);
  EXPECT_EQ(b->ShaderMat, shader);
  // A null shader takes the surface's shader off.
  qvShadeSurface(a, nullptr);
  EXPECT_EQ(a->ShaderMat, nullptr);

  // By kind: a sprite is a mesh, a pivot has no surfaces, null is ignored.
  Sprite* sprite = qvCreateSprite(nullptr);
  Pivot* pivot = qvCreatePivot(nullptr);
  // The pivot and null calls must return without effect; only the sprite's surface is checked.
  qvShadeEntity(sprite, shader);
  qvShadeEntity(pivot, shader);
  qvShadeEntity(nullptr, shader);
  EXPECT_EQ(qvGetSurface(sprite, 1)->ShaderMat, shader);
  qvShadeEntity(sprite, nullptr);
  EXPECT_EQ(qvGetSurface(sprite, 1)->ShaderMat, nullptr);

  // The ambient shader is what new surfaces receive.
  qvAmbientShader(shader);
  // Stored in Global and given to each surface created while it is set.
  EXPECT_EQ(Global::ambient_shader, shader);
  EXPECT_EQ(qvCreateSurface(mesh, nullptr)->ShaderMat, shader);
  qvAmbientShader(nullptr);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  // Once the ambient shader is null, new surfaces start without a shader again.
  EXPECT_EQ(qvCreateSurface(mesh, nullptr)->ShaderMat, nullptr);

  qvFreeShader(shader);
}

}  // namespace
