// The command set: the engine's commands as free functions over wrapper
// objects (CreateCube, PositionEntity, RenderWorld ...). An application
// includes this one header.
//
// How every command behaves:
// - A command bears the name of the wrapper method it reaches. Its first
//   argument is the receiver, the object whose method runs (dispatched
//   through the object's own type, so FreeEntity on a pivot runs the
//   pivot's); the rest are the method's arguments in order. The few
//   commands whose receiver stands elsewhere say so below.
// - Constructors and loaders (CreateCube, CreatePivot, NewVector ...) call
//   the type function of the same name with their arguments unchanged.
// - A command that asks for a value (a count, coordinate, name, object or
//   pointer) returns the method's result; a command that acts returns 0.
// - A Null receiver (or a freed one) is answered with 0, Null or "" and
//   changes nothing (commands/dispatch.h).
// - Trailing arguments may be left out: they are 0, Null or "".
// - A command logs nothing of its own and keeps no state of its own, but
//   the engine's last results are shared: TFormedX/Y/Z answer the last
//   point transformed by anyone, and TerrainX/Y/Z, RenderWorld (of meshes
//   or terrains), UpdateWorld (collisions with terrains), EntityPick,
//   MeshesIntersect and picks of terrains transform points of their own.
//   Read TFormedX/Y/Z right after TFormPoint.
//
// The commands are declared in three sets: the general commands, the
// standard commands (alphabetical) and the extended commands (by feature);
// the 2D overlay commands are declared in world/overlay.h, the model loaders
// (LoadMesh, LoadAnimMesh, LoadMD2, MeshLoader) in readers/mesh_loader.h,
// SetLoaderMatrix and TextureLoader in readers/loader_options.h, and the
// debug view (TDebug) in commands/debug_view.h; this header includes them.
#pragma once

#include <cstdint>
#include <string>

#include "wrapper/commands/debug_view.h"
#include "wrapper/effects/post_fx.h"
#include "wrapper/effects/shadow.h"
#include "wrapper/effects/stencil.h"
#include "wrapper/material/shader.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/maths/quaternion.h"
#include "wrapper/maths/vector.h"
#include "wrapper/readers/loader_options.h"
#include "wrapper/readers/mesh_loader.h"
#include "wrapper/scene/animation_keys.h"
#include "wrapper/scene/bone.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/camera.h"
#include "wrapper/scene/entity.h"
#include "wrapper/scene/light.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/pick.h"
#include "wrapper/scene/pivot.h"
#include "wrapper/scene/sprite.h"
#include "wrapper/scene/surface.h"
#include "wrapper/special/action.h"
#include "wrapper/special/batch_sprite.h"
#include "wrapper/special/physics.h"
#include "wrapper/world/overlay.h"
#include "wrapper/world/world.h"
// Terrains and special entities.
#include "wrapper/special/special_entities.h"
#include "wrapper/special/terrain.h"

namespace quarvel {

// ==== General commands ===========================================================

// Multisample anti-aliasing on (non-zero) or off; 0.
int MSAntiAlias(int enable);

// Writes the engine's graphics width and height; 0.
int SetGlobalSize(int width, int height);
int GlobalWidth();
int GlobalHeight();
// The address as signed decimal text, all 64 bits of it ("0" for null).
std::string StringPtr(const void* address);
int FreeBrushTextures(const Ref<TBrush>& brush);
// Copies height rows of width pixels from pixel (x, y) of the source buffer
// (source_width x source_height pixels) into packed rows of the target,
// bottom row first when flip is non-zero. Pixels outside the source are not
// read: their target bytes are left as they were. 0.
int CopyPixelRect(int x, int y, int source_width, int source_height, int width, int height,
                  const std::uint8_t* source, std::uint8_t* target, int bytes_per_pixel,
                  int flip = 0);
// The engine string behind one of the object's text fields (a brush's name,
// an entity's name or class_name, a texture's file or file_abs), found by
// the field's value; "" for any other field or object.
std::string GetEngineString(const Ref<Wrapper>& object, const char* field);
// Replaces that engine string; always "".
std::string SetEngineString(const Ref<Wrapper>& object, const char* field,
                            const std::string& text);
int CountRenderedTriangles();
int CountRenderedVertices();
int CountRenderedSurfaces();
// Colour and alpha 0-1, stored as given; 0.
int BrushGLColor(const Ref<TBrush>& brush, float red, float green, float blue, float alpha = 0.0f);
// The GL blend factors (and blend mode 6); 0.
int BrushGLBlendFunc(const Ref<TBrush>& brush, int source_factor, int destination_factor);
Ref<TBrush> CopyBrush(const Ref<TBrush>& brush);
Ref<TSurface> CopySurface(const Ref<TSurface>& surface);
Ref<TMatrix> NewMatrix();
Ref<TQuaternion> NewQuaternion();
Ref<TVector> NewVector();
// The mesh's culling radius becomes the given one; 0.
int MeshCullRadius(const Ref<TEntity>& entity, float radius);
float EntityScaleX(const Ref<TEntity>& entity, int global = 0);
float EntityScaleY(const Ref<TEntity>& entity, int global = 0);
float EntityScaleZ(const Ref<TEntity>& entity, int global = 0);
int UpdateTexCoords(const Ref<TSurface>& surface);
// The engine's 16 floats of the camera's projection matrix / the entity's
// world matrix; null for Null.
float* CameraProjMatrixPtr(const Ref<TCamera>& camera);
float* EntityMatrixPtr(const Ref<TEntity>& entity);
// The new triangle's index (from 0).
int AddTriangle(const Ref<TSurface>& surface, int v0, int v1, int v2);
// The new vertex's index (from 0).
int AddVertex(const Ref<TSurface>& surface, float x, float y, float z, float u = 0.0f,
              float v = 0.0f, float w = 0.0f);

// ---- Textures ------------------------------------------------------------------------

int CountMipmaps(const Ref<TTexture>& texture);
int AlphaDiscard(const Ref<TTexture>& texture, float level);
// The anisotropy level of textures loaded from now on; 0.
int GlobalAnIsotropic(float level);
int TextureAnIsotropic(const Ref<TTexture>& texture, float level);
int TextureMultitex(const Ref<TTexture>& texture, float factor);
Ref<TTexture> NewTexture();
// One texture-environment setting appended to the texture's own table (at
// most 12) and blend 9; target or name 0 clears the table. 0.
int TextureGLTexEnvi(const Ref<TTexture>& texture, int target, int name, int value);
int TextureGLTexEnvf(const Ref<TTexture>& texture, int target, int name, float value);
// The texture loaded again from its file with the flags (0: its own).
Ref<TTexture> CopyTexture(const Ref<TTexture>& texture, int flags = 0);
int TextureFlags(const Ref<TTexture>& texture, int flags);
int BackBufferToTex(const Ref<TTexture>& texture, int frame = 0);
// Buffers hold width x height RGBA pixels of the texture.
int BufferToTex(const Ref<TTexture>& texture, std::uint8_t* buffer, int frame = 0);
int CameraToTex(const Ref<TTexture>& texture, const Ref<TCamera>& camera, int frame = 0);
int DepthBufferToTex(const Ref<TTexture>& texture, const Ref<TCamera>& camera = nullptr);
int TexToBuffer(const Ref<TTexture>& texture, std::uint8_t* buffer, int frame = 0);

// ---- Meshes, sprites and bones ----------------------------------------------------------

int PositionAnimMesh(const Ref<TMesh>& mesh, float x, float y, float z);
int RotateAnimMesh(const Ref<TMesh>& mesh, float pitch, float yaw, float roll);
int ScaleAnimMesh(const Ref<TMesh>& mesh, float x, float y, float z);
Ref<TSprite> NewSprite();
Ref<TMesh> NewMesh();
Ref<TSurface> NewSurface(const Ref<TMesh>& mesh);
Ref<TBone> NewBone(const Ref<TMesh>& mesh);
Ref<TAnimationKeys> NewAnimationKeys(const Ref<TBone>& bone = nullptr);
int FreeSurface(const Ref<TSurface>& surface);
// Lights the mesh's vertex colours from a point light at (x, y, z); 0.
int LightMesh(const Ref<TMesh>& mesh, float red, float green, float blue, float range = 0.0f,
              float x = 0.0f, float y = 0.0f, float z = 0.0f);
// A new bone of the mesh under the parent. With Null it has no parent: it
// stands at the top level (under the root), not under the mesh; freeing the
// mesh frees it too (unless another mesh also names it), and ClearWorld
// frees it in any case.
Ref<TBone> CreateBone(const Ref<TMesh>& mesh, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> CreateQuad(const Ref<TEntity>& parent = nullptr);
// The mesh that a boolean operation of the two meshes makes: method 0
// subtracts mesh2 from mesh1, 1 joins them, 2 keeps what both hold. Its
// vertices are in world space and its own transform is the identity. Faces
// of the two that lie on one plane, to within a hundred-thousandth of half
// the larger operand's size (more far from the origin, where float
// positions are coarser), count as one plane in any frame: where they lie on each other, the union and the
// intersection keep mesh2's face once, the subtraction neither; where they
// face each other (boxes standing on each other), only the subtraction
// keeps a face there.
Ref<TMesh> MeshCSG(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2, int method = 0);
Ref<TMesh> RepeatMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& parent = nullptr);
int SkinMesh(const Ref<TMesh>& mesh, int surface_number, int vertex, int bone1, float weight1,
             int bone2 = 0, float weight2 = 0.0f, int bone3 = 0, float weight3 = 0.0f,
             int bone4 = 0, float weight4 = 0.0f);
int SpriteRenderMode(const Ref<TSprite>& sprite, int mode);
// The source mesh's surfaces are added to the target; 0.
int AddMesh(const Ref<TMesh>& source, const Ref<TMesh>& target);

// ---- Shaders and stencils ------------------------------------------------------------------

Ref<TShader> CreateShaderMaterial(const std::string& name = "");
// A stage compiled from a file or a text; Null for an empty source.
Ref<TShaderObject> CreateFragShader(const Ref<TShader>& shader, const std::string& file);
Ref<TShaderObject> CreateFragShaderString(const Ref<TShader>& shader, const std::string& source);
Ref<TShaderObject> CreateVertShader(const Ref<TShader>& shader, const std::string& file);
Ref<TShaderObject> CreateVertShaderString(const Ref<TShader>& shader, const std::string& source);
int LinkShader(const Ref<TShader>& shader);
// Receiver: the stage object, the second argument.
int AttachFragShader(const Ref<TShader>& shader, const Ref<TShaderObject>& object);
int AttachVertShader(const Ref<TShader>& shader, const Ref<TShaderObject>& object);
int DeleteFragShader(const Ref<TShaderObject>& object);
int DeleteVertShader(const Ref<TShaderObject>& object);
int FreeShader(const Ref<TShader>& shader);
int FreeStencil(const Ref<TStencil>& stencil);

// ==== Standard commands ===========================================================

// ---- The world -------------------------------------------------------------------------

// Ambient light colour, 0-255; 0.
int AmbientLight(float red, float green, float blue);
// Accumulation anti-aliasing with that many samples (0: off); 0.
int AntiAlias(int samples);
int ClearCollisions();
// Frees the entities, the listed brushes and the loaded textures, each when
// its switch is non-zero; 0.
int ClearWorld(int entities = 0, int brushes = 0, int textures = 0);
int Collisions(int source_type, int destination_type, int method, int response);
int RenderWorld();
int UpdateWorld(float anim_speed = 0.0f);

int Animate(const Ref<TEntity>& entity, int mode = 0, float speed = 0.0f, int sequence = 0,
            int transition = 0);
// 1 while the entity animates or is in a transition.
int Animating(const Ref<TEntity>& entity);
int AnimLength(const Ref<TEntity>& entity);
// The entity's current animation sequence.
int AnimSeq(const Ref<TEntity>& entity);
float AnimTime(const Ref<TEntity>& entity);
int BrushAlpha(const Ref<TBrush>& brush, float alpha);
int BrushBlend(const Ref<TBrush>& brush, int blend);
int BrushColor(const Ref<TBrush>& brush, float red, float green, float blue);
int BrushFX(const Ref<TBrush>& brush, int fx);
int BrushShininess(const Ref<TBrush>& brush, float shininess);
int CameraClsColor(const Ref<TCamera>& camera, float red, float green, float blue);
int CameraClsMode(const Ref<TCamera>& camera, int clear_color, int clear_depth);
int CameraFogColor(const Ref<TCamera>& camera, float red, float green, float blue);
int CameraFogMode(const Ref<TCamera>& camera, int mode);
int CameraFogRange(const Ref<TCamera>& camera, float near_range, float far_range);
// The entity under the window pixel (x, y), counted from the window's
// top-left corner whatever the camera's viewport, among the entities given
// an EntityPickMode, in the last rendered frame (call it after RenderWorld).
Ref<TEntity> CameraPick(const Ref<TCamera>& camera, float x, float y);
// ProjectedX/Y answer pixels from the top-left corner of the camera's own
// viewport, while CameraPick takes window pixels: add the viewport's corner.
// With CameraViewport(c, 590, 10, 200, 200) a point projected to (120, 80)
// is picked by CameraPick(c, 710, 90); CameraPick(c, 120, 80) misses it.
int CameraProject(const Ref<TCamera>& camera, float x, float y, float z);
// 1 perspective (the default), 2 orthographic. Any other mode does not
// switch the camera off: it draws with the identity projection and still
// clears its viewport with its colour, so a scene shows little but that
// colour. HideEntity switches a camera off (no clear, no drawing, and its
// post-processing chain skipped); ShowEntity switches it on again.
int CameraProjMode(const Ref<TCamera>& camera, int mode);
int CameraRange(const Ref<TCamera>& camera, float near_range, float far_range);
// x and y count from the window's top-left corner, y downwards:
// CameraViewport(c, 590, 10, 200, 200) draws into window rows 10-209 from
// the top.
int CameraViewport(const Ref<TCamera>& camera, int x, int y, int width, int height);
int CameraZoom(const Ref<TCamera>& camera, float zoom);
int ClearSurface(const Ref<TSurface>& surface, int clear_vertices = 0, int clear_triangles = 0);
Ref<TEntity> CollisionEntity(const Ref<TEntity>& entity, int index);
float CollisionNX(const Ref<TEntity>& entity, int index);
float CollisionNY(const Ref<TEntity>& entity, int index);
float CollisionNZ(const Ref<TEntity>& entity, int index);
Ref<TSurface> CollisionSurface(const Ref<TEntity>& entity, int index);
float CollisionTime(const Ref<TEntity>& entity, int index);
int CollisionTriangle(const Ref<TEntity>& entity, int index);
float CollisionX(const Ref<TEntity>& entity, int index);
float CollisionY(const Ref<TEntity>& entity, int index);
float CollisionZ(const Ref<TEntity>& entity, int index);
// A copy of the entity's own kind (and of its subtree) under the parent.
Ref<TEntity> CopyEntity(const Ref<TEntity>& entity, const Ref<TEntity>& parent = nullptr);
int CountChildren(const Ref<TEntity>& entity);
int CountCollisions(const Ref<TEntity>& entity);
int CountTriangles(const Ref<TSurface>& surface);
int CountVertices(const Ref<TSurface>& surface);
Ref<TBrush> CreateBrush(float red = 0.0f, float green = 0.0f, float blue = 0.0f);
Ref<TCamera> CreateCamera(const Ref<TEntity>& parent = nullptr);
// type 1 directional, 2 point, 3 spot; a type of 0 or below makes a light
// of the negated type (0: directional) that casts no stencil shadows. Null
// when eight lights exist. A light shines along its own +z. Stencil shadows
// are cast from the light's position whatever its type, a directional
// light's too (see CreateShadow).
Ref<TLight> CreateLight(int type = 0, const Ref<TEntity>& parent = nullptr);
Ref<TPivot> CreatePivot(const Ref<TEntity>& parent = nullptr);
float DeltaPitch(const Ref<TEntity>& entity, const Ref<TEntity>& other);
float DeltaYaw(const Ref<TEntity>& entity, const Ref<TEntity>& other);
int EntityAlpha(const Ref<TEntity>& entity, float alpha);
int EntityBlend(const Ref<TEntity>& entity, int blend);
int EntityBox(const Ref<TEntity>& entity, float x, float y, float z, float width, float height,
              float depth);
std::string EntityClass(const Ref<TEntity>& entity);
Ref<TEntity> EntityCollided(const Ref<TEntity>& entity, int type);
int EntityColor(const Ref<TEntity>& entity, float red, float green, float blue);
float EntityDistance(const Ref<TEntity>& entity, const Ref<TEntity>& other);
// The effect bits, added up: 1 full-bright (its colour, whatever the
// lights), 2 vertex colours, 4 flat shading, 8 no fog, 16 no back-face
// culling, 32 drawn blended, without depth writes. They replace the
// entity's bits: a sprite starts with 1, so EntityFX(sprite, 32) makes it
// lit like a mesh; give 33 to keep it full-bright.
int EntityFX(const Ref<TEntity>& entity, int fx);
// Receiver: the camera. Whether the entity is inside the camera's view volume.
int EntityInView(const Ref<TEntity>& entity, const Ref<TCamera>& camera);
std::string EntityName(const Ref<TEntity>& entity);
int EntityOrder(const Ref<TEntity>& entity, int order);
int EntityParent(const Ref<TEntity>& entity, const Ref<TEntity>& parent, int global = 0);
Ref<TEntity> EntityPick(const Ref<TEntity>& entity, float range);
// What picks test: 1 a sphere of EntityRadius, 2 the polygons, 3 the
// EntityBox; 0 takes the entity out of picking. A cube (-1 to 1) with
// EntityRadius 3 and EntityBox(-4, -4, -4, 8, 8, 8), picked by a line
// straight down at x 2, is hit in mode 1 (at y 2.24) and 3 (at y 4), missed
// in mode 2. The obscurer flag is only stored: every entity with a mode
// blocks EntityVisible, with the flag or without it.
int EntityPickMode(const Ref<TEntity>& entity, int mode, int obscurer = 0);
float EntityPitch(const Ref<TEntity>& entity, int global = 0);
// The collision radius in world units: ScaleEntity does not scale it. A
// sphere scaled by 2 with EntityRadius 1 comes to rest on a floor with its
// centre 1 above it, half sunk; give EntityRadius 2.
int EntityRadius(const Ref<TEntity>& entity, float x_radius, float y_radius = 0.0f);
float EntityRoll(const Ref<TEntity>& entity, int global = 0);
int EntityShininess(const Ref<TEntity>& entity, float shininess);
int EntityTexture(const Ref<TEntity>& entity, const Ref<TTexture>& texture, int frame = 0,
                  int index = 0);
int EntityType(const Ref<TEntity>& entity, int type, int recursive = 0);
// No receiver: the picking type function. Whether source sees target.
int EntityVisible(const Ref<TEntity>& source, const Ref<TEntity>& target);
float EntityX(const Ref<TEntity>& entity, int global = 0);
float EntityY(const Ref<TEntity>& entity, int global = 0);
float EntityYaw(const Ref<TEntity>& entity, int global = 0);
float EntityZ(const Ref<TEntity>& entity, int global = 0);
// A new sequence of the frames first_frame to last_frame: the file's own
// key numbers (character.b3d's keys run from 1 to 221), so add 1 to ranges
// published for tools that count from 0. Its lying pose, published as
// 162-166, is ExtractAnimSeq(model, 163, 167); 162-166 starts sitting.
int ExtractAnimSeq(const Ref<TEntity>& entity, int first_frame, int last_frame, int sequence = 0);
Ref<TEntity> FindChild(const Ref<TEntity>& entity, const std::string& name);
int FreeBrush(const Ref<TBrush>& brush);
int FreeEntity(const Ref<TEntity>& entity);
Ref<TEntity> GetChild(const Ref<TEntity>& entity, int number);
Ref<TBrush> GetEntityBrush(const Ref<TEntity>& entity);
int GetEntityType(const Ref<TEntity>& entity);
float GetMatElement(const Ref<TEntity>& entity, int row, int column);
Ref<TEntity> GetParent(const Ref<TEntity>& entity);
Ref<TBrush> GetSurfaceBrush(const Ref<TSurface>& surface);
// A hidden camera neither clears nor draws, and its post-processing chain
// is skipped.
int HideEntity(const Ref<TEntity>& entity);
int LightColor(const Ref<TLight>& light, float red, float green, float blue);
int LightConeAngles(const Ref<TLight>& light, float inner, float outer);
// A point or spot light's brightness is range / distance, with no limit and
// no cut-off: at the default range of 1000 it paints everything within
// hundreds of units white. Give about the distance of what it lights (there
// it shows its own colour, twice as far half of it). For every kind of light
// a mesh at the range or beyond casts no stencil shadow from it.
int LightRange(const Ref<TLight>& light, float range);
Ref<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz,
                      float radius = 0.0f);
Ref<TBrush> LoadBrush(const std::string& file, int flags = 0, float u_scale = 0.0f,
                      float v_scale = 0.0f);
// Moves along the entity's own axes, turned by its rotation but not
// scaled: an entity scaled by 2 moves 1 for MoveEntity(e, 0, 0, 1).
int MoveEntity(const Ref<TEntity>& entity, float x, float y, float z);
int NameEntity(const Ref<TEntity>& entity, const std::string& name);
int PaintEntity(const Ref<TEntity>& entity, const Ref<TBrush>& brush);
int PaintSurface(const Ref<TSurface>& surface, const Ref<TBrush>& brush);
// The last pick's hit. After a pick that hits nothing PickedEntity answers
// Null, but PickedX/Y/Z keep the last hit's point: test PickedEntity first.
Ref<TEntity> PickedEntity();
float PickedNX();
float PickedNY();
float PickedNZ();
Ref<TSurface> PickedSurface();
float PickedTime();
int PickedTriangle();
float PickedX();
float PickedY();
float PickedZ();
int PointEntity(const Ref<TEntity>& entity, const Ref<TEntity>& target, float roll = 0.0f);
int PositionEntity(const Ref<TEntity>& entity, float x, float y, float z, int global = 0);
// The results of the last CameraProject.
float ProjectedX();
float ProjectedY();
float ProjectedZ();
int ResetEntity(const Ref<TEntity>& entity);
int RotateEntity(const Ref<TEntity>& entity, float pitch, float yaw, float roll, int global = 0);
int ScaleEntity(const Ref<TEntity>& entity, float x, float y, float z, int global = 0);
int SetAnimTime(const Ref<TEntity>& entity, float time, int sequence = 0);
int ShowEntity(const Ref<TEntity>& entity);
float TFormedX();
float TFormedY();
float TFormedZ();
// Transform between spaces (Null: world); read the result with TFormedX/Y/Z
// before another command transforms a point of its own (TerrainX/Y/Z,
// RenderWorld, EntityPick ...: see the head of this file).
int TFormNormal(float x, float y, float z, const Ref<TEntity>& source,
                const Ref<TEntity>& destination = nullptr);
int TFormPoint(float x, float y, float z, const Ref<TEntity>& source,
               const Ref<TEntity>& destination = nullptr);
int TFormVector(float x, float y, float z, const Ref<TEntity>& source,
                const Ref<TEntity>& destination = nullptr);
int TranslateEntity(const Ref<TEntity>& entity, float x, float y, float z, int global = 0);
int TriangleVertex(const Ref<TSurface>& surface, int triangle, int corner);
int TurnEntity(const Ref<TEntity>& entity, float pitch, float yaw, float roll, int global = 0);
// The pitch in degrees of the direction: -90 straight up, 0 level.
float VectorPitch(float x, float y, float z);
// The yaw in degrees of the direction, atan2(-x, z).
float VectorYaw(float x, float y, float z);
float VertexAlpha(const Ref<TSurface>& surface, int vertex);
float VertexBlue(const Ref<TSurface>& surface, int vertex);
int VertexColor(const Ref<TSurface>& surface, int vertex, float red, float green, float blue,
                float alpha = 0.0f);
int VertexCoords(const Ref<TSurface>& surface, int vertex, float x, float y, float z);
float VertexGreen(const Ref<TSurface>& surface, int vertex);
int VertexNormal(const Ref<TSurface>& surface, int vertex, float nx, float ny, float nz);
float VertexNX(const Ref<TSurface>& surface, int vertex);
float VertexNY(const Ref<TSurface>& surface, int vertex);
float VertexNZ(const Ref<TSurface>& surface, int vertex);
float VertexRed(const Ref<TSurface>& surface, int vertex);
int VertexTexCoords(const Ref<TSurface>& surface, int vertex, float u, float v, float w = 0.0f,
                    int coord_set = 0);
float VertexU(const Ref<TSurface>& surface, int vertex, int coord_set = 0);
float VertexV(const Ref<TSurface>& surface, int vertex, int coord_set = 0);
float VertexW(const Ref<TSurface>& surface, int vertex, int coord_set = 0);
float VertexX(const Ref<TSurface>& surface, int vertex);
float VertexY(const Ref<TSurface>& surface, int vertex);
float VertexZ(const Ref<TSurface>& surface, int vertex);
// Front faces drawn as lines when non-zero, filled when 0; 0.
int Wireframe(int enable);

// ---- Textures and brush textures ----------------------------------------------------

int BrushTexture(const Ref<TBrush>& brush, const Ref<TTexture>& texture, int frame = 0,
                 int index = 0);
int ClearTextureFilters();
// Texture flags of CreateTexture, LoadTexture and LoadAnimTexture: 1 colour,
// 2 alpha, 4 masked. Flag 2 keeps an image's own alpha channel, and an
// image without one (an RGB or grey PNG, a JPEG, an RGB DDS) loads opaque;
// only an image that a pixmap loader added by the application delivers
// without alpha takes the alpha of its brightness. Under the engine's
// loader (TextureLoader("lib")) flag 2 instead sets the alpha of every
// PNG, JPEG, BMP or TGA pixel, and of uncompressed four-channel DDS
// images, from its brightness. The texture's alpha does
// not make the entity blended: only an alpha below 1, EntityBlend 2 or 3,
// or EntityFX 32 do, so a sprite draws its transparent texels opaque until
// EntityFX(sprite, 33) (32 and full-bright) or EntityAlpha(sprite, 0.99).
// Flag 4 cuts black texels out without blending.
Ref<TTexture> CreateTexture(int width, int height, int flags = 0, int frames = 0);
int FreeTexture(const Ref<TTexture>& texture);
// The texture of the brush's layer (0-7), or Null.
Ref<TTexture> GetBrushTexture(const Ref<TBrush>& brush, int index = 0);
Ref<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width,
                              int frame_height, int first_frame, int frame_count,
                              const Ref<TTexture>& texture = nullptr);
// The loaded texture, or Null; with a texture given, that one is loaded into.
Ref<TTexture> LoadTexture(const std::string& file, int flags = 0,
                          const Ref<TTexture>& texture = nullptr);
int PositionTexture(const Ref<TTexture>& texture, float u, float v);
int RotateTexture(const Ref<TTexture>& texture, float angle);
// Divides the texture coordinates by u and v: ScaleTexture(t, 8, 8) draws
// the image eight times as large, so it repeats an eighth as often.
int ScaleTexture(const Ref<TTexture>& texture, float u, float v);
int SetCubeFace(const Ref<TTexture>& texture, int face);
int SetCubeMode(const Ref<TTexture>& texture, int mode);
int TextureBlend(const Ref<TTexture>& texture, int mode);
int TextureCoords(const Ref<TTexture>& texture, int coord_set);
int TextureFilter(const std::string& match_text, int flags);
int TextureHeight(const Ref<TTexture>& texture);
std::string TextureName(const Ref<TTexture>& texture);
int TextureWidth(const Ref<TTexture>& texture);

// ---- Meshes and sprites -------------------------------------------------------------------

// LoadMesh and LoadAnimMesh are in wrapper/readers/mesh_loader.h (included
// above).

Ref<TMesh> CopyMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& parent = nullptr);
// The number of surfaces; -1 for an MD2 model read with LoadAnimMesh (one
// with LoadMesh, which keeps its first frame).
int CountSurfaces(const Ref<TMesh>& mesh);
Ref<TMesh> CreateCone(int segments = 0, int solid = 0, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> CreateCube(const Ref<TEntity>& parent = nullptr);
Ref<TMesh> CreateCylinder(int segments = 0, int solid = 0, const Ref<TEntity>& parent = nullptr);
Ref<TMesh> CreateMesh(const Ref<TEntity>& parent = nullptr);
Ref<TMesh> CreateSphere(int segments = 0, const Ref<TEntity>& parent = nullptr);
// A sprite is made full-bright (EntityFX 1): it shows its colour and
// texture whatever the lights. EntityFX replaces that bit: after
// EntityFX(sprite, 32) it is lit like a mesh, black under AmbientLight(0,
// 0, 0) without a light; EntityFX(sprite, 33) keeps it full-bright.
Ref<TSprite> CreateSprite(const Ref<TEntity>& parent = nullptr);
// A new surface of the mesh (Null brush: none).
Ref<TSurface> CreateSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& brush = nullptr);
// The mesh's surface painted like the brush, or Null.
Ref<TSurface> FindSurface(const Ref<TMesh>& mesh, const Ref<TBrush>& brush);
int FitMesh(const Ref<TMesh>& mesh, float x, float y, float z, float width, float height,
            float depth, int uniform = 0);
int FlipMesh(const Ref<TMesh>& mesh);
// The surface of that number, counted from 1.
Ref<TSurface> GetSurface(const Ref<TMesh>& mesh, int index);
int HandleSprite(const Ref<TSprite>& sprite, float x, float y);
// A sprite textured with the file, which the engine's loader reads whatever
// TextureLoader says: flag 2 replaces the image's own alpha with its
// brightness (white texels stay opaque, whatever alpha the file gives them).
Ref<TSprite> LoadSprite(const std::string& file, int flags = 0,
                        const Ref<TEntity>& parent = nullptr);
// The size of the mesh's own surfaces, children left out. A mesh without
// counted surfaces answers about -2e9: an MD2 model read with LoadAnimMesh
// (CountSurfaces -1) and the root of a 3DS model read with LoadAnimMesh,
// whose surfaces are in its children. Size such a 3DS model by its child
// meshes (CountChildren, GetChild); such an MD2 model has nothing to
// measure, so scale it by a size you choose (ScaleEntity) and look. Read
// with LoadMesh, both are one mesh that holds the surfaces, without children,
// and answer their sizes.
float MeshDepth(const Ref<TMesh>& mesh);
float MeshHeight(const Ref<TMesh>& mesh);
float MeshWidth(const Ref<TMesh>& mesh);
int PaintMesh(const Ref<TMesh>& mesh, const Ref<TBrush>& brush);
int PositionMesh(const Ref<TMesh>& mesh, float x, float y, float z);
// Turns the mesh's vertices. An MD2 model read with LoadAnimMesh keeps its
// frames elsewhere and is not turned: turn it through a parent instead.
int RotateMesh(const Ref<TMesh>& mesh, float pitch, float yaw, float roll);
int RotateSprite(const Ref<TSprite>& sprite, float angle);
int ScaleMesh(const Ref<TMesh>& mesh, float x, float y, float z);
int ScaleSprite(const Ref<TSprite>& sprite, float x_scale, float y_scale);
int SpriteViewMode(const Ref<TSprite>& sprite, int mode);
int UpdateNormals(const Ref<TMesh>& mesh);

// ==== Extended commands: animation ==================================================

// The new sequence's number.
int AddAnimSeq(const Ref<TEntity>& entity, int length);
// The rate is a whole number here (passed on as a float); 0.
int AlignToVector(const Ref<TEntity>& entity, float x, float y, float z, int axis = 0,
                  int rate = 0);
// The new sequence's number, or 0 when the file does not load.
int LoadAnimSeq(const Ref<TEntity>& entity, const std::string& file);
int SetAnimKey(const Ref<TEntity>& entity, float frame, int position_key = 0,
               int rotation_key = 0, int scale_key = 0);

// ==== Extended commands: planes and intersection ======================================

// A flat square grid of (divisions + 1)^2 vertices about 50,000 units wide
// (each division 50,000 / divisions whole units), centred on the mesh's
// origin in its x-z plane and facing up, the texture repeated ten times per
// division: ScaleMesh it to the size wanted. Null for divisions <= 0.
Ref<TMesh> CreatePlane(int divisions = 0, const Ref<TEntity>& parent = nullptr);
// 1 when the two meshes' triangles meet.
int MeshesIntersect(const Ref<TMesh>& mesh1, const Ref<TMesh>& mesh2);

// ==== Extended commands: post-processing ============================================

// A chain of `passes` passes (1 to 4096; Null otherwise). After the cameras
// have drawn, every frame, the chain draws the camera again into the render
// targets of pass 0; then pass e draws a screen-filling quad, with its
// sources bound and through its shader, into the targets of pass e + 1, and
// the last pass draws onto the screen over the camera's viewport (as it was
// when the chain was made). A chain cannot be freed: hide its camera
// (HideEntity) to turn it off, ShowEntity to turn it on again; a chain whose
// camera was freed stops for good. Passes are numbered from 0. The README
// gives a recipe: the camera into a target, a shader drawing it onto the
// screen.
Ref<TPostFX> CreatePostFX(const Ref<TCamera>& camera, int passes = 0);
// Makes the pass's render targets, where the pass before it (for pass 0:
// the camera) draws: colour_count colour textures (0-9), plus a
// depth-stencil texture when depth is non-zero; bits 16 or 32 make
// floating-point colour, any other value 8 bits a channel. scale 1 gives
// the camera viewport's size, any other value that size times scale (0.5
// half); the default 0 makes empty targets, so pass 1. Targets keep their
// size when the viewport changes.
int AddRenderTarget(const Ref<TPostFX>& fx, int pass, int colour_count = 0, int depth = 0,
                    int bits = 0, float scale = 0.0f);
// The shader the pass draws its quad with; the quad has texture
// coordinates 0-1 on set 0 (gl_MultiTexCoord0), upright.
int PostFXShader(const Ref<TPostFX>& fx, int pass, const Ref<TShader>& shader);
// One int uniform of the pass's shader, sent each time the pass runs (a
// shader used by several passes can tell them apart). Set the shader
// first; a second call replaces the first.
int PostFXShaderPass(const Ref<TPostFX>& fx, int pass, const std::string& uniform_name,
                     int value = 0);
// A source of the pass: a render target of source_pass (attachment n >= 1:
// its colour texture n; 0: its depth-stencil texture) bound on texture unit
// `unit` while the pass draws. A pass without sources draws no quad.
// Samplers read unit 0 unless told otherwise (SetInteger(shader, name, unit)).
int PostFXBuffer(const Ref<TPostFX>& fx, int pass, int source_pass, int attachment = 0,
                 int unit = 0);
// A loaded texture as a source of the pass, bound on texture unit `unit`;
// frame chooses the frame of a texture of more than two frames.
int PostFXTexture(const Ref<TPostFX>& fx, int pass, const Ref<TTexture>& texture, int unit = 0,
                  int frame = 0);
// Called after the pass has drawn its quad, every frame.
int PostFXFunction(const Ref<TPostFX>& fx, int pass, TPostFX::Callback function = nullptr);

// ==== Extended commands: shaders and materials =======================================

// A shader program from two files (or texts), given its stages and linked.
Ref<TShader> LoadShader(const std::string& name, const std::string& vertex_file,
                        const std::string& fragment_file);
Ref<TShader> CreateShader(const std::string& name, const std::string& vertex_source,
                          const std::string& fragment_source);
Ref<TShader> LoadShaderVGF(const std::string& name, const std::string& vertex_file,
                           const std::string& geometry_file, const std::string& fragment_file);
Ref<TShader> CreateShaderVGF(const std::string& name, const std::string& vertex_source,
                             const std::string& geometry_source,
                             const std::string& fragment_source);
// The surface, every surface of the mesh, or the entity (meshes and
// terrains) is drawn with the shader; 0.
int ShadeSurface(const Ref<TSurface>& surface, const Ref<TShader>& shader);
int ShadeMesh(const Ref<TMesh>& mesh, const Ref<TShader>& shader);
int ShadeEntity(const Ref<TEntity>& entity, const Ref<TShader>& shader);
// The texture in the shader's sampler slot; answers the texture's wrapper.
Ref<TTexture> ShaderTexture(const Ref<TShader>& shader, const Ref<TTexture>& texture,
                            const std::string& sampler, int unit = 0);
// Values sent to the uniform at every use of the program; 0.
int SetFloat(const Ref<TShader>& shader, const std::string& name, float x);
int SetFloat2(const Ref<TShader>& shader, const std::string& name, float x, float y);
int SetFloat3(const Ref<TShader>& shader, const std::string& name, float x, float y, float z);
int SetFloat4(const Ref<TShader>& shader, const std::string& name, float x, float y, float z,
              float w);
// Values read from the addresses and sent at every use of the program: the
// addresses must stay valid while the shader is in use; 0.
int UseFloat(const Ref<TShader>& shader, const std::string& name, float* x);
int UseFloat2(const Ref<TShader>& shader, const std::string& name, float* x, float* y);
int UseFloat3(const Ref<TShader>& shader, const std::string& name, float* x, float* y, float* z);
int UseFloat4(const Ref<TShader>& shader, const std::string& name, float* x, float* y, float* z,
              float* w);
int SetInteger(const Ref<TShader>& shader, const std::string& name, int x);
int SetInteger2(const Ref<TShader>& shader, const std::string& name, int x, int y);
int SetInteger3(const Ref<TShader>& shader, const std::string& name, int x, int y, int z);
int SetInteger4(const Ref<TShader>& shader, const std::string& name, int x, int y, int z, int w);
int UseInteger(const Ref<TShader>& shader, const std::string& name, int* x);
int UseInteger2(const Ref<TShader>& shader, const std::string& name, int* x, int* y);
int UseInteger3(const Ref<TShader>& shader, const std::string& name, int* x, int* y, int* z);
int UseInteger4(const Ref<TShader>& shader, const std::string& name, int* x, int* y, int* z,
                int* w);
int UseSurface(const Ref<TShader>& shader, const std::string& name, const Ref<TSurface>& surface,
               int mode = 0);
int UseMatrix(const Ref<TShader>& shader, const std::string& name, int mode = 0);
int ShaderMaterial(const Ref<TShader>& shader, const Ref<TMaterial>& material,
                   const std::string& sampler, int unit = 0);
// The shader becomes the ambient shader, kept in TGlobal's ambient_shader; 0.
int AmbientShader(const Ref<TShader>& shader);
int UseEntity(const Ref<TShader>& shader, const std::string& name, const Ref<TEntity>& entity,
              int mode = 0);
int ShaderFunction(const Ref<TShader>& shader, TShader::Callback enable = nullptr,
                   TShader::Callback disable = nullptr);
// The GL program name.
int GetShaderProgram(const Ref<TShader>& shader);

// ==== Extended commands: materials ===================================================

// A 3D texture built from the frames of an image strip.
Ref<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width,
                            int frame_height, int first_frame, int frame_count);

// ==== Extended commands: actions and physics =========================================

// Scripted actions of the entity (its receiver): each answers the action's
// wrapper, Null for a Null or freed entity. Angles in degrees, colours
// 0-255; a goal kind moves by whole steps of `rate` and finishes once less
// than `rate` is left.
Ref<TAction> ActionMoveBy(const Ref<TEntity>& entity, float x, float y, float z, float rate);
Ref<TAction> ActionTurnBy(const Ref<TEntity>& entity, float pitch, float yaw, float roll,
                          float rate);
Ref<TAction> ActionVector(const Ref<TEntity>& entity, float x, float y, float z);
Ref<TAction> ActionMoveTo(const Ref<TEntity>& entity, float x, float y, float z, float rate);
Ref<TAction> ActionTurnTo(const Ref<TEntity>& entity, float pitch, float yaw, float roll,
                          float rate);
Ref<TAction> ActionScaleTo(const Ref<TEntity>& entity, float x, float y, float z, float rate);
Ref<TAction> ActionFadeTo(const Ref<TEntity>& entity, float alpha, float rate);
Ref<TAction> ActionTintTo(const Ref<TEntity>& entity, float red, float green, float blue,
                          float rate);
// (x, y, z) is a point of the target's space.
Ref<TAction> ActionTrackByPoint(const Ref<TEntity>& entity, const Ref<TEntity>& target, float x,
                                float y, float z, float rate);
Ref<TAction> ActionTrackByDistance(const Ref<TEntity>& entity, const Ref<TEntity>& target,
                                   float distance, float rate);
Ref<TAction> ActionNewtonian(const Ref<TEntity>& entity, float rate);
// `next` waits until `action` finishes, then runs; 0.
int AppendAction(const Ref<TAction>& action, const Ref<TAction>& next);
// Frees a finished action; a running one is left alone. 0.
int FreeAction(const Ref<TAction>& action);
// The action finishes after its next update; 0.
int EndAction(const Ref<TAction>& action);
// A distance constraint and a rigid body: kept for the rest of the run.
Ref<TConstraint> CreateConstraint(const Ref<TEntity>& ent1, const Ref<TEntity>& ent2,
                                  float length);
// At every UpdateWorld the body's world frame is set from its points
// (position p1, axes p2 - p1, p3 - p1 and p4 - p1); its own position,
// rotation and scale stay as they were. Read where it is with global 1:
// an unparented body whose points start at (10, 5, 20) and drop 0.094 an
// update answers EntityX/Y/Z(body) (0, 0, 0) after 10 updates, and
// EntityX/Y/Z(body, 1) (10.00, 4.06, 20.00).
Ref<TRigidBody> CreateRigidBody(const Ref<TEntity>& body, const Ref<TEntity>& p1,
                                const Ref<TEntity>& p2, const Ref<TEntity>& p3,
                                const Ref<TEntity>& p4);

// ==== Extended commands: shadows =====================================================

// A stencil shadow cast by the mesh (static: its volume is built once). It is
// cast from the position of every shown light whose range reaches the mesh
// (a light made with a type of 0 or below casts none), for every kind of
// light: a directional light left at the origin throws the mesh's shadow
// away from the origin, not along its direction. For sun-like shadows place
// the light far away against its direction, within its range:
// RotateEntity(light, -45, -90, 0) (down and towards +x), then
// MoveEntity(light, 0, 0, -500).
// *TShadowObject::parallel = n (once graphics have started; 0 by default)
// multiplies the light positions by n + 1 for the shadows alone, so a light
// 20 units from the origin with n = 49 shades like one 1000 units away; the
// range is still measured from where the light stands.
Ref<TShadowObject> CreateShadow(const Ref<TMesh>& mesh, int static_flag = 0);
int FreeShadow(const Ref<TShadowObject>& shadow);
// The shadow's volume is built again at its next update; 0.
int ResetShadow(const Ref<TShadowObject>& shadow);
// Shadow colour from four values 0-255; 0.
int ShadowColor(int red, int green, int blue, int alpha);

// ==== Extended commands: batch sprites ================================================

// Moves the mesh of batch `batch_id` (0: the newest batch) under the parent
// (Null: top level); 0.
int BatchSpriteParent(int batch_id, const Ref<TEntity>& parent = nullptr, int global = 0);
// The existing wrapper of the sprite's batch mesh (Null or freed sprite: the
// newest batch's), or Null; it makes no wrapper.
Ref<TEntity> BatchSpriteEntity(const Ref<TBatchSprite>& sprite = nullptr);
// Positions the mesh of the sprite's batch; 0.
int BatchSpriteOrigin(const Ref<TBatchSprite>& sprite, float x, float y, float z);
// A sprite in the newest batch (batch 1 made when none exists), or in the
// batch of a batch mesh given as parent; Null when the batch is full.
Ref<TBatchSprite> CreateBatchSprite(const Ref<TEntity>& parent = nullptr);
// Loads a texture onto a batch (id 0 or outside the batches made: the
// newest); additive blending unless the flags have 2 or 4. Answers the
// batch's mesh.
Ref<TBatchSpriteMesh> LoadBatchTexture(const std::string& file, int flags = 0, int batch_id = 0);

// ==== Extended commands: stencils =====================================================

Ref<TStencil> CreateStencil();
int StencilAlpha(const Ref<TStencil>& stencil, float alpha);
int StencilClsColor(const Ref<TStencil>& stencil, float red, float green, float blue);
int StencilClsMode(const Ref<TStencil>& stencil, int clear_color, int clear_depth);
int StencilMesh(const Ref<TStencil>& stencil, const Ref<TMesh>& mesh, int mode = 0);
int StencilMode(const Ref<TStencil>& stencil, int mode, int comparison = 0);
// The stencil applies to the following renders; Null switches stencil
// testing off. 0.
int UseStencil(const Ref<TStencil>& stencil);

// ==== Extended commands: terrains ====================================================

// A terrain of size x size cells (0 or less: without heights).
// Level of detail: the terrain is drawn from triangles halved, up to 20
// times, while terrain->level2dzsize[depth] (21 thresholds, no command sets
// them) exceeds 3e-9 times the squared distance from the triangle to the
// camera; size S starts them at (S / 2048)^2 / 2^depth for depths 0 to
// min(S / 100 + 10, 20), 0 beyond. Multiply all 21 to change the detail:
// a 256 terrain centred on the origin, seen from (0, 40, -100), draws 729
// triangles (*TTerrain::triangleindex after RenderWorld); times 16, 6747
// and round hills; divided by 16, 60 and flattened, straight-edged hills.
// Collisions and picks split the same way around the moving sphere.
Ref<TTerrain> CreateTerrain(int size = 0, const Ref<TEntity>& parent = nullptr);
// Heights from a grey image; a file that does not load gives a flat 128 x 128 terrain.
// Image row r stands along the terrain's x = r and column c along z = -c,
// while a texture runs u along +x and v along -z: the same picture as
// heights and texture stands transposed (a white block at column 10, row
// 42 is drawn at (10, -42) and stands as a hill at (42, -10)). For an S x S
// map, ScaleTexture(texture, S, -S) and RotateTexture(texture, 90) lay the
// texture over its hills.
// Give the image a power-of-two side (64 x 64, not 65 x 65): another side is
// drawn nearly flat, while collisions and TerrainY follow its hills.
Ref<TTerrain> LoadTerrain(const std::string& file, const Ref<TEntity>& parent = nullptr);
// Changes the height only: call terrain->UpdateNormals() once the heights
// are made, or the light still meets the old slopes.
int ModifyTerrain(const Ref<TTerrain>& terrain, int x, int z, float height);
float TerrainHeight(const Ref<TTerrain>& terrain, int x, int z);
// A world point in the terrain's space: x, the height of the surface under
// it, z. Each goes through TFormPoint, so TFormedX/Y/Z answer that point
// afterwards: with a car at (5, 0, 3), TFormPoint(0, 4, -9, car) reads
// (5, 4, -6), and (19, 0, -15) after TerrainY(terrain, 3, 0, 1) of a
// terrain placed at (-16, 0, 16).
float TerrainX(const Ref<TTerrain>& terrain, float x, float y, float z);
float TerrainY(const Ref<TTerrain>& terrain, float x, float y, float z);
float TerrainZ(const Ref<TTerrain>& terrain, float x, float y, float z);

// ==== Extended commands: metaballs and fluids ==========================================

// A blob of the fluid with that charge.
Ref<TBlob> CreateBlob(const Ref<TFluid>& fluid, float radius,
                      const Ref<TEntity>& parent = nullptr);
Ref<TFluid> CreateFluid();
// The fluid's field becomes the grid of width x height x depth floats, which
// it reads at every render: the grid must outlive those renders; 0.
int FluidArray(const Ref<TFluid>& fluid, float* data, int width, int height, int depth);
// The fluid's field becomes the function (Null: its blobs again); 0.
int FluidFunction(const Ref<TFluid>& fluid, TFluid::FieldFunction function);
int FluidThreshold(const Ref<TFluid>& fluid, float threshold);

// ==== Extended commands: geospheres and octrees ========================================

Ref<TGeosphere> CreateGeosphere(int size = 0, const Ref<TEntity>& parent = nullptr);
// The vertical scale of the geosphere's heights; 0.
int GeosphereHeight(const Ref<TGeosphere>& geosphere, float height);
Ref<TGeosphere> LoadGeosphere(const std::string& file, const Ref<TEntity>& parent = nullptr);
int ModifyGeosphere(const Ref<TGeosphere>& geosphere, int x, int z, float height);
Ref<TOcTree> CreateOcTree(float width, float height, float depth,
                          const Ref<TEntity>& parent = nullptr);
int OctreeBlock(const Ref<TOcTree>& octree, const Ref<TMesh>& mesh, int level, float x, float y,
                float z, float near_dist = 0.0f, float far_dist = 0.0f);
int OctreeMesh(const Ref<TOcTree>& octree, const Ref<TMesh>& mesh, int level, float x, float y,
               float z, float near_dist = 0.0f, float far_dist = 0.0f);

// ==== Extended commands: particles =====================================================

// An emitter of copies of the particle entity (the template, which it does
// not hide). Every world update (UpdateWorld) it may add a copy at its own
// position, then moves each live particle by the particle's velocity. All
// distances are world units, all times world updates. The copies take the
// template's EntityFX: a sprite template is full-bright, but after
// EntityFX(template, 32) its particles are lit like meshes, black under
// AmbientLight(0, 0, 0) without a light.
Ref<TParticleEmitter> CreateParticleEmitter(const Ref<TEntity>& particle,
                                            const Ref<TEntity>& parent = nullptr);
// Added to every live particle's velocity at every update: an acceleration,
// so EmitterVector(e, 0, 0.01, 0) lifts a particle 0.01 x n (n + 1) / 2 in
// its first n updates (17.7 after 59), not 0.01 per update.
int EmitterVector(const Ref<TParticleEmitter>& emitter, float x, float y, float z);
// About particles per update: one particle every trunc(1 / rate) + 1
// updates (2 or more: every update; 1: every second; 0.5: every third; 0.1:
// every eleventh). The default is 1.
int EmitterRate(const Ref<TParticleEmitter>& emitter, float rate);
// The updates a new particle lives: it moves in that many and is freed in
// the next. The default 0 frees each particle in the update that made it.
int EmitterParticleLife(const Ref<TParticleEmitter>& emitter, int life);
// Called per live particle and world update with the engine particle; 0.
int EmitterParticleFunction(const Ref<TParticleEmitter>& emitter,
                            TParticleEmitter::ParticleFunction function);
// A new particle's start speed, units per update along the emitter's own +z
// (turned by the emitter's own rotation, not its parent's). Default 1.
int EmitterParticleSpeed(const Ref<TParticleEmitter>& emitter, float speed);
// The spread of start velocities, units per update: x and y each up to
// variance / 2 either way, the speed along +z likewise. Default 0.
int EmitterVariance(const Ref<TParticleEmitter>& emitter, float variance);
// The settings of the particle batch of the sprite's texture, blend and
// order (made when missing); 0. Only sprites with SpriteRenderMode 3 are
// drawn through batches, as points. With ParticleTrail(sprite, n), n > 1,
// each point stays drawn for about n renders, and at each of them its colour
// changes by 1 / n of ParticleColor (red, green, blue 0-255, alpha 0-1: the
// whole change over the trail, so ParticleColor(s, 0, 0, 0, -1) fades
// points out) and it drifts by ParticleVector, world units per render, with
// z reversed (a positive z drifts towards -z). With a trail of 1 (the
// default) neither applies.
int ParticleColor(const Ref<TEntity>& sprite, float red, float green, float blue,
                  float alpha = 0.0f);
int ParticleVector(const Ref<TEntity>& sprite, float x, float y, float z);
int ParticleTrail(const Ref<TEntity>& sprite, int length);

// ==== Extended commands: voxel sprites =================================================

Ref<TVoxelSprite> CreateVoxelSprite(int slices = 0, const Ref<TEntity>& parent = nullptr);
int VoxelSpriteMaterial(const Ref<TVoxelSprite>& voxel_sprite, const Ref<TMaterial>& material);

}  // namespace quarvel
