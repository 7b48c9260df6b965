// Flat commands that make GLSL shaders, attach and delete their stages, bind
// uniforms, attributes and samplers, and put shaders on geometry.
#include <string>

#include "engine/api/quarvel.h"
#include "engine/core/global.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/special/terrain.h"

namespace {

bool HasProgram(const Shader* shader) {
  // A shader counts as having a program only when the program object exists and holds a non-zero
  // GL name; GL never gives 0 to a real program object, so 0 means none was made.
  return shader->program != nullptr && shader->program->program != 0;
}

// Makes a stage object from a file (from_file) or a source text, unattached;
// null when the shader has no GL program or the text is empty.
ShaderObject* CreateStage(Shader* shader, const char* text, int stage, bool from_file) {
  // The program check runs first, so a shader without a GL program gets null even for non-empty
  // text; an empty text such as "" is refused before any stage object is asked for.
  if (!HasProgram(shader) || text[0] == '\0') return nullptr;
  const std::string copy(text);
  // from_file picks the reading path: true treats the text as a file name, false as GLSL source.
  // Either way the stage comes back unattached, ready for qvAttachVertShader or qvAttachFragShader
  // and then qvLinkShader.
  return from_file ? ShaderObject::CreateFromFile(copy, stage)
                   : ShaderObject::CreateFromString(copy, stage);
}

// Makes a shader and gives it its stages (a null stage text is skipped),
// then links it; the shader is returned whatever the stages and the link did.
Shader* BuildShader(const char* name, const char* vertex, const char* geometry,
                    const char* fragment, bool from_files) {
  // The material is made before any stage text is looked at, so a Shader comes back even when
  // every stage text is null.
  Shader* shader = Shader::CreateShaderMaterial(std::string(name));
  // The table fixes the order in which stages are handed over: vertex, then geometry, then
  // fragment. The two-stage commands put null in the geometry slot, which the loop passes over.
  const struct {
    const char* text;
    int stage;
  } steps[] = {{vertex, kShaderVertex}, {geometry, kShaderGeometry}, {fragment, kShaderFragment}};
  for (const auto& step : steps) {
    // Only a null pointer is skipped; an empty string still reaches LoadShader or CreateShader.
    if (step.text == nullptr) continue;
    const std::string text(step.text);
    // With from_files set, each text is a file name for LoadShader; otherwise it is source text
    // for CreateShader.
    if (from_files) {
      shader->LoadShader(text, step.stage);
    } else {
      shader->CreateShader(text, step.stage);
    }
  }
  // Linking happens once, after all stages are in, and even when none was given. Its outcome is
  // not looked at here, so a caller checks the program itself, for instance through
  // qvGetShaderProgram.
  shader->LinkShader();
  return shader;
}

}  // namespace

extern "C" {

// ---- Making shaders -------------------------------------------------------------------

Shader* qvCreateShaderMaterial(const char* name) {
  // Makes a material with no stages and no link. Stages come from qvCreateVertShader and its kin,
  // are attached, and qvLinkShader then links them.
  return Shader::CreateShaderMaterial(std::string(name));
}

Shader* qvLoadShader(const char* name, const char* vertex_file, const char* fragment_file) {
  // For example qvLoadShader("sky", "sky.vert", "sky.frag") loads the vertex stage from sky.vert
  // and the fragment stage from sky.frag, with no geometry stage, and then links.
  return BuildShader(name, vertex_file, nullptr, fragment_file, true);
}

Shader* qvCreateShader(const char* name, const char* vertex_source,
                       const char* fragment_source) {
  return BuildShader(name, vertex_source, nullptr, fragment_source, false);
}

Shader* qvLoadShaderVGF(const char* name, const char* vertex_file, const char* geometry_file,
                        const char* fragment_file) {
  // The three-stage commands differ from the two-stage ones only by the geometry text they hand to
  // BuildShader.
  return BuildShader(name, vertex_file, geometry_file, fragment_file, true);
}

Shader* qvCreateShaderVGF(const char* name, const char* vertex_source,
                          const char* geometry_source, const char* fragment_source) {
  return BuildShader(name, vertex_source, geometry_source, fragment_source, false);
}

ShaderObject* qvCreateVertShader(Shader* shader, const char* file) {
  return CreateStage(shader, file, kShaderVertex, true);
}

ShaderObject* qvCreateFragShader(Shader* shader, const char* file) {
  return CreateStage(shader, file, kShaderFragment, true);
}

ShaderObject* qvCreateVertShaderString(Shader* shader, const char* source) {
  return CreateStage(shader, source, kShaderVertex, false);
}

ShaderObject* qvCreateFragShaderString(Shader* shader, const char* source) {
  return CreateStage(shader, source, kShaderFragment, false);
}

void qvAttachVertShader(Shader* shader, ShaderObject* object) {
  // A null stage, which CreateStage gives on failure, makes the call do nothing, so a create
  // command's result can be passed straight in.
  if (object == nullptr) return;
  ShaderObject::Attach(shader->program, object, kShaderVertex);
}

void qvAttachFragShader(Shader* shader, ShaderObject* object) {
  if (object == nullptr) return;
  ShaderObject::Attach(shader->program, object, kShaderFragment);
}

void qvDeleteVertShader(ShaderObject* object) {
  // The stage kind given here matches the one used to make the stage: vertex here, fragment in
  // qvDeleteFragShader.
  ShaderObject::DeleteShader(object, kShaderVertex);
}

void qvDeleteFragShader(ShaderObject* object) {
  ShaderObject::DeleteShader(object, kShaderFragment);
}

// Needed after attaching stages by hand; BuildShader already links the shaders it makes.
void qvLinkShader(Shader* shader) { shader->LinkShader(); }

void qvFreeShader(Shader* shader) { shader->FreeShader(); }

int qvGetShaderProgram(Shader* shader) {
  // Gives 0 when there is no program object, the same value GL uses for no program, so a caller
  // has one test for both cases.
  return shader->program != nullptr ? static_cast<int>(shader->program->program) : 0;
}

// ---- Bindings and samplers -------------------------------------------------------------

Texture* qvShaderTexture(Shader* shader, Texture* texture, const char* sampler, int unit) {
  // The last argument tells ShaderTexture whether the bound texture is a plain texture (0) or a
  // material (1); only this texture form returns what ShaderTexture gives back.
  return shader->ShaderTexture(std::string(sampler), unit, texture, 0);
}

void qvShaderMaterial(Shader* shader, Texture* material, const char* sampler, int unit) {
  shader->ShaderTexture(std::string(sampler), unit, material, 1);
}

void qvSetFloat(Shader* shader, const char* name, float x) {
  // Each Set command copies the uniform name into a std::string and hands over the values
  // themselves.
  shader->SetFloat(std::string(name), x);
}
void qvSetFloat2(Shader* shader, const char* name, float x, float y) {
  shader->SetFloat2(std::string(name), x, y);
}
void qvSetFloat3(Shader* shader, const char* name, float x, float y, float z) {
  shader->SetFloat3(std::string(name), x, y, z);
}
void qvSetFloat4(Shader* shader, const char* name, float x, float y, float z, float w) {
  shader->SetFloat4(std::string(name), x, y, z, w);
}

void qvSetInteger(Shader* shader, const char* name, int x) {
  shader->SetInteger(std::string(name), x);
}
void qvSetInteger2(Shader* shader, const char* name, int x, int y) {
  shader->SetInteger2(std::string(name), x, y);
}
void qvSetInteger3(Shader* shader, const char* name, int x, int y, int z) {
  shader->SetInteger3(std::string(name), x, y, z);
}
void qvSetInteger4(Shader* shader, const char* name, int x, int y, int z, int w) {
  shader->SetInteger4(std::string(name), x, y, z, w);
}

void qvUseFloat(Shader* shader, const char* name, float* x) {
  // Unlike the Set commands, the Use commands hand the Shader pointers to the caller's variables
  // rather than their current values.
  shader->UseFloat(std::string(name), x);
}
void qvUseFloat2(Shader* shader, const char* name, float* x, float* y) {
  shader->UseFloat2(std::string(name), x, y);
}
void qvUseFloat3(Shader* shader, const char* name, float* x, float* y, float* z) {
  shader->UseFloat3(std::string(name), x, y, z);
}
void qvUseFloat4(Shader* shader, const char* name, float* x, float* y, float* z, float* w) {
  shader->UseFloat4(std::string(name), x, y, z, w);
}

void qvUseInteger(Shader* shader, const char* name, int* x) {
  shader->UseInteger(std::string(name), x);
}
void qvUseInteger2(Shader* shader, const char* name, int* x, int* y) {
  shader->UseInteger2(std::string(name), x, y);
}
void qvUseInteger3(Shader* shader, const char* name, int* x, int* y, int* z) {
  shader->UseInteger3(std::string(name), x, y, z);
}
void qvUseInteger4(Shader* shader, const char* name, int* x, int* y, int* z, int* w) {
  shader->UseInteger4(std::string(name), x, y, z, w);
}

void qvUseSurface(Shader* shader, const char* name, Surface* surface, int array) {
  shader->UseSurface(std::string(name), surface, array);
}

void qvUseMatrix(Shader* shader, const char* name, int mode) {
  shader->UseMatrix(std::string(name), mode);
}

void qvUseEntity(Shader* shader, const char* name, Entity* entity, int mode) {
  shader->UseEntity(std::string(name), entity, mode);
}

void qvShaderFunction(Shader* shader, qvShaderCallback enable, qvShaderCallback disable) {
  // Both callbacks are passed to the shader together, so setting one means giving the other again.
  shader->ShaderFunction(enable, disable);
}

// ---- Putting shaders on geometry ------------------------------------------------------------

void qvShadeSurface(Surface* surface, Shader* shader) { surface->ShaderMat = shader; }

// Goes through the mesh's own ShadeMesh, whereas qvShadeSurface sets one surface's ShaderMat field
// directly.
void qvShadeMesh(Mesh* mesh, Shader* shader) { mesh->ShadeMesh(shader); }

void qvShadeEntity(Entity* entity, Shader* shader) {
  if (entity == nullptr) return;
  // dynamic_cast sorts the entity kinds: meshes are shaded through ShadeMesh and terrains by
  // setting their ShaderMat. Any other kind of entity is left as it was, with no error.
  if (Mesh* mesh = dynamic_cast<Mesh*>(entity)) {
    mesh->ShadeMesh(shader);
  } else if (Terrain* terrain = dynamic_cast<Terrain*>(entity)) {
    terrain->ShaderMat = shader;
  }
}

// This is one engine-wide slot: a later call replaces the earlier shader, and null is stored like
// any other value.
void qvAmbientShader(Shader* shader) { Global::ambient_shader = shader; }

}  // extern "C"
