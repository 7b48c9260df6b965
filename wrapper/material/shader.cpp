/*
 * Forwards shader-wrapper calls to the engine's flat qv functions and tracks which stage wrappers
 * go with which shader. Each TShader operation first gets its live Shader through shader(), which
 * is null once exists is 0 or the wrapper is freed; it then does nothing and answers 0. Attach
 * records a stage wrapper weakly under its shader in Attachments, and only when the shader has a
 * GL program. FreeShader calls ForgetStagesOf before qvFreeShader, so those wrappers are marked
 * freed along with the stages the engine destroys. AmbientShader and FreeShader keep TWorldState's
 * ambient_shader in step with the engine's ambient shader.
 */
#include "wrapper/material/shader.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime.h"
#include "toolkit/stream.h"
#include "wrapper/binding/family_map.h"
#include "wrapper/scene/entity.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"
#include "wrapper/scene/texture_slots.h"
#include "wrapper/scene/world_state.h"

namespace quarvel {

namespace {

// Reports a shader file that does not exist; the caller goes on regardless.
void CheckShaderFile(const std::string& file) {
  // Only a missing file is logged; the path is still handed to the engine, whose own result
  // decides what the caller gets.
  if (toolkit::FileType(file) == toolkit::FILETYPE_NONE)
    toolkit::DebugLog(" Invalid shader file: " + file);
}

// The stage wrappers attached through TShaderObject, by the shader whose
// program they were attached to. Weak: a stage wrapper may die first.
std::unordered_map<const Shader*, std::vector<WeakRef<TShaderObject>>>& Attachments() {
  // Allocated with new and never deleted, so no destructor runs on it at exit; keys are raw shader
  // addresses, and ForgetStagesOf erases them.
  static auto* map =
      new std::unordered_map<const Shader*, std::vector<WeakRef<TShaderObject>>>();
  return *map;
}

}  // namespace

// ---- TShaderObject ----------------------------------------------------------------

FamilyMap& TShaderObject::Family() {
  // The static reference binds to the map named shaderobj_map on the first call and is reused
  // after that.
  static FamilyMap& map = FamilyMap::Of("shaderobj_map");
  return map;
}

// A stage wrapper binds no engine members, so setting exists is all its initialisation does.
void TShaderObject::InitFields() { exists = 1; }

Ref<TShaderObject> TShaderObject::CreateFragShader(const Ref<TShader>& shader,
                                                   const std::string& file) {
  CheckShaderFile(file);
  // GetInstance answers null for a Null or freed shader wrapper, and then no engine call is made.
  Shader* s = TShader::GetInstance(shader);
  if (s == nullptr) return nullptr;
  // The path reaches the engine even after CheckShaderFile has logged it as missing.
  return CreateObject(qvCreateFragShader(s, file.c_str()));
}

Ref<TShaderObject> TShaderObject::CreateFragShaderString(const Ref<TShader>& shader,
                                                         const std::string& source) {
  Shader* s = TShader::GetInstance(shader);
  if (s == nullptr) return nullptr;
  // Source texts skip CheckShaderFile and go straight to the engine as C strings.
  return CreateObject(qvCreateFragShaderString(s, source.c_str()));
}

Ref<TShaderObject> TShaderObject::CreateVertShader(const Ref<TShader>& shader,
                                                   const std::string& file) {
  CheckShaderFile(file);
  Shader* s = TShader::GetInstance(shader);
  if (s == nullptr) return nullptr;
  return CreateObject(qvCreateVertShader(s, file.c_str()));
}

Ref<TShaderObject> TShaderObject::CreateVertShaderString(const Ref<TShader>& shader,
                                                         const std::string& source) {
  Shader* s = TShader::GetInstance(shader);
  if (s == nullptr) return nullptr;
  return CreateObject(qvCreateVertShaderString(s, source.c_str()));
}

// The fragment and vertex variants share Attach; only the flag picks the engine call.
int TShaderObject::AttachFragShader(const Ref<TShader>& shader) { return Attach(shader, true); }

int TShaderObject::AttachVertShader(const Ref<TShader>& shader) { return Attach(shader, false); }

int TShaderObject::DeleteFragShader() { return Delete(true); }

int TShaderObject::DeleteVertShader() { return Delete(false); }

int TShaderObject::Attach(const Ref<TShader>& shader, bool fragment) {
  ShaderObject* o = object();
  Shader* s = TShader::GetInstance(shader);
  // A freed stage or a Null or freed shader answers 0 without touching the engine; the answer is 0
  // on success as well.
  if (o == nullptr || s == nullptr) return 0;
  if (fragment)
    qvAttachFragShader(s, o);
  else
    qvAttachVertShader(s, o);
  // The engine attaches only to a shader that has a GL program; only then
  // does freeing the shader destroy this stage.
  if (qvGetShaderProgram(s) != 0) {
    // operator[] creates the shader's entry on the first recorded attach; attaching one stage
    // twice pushes two weak entries for the same wrapper.
    std::vector<WeakRef<TShaderObject>>& list = Attachments()[s];
    // shared_from_this requires this wrapper to be owned by a shared_ptr already; the static cast
    // holds because the call comes from a TShaderObject method.
    list.push_back(std::static_pointer_cast<TShaderObject>(shared_from_this()));
  }
  return 0;
}

int TShaderObject::Delete(bool fragment) {
  ShaderObject* o = object();
  if (o == nullptr) return 0;
  // keep holds a strong reference so this wrapper survives MarkFreed taking it out of the map,
  // until Delete returns.
  const Ref<Wrapper> keep = shared_from_this();
  if (fragment)
    qvDeleteFragShader(o);
  else
    qvDeleteVertShader(o);
  // Every wrapper of the destroyed stage leaves the map and answers nothing.
  MarkFreed(o);
  return 0;
}

void TShaderObject::ForgetStagesOf(Shader* shader) {
  auto it = Attachments().find(shader);
  if (it == Attachments().end()) return;
  // The list is moved out and its entry erased before any wrapper is marked, so the loop walks a
  // local copy whatever MarkFreed does to Attachments.
  const std::vector<WeakRef<TShaderObject>> list = std::move(it->second);
  Attachments().erase(it);
  for (const WeakRef<TShaderObject>& weak : list) {
    // lock answers null for a stage wrapper already destroyed, and such entries are skipped.
    const Ref<TShaderObject> w = weak.lock();
    // A wrapper freed already may share its old address with a newer stage.
    if (w != nullptr && !w->freed()) MarkFreed(w->instance);
  }
}

// ---- TShader ------------------------------------------------------------------------

FamilyMap& TShader::Family() {
  // The static reference binds to the map named shader_map on the first call.
  static FamilyMap& map = FamilyMap::Of("shader_map");
  return map;
}

void TShader::InitFields() { exists = 1; }

int TShader::FreeShader() {
  Shader* s = shader();
  if (s == nullptr) return 0;
  // exists drops to 0 first, so shader() answers null from here on and a second FreeShader returns
  // at once at the null check.
  exists = 0;
  // keep holds this wrapper alive while MarkFreed removes the wrappers at s from the family map.
  const Ref<Wrapper> keep = shared_from_this();
  // The engine forgets its ambient shader when that shader goes; so does
  // the wrapper's global, whichever wrapper of the shader it holds.
  if (InstanceOf(TWorldState::ambient_shader()) == s) TWorldState::ambient_shader().reset();
  // Stages are forgotten before qvFreeShader, while the address s still names this shader and is
  // still the key they were recorded under.
  TShaderObject::ForgetStagesOf(s);
  qvFreeShader(s);
  // MarkFreed works on the address, so every wrapper of this shader is marked freed, not only this
  // one.
  MarkFreed(s);
  return 0;
}

Ref<TShader> TShader::CreateShaderMaterial(const std::string& name) {
  return CreateObject(qvCreateShaderMaterial(name.c_str()));
}

Ref<TShader> TShader::LoadShader(const std::string& name, const std::string& vertex_file,
                                 const std::string& fragment_file) {
  // Each missing file gets its own log line; neither stops the engine call below.
  CheckShaderFile(vertex_file);
  CheckShaderFile(fragment_file);
  return CreateObject(qvLoadShader(name.c_str(), vertex_file.c_str(), fragment_file.c_str()));
}

Ref<TShader> TShader::CreateShader(const std::string& name, const std::string& vertex_source,
                                   const std::string& fragment_source) {
  return CreateObject(
      qvCreateShader(name.c_str(), vertex_source.c_str(), fragment_source.c_str()));
}

Ref<TShader> TShader::LoadShaderVGF(const std::string& name, const std::string& vertex_file,
                                    const std::string& geometry_file,
                                    const std::string& fragment_file) {
  // All three stage files are checked, the geometry file included, before the engine builds the
  // program.
  CheckShaderFile(vertex_file);
  CheckShaderFile(geometry_file);
  CheckShaderFile(fragment_file);
  return CreateObject(qvLoadShaderVGF(name.c_str(), vertex_file.c_str(), geometry_file.c_str(),
                                      fragment_file.c_str()));
}

Ref<TShader> TShader::CreateShaderVGF(const std::string& name, const std::string& vertex_source,
                                      const std::string& geometry_source,
                                      const std::string& fragment_source) {
  return CreateObject(qvCreateShaderVGF(name.c_str(), vertex_source.c_str(),
                                        geometry_source.c_str(), fragment_source.c_str()));
}

int TShader::LinkShader() {
  // A freed shader skips the link; the answer is 0 either way.
  if (Shader* s = shader()) qvLinkShader(s);
  return 0;
}

int TShader::ShadeSurface(const Ref<TSurface>& surface) {
  Shader* s = shader();
  Surface* target = TSurface::GetInstance(surface);
  // Both the shader and the surface must be live; a Null or freed surface skips the engine call.
  if (s != nullptr && target != nullptr) qvShadeSurface(target, s);
  return 0;
}

int TShader::ShadeMesh(const Ref<TMesh>& mesh) {
  Shader* s = shader();
  // The mesh is read through its own mesh() accessor instead of GetInstance; a Null mesh wrapper
  // gives null and skips the call.
  Mesh* target = mesh != nullptr ? mesh->mesh() : nullptr;
  if (s != nullptr && target != nullptr) qvShadeMesh(target, s);
  return 0;
}

int TShader::ShadeEntity(const Ref<TEntity>& entity) {
  // Unlike ShadeSurface and ShadeMesh, the entity's instance is passed even when it is null; only
  // the shader is checked here.
  if (Shader* s = shader()) qvShadeEntity(TEntity::GetInstance(entity), s);
  return 0;
}

Ref<Wrapper> TShader::ShaderTexture(const Ref<Wrapper>& texture, const std::string& sampler,
                                    int slot) {
  Shader* s = shader();
  if (s == nullptr) return nullptr;
  // TextureInstance turns the wrapper into its engine address, and TextureSlotWrapper maps the
  // engine's answer back, so the result may be a different wrapper from the one passed in.
  return TextureSlotWrapper(qvShaderTexture(s, TextureInstance(texture), sampler.c_str(), slot));
}

int TShader::SetFloat(const std::string& name, float x) {
  // The Set forwarders pass the values themselves, unlike the Use forwarders below, whose pointers
  // the engine keeps and reads at every draw.
  if (Shader* s = shader()) qvSetFloat(s, name.c_str(), x);
  return 0;
}

int TShader::SetFloat2(const std::string& name, float x, float y) {
  if (Shader* s = shader()) qvSetFloat2(s, name.c_str(), x, y);
  return 0;
}

int TShader::SetFloat3(const std::string& name, float x, float y, float z) {
  if (Shader* s = shader()) qvSetFloat3(s, name.c_str(), x, y, z);
  return 0;
}

int TShader::SetFloat4(const std::string& name, float x, float y, float z, float w) {
  if (Shader* s = shader()) qvSetFloat4(s, name.c_str(), x, y, z, w);
  return 0;
}

int TShader::UseFloat(const std::string& name, float* x) {
  if (Shader* s = shader()) qvUseFloat(s, name.c_str(), x);
  return 0;
}

int TShader::UseFloat2(const std::string& name, float* x, float* y) {
  if (Shader* s = shader()) qvUseFloat2(s, name.c_str(), x, y);
  return 0;
}

int TShader::UseFloat3(const std::string& name, float* x, float* y, float* z) {
  if (Shader* s = shader()) qvUseFloat3(s, name.c_str(), x, y, z);
  return 0;
}

int TShader::UseFloat4(const std::string& name, float* x, float* y, float* z, float* w) {
  if (Shader* s = shader()) qvUseFloat4(s, name.c_str(), x, y, z, w);
  return 0;
}

int TShader::SetInteger(const std::string& name, int x) {
  if (Shader* s = shader()) qvSetInteger(s, name.c_str(), x);
  return 0;
}

int TShader::SetInteger2(const std::string& name, int x, int y) {
  if (Shader* s = shader()) qvSetInteger2(s, name.c_str(), x, y);
  return 0;
}

int TShader::SetInteger3(const std::string& name, int x, int y, int z) {
  if (Shader* s = shader()) qvSetInteger3(s, name.c_str(), x, y, z);
  return 0;
}

int TShader::SetInteger4(const std::string& name, int x, int y, int z, int w) {
  if (Shader* s = shader()) qvSetInteger4(s, name.c_str(), x, y, z, w);
  return 0;
}

int TShader::UseInteger(const std::string& name, int* x) {
  if (Shader* s = shader()) qvUseInteger(s, name.c_str(), x);
  return 0;
}

int TShader::UseInteger2(const std::string& name, int* x, int* y) {
  if (Shader* s = shader()) qvUseInteger2(s, name.c_str(), x, y);
  return 0;
}

int TShader::UseInteger3(const std::string& name, int* x, int* y, int* z) {
  if (Shader* s = shader()) qvUseInteger3(s, name.c_str(), x, y, z);
  return 0;
}

int TShader::UseInteger4(const std::string& name, int* x, int* y, int* z, int* w) {
  if (Shader* s = shader()) qvUseInteger4(s, name.c_str(), x, y, z, w);
  return 0;
}

int TShader::UseSurface(const std::string& name, const Ref<TSurface>& surface, int mode) {
  // A Null or freed surface reaches the engine as null; mode is passed unchanged.
  if (Shader* s = shader()) qvUseSurface(s, name.c_str(), TSurface::GetInstance(surface), mode);
  return 0;
}

int TShader::UseMatrix(const std::string& name, int mode) {
  if (Shader* s = shader()) qvUseMatrix(s, name.c_str(), mode);
  return 0;
}

int TShader::ShaderMaterial(const Ref<Wrapper>& material, const std::string& sampler, int slot) {
  // The material goes through TextureInstance as in ShaderTexture, but nothing is answered back.
  if (Shader* s = shader()) qvShaderMaterial(s, TextureInstance(material), sampler.c_str(), slot);
  return 0;
}

int TShader::AmbientShader() {
  Shader* s = shader();
  if (s == nullptr) return 0;
  qvAmbientShader(s);
  // The engine's ambient shader is read back after qvAmbientShader instead of being taken to be s,
  // so the global follows whatever the engine holds.
  Shader* ambient = qvGlobalShaderObj(qv::Global::kClass, qv::Global::ambient_shader);
  Ref<TShader> w = GetObject(ambient);
  // An existing wrapper of the address is reused; only a non-null address without one gets a new
  // wrapper, and a null address leaves the global empty.
  if (w == nullptr && ambient != nullptr) w = CreateObject(ambient);
  TWorldState::ambient_shader() = std::move(w);
  return 0;
}

int TShader::UseEntity(const std::string& name, const Ref<TEntity>& entity, int mode) {
  if (Shader* s = shader()) qvUseEntity(s, name.c_str(), TEntity::GetInstance(entity), mode);
  return 0;
}

int TShader::ShaderFunction(Callback enable, Callback disable) {
  // Both callbacks are handed over unchanged; a freed shader drops them.
  if (Shader* s = shader()) qvShaderFunction(s, enable, disable);
  return 0;
}

int TShader::GetShaderProgram() {
  Shader* s = shader();
  // A freed shader answers 0, the same as a live shader without a GL program.
  return s != nullptr ? qvGetShaderProgram(s) : 0;
}

}  // namespace quarvel
