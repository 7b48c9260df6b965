// Shader inputs and per-draw use: texture slots, values sent once, bindings
// re-sent before every draw, and TurnOn/TurnOff around each shaded draw.
#include <GL/glew.h>

#include <cstddef>

#include "engine/core/camera.h"
#include "engine/core/gl_seam.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/matrix.h"
#include "engine/geometry/surface.h"
#include "engine/material/shader.h"
#include "engine/material/texture.h"
#include "engine/render/texture_unit.h"

namespace {

// The unit limits of the context in use (read once per context).
struct TextureLimits {
  // Set by Limits() on each call; BindSlots and TurnOff each take one copy before their slot walk,
  // so the whole walk uses one set of limits.
  int image_units = 0;  // texture units a program can sample
  int coord_units = 0;  // units with texture-coordinate arrays and matrices
  int fixed_units = 0;  // units with fixed-function enables and environments
};

TextureLimits Limits() { return TextureLimits{ImageUnits(), CoordUnits(), FixedUnits()}; }

// The 16 floats are read in grid's memory order, and since every upload here passes GL_FALSE for
// transpose, grid[0] reaches the shader as the first column.
const float* MatrixFloats(const Matrix& m) { return &m.grid[0][0]; }
[[maybe_unused]] const float* MatrixFloats(const float* m) { return m; }

// Whether the draw takes the surface's arrays from its buffer objects (the
// mesh render operation's rule).
bool DrawsFromBuffers(const Surface& s) {
  // Both must hold: with a minimum of 100 triangles, a 50-triangle surface with vbo_enabled 1
  // still draws from client memory.
  return s.vbo_enabled == 1 && s.no_tris >= Global::vbo_min_tris;
}

// Where one vertex array of a surface is read from.
struct ArraySource {
  GLuint buffer = 0;            // buffer object, or 0 for client memory
  const void* pointer = nullptr;  // offset in the buffer or client address
  GLsizei stride = 0;
  bool ok = false;              // false: nothing safe to point at
};

// The source of `components` floats per vertex, taken from `data` (which
// holds `floats_per_vertex` per vertex) or from buffer `vbo` of the surface,
// whose upload holds `buffer_floats` per vertex. `offset` is in floats.
ArraySource SurfaceArray(const Surface& s, const std::vector<float>& data, int floats_per_vertex,
                         int vbo, int buffer_floats, int components, int offset,
                         bool allow_buffer) {
  // Starts with ok false, so every early return means nothing is to be pointed at.
  ArraySource src;
  // A surface with no vertices yields no array at all.
  if (s.no_verts <= 0) return src;
  // The buffer path needs a live buffer holding at least no_verts entries and room for the
  // requested components inside each vertex's buffer_floats.
  if (allow_buffer && DrawsFromBuffers(s) && s.vbo_id[vbo] != 0 &&
      s.vbo_count[vbo] >= s.no_verts && offset + components <= buffer_floats) {
    src.buffer = static_cast<GLuint>(s.vbo_id[vbo]);
    // With a buffer bound, GL reads the pointer as a byte offset, so the float offset is turned
    // into bytes here.
    src.pointer = reinterpret_cast<const void*>(static_cast<intptr_t>(offset * sizeof(float)));
    src.stride = static_cast<GLsizei>(buffer_floats * sizeof(float));
    src.ok = true;
    return src;
  }
  // The client path has its own check: three colour components fit in the four floats held per
  // colour vertex, but five would not.
  if (offset + components > floats_per_vertex) return src;
  // GL will read no_verts vertices, so the vector must hold them all: 10 vertices of 3 floats need
  // at least 30 floats.
  if (data.size() < static_cast<size_t>(s.no_verts) * static_cast<size_t>(floats_per_vertex))
    return src;
  // Here the offset moves a float pointer, so it counts floats, while the stride is in bytes.
  src.pointer = data.data() + offset;
  src.stride = static_cast<GLsizei>(floats_per_vertex * sizeof(float));
  src.ok = true;
  return src;
}

// Floats per vertex of texture set 1 in memory and in its buffer.
int TexSet1Floats(const Surface& s) { return s.tex_coords1_size == 3 ? 3 : 2; }
// Any size other than 3 counts as 2, so set 1 may be laid out differently in memory and in its
// buffer; SurfaceArray gets both counts and uses the one of the path it takes.
int TexSet1BufferFloats(const Surface& s) { return s.vbo_tex1_size == 3 ? 3 : 2; }

}  // namespace

// ---------------------------------------------------------------------------
// Texture slots and values sent once.

Texture* Shader::ShaderTexture(const std::string& sampler, int unit, Texture* texture,
                               int three_d) {
  // Counted on every call, including those that name no slot or only ask for a slot's texture.
  ++slot_count;
  // A unit outside the slot table names no slot.
  if (unit < 0 || unit >= kShaderSlots) return texture;
  // A null texture makes the call a query: the slot's texture, or null when the unit has no slot.
  if (texture == nullptr) return slots[unit] ? slots[unit]->texture : nullptr;
  // The new slot takes the place of any slot already held for this unit.
  auto slot = std::make_unique<ShaderTextureSlot>();
  slot->texture = texture;
  slot->unit = unit;
  slot->three_d = three_d;
  slots[unit] = std::move(slot);
  // The sampler uniform is set only when a linked program exists, with the program bound around
  // the call because glUniform writes to the current program.
  if (program != nullptr && program->program != 0) {
    BindProgram();
    glUniform1i(glGetUniformLocation(program->program, sampler.c_str()), unit);
    RestoreProgram();
  }
  return texture;
}

namespace {

// The kind of an active variable (1 uniform, 2 attribute), 0 when unknown.
int ActiveKind(const ShaderProgram* program, const std::string& name) {
  // Without a linked program every name is unknown, so the setters that check the kind do nothing.
  if (program == nullptr || program->program == 0) return 0;
  auto it = program->active_vars.find(name);
  return it == program->active_vars.end() ? 0 : it->second;
}

// Kind 2 looks up an attribute; every other kind is looked up as a uniform.
int VariableLocation(const ShaderProgram* program, int kind, const std::string& name) {
  return kind == 2 ? glGetAttribLocation(program->program, name.c_str())
                   : glGetUniformLocation(program->program, name.c_str());
}

}  // namespace

// Sent once, at once; kind tells ShaderProgram::SetFloat whether loc is a uniform or an attribute,
// and a failed lookup sends nothing.
void Shader::SetFloat(const std::string& name, float x) {
  const int kind = ActiveKind(program, name);
  if (kind == 0) return;
  BindProgram();
  const int loc = VariableLocation(program, kind, name);
  if (loc >= 0) ShaderProgram::SetFloat(kind, loc, x);
  RestoreProgram();
}

// Same steps as SetFloat, with two values.
void Shader::SetFloat2(const std::string& name, float x, float y) {
  const int kind = ActiveKind(program, name);
  if (kind == 0) return;
  BindProgram();
  const int loc = VariableLocation(program, kind, name);
  if (loc >= 0) ShaderProgram::SetFloat2(kind, loc, x, y);
  RestoreProgram();
}

void Shader::SetFloat3(const std::string& name, float x, float y, float z) {
  const int kind = ActiveKind(program, name);
  if (kind == 0) return;
  BindProgram();
  const int loc = VariableLocation(program, kind, name);
  if (loc >= 0) ShaderProgram::SetFloat3(kind, loc, x, y, z);
  RestoreProgram();
}

void Shader::SetFloat4(const std::string& name, float x, float y, float z, float w) {
  const int kind = ActiveKind(program, name);
  if (kind == 0) return;
  BindProgram();
  const int loc = VariableLocation(program, kind, name);
  if (loc >= 0) ShaderProgram::SetFloat4(kind, loc, x, y, z, w);
  RestoreProgram();
}

// Unlike the float setters, no active-variable check: the name is always taken as a uniform, and
// an unknown name gives location -1, which GL ignores.
void Shader::SetInteger(const std::string& name, int x) {
  if (program == nullptr || program->program == 0) return;
  BindProgram();
  glUniform1i(glGetUniformLocation(program->program, name.c_str()), x);
  RestoreProgram();
}

void Shader::SetInteger2(const std::string& name, int x, int y) {
  if (program == nullptr || program->program == 0) return;
  BindProgram();
  glUniform2i(glGetUniformLocation(program->program, name.c_str()), x, y);
  RestoreProgram();
}

void Shader::SetInteger3(const std::string& name, int x, int y, int z) {
  if (program == nullptr || program->program == 0) return;
  BindProgram();
  glUniform3i(glGetUniformLocation(program->program, name.c_str()), x, y, z);
  RestoreProgram();
}

void Shader::SetInteger4(const std::string& name, int x, int y, int z, int w) {
  if (program == nullptr || program->program == 0) return;
  BindProgram();
  glUniform4i(glGetUniformLocation(program->program, name.c_str()), x, y, z, w);
  RestoreProgram();
}

// ---------------------------------------------------------------------------
// Bindings.

void Shader::AddFloatBinding(const std::string& name, int count, float* x, float* y, float* z,
                             float* w) {
  // The kind is settled once, here, and the location with it; SendBinding later reads the stored
  // addresses at every draw.
  const int kind = ActiveKind(program, name);
  if (kind == 0) return;
  // Every address the binding reads must be there.
  const float* args[4] = {x, y, z, w};
  // Only the first count addresses are checked: for count 2, x and y must be set while z and w may
  // be null.
  for (int i = 0; i < count; ++i)
    if (args[i] == nullptr) return;
  ShaderBinding b;
  b.location = VariableLocation(program, kind, name);
  // The count picks one of four consecutive kinds after the group's first, which SendBinding must
  // match in its numbered cases.
  b.kind = (kind == 2 ? kBindAttribFloat1 : kBindFloat1) + count - 1;
  // The addresses themselves are stored, not their values, so the variables must still exist
  // whenever a draw sends this binding.
  b.arg1.ptr = x;
  b.arg2.ptr = y;
  b.arg3.ptr = z;
  b.arg4.ptr = w;
  bindings.push_back(b);
}

// Always a uniform, with no active-variable check, unlike AddFloatBinding.
void Shader::AddIntBinding(const std::string& name, int count, int* x, int* y, int* z, int* w) {
  if (program == nullptr || program->program == 0) return;
  const int* args[4] = {x, y, z, w};
  for (int i = 0; i < count; ++i)
    if (args[i] == nullptr) return;
  ShaderBinding b;
  b.location = glGetUniformLocation(program->program, name.c_str());
  b.kind = kBindInt1 + count - 1;
  b.arg1.ptr = x;
  b.arg2.ptr = y;
  b.arg3.ptr = z;
  b.arg4.ptr = w;
  bindings.push_back(b);
}

// Each Use form binds caller variables; whatever they hold at draw time is what gets sent.
void Shader::UseFloat(const std::string& name, float* x) {
  AddFloatBinding(name, 1, x, nullptr, nullptr, nullptr);
}
void Shader::UseFloat2(const std::string& name, float* x, float* y) {
  AddFloatBinding(name, 2, x, y, nullptr, nullptr);
}
void Shader::UseFloat3(const std::string& name, float* x, float* y, float* z) {
  AddFloatBinding(name, 3, x, y, z, nullptr);
}
void Shader::UseFloat4(const std::string& name, float* x, float* y, float* z, float* w) {
  AddFloatBinding(name, 4, x, y, z, w);
}
void Shader::UseInteger(const std::string& name, int* x) {
  AddIntBinding(name, 1, x, nullptr, nullptr, nullptr);
}
void Shader::UseInteger2(const std::string& name, int* x, int* y) {
  AddIntBinding(name, 2, x, y, nullptr, nullptr);
}
void Shader::UseInteger3(const std::string& name, int* x, int* y, int* z) {
  AddIntBinding(name, 3, x, y, z, nullptr);
}
void Shader::UseInteger4(const std::string& name, int* x, int* y, int* z, int* w) {
  AddIntBinding(name, 4, x, y, z, w);
}

// Mode 0 sends the entity's matrix, mode 1 its inverse computed at each draw; other modes add
// nothing, and the entity is read at every draw.
void Shader::UseEntity(const std::string& name, Entity* entity, int mode) {
  if (program == nullptr || program->program == 0 || entity == nullptr) return;
  if (mode != 0 && mode != 1) return;
  ShaderBinding b;
  b.location = glGetUniformLocation(program->program, name.c_str());
  b.kind = mode == 0 ? kBindEntity : kBindEntityInverse;
  b.arg1.ptr = entity;
  bindings.push_back(b);
}

// A null surface is allowed: SendBinding then falls back to the draw's own surface or interleaved
// vertices; array is a number from 1 to 6.
void Shader::UseSurface(const std::string& name, Surface* surface, int array) {
  if (program == nullptr || program->program == 0) return;
  ShaderBinding b;
  b.location = glGetAttribLocation(program->program, name.c_str());
  b.kind = kBindSurface;
  b.arg1.ptr = surface;
  b.arg2.value = array;
  bindings.push_back(b);
}

// The mode is added to kBindMatrix, so the matrix kinds handled in SendBinding must follow it
// consecutively.
void Shader::UseMatrix(const std::string& name, int mode) {
  if (program == nullptr || program->program == 0) return;
  if (mode < 0 || mode > 3) return;
  ShaderBinding b;
  b.location = glGetUniformLocation(program->program, name.c_str());
  b.kind = kBindMatrix + mode;
  bindings.push_back(b);
}

// Needs no program: enable runs in TurnOn and disable in TurnOff, each in binding order, and
// either may be null.
void Shader::ShaderFunction(ShaderCallback enable, ShaderCallback disable) {
  ShaderBinding b;
  b.kind = kBindFunction;
  b.arg1.fn = enable;
  b.arg2.fn = disable;
  bindings.push_back(b);
}

// ---------------------------------------------------------------------------
// Per draw.

namespace {

// No null check here; AddFloatBinding and AddIntBinding already refused null among the counted
// addresses.
const float& F(const ShaderBindingArg& a) { return *static_cast<const float*>(a.ptr); }
const int& I(const ShaderBindingArg& a) { return *static_cast<const int*>(a.ptr); }

// Points a vertex attribute at one array of a surface (array numbers 1 to
// 6). Answers false when there is nothing safe to point at.
bool PointAtSurfaceArray(GLuint location, Surface& s, int array) {
  // Arrays: 1 positions, 2 texture set 0, 3 set 1, 4 normals, 5 colour without alpha, 6 colour
  // with alpha; each reads its own buffer of the surface.
  ArraySource src;
  int components = 0;
  switch (array) {
    case 1:
      components = 3;
      src = SurfaceArray(s, s.vert_coords, 3, 0, 3, 3, 0, true);
      break;
    case 2:
      components = 2;
      src = SurfaceArray(s, s.vert_tex_coords0, 2, 1, 2, 2, 0, true);
      break;
    case 3:
      components = 2;
      src = SurfaceArray(s, s.vert_tex_coords1, TexSet1Floats(s), 2, TexSet1BufferFloats(s), 2,
                         0, true);
      break;
    case 4:
      components = 3;
      src = SurfaceArray(s, s.vert_norm, 3, 3, 3, 3, 0, true);
      break;
    case 5:
      components = 3;
      // Colour is stored as four floats per vertex, so array 5 reads the first three with a
      // 16-byte stride.
      src = SurfaceArray(s, s.vert_col, 4, 4, 4, 3, 0, true);
      break;
    case 6:
      components = 4;
      src = SurfaceArray(s, s.vert_col, 4, 4, 4, 4, 0, true);
      break;
    default:
      return false;
  }
  if (!src.ok) return false;
  // glVertexAttribPointer records the buffer bound now, so it is bound only for that call and then
  // cleared, keeping later client pointers from being read as offsets.
  glBindBuffer(GL_ARRAY_BUFFER, src.buffer);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, src.stride, src.pointer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

// The dirty bit of a surface array number.
int ArrayDirtyBit(int array) {
  // Both texture sets share one bit, as do both colour forms.
  switch (array) {
    case 1: return Surface::kDirtyCoords;
    case 2:
    case 3: return Surface::kDirtyTexCoords;
    case 4: return Surface::kDirtyNormals;
    case 5:
    case 6: return Surface::kDirtyColors;
    default: return 0;
  }
}

// Points a vertex attribute into an interleaved array of 8 floats per vertex.
bool PointAtInterleaved(GLuint location, const std::vector<float>& v, int array) {
  // Layout per vertex: position at 0, normal at 3, texture pair at 6; arrays 2 and 3 read the same
  // pair, and colours are absent, so 5 and 6 answer false.
  if (v.empty()) return false;
  int offset = 0, components = 0;
  switch (array) {
    case 1: offset = 0; components = 3; break;
    case 2:
    case 3: offset = 6; components = 2; break;
    case 4: offset = 3; components = 3; break;
    default: return false;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Stride is 32 bytes: vertex k's texture pair starts at float 8k + 6.
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        v.data() + offset);
  return true;
}

}  // namespace

void Shader::SendBinding(const ShaderBinding& b, const Matrix* mat, Surface* surf,
                         const std::vector<float>* vertices) {
  // Cases 0 to 3 are float uniforms, 4 to 7 constant attribute values, 8 to 11 integer uniforms.
  const int loc = b.location;
  switch (b.kind) {
    case 0: glUniform1f(loc, F(b.arg1)); break;
    case 1: glUniform2f(loc, F(b.arg1), F(b.arg2)); break;
    case 2: glUniform3f(loc, F(b.arg1), F(b.arg2), F(b.arg3)); break;
    case 3: glUniform4f(loc, F(b.arg1), F(b.arg2), F(b.arg3), F(b.arg4)); break;
    // Attribute values go out only with a real location; uniform calls rely on GL ignoring
    // location -1.
    case 4:
      if (loc >= 0) glVertexAttrib1f(loc, F(b.arg1));
      break;
    case 5:
      if (loc >= 0) glVertexAttrib2f(loc, F(b.arg1), F(b.arg2));
      break;
    case 6:
      if (loc >= 0) glVertexAttrib3f(loc, F(b.arg1), F(b.arg2), F(b.arg3));
      break;
    case 7:
      if (loc >= 0) glVertexAttrib4f(loc, F(b.arg1), F(b.arg2), F(b.arg3), F(b.arg4));
      break;
    case 8: glUniform1i(loc, I(b.arg1)); break;
    case 9: glUniform2i(loc, I(b.arg1), I(b.arg2)); break;
    case 10: glUniform3i(loc, I(b.arg1), I(b.arg2), I(b.arg3)); break;
    case 11: glUniform4i(loc, I(b.arg1), I(b.arg2), I(b.arg3), I(b.arg4)); break;
    case kBindEntity: {
      const Entity* e = static_cast<const Entity*>(b.arg1.ptr);
      glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(e->mat));
      break;
    }
    case kBindEntityInverse: {
      const Entity* e = static_cast<const Entity*>(b.arg1.ptr);
      // Recomputed at every draw, so the entity may move between draws.
      Matrix inv;
      e->mat.GetInverse(inv);
      glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(inv));
      break;
    }
    case kBindSurface: {
      if (loc < 0) break;
      const GLuint location = static_cast<GLuint>(loc);
      const int array = static_cast<int>(b.arg2.value);
      // A surface named in the binding wins; otherwise the draw's surface is used.
      Surface* s = b.arg1.ptr != nullptr ? static_cast<Surface*>(const_cast<void*>(b.arg1.ptr))
                                         : surf;
      bool pointed = false;
      if (s != nullptr) {
        // With buffers enabled, the array's dirty bit is recorded in reset_vbo before the array is
        // pointed at.
        if (s->vbo_enabled != 0) s->reset_vbo |= ArrayDirtyBit(array);
        pointed = PointAtSurfaceArray(location, *s, array);
      } else if (vertices != nullptr) {
        pointed = PointAtInterleaved(location, *vertices, array);
      }
      // An array switched on without a valid pointer would be read from
      // wherever the attribute last pointed; leave it off instead.
      if (pointed) glEnableVertexAttribArray(location);
      else glDisableVertexAttribArray(location);
      break;
    }
    case kBindMatrix:
      // Sent only when the draw passes a matrix; otherwise the uniform keeps its last value.
      if (mat != nullptr) glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(*mat));
      break;
    case kBindCameraModelView:
      // Uses Global::camera_in_use, which CameraToTex and DepthBufferToTex set before rendering.
      if (Global::camera_in_use != nullptr)
        glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(Global::camera_in_use->mod_mat));
      break;
    case kBindCameraProjection:
      if (Global::camera_in_use != nullptr)
        glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(Global::camera_in_use->proj_mat));
      break;
    case kBindMatrixEye:
      // The draw's matrix followed by the inverse of the camera's matrix; skipped when either is
      // missing.
      if (mat != nullptr && Global::camera_in_use != nullptr) {
        Matrix view;
        Global::camera_in_use->mat.GetInverse(view);
        Matrix mv = *mat;
        mv.Multiply2(view);  // mat x view
        glUniformMatrix4fv(loc, 1, GL_FALSE, MatrixFloats(mv));
      }
      break;
    // Function bindings never reach here and other kinds are ignored.
    default: break;
  }
}

void Shader::TurnOn(Matrix* mat, Surface* surf, const std::vector<float>* vertices,
                    Brush* /*brush*/) {
  // An enable function may free the shader: held, it stays readable, and
  // once freed nothing more of it is sent.
  DrawHold hold(this);
  if (hold.Freed()) return;
  // Bound before the walk so every uniform lands in this shader's program.
  BindProgram();
  // Without a linked program, function bindings still run but no values are sent.
  const bool has_program = program != nullptr && program->program != 0;
  // By index: a callback may add bindings while the walk runs.
  for (size_t i = 0; i < bindings.size(); ++i) {
    // Copied, not referenced: a callback's push_back may move the vector's storage.
    const ShaderBinding b = bindings[i];
    if (b.kind == kBindFunction) {
      if (b.arg1.fn != nullptr) b.arg1.fn();
      if (hold.Freed()) return;
      continue;
    }
    if (!has_program) continue;
    SendBinding(b, mat, surf, vertices);
  }
  // Slots are bound only with a surface, since their texture coordinates come from it.
  if (surf != nullptr) BindSlots(surf);
}

void Shader::BindSlots(Surface* surf) {
  const TextureLimits limits = Limits();
  Surface& s = *surf;
  bool texgen_used = false;
  // The walk stops at the first empty slot: with slots 0, 1 and 3 filled, slot 3 is never bound.
  for (int i = 0; i < kShaderSlots && i < limits.image_units && slots[i]; ++i) {
    const ShaderTextureSlot& slot = *slots[i];
    Texture& t = *slot.texture;
    // Fixed-function state goes only to units below fixed_units, coordinate arrays and texture
    // matrices only to units below coord_units.
    const bool fixed = i < limits.fixed_units;
    const bool coords = i < limits.coord_units;
    // A three-dimensional slot is never treated as a cube map, whatever the texture's flags.
    const bool cube = slot.three_d == 0 && (t.flags & TEX_CUBEMAP) != 0;
    const GLenum target = slot.three_d != 0 ? GL_TEXTURE_3D
                          : cube            ? GL_TEXTURE_CUBE_MAP
                                            : GL_TEXTURE_2D;

    TextureUnitSetup unit;
    unit.unit = i;
    unit.target = target;
    unit.client_unit = coords;
    unit.fixed = fixed;
    unit.unmipped_filter = slot.three_d != 0 ? GL_LINEAR : GL_NEAREST;
    // In a shader slot the combine modes past 5 act as modulate.
    unit.modes_past_5_modulate = true;
    SetTextureUnit(t, t.EnsureGLName(), unit);

    const bool sphere = (t.flags & TEX_SPHEREMAP) != 0;
    if (fixed && sphere) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      // A sphere-mapped 2D texture clears cube-map state an earlier draw may have left on this
      // unit.
      if (!cube) {
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_R);
      }
    }
    if (cube) {
      if (fixed) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        GLint mode = 0;
        // cube_mode 1 reflects, 2 uses normals; any other value enables S, T and R but leaves
        // their generation mode as it was.
        if (t.cube_mode == 1) mode = GL_REFLECTION_MAP;
        else if (t.cube_mode == 2) mode = GL_NORMAL_MAP;
        if (mode != 0) {
          glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
          glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
          glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        }
      }
    }
    // Once any slot has used generation, each later plain slot on a fixed unit turns it off;
    // before that, plain slots leave generation untouched.
    if (sphere || cube) {
      texgen_used = true;
    } else if (texgen_used && fixed) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
    }

    // Units past coord_units get no coordinate array and no texture matrix.
    if (!coords) continue;

    // Texture coordinates: set 0 or 1 for a 2D or cube slot, set 1 for a
    // three-dimensional one, with as many components as the set holds.
    ArraySource src;
    int components = 2;
    // A three-dimensional slot reads set 1, with three components only when set 1 holds three
    // floats per vertex.
    if (slot.three_d != 0) {
      components = TexSet1Floats(s) == 3 ? 3 : 2;
      src = SurfaceArray(s, s.vert_tex_coords1, TexSet1Floats(s), 2, TexSet1BufferFloats(s),
                         components, 0, true);
    } else if (t.coords == 0) {
      src = SurfaceArray(s, s.vert_tex_coords0, 2, 1, 2, 2, 0, true);
    } else {
      src = SurfaceArray(s, s.vert_tex_coords1, TexSet1Floats(s), 2, TexSet1BufferFloats(s), 2,
                         0, true);
    }
    // With no valid source the array is switched off rather than left reading a stale pointer.
    if (src.ok) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, src.buffer);
      glTexCoordPointer(components, GL_FLOAT, src.stride, src.pointer);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // GL post-multiplies, so coordinates are scaled first, then rotated, then translated.
    if (t.u_pos != 0.0f || t.v_pos != 0.0f) glTranslatef(t.u_pos, t.v_pos, 0.0f);
    if (t.angle != 0.0f) glRotatef(t.angle, 0.0f, 0.0f, 1.0f);
    if (t.u_scale != 1.0f || t.v_scale != 1.0f) glScalef(t.u_scale, t.v_scale, 1.0f);
    if (sphere) glScalef(1.0f, -1.0f, -1.0f);
    // The flip and the camera's inverse rotation turn generated vectors back from eye space; the
    // view's translation is dropped.
    if (cube) {
      glScalef(1.0f, -1.0f, -1.0f);
      // The inverse of the camera's rotation: the transposed 3x3 of the view.
      GLfloat mv[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, mv);
      GLfloat inv[16] = {mv[0], mv[4], mv[8], 0.0f, mv[1], mv[5], mv[9],  0.0f,
                         mv[2], mv[6], mv[10], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
      glMultMatrixf(inv);
    }
  }
}

void Shader::TurnOff() {
  // A disable function may free the shader: held, it stays readable, and
  // once freed no more of its functions run, but its state still goes back.
  DrawHold hold(this);
  // The program goes back first, so later state changes are not tied to this shader.
  RestoreProgram();
  const TextureLimits limits = Limits();
  // The same walk and limits as BindSlots, so exactly the slots it bound are reset.
  for (int i = 0; i < kShaderSlots && i < limits.image_units && slots[i]; ++i) {
    const ShaderTextureSlot& slot = *slots[i];
    glActiveTexture(GL_TEXTURE0 + i);
    if (i < limits.coord_units) {
      glClientActiveTexture(GL_TEXTURE0 + i);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (i < limits.fixed_units) {
      // Disables the target matching the slot's kind, together with cube maps and all coordinate
      // generation.
      glDisable(slot.three_d != 0 ? GL_TEXTURE_3D : GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
    }
  }
  const bool has_program = program != nullptr && program->program != 0;
  for (size_t i = 0; i < bindings.size(); ++i) {
    const ShaderBinding b = bindings[i];
    // Attribute arrays were only enabled when a program existed, so only then are they disabled.
    if (b.kind == kBindSurface && has_program) {
      if (b.location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(b.location));
    } else if (b.kind == kBindFunction && b.arg2.fn != nullptr && !hold.Freed()) {
      b.arg2.fn();
    }
  }
}
