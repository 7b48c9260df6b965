// The standard commands: scene, entity, camera, light, surface, brush,
// collision and picking commands, in alphabetical order.
#include <string>

#include "wrapper/commands.h"
#include "wrapper/commands/dispatch.h"

namespace quarvel {

using dispatch::Ask;
using dispatch::AskFlat;
using dispatch::Do;
using dispatch::DoFlat;

namespace {
// Shorthand for the flat-layer entity commands. It is null for a Null or freed wrapper, so AskFlat
// then answers 0.
Entity* Inst(const Ref<TEntity>& entity) { return TEntity::GetInstance(entity); }
}  // namespace

// ---- The world -------------------------------------------------------------------------

int AmbientLight(float red, float green, float blue) {
  // The world commands forward to TGlobal with no receiver to check, and always answer 0.
  TGlobal::AmbientLight(red, green, blue);
  return 0;
}
int AntiAlias(int samples) {
  TGlobal::AntiAlias(samples);
  return 0;
}
int ClearCollisions() {
  TGlobal::ClearCollisions();
  return 0;
}
// The three flags go to TGlobal unchanged; which kinds of object are cleared is decided there.
int ClearWorld(int entities, int brushes, int textures) {
  TGlobal::ClearWorld(entities, brushes, textures);
  return 0;
}
// The four numbers go to TGlobal unchanged, in source, destination, method, response order.
int Collisions(int source_type, int destination_type, int method, int response) {
  TGlobal::Collisions(source_type, destination_type, method, response);
  return 0;
}
// Renders with no argument and always answers 0. Drawing done after it, such as the debug view's
// text, comes after the frame is rendered.
int RenderWorld() {
  TGlobal::RenderWorld();
  return 0;
}
// The animation speed goes straight to TGlobal.
int UpdateWorld(float anim_speed) {
  TGlobal::UpdateWorld(anim_speed);
  return 0;
}

// Mode, speed, sequence and transition are forwarded in that order. A Null entity starts nothing.
int Animate(const Ref<TEntity>& entity, int mode, float speed, int sequence, int transition) {
  return Do(entity, &TEntity::Animate, mode, speed, sequence, transition);
}
// Goes through the flat layer rather than an entity method. A Null or freed entity answers 0, the
// same value as an entity that is not animating.
int Animating(const Ref<TEntity>& entity) { return AskFlat(Inst(entity), qvAnimating); }
// Uses the entity's method, so a subtype's override runs. A Null entity answers 0.
int AnimLength(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::AnimLength); }
// Flat layer again; a freed entity answers sequence 0.
int AnimSeq(const Ref<TEntity>& entity) { return AskFlat(Inst(entity), qvAnimSeq); }
// A Null entity answers 0.0.
float AnimTime(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::AnimTime); }

// The brush settings run the brush's method and answer 0; a Null brush changes nothing.
int BrushAlpha(const Ref<TBrush>& brush, float alpha) {
  return Do(brush, &TBrush::BrushAlpha, alpha);
}
int BrushBlend(const Ref<TBrush>& brush, int blend) {
  return Do(brush, &TBrush::BrushBlend, blend);
}
int BrushColor(const Ref<TBrush>& brush, float red, float green, float blue) {
  return Do(brush, &TBrush::BrushColor, red, green, blue);
}
int BrushFX(const Ref<TBrush>& brush, int fx) { return Do(brush, &TBrush::BrushFX, fx); }
int BrushShininess(const Ref<TBrush>& brush, float shininess) {
  return Do(brush, &TBrush::BrushShininess, shininess);
}

// The camera settings are action commands: they answer 0 and do nothing for a Null camera.
int CameraClsColor(const Ref<TCamera>& camera, float red, float green, float blue) {
  return Do(camera, &TCamera::CameraClsColor, red, green, blue);
}
int CameraClsMode(const Ref<TCamera>& camera, int clear_color, int clear_depth) {
  return Do(camera, &TCamera::CameraClsMode, clear_color, clear_depth);
}
int CameraFogColor(const Ref<TCamera>& camera, float red, float green, float blue) {
  return Do(camera, &TCamera::CameraFogColor, red, green, blue);
}
int CameraFogMode(const Ref<TCamera>& camera, int mode) {
  return Do(camera, &TCamera::CameraFogMode, mode);
}
int CameraFogRange(const Ref<TCamera>& camera, float near_range, float far_range) {
  return Do(camera, &TCamera::CameraFogRange, near_range, far_range);
}
// The screen coordinates go to the camera's method, and the picked entity is answered unchanged. A
// Null camera answers Null without picking.
Ref<TEntity> CameraPick(const Ref<TCamera>& camera, float x, float y) {
  return Ask(camera, &TCamera::CameraPick, x, y);
}
// An action command: whatever the method computes is not answered here. A Null camera runs no
// projection at all.
int CameraProject(const Ref<TCamera>& camera, float x, float y, float z) {
  return Do(camera, &TCamera::CameraProject, x, y, z);
}
int CameraProjMode(const Ref<TCamera>& camera, int mode) {
  return Do(camera, &TCamera::CameraProjMode, mode);
}
// The near and far ranges are forwarded in that order.
int CameraRange(const Ref<TCamera>& camera, float near_range, float far_range) {
  return Do(camera, &TCamera::CameraRange, near_range, far_range);
}
// The viewport's position comes before its size, in the same order as the method.
int CameraViewport(const Ref<TCamera>& camera, int x, int y, int width, int height) {
  return Do(camera, &TCamera::CameraViewport, x, y, width, height);
}
int CameraZoom(const Ref<TCamera>& camera, float zoom) {
  return Do(camera, &TCamera::CameraZoom, zoom);
}

// Both clear flags are forwarded, so either part can be kept.
int ClearSurface(const Ref<TSurface>& surface, int clear_vertices, int clear_triangles) {
  return Do(surface, &TSurface::ClearSurface, clear_vertices, clear_triangles);
}

// The collision index goes to the entity's method unchecked. For a Null entity the answer is Null
// here, and 0 or 0.0 in the queries that follow.
Ref<TEntity> CollisionEntity(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionEntity, index);
}
float CollisionNX(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionNX, index);
}
float CollisionNY(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionNY, index);
}
float CollisionNZ(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionNZ, index);
}
Ref<TSurface> CollisionSurface(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionSurface, index);
}
// A Null entity answers 0.0.
float CollisionTime(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionTime, index);
}
// The triangle number comes from the entity's method. A Null entity answers 0.
int CollisionTriangle(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionTriangle, index);
}
float CollisionX(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionX, index);
}
float CollisionY(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionY, index);
}
float CollisionZ(const Ref<TEntity>& entity, int index) {
  return Ask(entity, &TEntity::CollisionZ, index);
}

// The parent may be Null and is passed on unchanged. Only the copied entity is checked.
Ref<TEntity> CopyEntity(const Ref<TEntity>& entity, const Ref<TEntity>& parent) {
  return Ask(entity, &TEntity::CopyEntity, parent);
}
// The count queries answer 0 for a Null receiver.
int CountChildren(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::CountChildren); }
int CountCollisions(const Ref<TEntity>& entity) {
  return Ask(entity, &TEntity::CountCollisions);
}
int CountTriangles(const Ref<TSurface>& surface) {
  return Ask(surface, &TSurface::CountTriangles);
}
int CountVertices(const Ref<TSurface>& surface) {
  return Ask(surface, &TSurface::CountVertices);
}

// A static constructor: there is no receiver, so it never takes the neutral path.
Ref<TBrush> CreateBrush(float red, float green, float blue) {
  return TBrush::CreateBrush(red, green, blue);
}
// The parent goes to the static constructor as given, Null included.
Ref<TCamera> CreateCamera(const Ref<TEntity>& parent) { return TCamera::CreateCamera(parent); }
// The light type comes before the parent.
Ref<TLight> CreateLight(int type, const Ref<TEntity>& parent) {
  return TLight::CreateLight(type, parent);
}
Ref<TPivot> CreatePivot(const Ref<TEntity>& parent) { return TPivot::CreatePivot(parent); }

// Only the first entity is checked. A Null other still reaches the method.
float DeltaPitch(const Ref<TEntity>& entity, const Ref<TEntity>& other) {
  return Ask(entity, &TEntity::DeltaPitch, other);
}
float DeltaYaw(const Ref<TEntity>& entity, const Ref<TEntity>& other) {
  return Ask(entity, &TEntity::DeltaYaw, other);
}

// Entity appearance commands answer 0 and change nothing for a Null entity.
int EntityAlpha(const Ref<TEntity>& entity, float alpha) {
  return Do(entity, &TEntity::EntityAlpha, alpha);
}
int EntityBlend(const Ref<TEntity>& entity, int blend) {
  return Do(entity, &TEntity::EntityBlend, blend);
}
// The box's corner comes before its size, in the method's order.
int EntityBox(const Ref<TEntity>& entity, float x, float y, float z, float width, float height,
              float depth) {
  return Do(entity, &TEntity::EntityBox, x, y, z, width, height, depth);
}
// A Null entity answers "".
std::string EntityClass(const Ref<TEntity>& entity) {
  return Ask(entity, &TEntity::EntityClass);
}
// The collision type goes to the method. A Null entity answers Null.
Ref<TEntity> EntityCollided(const Ref<TEntity>& entity, int type) {
  return Ask(entity, &TEntity::EntityCollided, type);
}
int EntityColor(const Ref<TEntity>& entity, float red, float green, float blue) {
  return Do(entity, &TEntity::EntityColor, red, green, blue);
}
// Only the first entity is checked. A Null entity answers 0.0.
float EntityDistance(const Ref<TEntity>& entity, const Ref<TEntity>& other) {
  return Ask(entity, &TEntity::EntityDistance, other);
}
int EntityFX(const Ref<TEntity>& entity, int fx) { return Do(entity, &TEntity::EntityFX, fx); }
// The parameters come in entity, camera order, but only the camera is checked: a Null camera
// answers 0 whatever the entity.
int EntityInView(const Ref<TEntity>& entity, const Ref<TCamera>& camera) {
  // The camera is the receiver.
  return Ask(camera, &TCamera::EntityInView, entity);
}
// A Null entity answers "".
std::string EntityName(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::EntityName); }
int EntityOrder(const Ref<TEntity>& entity, int order) {
  return Do(entity, &TEntity::EntityOrder, order);
}
// The new parent may be Null and is passed through together with the global flag.
int EntityParent(const Ref<TEntity>& entity, const Ref<TEntity>& parent, int global) {
  return Do(entity, &TEntity::EntityParent, parent, global);
}
// A Null entity answers Null and picks nothing.
Ref<TEntity> EntityPick(const Ref<TEntity>& entity, float range) {
  return Ask(entity, &TEntity::EntityPick, range);
}
// The mode and the obscurer flag are forwarded in that order.
int EntityPickMode(const Ref<TEntity>& entity, int mode, int obscurer) {
  return Do(entity, &TEntity::EntityPickMode, mode, obscurer);
}
// The global flag is forwarded. A Null entity answers 0.0, and so do EntityRoll, EntityX, EntityY,
// EntityYaw and EntityZ.
float EntityPitch(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityPitch, global);
}
// The x and y radii are forwarded in that order.
int EntityRadius(const Ref<TEntity>& entity, float x_radius, float y_radius) {
  return Do(entity, &TEntity::EntityRadius, x_radius, y_radius);
}
float EntityRoll(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityRoll, global);
}
int EntityShininess(const Ref<TEntity>& entity, float shininess) {
  return Do(entity, &TEntity::EntityShininess, shininess);
}
// The texture is handed over as a Ref<Wrapper>. Only the entity is checked, so a Null texture
// still reaches the method along with the frame and index.
int EntityTexture(const Ref<TEntity>& entity, const Ref<TTexture>& texture, int frame, int index) {
  return Do(entity, &TEntity::EntityTexture, Ref<Wrapper>(texture), frame, index);
}
// The recursive flag goes to the method unchanged.
int EntityType(const Ref<TEntity>& entity, int type, int recursive) {
  return Do(entity, &TEntity::EntityType, type, recursive);
}
// Goes to TPick's static function with both entities unchecked here. Any Null handling is TPick's.
int EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& target) {
  return TPick::EntityVisible(source, target);
}
float EntityX(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityX, global);
}
float EntityY(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityY, global);
}
float EntityYaw(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityYaw, global);
}
float EntityZ(const Ref<TEntity>& entity, int global) {
  return Ask(entity, &TEntity::EntityZ, global);
}

// Answers the method's result, the first and last frames and sequence being forwarded. A Null
// entity answers 0.
int ExtractAnimSeq(const Ref<TEntity>& entity, int first_frame, int last_frame, int sequence) {
  return Ask(entity, &TEntity::ExtractAnimSeq, first_frame, last_frame, sequence);
}

// A Null entity answers Null without searching.
Ref<TEntity> FindChild(const Ref<TEntity>& entity, const std::string& name) {
  return Ask(entity, &TEntity::FindChild, name);
}
// Both free commands do nothing for a Null receiver and answer 0.
int FreeBrush(const Ref<TBrush>& brush) { return Do(brush, &TBrush::FreeBrush); }
int FreeEntity(const Ref<TEntity>& entity) { return Do(entity, &TEntity::FreeEntity); }

// The child number goes to the method unchecked. A Null entity answers Null.
Ref<TEntity> GetChild(const Ref<TEntity>& entity, int number) {
  return Ask(entity, &TEntity::GetChild, number);
}
// A Null entity answers a Null brush.
Ref<TBrush> GetEntityBrush(const Ref<TEntity>& entity) {
  return Ask(entity, &TEntity::GetEntityBrush);
}
// A Null entity answers 0.
int GetEntityType(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::GetEntityType); }
// The row and column go to the method unchecked. A Null entity answers 0.0.
float GetMatElement(const Ref<TEntity>& entity, int row, int column) {
  return Ask(entity, &TEntity::GetMatElement, row, column);
}
// A Null entity answers Null, the same value as an entity with no parent.
Ref<TEntity> GetParent(const Ref<TEntity>& entity) { return Ask(entity, &TEntity::GetParent); }
Ref<TBrush> GetSurfaceBrush(const Ref<TSurface>& surface) {
  return Ask(surface, &TSurface::GetSurfaceBrush);
}

// A Null entity does nothing and the answer is 0.
int HideEntity(const Ref<TEntity>& entity) { return Do(entity, &TEntity::HideEntity); }

// The light settings answer 0 and do nothing for a Null light.
int LightColor(const Ref<TLight>& light, float red, float green, float blue) {
  return Do(light, &TLight::LightColor, red, green, blue);
}
// The inner angle comes before the outer one.
int LightConeAngles(const Ref<TLight>& light, float inner, float outer) {
  return Do(light, &TLight::LightConeAngles, inner, outer);
}
int LightRange(const Ref<TLight>& light, float range) {
  return Do(light, &TLight::LightRange, range);
}
// The start point, then the direction, then the radius go to TPick's static function. There is no
// receiver, so there is no neutral case here.
Ref<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
// The file, flags and two texture scales go to the static loader.
Ref<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return TBrush::LoadBrush(file, flags, u_scale, v_scale);
}

// A Null entity does not move, and the answer is always 0.
int MoveEntity(const Ref<TEntity>& entity, float x, float y, float z) {
  return Do(entity, &TEntity::MoveEntity, x, y, z);
}
// The name goes to the entity's method. A Null entity is left unnamed.
int NameEntity(const Ref<TEntity>& entity, const std::string& name) {
  return Do(entity, &TEntity::NameEntity, name);
}
// The brush is handed over as a Ref<Wrapper>. Only the entity is checked, so a Null brush still
// reaches the method.
int PaintEntity(const Ref<TEntity>& entity, const Ref<TBrush>& brush) {
  return Do(entity, &TEntity::PaintEntity, Ref<Wrapper>(brush));
}
// Here the brush goes as it is, and again only the surface is checked.
int PaintSurface(const Ref<TSurface>& surface, const Ref<TBrush>& brush) {
  return Do(surface, &TSurface::PaintSurface, brush);
}

// The picked values come from TPick's statics, with no receiver and no Null check in this layer.
Ref<TEntity> PickedEntity() { return TPick::PickedEntity(); }
float PickedNX() { return TPick::PickedNX(); }
float PickedNY() { return TPick::PickedNY(); }
float PickedNZ() { return TPick::PickedNZ(); }
Ref<TSurface> PickedSurface() { return TPick::PickedSurface(); }
float PickedTime() { return TPick::PickedTime(); }
int PickedTriangle() { return TPick::PickedTriangle(); }
float PickedX() { return TPick::PickedX(); }
float PickedY() { return TPick::PickedY(); }
float PickedZ() { return TPick::PickedZ(); }

// A Null target still reaches the method together with the roll. Only the pointing entity is
// checked.
int PointEntity(const Ref<TEntity>& entity, const Ref<TEntity>& target, float roll) {
  return Do(entity, &TEntity::PointEntity, target, roll);
}
// The coordinates and the global flag are forwarded to the entity's method.
int PositionEntity(const Ref<TEntity>& entity, float x, float y, float z, int global) {
  return Do(entity, &TEntity::PositionEntity, x, y, z, global);
}
// The projected coordinates are read from the flat layer, with no receiver or check.
float ProjectedX() { return qvProjectedX(); }
float ProjectedY() { return qvProjectedY(); }
float ProjectedZ() { return qvProjectedZ(); }

// A Null entity does nothing and the answer is 0.
int ResetEntity(const Ref<TEntity>& entity) { return Do(entity, &TEntity::ResetEntity); }
// The three angles and the global flag are forwarded in that order.
int RotateEntity(const Ref<TEntity>& entity, float pitch, float yaw, float roll, int global) {
  return Do(entity, &TEntity::RotateEntity, pitch, yaw, roll, global);
}
int ScaleEntity(const Ref<TEntity>& entity, float x, float y, float z, int global) {
  return Do(entity, &TEntity::ScaleEntity, x, y, z, global);
}
int SetAnimTime(const Ref<TEntity>& entity, float time, int sequence) {
  return Do(entity, &TEntity::SetAnimTime, time, sequence);
}
int ShowEntity(const Ref<TEntity>& entity) { return Do(entity, &TEntity::ShowEntity); }

// The TFormed values come from TEntity's static functions with no receiver.
float TFormedX() { return TEntity::TFormedX(); }
float TFormedY() { return TEntity::TFormedY(); }
float TFormedZ() { return TEntity::TFormedZ(); }
// The TForm commands call TEntity's statics with both entities as given, Null included, and answer
// 0. Only TFormedX, TFormedY and TFormedZ read results back.
int TFormNormal(float x, float y, float z, const Ref<TEntity>& source,
                const Ref<TEntity>& destination) {
  TEntity::TFormNormal(x, y, z, source, destination);
  return 0;
}
int TFormPoint(float x, float y, float z, const Ref<TEntity>& source,
               const Ref<TEntity>& destination) {
  TEntity::TFormPoint(x, y, z, source, destination);
  return 0;
}
int TFormVector(float x, float y, float z, const Ref<TEntity>& source,
                const Ref<TEntity>& destination) {
  TEntity::TFormVector(x, y, z, source, destination);
  return 0;
}
// The translation and the global flag go to the entity's method. A Null entity is not moved.
int TranslateEntity(const Ref<TEntity>& entity, float x, float y, float z, int global) {
  return Do(entity, &TEntity::TranslateEntity, x, y, z, global);
}
// The triangle and corner numbers go to the method unchecked. A Null surface answers 0.
int TriangleVertex(const Ref<TSurface>& surface, int triangle, int corner) {
  return Ask(surface, &TSurface::TriangleVertex, triangle, corner);
}
int TurnEntity(const Ref<TEntity>& entity, float pitch, float yaw, float roll, int global) {
  return Do(entity, &TEntity::TurnEntity, pitch, yaw, roll, global);
}

// For example, a flat answer of 30 is returned as -30, and a flat 0 becomes 0.0f - 0, a positive
// 0.
float VectorPitch(float x, float y, float z) {
  // The flat function answers the pitch with the opposite sign.
  return 0.0f - qvVectorPitch(x, y, z);
}
// Unlike VectorPitch, the yaw keeps the flat layer's sign.
float VectorYaw(float x, float y, float z) { return qvVectorYaw(x, y, z); }

// The vertex queries answer the surface method's value, and 0.0 for a Null surface.
float VertexAlpha(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexAlpha, vertex);
}
float VertexBlue(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexBlue, vertex);
}
// The alpha is set together with the colour. A Null surface changes nothing.
int VertexColor(const Ref<TSurface>& surface, int vertex, float red, float green, float blue,
                float alpha) {
  return Do(surface, &TSurface::VertexColor, vertex, red, green, blue, alpha);
}
// The new coordinates go to the given vertex. A Null surface changes nothing.
int VertexCoords(const Ref<TSurface>& surface, int vertex, float x, float y, float z) {
  return Do(surface, &TSurface::VertexCoords, vertex, x, y, z);
}
float VertexGreen(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexGreen, vertex);
}
int VertexNormal(const Ref<TSurface>& surface, int vertex, float nx, float ny, float nz) {
  return Do(surface, &TSurface::VertexNormal, vertex, nx, ny, nz);
}
float VertexNX(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexNX, vertex);
}
float VertexNY(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexNY, vertex);
}
float VertexNZ(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexNZ, vertex);
}
float VertexRed(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexRed, vertex);
}
// The coordinate set goes last, after u, v and w, in the method's order.
int VertexTexCoords(const Ref<TSurface>& surface, int vertex, float u, float v, float w,
                    int coord_set) {
  return Do(surface, &TSurface::VertexTexCoords, vertex, u, v, w, coord_set);
}
// The coordinate set picks which texture coordinates are read. A Null surface answers 0.0.
float VertexU(const Ref<TSurface>& surface, int vertex, int coord_set) {
  return Ask(surface, &TSurface::VertexU, vertex, coord_set);
}
float VertexV(const Ref<TSurface>& surface, int vertex, int coord_set) {
  return Ask(surface, &TSurface::VertexV, vertex, coord_set);
}
float VertexW(const Ref<TSurface>& surface, int vertex, int coord_set) {
  return Ask(surface, &TSurface::VertexW, vertex, coord_set);
}
float VertexX(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexX, vertex);
}
float VertexY(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexY, vertex);
}
float VertexZ(const Ref<TSurface>& surface, int vertex) {
  return Ask(surface, &TSurface::VertexZ, vertex);
}

// A flat call with no receiver; it always answers 0.
int Wireframe(int enable) {
  qvWireframe(enable);
  return 0;
}

// ---- Textures and brush textures ----------------------------------------------------

int BrushTexture(const Ref<TBrush>& brush, const Ref<TTexture>& texture, int frame, int index) {
  // As in EntityTexture, the texture is handed over as a Ref<Wrapper>, and only the brush is
  // checked.
  return Do(brush, &TBrush::BrushTexture, Ref<Wrapper>(texture), frame, index);
}
// Calls TTexture's static function with no receiver; it always answers 0.
int ClearTextureFilters() {
  TTexture::ClearTextureFilters();
  return 0;
}
// The size, flags and frame count go to the static constructor.
Ref<TTexture> CreateTexture(int width, int height, int flags, int frames) {
  return TTexture::CreateTexture(width, height, flags, frames);
}
int FreeTexture(const Ref<TTexture>& texture) { return Do(texture, &TTexture::FreeTexture); }
// The wrapper the brush answers for the index is cast to a texture. A slot holding no TTexture, or
// a Null brush, answers Null.
Ref<TTexture> GetBrushTexture(const Ref<TBrush>& brush, int index) {
  return std::dynamic_pointer_cast<TTexture>(Ask(brush, &TBrush::GetBrushTexture, index));
}
// The loader receives the file, flags, frame size, first frame, frame count and texture as given,
// the texture even when Null.
Ref<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width,
                              int frame_height, int first_frame, int frame_count,
                              const Ref<TTexture>& texture) {
  return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame,
                                   frame_count, texture);
}
// The texture argument reaches the static loader unchanged, even when Null.
Ref<TTexture> LoadTexture(const std::string& file, int flags, const Ref<TTexture>& texture) {
  return TTexture::LoadTexture(file, flags, texture);
}
int PositionTexture(const Ref<TTexture>& texture, float u, float v) {
  return Do(texture, &TTexture::PositionTexture, u, v);
}
int RotateTexture(const Ref<TTexture>& texture, float angle) {
  return Do(texture, &TTexture::RotateTexture, angle);
}
int ScaleTexture(const Ref<TTexture>& texture, float u, float v) {
  return Do(texture, &TTexture::ScaleTexture, u, v);
}
// Both cube commands go through the flat layer, and a freed texture calls nothing.
int SetCubeFace(const Ref<TTexture>& texture, int face) {
  return DoFlat(TTexture::GetInstance(texture), qvSetCubeFace, face);
}
int SetCubeMode(const Ref<TTexture>& texture, int mode) {
  return DoFlat(TTexture::GetInstance(texture), qvSetCubeMode, mode);
}
int TextureBlend(const Ref<TTexture>& texture, int mode) {
  return Do(texture, &TTexture::TextureBlend, mode);
}
int TextureCoords(const Ref<TTexture>& texture, int coord_set) {
  return Do(texture, &TTexture::TextureCoords, coord_set);
}
// The match text and flags go to TTexture's static filter list, and the command always answers 0.
int TextureFilter(const std::string& match_text, int flags) {
  TTexture::TextureFilter(match_text, flags);
  return 0;
}
// Width and height come from the flat layer; a Null or freed texture answers 0.
int TextureHeight(const Ref<TTexture>& texture) {
  return AskFlat(TTexture::GetInstance(texture), qvTextureHeight);
}
// A Null texture answers "".
std::string TextureName(const Ref<TTexture>& texture) {
  return Ask(texture, &TTexture::TextureName);
}
int TextureWidth(const Ref<TTexture>& texture) {
  return AskFlat(TTexture::GetInstance(texture), qvTextureWidth);
}

// ---- Meshes and sprites -------------------------------------------------------------------

Ref<TMesh> CopyMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& parent) {
  // The parent may be Null; only the mesh being copied is checked.
  return Ask(mesh, &TMesh::CopyMesh, parent);
}
// A Null mesh answers 0 surfaces.
int CountSurfaces(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::CountSurfaces); }
// The segment count, the solid flag and the parent go to the static constructor unchanged.
Ref<TMesh> CreateCone(int segments, int solid, const Ref<TEntity>& parent) {
  return TMesh::CreateCone(segments, solid, parent);
}
Ref<TMesh> CreateCube(const Ref<TEntity>& parent) { return TMesh::CreateCube(parent); }
Ref<TMesh> CreateCylinder(int segments, int solid, const Ref<TEntity>& parent) {
  return TMesh::CreateCylinder(segments, solid, parent);
}
Ref<TMesh> CreateMesh(const Ref<TEntity>& parent) { return TMesh::CreateMesh(parent); }
Ref<TMesh> CreateSphere(int segments, const Ref<TEntity>& parent) {
  return TMesh::CreateSphere(segments, parent);
}
Ref<TSprite> CreateSprite(const Ref<TEntity>& parent) { return TSprite::CreateSprite(parent); }
// Both the mesh and the brush reach the static constructor unchecked.
Ref<TSurface> CreateSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& brush) {
  return TSurface::CreateSurface(mesh, brush);
}
// A Null mesh answers Null. Otherwise the brush, even a Null one, goes to the mesh's search.
Ref<TSurface> FindSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& brush) {
  return Ask(mesh, &TMesh::FindSurface, brush);
}
// The target box and the uniform flag are forwarded in the method's order.
int FitMesh(const Ref<TMesh>& mesh, float x, float y, float z, float width, float height,
            float depth, int uniform) {
  return Do(mesh, &TMesh::FitMesh, x, y, z, width, height, depth, uniform);
}
int FlipMesh(const Ref<TMesh>& mesh) { return Do(mesh, &TMesh::FlipMesh); }
// The index goes to the mesh's method unchecked. A Null mesh answers Null.
Ref<TSurface> GetSurface(const Ref<TMesh>& mesh, int index) {
  return Ask(mesh, &TMesh::GetSurface, index);
}
// The sprite commands do nothing for a Null sprite and answer 0.
int HandleSprite(const Ref<TSprite>& sprite, float x, float y) {
  return Do(sprite, &TSprite::HandleSprite, x, y);
}
Ref<TSprite> LoadSprite(const std::string& file, int flags, const Ref<TEntity>& parent) {
  return TSprite::LoadSprite(file, flags, parent);
}
// The size queries answer 0.0 for a Null mesh.
float MeshDepth(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::MeshDepth); }
float MeshHeight(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::MeshHeight); }
float MeshWidth(const Ref<TMesh>& mesh) { return Ask(mesh, &TMesh::MeshWidth); }
// The brush goes to the mesh's method as it is, and only the mesh is checked.
int PaintMesh(const Ref<TMesh>& mesh, const Ref<TBrush>& brush) {
  return Do(mesh, &TMesh::PaintMesh, brush);
}
int PositionMesh(const Ref<TMesh>& mesh, float x, float y, float z) {
  return Do(mesh, &TMesh::PositionMesh, x, y, z);
}
// Pitch, yaw and roll are forwarded in that order.
int RotateMesh(const Ref<TMesh>& mesh, float pitch, float yaw, float roll) {
  return Do(mesh, &TMesh::RotateMesh, pitch, yaw, roll);
}
int RotateSprite(const Ref<TSprite>& sprite, float angle) {
  return Do(sprite, &TSprite::RotateSprite, angle);
}
int ScaleMesh(const Ref<TMesh>& mesh, float x, float y, float z) {
  return Do(mesh, &TMesh::ScaleMesh, x, y, z);
}
// The x and y scales are forwarded in that order.
int ScaleSprite(const Ref<TSprite>& sprite, float x_scale, float y_scale) {
  return Do(sprite, &TSprite::ScaleSprite, x_scale, y_scale);
}
int SpriteViewMode(const Ref<TSprite>& sprite, int mode) {
  return Do(sprite, &TSprite::SpriteViewMode, mode);
}
// A Null mesh does nothing and the answer is 0.
int UpdateNormals(const Ref<TMesh>& mesh) { return Do(mesh, &TMesh::UpdateNormals); }

}  // namespace quarvel
