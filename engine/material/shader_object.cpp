// Shader stage objects: compilation from files and texts, attachment to
// program records, deletion.
#include <GL/glew.h>

#include <algorithm>

#include "engine/core/file.h"
#include "engine/material/shader.h"

std::vector<std::unique_ptr<ShaderObject>> ShaderObject::shader_object_list;
std::string ShaderObject::last_log;

namespace {

// The shortest source accepted, in bytes.
constexpr size_t kMinSourceLength = 13;

template <typename T>
void EraseAll(std::vector<T*>& list, const T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Reads a whole file into a string, in large blocks until the end; the
// bytes actually read count, not a size the stream claims (a directory opens
// but yields nothing). False when the file does not open.
bool ReadWholeFile(const std::string& file, std::string& out) {
  File* f = File::ReadFile(file);
  if (f == nullptr) return false;
  out.clear();
  constexpr int kBlock = 1 << 16;
  const int hint = f->FileSize();
  if (hint > 0 && hint < (1 << 26)) out.reserve(static_cast<size_t>(hint) + 1);
  char block[kBlock];
  for (;;) {
    const int got = f->Read(block, 1, kBlock);
    if (got <= 0) break;
    out.append(block, static_cast<size_t>(got));
    if (got < kBlock) break;
  }
  f->CloseFile();
  return true;
}

}  // namespace

ShaderObject* ShaderObject::Compile(const char* text, int stage) {
  if (glCreateShader == nullptr) return nullptr;
  const GLuint name = glCreateShader(static_cast<GLenum>(stage));
  if (name == 0) {
    last_log = "stage type not accepted";
    return nullptr;
  }
  glShaderSource(name, 1, &text, nullptr);
  glCompileShader(name);
  GLint status = 0;
  glGetShaderiv(name, GL_COMPILE_STATUS, &status);
  if (status == 0) {
    GLint length = 0;
    glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetShaderInfoLog(name, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    last_log = std::move(log);
    // Never attached, so nothing to detach: only the GL shader goes.
    glDeleteShader(name);
    return nullptr;
  }
  last_log.clear();
  auto object = std::make_unique<ShaderObject>();
  object->shader = name;
  shader_object_list.push_back(std::move(object));
  return shader_object_list.back().get();
}

ShaderObject* ShaderObject::CreateFromFile(const std::string& file, int stage) {
  std::string text;
  if (!ReadWholeFile(file, text)) return nullptr;
  if (text.size() < kMinSourceLength) return nullptr;
  // GL reads the source up to its first zero byte.
  ShaderObject* object = Compile(text.c_str(), stage);
  if (object != nullptr) object->source_name = file;
  return object;
}

ShaderObject* ShaderObject::CreateFromString(const std::string& source, int stage) {
  if (source.size() < kMinSourceLength) return nullptr;
  return Compile(source.c_str(), stage);
}

void ShaderObject::Attach(ShaderProgram* program, ShaderObject* object, int stage) {
  if (object == nullptr || program == nullptr || program->program == 0) return;
  glAttachShader(program->program, object->shader);
  if (std::vector<ShaderObject*>* list = program->StageList(stage)) list->push_back(object);
  object->programs.push_back(program);
}

void ShaderObject::DeleteShader(ShaderObject* object, int /*stage*/) {
  if (object == nullptr) return;
  auto owner = std::find_if(shader_object_list.begin(), shader_object_list.end(),
                            [object](const std::unique_ptr<ShaderObject>& o) {
                              return o.get() == object;
                            });
  // Not a live object (already deleted): nothing to do.
  if (owner == shader_object_list.end()) return;

  // Every program that holds the object, under any stage, lets it go, so
  // that no stage list keeps naming a destroyed object.
  for (const std::unique_ptr<ShaderProgram>& p : ShaderProgram::program_list) {
    ShaderProgram* program = p.get();
    const bool listed = std::find(object->programs.begin(), object->programs.end(), program) !=
                        object->programs.end();
    bool in_stage_list = false;
    for (std::vector<ShaderObject*>* list :
         {&program->vert_objects, &program->frag_objects, &program->geom_objects}) {
      if (std::find(list->begin(), list->end(), object) != list->end()) {
        in_stage_list = true;
        EraseAll(*list, object);
      }
    }
    if ((listed || in_stage_list) && program->program != 0 && glDetachShader != nullptr)
      glDetachShader(program->program, object->shader);
    EraseAll(object->programs, program);
  }
  if (glDeleteShader != nullptr) glDeleteShader(object->shader);
  shader_object_list.erase(owner);  // destroys the object
}
