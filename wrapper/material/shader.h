// TShaderObject and TShader: the wrappers of one compiled GLSL stage and of
// a shader material (a GLSL program with its texture slots, its values and
// bindings re-sent at every draw, and its enable and disable callbacks).
//
// Neither binds engine members: a TShaderObject holds only its stage's
// address, a TShader its program's address and `exists`. Nearly every
// operation forwards to the flat function of the same name with the
// instances of its wrapper arguments (null for Null and for freed wrappers)
// and copies of its texts.
//
// Stage objects go with their shader: freeing a shader through the engine
// destroys the stages attached to its program, so the stage wrappers
// attached through TShaderObject are marked freed with it, and a deleted
// stage's wrapper is marked freed at once. A freed wrapper of either kind
// does nothing and answers 0 or Null.
//
// Ownership: shaderobj_map and shader_map hold the wrappers; TWorldState's
// ambient_shader holds the ambient shader's. The engine keeps the addresses
// handed to UseFloat ... UseInteger4 and reads them at every draw: they must
// stay valid while the shader is in use.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/quarvel.h"
#include "wrapper/binding/wrap_forms.h"

namespace quarvel {

class TEntity;
class TMesh;
class TSurface;
class TShader;

class TShaderObject : public Wrapper, public FamilyOps<TShaderObject, ShaderObject> {
 public:
  using Engine = ShaderObject;

  static FamilyMap& Family();
  ShaderObject* object() const { return LiveAs<ShaderObject>(); }

  // ---- Methods ----------------------------------------------------------------
  TShaderObject() = default;
  ~TShaderObject() override = default;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  void InitFields() override;

  // A stage compiled from a file for the shader's program; Null when the
  // engine makes none (no program, empty or failed source) or the shader is
  // Null. A file that does not exist is reported in the debug log first
  // (" Invalid shader file: " + file), and the engine is asked all the same.
  static Ref<TShaderObject> CreateFragShader(const Ref<TShader>& shader, const std::string& file);
  // The same from a source text, without the file check.
  static Ref<TShaderObject> CreateFragShaderString(const Ref<TShader>& shader,
                                                   const std::string& source);
  static Ref<TShaderObject> CreateVertShader(const Ref<TShader>& shader, const std::string& file);
  static Ref<TShaderObject> CreateVertShaderString(const Ref<TShader>& shader,
                                                   const std::string& source);
  // Attaches this stage to the shader's program (nothing for a Null shader).
  int AttachFragShader(const Ref<TShader>& shader);
  int AttachVertShader(const Ref<TShader>& shader);
  // Destroys the engine stage; the wrapper leaves shaderobj_map and is
  // freed, so a second delete or a later attach does nothing.
  int DeleteFragShader();
  int DeleteVertShader();

  // Marks freed every stage wrapper attached through TShaderObject to the
  // shader, whose engine stages the shader's free destroys.
  static void ForgetStagesOf(Shader* shader);

 private:
  int Attach(const Ref<TShader>& shader, bool fragment);
  int Delete(bool fragment);
};

class TShader : public Wrapper, public FamilyOps<TShader, Shader> {
 public:
  using Engine = Shader;
  using Callback = qvShaderCallback;

  static FamilyMap& Family();
  Shader* shader() const { return exists == 1 ? LiveAs<Shader>() : nullptr; }

  // ---- Methods ----------------------------------------------------------------
  TShader() = default;
  ~TShader() override = default;
  // CreateObject, FreeObject, GetObject and GetInstance come from FamilyOps.
  // Sets exists to 1.
  void InitFields() override;
  // Frees the engine shader (with its stages) once; the ambient-shader
  // global lets go of it.
  int FreeShader();
  static Ref<TShader> CreateShaderMaterial(const std::string& name);
  // Each file that does not exist is reported in the debug log; the engine
  // makes the shader all the same (stages that fail leave their logs).
  static Ref<TShader> LoadShader(const std::string& name, const std::string& vertex_file,
                                 const std::string& fragment_file);
  static Ref<TShader> CreateShader(const std::string& name, const std::string& vertex_source,
                                   const std::string& fragment_source);
  static Ref<TShader> LoadShaderVGF(const std::string& name, const std::string& vertex_file,
                                    const std::string& geometry_file,
                                    const std::string& fragment_file);
  static Ref<TShader> CreateShaderVGF(const std::string& name, const std::string& vertex_source,
                                      const std::string& geometry_source,
                                      const std::string& fragment_source);
  int LinkShader();
  // Put this shader on a surface, on every surface of a mesh, or on an
  // entity (meshes and terrains; other kinds are left alone).
  int ShadeSurface(const Ref<TSurface>& surface);
  int ShadeMesh(const Ref<TMesh>& mesh);
  int ShadeEntity(const Ref<TEntity>& entity);
  // Puts a texture (a tex_map wrapper) into sampler slot `slot`; answers the
  // wrapper of the texture the engine answers, wrapped on demand.
  Ref<Wrapper> ShaderTexture(const Ref<Wrapper>& texture, const std::string& sampler, int slot);
  int SetFloat(const std::string& name, float x);
  int SetFloat2(const std::string& name, float x, float y);
  int SetFloat3(const std::string& name, float x, float y, float z);
  int SetFloat4(const std::string& name, float x, float y, float z, float w);
  int UseFloat(const std::string& name, float* x);
  int UseFloat2(const std::string& name, float* x, float* y);
  int UseFloat3(const std::string& name, float* x, float* y, float* z);
  int UseFloat4(const std::string& name, float* x, float* y, float* z, float* w);
  int SetInteger(const std::string& name, int x);
  int SetInteger2(const std::string& name, int x, int y);
  int SetInteger3(const std::string& name, int x, int y, int z);
  int SetInteger4(const std::string& name, int x, int y, int z, int w);
  int UseInteger(const std::string& name, int* x);
  int UseInteger2(const std::string& name, int* x, int* y);
  int UseInteger3(const std::string& name, int* x, int* y, int* z);
  int UseInteger4(const std::string& name, int* x, int* y, int* z, int* w);
  int UseSurface(const std::string& name, const Ref<TSurface>& surface, int mode);
  int UseMatrix(const std::string& name, int mode);
  // A 3D material (a tex_map wrapper) in sampler slot `slot`.
  int ShaderMaterial(const Ref<Wrapper>& material, const std::string& sampler, int slot);
  // Makes this the engine's ambient shader; TWorldState's ambient_shader then
  // holds the wrapper of the engine's ambient shader.
  int AmbientShader();
  int UseEntity(const std::string& name, const Ref<TEntity>& entity, int mode);
  // Run by the engine when the shader is turned on and off around a draw.
  int ShaderFunction(Callback enable, Callback disable);
  // The GL program name (0 when the shader has none).
  int GetShaderProgram();
};

}  // namespace quarvel
