// The general commands: world size, addresses as text, pixel copies, engine
// strings, render counts, brush and surface copies, the maths types' and
// key tables' constructors, and the surface-building commands.
#include <memory>
#include <string>

#include "wrapper/binding/debug_dump.h"
#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Ask;
using dispatch::AskFlat;
using dispatch::Do;
using dispatch::DoFlat;

// Passes the setting straight to TGlobal. There is no receiver to check, so the command always
// answers 0.
int MSAntiAlias(int enable) {
  TGlobal::MSAntiAlias(enable);
  return 0;
}

// Each size is written through its own TGlobal pointer, and only when that pointer is non-null. If
// neither store exists the call changes nothing and still answers 0; if only one exists, only that
// one is set.
int SetGlobalSize(int width, int height) {
  if (TGlobal::width != nullptr) *TGlobal::width = width;
  if (TGlobal::height != nullptr) *TGlobal::height = height;
  return 0;
}

// Reads through the same pointer SetGlobalSize writes, so a missing store reads as 0. A 0 here can
// mean either a width of 0 or no store at all.
int GlobalWidth() { return TGlobal::width != nullptr ? *TGlobal::width : 0; }

int GlobalHeight() { return TGlobal::height != nullptr ? *TGlobal::height : 0; }

// Turns the address into text through AddressText. The pointer is only formatted, never
// dereferenced here.
std::string StringPtr(const void* address) { return AddressText(address); }

// Freeing the textures goes through the brush's own method. A Null brush calls nothing, and the
// answer is 0 either way.
int FreeBrushTextures(const Ref<TBrush>& brush) { return Do(brush, &TBrush::FreeBrushTextures); }

// The command takes the rectangle's position first and the buffers last, while the flat function
// takes the source, its size and then the position. Reordering the arguments is the only
// translation done here.
int CopyPixelRect(int x, int y, int source_width, int source_height, int width, int height,
                  const std::uint8_t* source, std::uint8_t* target, int bytes_per_pixel,
                  int flip) {
  // The flat copy clips to the source's width and height, so caller numbers
  // never read outside the source buffer.
  qvCopyPixelRect(source, source_width, source_height, x, y, target, width, height,
                  bytes_per_pixel, flip);
  // Always 0: nothing reports how much of the rectangle was copied.
  return 0;
}

namespace {

// The engine string behind `field` of a brush, entity or texture wrapper,
// tried in that order by the object's type: the member number of the text
// member whose value `field` is, or 0.
int BrushTextMember(const TBrush& b, const char* field) {
  // Answers the member number only when field is the brush's own name member. Any other value
  // gives 0, which tells GetEngineString and SetEngineString to read or write nothing.
  return field == b.name ? qv::Brush::name : 0;
}

// The name is tested before class_name, so if both match, the name's member number is the one
// answered.
int EntityTextMember(const TEntity& e, const char* field) {
  if (field == e.name) return qv::Entity::name;
  if (field == e.class_name) return qv::Entity::class_name;
  return 0;
}

// The file is tested before file_abs, so a field matching both answers the file's member number.
int TextureTextMember(const TTexture& t, const char* field) {
  if (field == t.file) return qv::Texture::file;
  if (field == t.file_abs) return qv::Texture::file_abs;
  return 0;
}

// Turns a null pointer into "". This covers the flat call answering null and also AskFlat's
// neutral null pointer for a Null or freed wrapper, so the caller always gets a string.
std::string Text(const char* chars) { return chars != nullptr ? std::string(chars) : std::string(); }

}  // namespace

// A Null object or a null field answers "" before any cast is tried. The casts run brush, then
// entity, then texture, and the first that succeeds decides. An object of none of these types, or
// a field that is not one of that type's text members, also answers "" without calling the flat
// layer.
std::string GetEngineString(const Ref<Wrapper>& object, const char* field) {
  if (object == nullptr || field == nullptr) return {};
  // std::dynamic_pointer_cast shares ownership with object and gives an empty pointer when the
  // object is not a TBrush, which sends control on to the next test.
  if (auto b = std::dynamic_pointer_cast<TBrush>(object)) {
    const int member = BrushTextMember(*b, field);
    // With member 0 the flat string function is never called. Otherwise AskFlat gives a null
    // pointer for a freed brush, and Text then turns it into "".
    return member != 0 ? Text(AskFlat(b->brush(), qvBrushString, member)) : std::string();
  }
  if (auto e = std::dynamic_pointer_cast<TEntity>(object)) {
    const int member = EntityTextMember(*e, field);
    return member != 0 ? Text(AskFlat(e->entity(), qvEntityString, member)) : std::string();
  }
  if (auto t = std::dynamic_pointer_cast<TTexture>(object)) {
    const int member = TextureTextMember(*t, field);
    return member != 0 ? Text(AskFlat(t->engine(), qvTextureString, member)) : std::string();
  }
  return {};
}

// Setting only happens when field belongs to the object's type, found in the same brush, entity,
// texture order. The answer is always "", whether or not anything was written.
std::string SetEngineString(const Ref<Wrapper>& object, const char* field,
                            const std::string& text) {
  if (object == nullptr || field == nullptr) return {};
  if (auto b = std::dynamic_pointer_cast<TBrush>(object)) {
    // SetString receives the field pointer itself, not the member number; the number is used only
    // to check that the field belongs to this brush.
    if (BrushTextMember(*b, field) != 0) b->SetString(field, text);
  } else if (auto e = std::dynamic_pointer_cast<TEntity>(object)) {
    if (EntityTextMember(*e, field) != 0) e->SetString(field, text);
  } else if (auto t = std::dynamic_pointer_cast<TTexture>(object)) {
    if (TextureTextMember(*t, field) != 0) t->SetString(field, text);
  }
  return {};
}

// The three render counts read the flat layer directly, with no receiver and so no neutral case.
int CountRenderedTriangles() { return qvCountRenderedTriangles(); }
int CountRenderedVertices() { return qvCountRenderedVertices(); }
int CountRenderedSurfaces() { return qvCountRenderedSurfaces(); }

// Goes through the flat layer: GetInstance yields null for a Null or freed brush, and DoFlat then
// calls nothing and answers 0.
int BrushGLColor(const Ref<TBrush>& brush, float red, float green, float blue, float alpha) {
  return DoFlat(TBrush::GetInstance(brush), qvBrushGLColor, red, green, blue, alpha);
}

int BrushGLBlendFunc(const Ref<TBrush>& brush, int source_factor, int destination_factor) {
  return DoFlat(TBrush::GetInstance(brush), qvBrushGLBlendFunc, source_factor,
                destination_factor);
}

// The copy is answered unchanged; a Null brush gives Null without copying.
Ref<TBrush> CopyBrush(const Ref<TBrush>& brush) { return Ask(brush, &TBrush::Copy); }

Ref<TSurface> CopySurface(const Ref<TSurface>& surface) { return Ask(surface, &TSurface::Copy); }

// The maths constructors have no receiver, so they never take the neutral path.
Ref<TMatrix> NewMatrix() { return TMatrix::NewMatrix(); }
Ref<TQuaternion> NewQuaternion() { return TQuaternion::NewQuaternion(); }
Ref<TVector> NewVector() { return TVector::NewVector(); }

int MeshCullRadius(const Ref<TEntity>& entity, float radius) {
  // The engine stores the radius negated: a radius the user set.
  return DoFlat(TEntity::GetInstance(entity), qvMeshCullRadius, radius);
}

// The global flag goes to the method unchanged. A Null entity answers 0.0 for each of the three
// axes.
float EntityScaleX(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityScaleX, global);
}
float EntityScaleY(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityScaleY, global);
}
float EntityScaleZ(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityScaleZ, global);
}

int UpdateTexCoords(const Ref<TSurface>& surface) {
  return Do(surface, &TSurface::UpdateTexCoords);
}

// AskFlat is given a Camera pointer, so a Null or freed camera answers a null pointer. Callers
// must check for null before reading the matrix.
float* CameraProjMatrixPtr(const Ref<TCamera>& camera) {
  return AskFlat(static_cast<Camera*>(TCamera::GetInstance(camera)), qvCameraProjMatrixPtr);
}

// As with the camera matrix, the answer is a null pointer for a Null or freed entity.
float* EntityMatrixPtr(const Ref<TEntity>& entity) {
  return AskFlat(TEntity::GetInstance(entity), qvEntityMatrixPtr);
}

// Answers the surface method's result unchanged, and 0 for a Null surface.
int AddTriangle(const Ref<TSurface>& surface, int v0, int v1, int v2) {
  return Ask(surface, &TSurface::AddTriangle, v0, v1, v2);
}

// The third texture coordinate w is passed along with u and v. A Null surface answers 0 and adds
// nothing.
int AddVertex(const Ref<TSurface>& surface, float x, float y, float z, float u, float v,
              float w) {
  return Ask(surface, &TSurface::AddVertex, x, y, z, u, v, w);
}

// ---- Textures ------------------------------------------------------------------------

int CountMipmaps(const Ref<TTexture>& texture) { return Ask(texture, &TTexture::CountMipmaps); }

// A Null texture calls nothing and answers 0.
int AlphaDiscard(const Ref<TTexture>& texture, float level) {
  return Do(texture, &TTexture::AlphaDiscard, level);
}

// Writes through TTexture's anisotropy pointer only when it exists; otherwise the level is dropped
// and the answer is still 0.
int GlobalAnIsotropic(float level) {
  if (TTexture::anisotropy != nullptr) *TTexture::anisotropy = level;
  return 0;
}

// Sets the level for one texture through the flat layer, separately from the global level above. A
// freed texture calls nothing.
int TextureAnIsotropic(const Ref<TTexture>& texture, float level) {
  return DoFlat(TTexture::GetInstance(texture), qvTextureAnIsotropic, level);
}

int TextureMultitex(const Ref<TTexture>& texture, float factor) {
  return DoFlat(TTexture::GetInstance(texture), qvTextureMultitex, factor);
}

Ref<TTexture> NewTexture() { return TTexture::NewTexture(); }

int TextureGLTexEnvi(const Ref<TTexture>& texture, int target, int name, int value) {
  return DoFlat(TTexture::GetInstance(texture), qvTextureGLTexEnvi, target, name, value);
}

int TextureGLTexEnvf(const Ref<TTexture>& texture, int target, int name, float value) {
  return DoFlat(TTexture::GetInstance(texture), qvTextureGLTexEnvf, target, name, value);
}

// The flags go to the texture's Copy method. A Null texture answers Null.
Ref<TTexture> CopyTexture(const Ref<TTexture>& texture, int flags) {
  return Ask(texture, &TTexture::Copy, flags);
}

int TextureFlags(const Ref<TTexture>& texture, int flags) {
  return Do(texture, &TTexture::TextureFlags, flags);
}

// In the buffer and camera copies the texture is always the receiver. A Null texture leaves the
// buffer or camera untouched, even when those arguments are valid.
int BackBufferToTex(const Ref<TTexture>& texture, int frame) {
  return Do(texture, &TTexture::BackBufferToTex, frame);
}

int BufferToTex(const Ref<TTexture>& texture, std::uint8_t* buffer, int frame) {
  return Do(texture, &TTexture::BufferToTex, buffer, frame);
}

int CameraToTex(const Ref<TTexture>& texture, const Ref<TCamera>& camera, int frame) {
  return Do(texture, &TTexture::CameraToTex, camera, frame);
}

int DepthBufferToTex(const Ref<TTexture>& texture, const Ref<TCamera>& camera) {
  return Do(texture, &TTexture::DepthBufferToTex, camera);
}

int TexToBuffer(const Ref<TTexture>& texture, std::uint8_t* buffer, int frame) {
  return Do(texture, &TTexture::TexToBuffer, buffer, frame);
}

// ---- Meshes, sprites and bones ----------------------------------------------------------

int PositionAnimMesh(const Ref<TMesh>& mesh, float x, float y, float z) {
  // The three mesh transforms run the mesh's method, and do nothing for a Null mesh.
  return Do(mesh, &TMesh::PositionAnimMesh, x, y, z);
}
int RotateAnimMesh(const Ref<TMesh>& mesh, float pitch, float yaw, float roll) {
  return Do(mesh, &TMesh::RotateAnimMesh, pitch, yaw, roll);
}
int ScaleAnimMesh(const Ref<TMesh>& mesh, float x, float y, float z) {
  return Do(mesh, &TMesh::ScaleAnimMesh, x, y, z);
}
Ref<TSprite> NewSprite() { return TSprite::NewSprite(); }
Ref<TMesh> NewMesh() { return TMesh::NewMesh(); }
// The mesh is the receiver, so a Null mesh answers a Null surface and NewBone a Null bone.
Ref<TSurface> NewSurface(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::NewSurface); }
Ref<TBone> NewBone(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::NewBone); }
// The bone goes straight to the static constructor with no Null check here; what a Null bone does
// is up to TAnimationKeys.
Ref<TAnimationKeys> NewAnimationKeys(const Ref<TBone>& bone) {
  return TAnimationKeys::NewAnimationKeys(bone);
}
int FreeSurface(const Ref<TSurface>& surface) { return Do(surface, &TSurface::FreeSurface); }
int LightMesh(const Ref<TMesh>& mesh, float red, float green, float blue, float range, float x,
              float y, float z) {
  return Do(mesh, &TMesh::LightMesh, red, green, blue, range, x, y, z);
}
// Static constructors receive their Ref arguments as given, Null included, and decide for
// themselves what Null means.
Ref<TBone> CreateBone(const Ref<TMesh>& mesh, const Ref<TEntity>& parent) {
  return TBone::CreateBone(mesh, parent);
}
Ref<TMesh> CreateQuad(const Ref<TEntity>& parent) { return TMesh::CreateQuad(parent); }
// The method number goes through unchanged to the static MeshCSG.
Ref<TMesh> MeshCSG(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2, int method) {
  return TMesh::MeshCSG(mesh1, mesh2, method);
}
Ref<TMesh> RepeatMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& parent) {
  return Ask(mesh, &TMesh::RepeatMesh, parent);
}
// The surface number, the vertex and the four bone and weight pairs are forwarded in the same
// order to SkinMesh.
int SkinMesh(const Ref<TMesh>& mesh, int surface_number, int vertex, int bone1, float weight1,
             int bone2, float weight2, int bone3, float weight3, int bone4, float weight4) {
  return Do(mesh, &TMesh::SkinMesh, surface_number, vertex, bone1, weight1, bone2, weight2, bone3,
            weight3, bone4, weight4);
}
int SpriteRenderMode(const Ref<TSprite>& sprite, int mode) {
  return Do(sprite, &TSprite::SpriteRenderMode, mode);
}
// The source is the receiver, so a Null source does nothing even when the target is valid.
int AddMesh(const Ref<TMesh>& source, const Ref<TMesh>& target) {
  return Do(source, &TMesh::AddMesh, target);
}

// ---- Shaders and stencils ------------------------------------------------------------------

Ref<TShader> CreateShaderMaterial(const std::string& name) {
  return TShader::CreateShaderMaterial(name);
}
Ref<TShaderObject> CreateFragShader(const Ref<TShader>& shader, const std::string& file) {
  return TShaderObject::CreateFragShader(shader, file);
}
Ref<TShaderObject> CreateFragShaderString(const Ref<TShader>& shader, const std::string& source) {
  return TShaderObject::CreateFragShaderString(shader, source);
}
Ref<TShaderObject> CreateVertShader(const Ref<TShader>& shader, const std::string& file) {
  return TShaderObject::CreateVertShader(shader, file);
}
Ref<TShaderObject> CreateVertShaderString(const Ref<TShader>& shader, const std::string& source) {
  return TShaderObject::CreateVertShaderString(shader, source);
}
int LinkShader(const Ref<TShader>& shader) { return Ask(shader, &TShader::LinkShader); }
int AttachFragShader(const Ref<TShader>& shader, const Ref<TShaderObject>& object) {
  // The stage object is the receiver.
  return Ask(object, &TShaderObject::AttachFragShader, shader);
}
// As with AttachFragShader, only the stage object is checked: a Null object answers 0 even with a
// valid shader.
int AttachVertShader(const Ref<TShader>& shader, const Ref<TShaderObject>& object) {
  return Ask(object, &TShaderObject::AttachVertShader, shader);
}
int DeleteFragShader(const Ref<TShaderObject>& object) {
  return Ask(object, &TShaderObject::DeleteFragShader);
}
int DeleteVertShader(const Ref<TShaderObject>& object) {
  return Ask(object, &TShaderObject::DeleteVertShader);
}
// Both free commands answer the method's own result, unlike the action commands, which answer 0.
int FreeShader(const Ref<TShader>& shader) { return Ask(shader, &TShader::FreeShader); }
int FreeStencil(const Ref<TStencil>& stencil) { return Ask(stencil, &TStencil::FreeStencil); }

}  // namespace quarvel
