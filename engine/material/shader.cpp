// Shader materials: creation, stages, linking with the active-variable map,
// freeing, and the program-use protocol around every use.
#include "engine/material/shader.h"

#include <GL/glew.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/gl_seam.h"
#include "engine/core/global.h"
#include "engine/core/live_registry.h"
#include "engine/material/shader_users.h"

int Shader::shader_counter = 0;
unsigned int& Shader::ambient_program = ContextState().ambient_program;

// Every shader not yet freed, for the operations that must find them all.
// At exit the shaders still live are released as memory only: GL may be gone
// by then, and its objects go with the context.
class ShaderRegistry : public LiveRegistry<Shader> {
 public:
  ~ShaderRegistry() {
    for (Shader* s : Snapshot()) delete s;
  }
};

namespace {

LiveRegistry<Shader>& LiveShaders() {
  static ShaderRegistry registry;
  return registry;
}

// Enters every active variable of one kind of program p in vars, with the
// value kind: the longest name and the count come from the two queries, and
// each name from get (glGetActiveUniform or glGetActiveAttrib).
void ListActiveVariables(GLuint p, GLenum max_length_query, GLenum count_query,
                         PFNGLGETACTIVEUNIFORMPROC get, int kind, std::map<std::string, int>& vars) {
  GLint max_length = 0, count = 0;
  glGetProgramiv(p, max_length_query, &max_length);
  glGetProgramiv(p, count_query, &count);
  std::vector<char> buffer(static_cast<size_t>(std::max(max_length, 0)) + 1, '\0');
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei written = 0;
    buffer[0] = '\0';
    get(p, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &written, &size, &type,
        buffer.data());
    vars[std::string(buffer.data())] = kind;
  }
}

}  // namespace

Shader* Shader::CreateShaderMaterial(const std::string& name) {
  Shader* shader = new Shader();
  shader->name = name.empty() ? std::string("NoName") : name;
  shader->id = shader_counter;
  shader->program = ShaderProgram::Create(shader->name + std::to_string(shader->id));
  ++shader_counter;
  LiveShaders().Enter(shader);
  return shader;
}

int Shader::LoadShader(const std::string& file, int stage) {
  if (program == nullptr || program->program == 0 || file.empty()) return 0;
  ShaderObject* object = ShaderObject::CreateFromFile(file, stage);
  if (object == nullptr) return 0;
  ShaderObject::Attach(program, object, stage);
  return 1;
}

int Shader::CreateShader(const std::string& source, int stage) {
  if (program == nullptr || program->program == 0) return 0;
  ShaderObject* object = ShaderObject::CreateFromString(source, stage);
  if (object == nullptr) return 0;
  ShaderObject::Attach(program, object, stage);
  return 1;
}

int Shader::LinkShader() {
  if (program == nullptr || program->program == 0) return 0;
  const GLuint p = program->program;
  glLinkProgram(p);
  GLint status = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &status);
  // The link log is read before validation replaces it.
  std::string log;
  if (status == 0) {
    GLint length = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
    log.assign(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetProgramInfoLog(p, length, nullptr, log.data());
    const size_t end = log.find('\0');
    if (end != std::string::npos) log.resize(end);
  }
  glValidateProgram(p);
  if (status != 0) {
    program->link_log.clear();
    CollectActiveVariables();
    return 1;
  }
  program->link_log = std::move(log);

  // The GL program goes; the record forgets its name so that neither a later
  // free nor a later use can touch a name GL may hand to another program.
  // The stage lists stay, so freeing the shader still deletes its stages.
  if (ambient_program == p) {
    ambient_program = 0;
    glUseProgram(0);
  }
  glDeleteProgram(p);
  program->program = 0;
  return 0;
}

void Shader::CollectActiveVariables() {
  if (program == nullptr || program->program == 0) return;
  ShaderProgram& rec = *program;
  rec.active_vars.clear();
  const GLuint p = rec.program;

  ListActiveVariables(p, GL_ACTIVE_UNIFORM_MAX_LENGTH, GL_ACTIVE_UNIFORMS, glGetActiveUniform, 1,
                      rec.active_vars);
  ListActiveVariables(p, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, GL_ACTIVE_ATTRIBUTES, glGetActiveAttrib, 2,
                      rec.active_vars);
}

void Shader::FreeShader() {
  // Nothing may keep naming this shader once it is gone.
  if (Global::ambient_shader == this) Global::ambient_shader = nullptr;
  ForgetShaderUsers(this);
  // Freed by its own function: the draw running it ends first.
  if (DrawHold::DeferFree(this)) return;
  FinishHeldFree(this);
}

void Shader::FinishHeldFree(Shader* shader) {
  ShaderProgram* program = shader->program;
  if (program != nullptr) {
    const GLuint p = program->program;
    if (p != 0) {
      // A program that is the ambient program is deleted as such: GL goes
      // back to fixed function and the ambient name is forgotten, since GL
      // may hand the name out again.
      if (ambient_program == p) ambient_program = 0;
      glUseProgram(ambient_program);
    }
    // Each stage object is deleted once: DeleteShader takes it out of every
    // list that names it, so the walks below always look at the list head.
    for (std::vector<ShaderObject*>* list :
         {&program->vert_objects, &program->frag_objects, &program->geom_objects}) {
      while (!list->empty()) {
        ShaderObject* o = list->front();
        const size_t before = list->size();
        ShaderObject::DeleteShader(o, 0);
        // An object that was not live any more leaves the list by hand.
        if (list->size() == before) list->erase(list->begin());
      }
    }
    if (p != 0) glDeleteProgram(p);
    program->program = 0;
    program->active_vars.clear();
  }

  LiveShaders().Leave(shader);
  delete shader;
}

void Shader::BindProgram() {
  if (program == nullptr) return;
  if (this == Global::ambient_shader) {
    if (program->program != ambient_program) {
      ambient_program = program->program;
      glUseProgram(ambient_program);
    }
    return;
  }
  glUseProgram(program->program);
}

void Shader::RestoreProgram() {
  if (program == nullptr) return;
  if (program->program != ambient_program) glUseProgram(ambient_program);
}

void Shader::ForgetTexture(Texture* texture) {
  if (texture == nullptr) return;
  for (Shader* s : LiveShaders())
    for (std::unique_ptr<ShaderTextureSlot>& slot : s->slots)
      if (slot && slot->texture == texture) slot.reset();
}
