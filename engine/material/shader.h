// GLSL shaders: stage objects compiled from files or texts, program records
// with their active variables, and the shader material that drives a program
// around each draw (texture slots, value bindings re-sent at every draw,
// application callbacks).
//
// GL program protocol: outside a shaded draw the current GL program is the
// one the ambient shader (Global::ambient_shader) last made current, or none
// until an ambient shader has been used. Every other shader's use ends by
// returning to it (BindProgram / RestoreProgram).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/draw_hold.h"

class Matrix;
class Surface;
class Brush;
class Texture;
class Entity;

class ShaderObject;
class ShaderProgram;

// Stage types are the GL shader types, passed as plain ints.
constexpr int kShaderVertex = 0x8B31;    // GL_VERTEX_SHADER
constexpr int kShaderGeometry = 0x8DD9;  // GL_GEOMETRY_SHADER
constexpr int kShaderFragment = 0x8B30;  // GL_FRAGMENT_SHADER

// Number of texture slots (texture units 0 to 254) of a shader.
constexpr int kShaderSlots = 255;

// One filled texture slot of a shader.
struct ShaderTextureSlot {
  Texture* texture = nullptr;  // never null in a filled slot
  int unit = 0;                // the slot's index and texture unit, 0 to 254
  int three_d = 0;             // 1: a three-dimensional material, bound to GL_TEXTURE_3D
};

// Application callbacks of a kind-19 binding; their results are ignored.
using ShaderCallback = void (*)();

// One argument word of a binding: an address, a number or a callback,
// depending on the binding's kind.
union ShaderBindingArg {
  const void* ptr;
  intptr_t value;
  ShaderCallback fn;
};

// Binding kinds.
enum ShaderBindingKind : int {
  kBindFloat1 = 0,       // uniform floats from 1..4 addresses: kinds 0..3
  kBindAttribFloat1 = 4, // attribute floats from 1..4 addresses: kinds 4..7
  kBindInt1 = 8,         // uniform ints from 1..4 addresses: kinds 8..11
  kBindEntity = 12,      // an entity's world matrix
  kBindEntityInverse = 13,
  kBindSurface = 14,     // a vertex-attribute array of a surface
  kBindMatrix = 15,      // the matrix passed to TurnOn
  kBindCameraModelView = 16,
  kBindCameraProjection = 17,
  kBindMatrixEye = 18,   // the matrix passed to TurnOn times the camera's inverse world matrix
  kBindFunction = 19,    // enable and disable callbacks
};

// A value that TurnOn sends again before every draw.
struct ShaderBinding {
  int location = -1;  // GL location given when the binding was made
  int kind = 0;
  ShaderBindingArg arg1{nullptr};
  ShaderBindingArg arg2{nullptr};
  ShaderBindingArg arg3{nullptr};
  ShaderBindingArg arg4{nullptr};
};

// The GL program record of one shader.
class ShaderProgram {
 public:
  unsigned int program = 0;                 // GL program name; 0 once deleted
  std::vector<ShaderObject*> vert_objects;  // one entry per attachment, in order
  std::vector<ShaderObject*> frag_objects;
  std::vector<ShaderObject*> geom_objects;
  std::string name;                         // shader name + shader id, identification only
  std::map<std::string, int> active_vars;   // name -> 1 uniform, 2 attribute; filled by a link

  // Every program record ever created, in creation order. Records stay in
  // the list (and are owned by it) after their shader is freed.
  static std::vector<std::unique_ptr<ShaderProgram>> program_list;

  // Info log of the last failed link of this program (empty otherwise).
  std::string link_log;

  // Makes a record with a new GL program; null when GL gives none.
  static ShaderProgram* Create(const std::string& name);

  // The stage list of a stage type, or null for other types.
  std::vector<ShaderObject*>* StageList(int stage);

  // Direct GL operations on this record; no bookkeeping.
  void Use() const;
  static void UseAmbient();
  int GetUniformLocation(const std::string& name) const;
  int GetAttribLocation(const std::string& name) const;
  // Detaches an object listed under the stage; both sides forget the
  // attachment, the object stays alive.
  void Detach(ShaderObject* object, int stage);

  // Value setters at a location. Kind 1 sends uniforms, kind 2 attributes,
  // any other kind nothing.
  static void SetFloat(int kind, int location, float x);
  static void SetFloat2(int kind, int location, float x, float y);
  static void SetFloat3(int kind, int location, float x, float y, float z);
  static void SetFloat4(int kind, int location, float x, float y, float z, float w);
  // Uniform arrays of 1 to 4 components, count 1.
  static void SetFloatArray(int location, const float* values, int components);
  static void SetInteger(int location, int x);
  static void SetInteger2(int location, int x, int y);
  static void SetInteger3(int location, int x, int y, int z);
  static void SetInteger4(int location, int x, int y, int z, int w);
  static void SetIntegerArray(int location, const int* values, int components);
  // Square matrices of size 2, 3 or 4, count 1, not transposed.
  static void SetMatrix(int location, const float* values, int size);
  // Vertex attributes from floats sent as shorts (truncated toward zero) and from doubles.
  static void SetAttribShort(int location, const float* values, int components);
  static void SetAttribDouble(int location, const double* values, int components);
};

// One compiled stage.
class ShaderObject {
 public:
  unsigned int shader = 0;               // GL shader name
  std::vector<ShaderProgram*> programs;  // one entry per attachment
  std::string source_name;               // file name; empty for an object compiled from text

  // Every live stage object, in creation order (owning).
  static std::vector<std::unique_ptr<ShaderObject>> shader_object_list;

  // Info log of the last failed compilation (empty after a success).
  static std::string last_log;

  // Compile a stage; null when the source cannot be read, is 12 bytes or
  // shorter, or does not compile.
  static ShaderObject* CreateFromFile(const std::string& file, int stage);
  static ShaderObject* CreateFromString(const std::string& source, int stage);

  // Attaches the object to the program and records the attachment on both sides.
  static void Attach(ShaderProgram* program, ShaderObject* object, int stage);

  // Detaches the object from every program that lists it, deletes the GL
  // shader and destroys the object.
  static void DeleteShader(ShaderObject* object, int stage);

 private:
  static ShaderObject* Compile(const char* text, int stage);
};

// A shader material: one GLSL program with its texture slots and bindings.
class Shader {
 public:
  int slot_count = 0;  // counts every ShaderTexture call
  std::array<std::unique_ptr<ShaderTextureSlot>, kShaderSlots> slots;  // index = texture unit
  ShaderProgram* program = nullptr;  // owned by ShaderProgram::program_list; null when GL gave none
  int id = 0;
  std::string name;
  std::vector<ShaderBinding> bindings;

  // Id of the next shader made.
  static int shader_counter;
  // GL program name the ambient shader last made current (kept with the
  // context's state, so that a new context starts from none).
  static unsigned int& ambient_program;

  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // --- objects and programs ---
  static Shader* CreateShaderMaterial(const std::string& name);
  int LoadShader(const std::string& file, int stage);
  int CreateShader(const std::string& source, int stage);
  int LinkShader();
  void CollectActiveVariables();
  // Releases the program, its stages and the shader itself; every surface,
  // terrain, post-processing pass and the ambient-shader setting that named
  // it forget it. Freed by one of its own functions while a draw holds it,
  // only the forgetting happens at once, the rest when the hold ends.
  void FreeShader();
  void BindProgram();
  void RestoreProgram();

  // --- texture slots and values ---
  Texture* ShaderTexture(const std::string& sampler, int unit, Texture* texture, int three_d);
  void SetFloat(const std::string& name, float x);
  void SetFloat2(const std::string& name, float x, float y);
  void SetFloat3(const std::string& name, float x, float y, float z);
  void SetFloat4(const std::string& name, float x, float y, float z, float w);
  void SetInteger(const std::string& name, int x);
  void SetInteger2(const std::string& name, int x, int y);
  void SetInteger3(const std::string& name, int x, int y, int z);
  void SetInteger4(const std::string& name, int x, int y, int z, int w);

  // --- bindings re-sent at every draw ---
  void UseFloat(const std::string& name, float* x);
  void UseFloat2(const std::string& name, float* x, float* y);
  void UseFloat3(const std::string& name, float* x, float* y, float* z);
  void UseFloat4(const std::string& name, float* x, float* y, float* z, float* w);
  void UseInteger(const std::string& name, int* x);
  void UseInteger2(const std::string& name, int* x, int* y);
  void UseInteger3(const std::string& name, int* x, int* y, int* z);
  void UseInteger4(const std::string& name, int* x, int* y, int* z, int* w);
  void UseEntity(const std::string& name, Entity* entity, int mode);
  void UseSurface(const std::string& name, Surface* surface, int array);
  void UseMatrix(const std::string& name, int mode);
  void ShaderFunction(ShaderCallback enable, ShaderCallback disable);

  // --- per draw ---
  // mat: the world matrix of what is drawn (the camera's for full-screen
  // passes); surf: the surface drawn, or null; vertices: an interleaved
  // array of 8 floats per vertex (position, normal, u, v) for callers
  // without a surface, or null; brush: not used.
  //
  // The enable and disable functions are the application's and may free the
  // shader. A draw holds the shader from before TurnOn until after TurnOff
  // (DrawHold, engine/core/draw_hold.h) and asks its hold whether it was
  // freed: once it is, TurnOn sends and binds nothing more and TurnOff runs
  // no more functions but still puts the GL state back.
  void TurnOn(Matrix* mat, Surface* surf, const std::vector<float>* vertices, Brush* brush);
  void TurnOff();
  using DrawHold = DrawHoldOf<Shader>;

  // Empties every slot of every live shader that holds the texture (called
  // when a texture is freed).
  static void ForgetTexture(Texture* texture);

 private:
  friend class ShaderRegistry;  // releases the shaders still live at exit
  Shader() = default;
  ~Shader() = default;

  // The GL program, the stages and the record: the end of FreeShader, or
  // what a draw hold does when it ends on a shader freed meanwhile.
  friend class DrawHoldOf<Shader>;
  static void FinishHeldFree(Shader* shader);

  void AddFloatBinding(const std::string& name, int count, float* x, float* y, float* z, float* w);
  void AddIntBinding(const std::string& name, int count, int* x, int* y, int* z, int* w);
  void SendBinding(const ShaderBinding& b, const Matrix* mat, Surface* surf,
                   const std::vector<float>* vertices);
  void BindSlots(Surface* surf);
};
