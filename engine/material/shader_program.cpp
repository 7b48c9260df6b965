// The GL program record of a shader: creation and the direct GL operations
// that take a record or a location and pass straight to GL.
#include <GL/glew.h>

#include "engine/material/shader.h"

#include <algorithm>

std::vector<std::unique_ptr<ShaderProgram>> ShaderProgram::program_list;

ShaderProgram* ShaderProgram::Create(const std::string& name) {
  // Without loaded GL entry points there is no program to be had.
  if (glCreateProgram == nullptr) return nullptr;
  const GLuint gl_name = glCreateProgram();
  if (gl_name == 0) return nullptr;
  auto record = std::make_unique<ShaderProgram>();
  record->program = gl_name;
  record->name = name;
  program_list.push_back(std::move(record));
  return program_list.back().get();
}

std::vector<ShaderObject*>* ShaderProgram::StageList(int stage) {
  switch (stage) {
    case kShaderVertex: return &vert_objects;
    case kShaderFragment: return &frag_objects;
    case kShaderGeometry: return &geom_objects;
    default: return nullptr;
  }
}

// Binds this record's program; the glUniform calls below act on whichever program is bound, so
// call Use before them.
void ShaderProgram::Use() const { glUseProgram(program); }

// Binds Shader::ambient_program, not this record's program.
void ShaderProgram::UseAmbient() { glUseProgram(Shader::ambient_program); }

// A record with no GL name answers -1, the same value GL gives for an unknown name, so callers can
// treat both cases alike.
int ShaderProgram::GetUniformLocation(const std::string& name) const {
  if (program == 0) return -1;
  return glGetUniformLocation(program, name.c_str());
}

int ShaderProgram::GetAttribLocation(const std::string& name) const {
  if (program == 0) return -1;
  return glGetAttribLocation(program, name.c_str());
}

// Does nothing unless the object is in the list for the given stage, so a wrong stage leaves the
// attachment in place.
void ShaderProgram::Detach(ShaderObject* object, int stage) {
  if (object == nullptr) return;
  std::vector<ShaderObject*>* list = StageList(stage);
  if (list == nullptr || std::find(list->begin(), list->end(), object) == list->end()) return;
  // GL is told only when the program has a GL name; the two lists below are updated either way.
  if (program != 0) glDetachShader(program, object->shader);
  // Both sides forget the attachment; the object itself stays alive.
  list->erase(std::remove(list->begin(), list->end(), object), list->end());
  // The remove-erase drops every entry for this program, so duplicates cannot survive.
  auto& progs = object->programs;
  progs.erase(std::remove(progs.begin(), progs.end(), this), progs.end());
}

// Kind 1 sets a uniform of the bound program, and kind 2 sets a generic vertex attribute; any
// other kind does nothing.
void ShaderProgram::SetFloat(int kind, int location, float x) {
  if (kind == 1) glUniform1f(location, x);
  else if (kind == 2) glVertexAttrib1f(location, x);
}

void ShaderProgram::SetFloat2(int kind, int location, float x, float y) {
  if (kind == 1) glUniform2f(location, x, y);
  else if (kind == 2) glVertexAttrib2f(location, x, y);
}

void ShaderProgram::SetFloat3(int kind, int location, float x, float y, float z) {
  if (kind == 1) glUniform3f(location, x, y, z);
  else if (kind == 2) glVertexAttrib3f(location, x, y, z);
}

void ShaderProgram::SetFloat4(int kind, int location, float x, float y, float z, float w) {
  if (kind == 1) glUniform4f(location, x, y, z, w);
  else if (kind == 2) glVertexAttrib4f(location, x, y, z, w);
}

// Components 1 to 4 choose the vector width, and one vector is sent, so values must hold that many
// floats; any other count sends nothing.
void ShaderProgram::SetFloatArray(int location, const float* values, int components) {
  if (values == nullptr) return;
  switch (components) {
    case 1: glUniform1fv(location, 1, values); break;
    case 2: glUniform2fv(location, 1, values); break;
    case 3: glUniform3fv(location, 1, values); break;
    case 4: glUniform4fv(location, 1, values); break;
    default: break;
  }
}

void ShaderProgram::SetInteger(int location, int x) { glUniform1i(location, x); }

void ShaderProgram::SetInteger2(int location, int x, int y) { glUniform2i(location, x, y); }

void ShaderProgram::SetInteger3(int location, int x, int y, int z) {
  glUniform3i(location, x, y, z);
}

void ShaderProgram::SetInteger4(int location, int x, int y, int z, int w) {
  glUniform4i(location, x, y, z, w);
}

void ShaderProgram::SetIntegerArray(int location, const int* values, int components) {
  if (values == nullptr) return;
  switch (components) {
    case 1: glUniform1iv(location, 1, values); break;
    case 2: glUniform2iv(location, 1, values); break;
    case 3: glUniform3iv(location, 1, values); break;
    case 4: glUniform4iv(location, 1, values); break;
    default: break;
  }
}

// Size is the matrix dimension, and the values are read column-major with no transpose; size 4
// reads 16 floats, and sizes other than 2 to 4 send nothing.
void ShaderProgram::SetMatrix(int location, const float* values, int size) {
  if (values == nullptr) return;
  switch (size) {
    case 2: glUniformMatrix2fv(location, 1, GL_FALSE, values); break;
    case 3: glUniformMatrix3fv(location, 1, GL_FALSE, values); break;
    case 4: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    default: break;
  }
}

void ShaderProgram::SetAttribShort(int location, const float* values, int components) {
  if (values == nullptr) return;
  // Truncated toward zero; values outside the short range are held at its
  // ends (and NaN sent as 0) rather than converted with undefined results.
  auto s = [values](int i) -> GLshort {
    // Worked values: 40000.0 gives 32767, -1.7 truncates to -1, and -50000.0 gives -32768.
    const float v = values[i];
    // Only NaN fails v == v, so NaN is sent as 0.
    if (!(v == v)) return 0;
    if (v <= -32768.0f) return -32768;
    if (v >= 32767.0f) return 32767;
    return static_cast<GLshort>(v);
  };
  // Components outside 1 to 4 send nothing. Each case reads only that many values.
  switch (components) {
    case 1: glVertexAttrib1s(location, s(0)); break;
    case 2: glVertexAttrib2s(location, s(0), s(1)); break;
    case 3: glVertexAttrib3s(location, s(0), s(1), s(2)); break;
    case 4: glVertexAttrib4s(location, s(0), s(1), s(2), s(3)); break;
    default: break;
  }
}

// The doubles go to GL as they are; unlike SetAttribShort, no range or NaN handling is done.
void ShaderProgram::SetAttribDouble(int location, const double* values, int components) {
  if (values == nullptr) return;
  switch (components) {
    case 1: glVertexAttrib1d(location, values[0]); break;
    case 2: glVertexAttrib2d(location, values[0], values[1]); break;
    case 3: glVertexAttrib3d(location, values[0], values[1], values[2]); break;
    case 4: glVertexAttrib4d(location, values[0], values[1], values[2], values[3]); break;
    default: break;
  }
}
