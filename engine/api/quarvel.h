// Quarvel: the one header an application includes.
//
// The engine's command set as flat functions, one per command, named qv
// followed by the command (qvCreateCube, qvPositionEntity ...), together with
// the binding accessors of binding.h (members, statics and collections by
// number).
//
// Conventions every function here follows:
// - Objects cross as engine addresses (Entity*, Mesh*, Texture* ...). Null
//   stands for "none" where a command allows it (a null parent makes a
//   top-level entity). Addresses are not checked for class or liveness; only
//   the functions marked "null allowed" below test their object for null.
// - Numbers cross as ints and floats in the engine's units: angles in
//   degrees, colours 0-255 where the engine divides by 255, alpha 0-1.
// - A parameter documented as a flag reads only the low byte of the int
//   passed: 1 and 257 are both true, 256 is false.
// - Text arguments are zero-terminated and never null (pass "" for nothing);
//   they are copied for the duration of the call.
// - Text results point at the characters of an engine string and stay valid
//   until that string changes or its object is freed: copy them at once.
// - The layer keeps no state of its own and reports no errors: a failed load
//   answers null because the engine operation does.
//
// Call qvStartEngineGraphics once a GL context is current and before any
// command that draws or makes GL objects. A program that made the context
// itself (GLFW, SDL ...) need not load the GL entry points: the start loads
// them (GLEW) when nobody has yet.
#pragma once

#include "engine/api/binding.h"
// The entity kinds are complete here so that a Mesh*, Camera* ... passes
// where an Entity* is asked for.
#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/light.h"
#include "engine/core/pivot.h"
#include "engine/animation/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/sprite.h"
#include "engine/special/batch_sprite.h"
#include "engine/special/batch_sprite_mesh.h"
#include "engine/special/blob.h"
#include "engine/special/fluid.h"
#include "engine/special/particle_batch.h"
#include "engine/special/particle_emitter.h"
#include "engine/special/voxel_sprite.h"
#include "engine/special/geosphere.h"
#include "engine/special/octree.h"
#include "engine/special/terrain.h"

class Action;
class Brush;
class Constraint;
class Matrix;
class PostFX;
class RigidBody;
class Shader;
class ShaderObject;
class ShadowObject;
class Stencil;
class Surface;
class Texture;

extern "C" {

// ---- World and global commands (flat_world.cpp) ---------------------------

// Loads the GL entry points when they are not loaded yet (an error line when
// that fails), sets the engine's GL start state, then records width and
// height (depth, mode and rate are not read). Textures loaded while no
// context was current get their GL names here.
void qvStartEngineGraphics(int width, int height, int depth, int mode, int rate);
void qvUpdateWorld(float speed);
void qvRenderWorld();
// One pass of one camera, as RenderWorld runs it for each camera, whether the
// camera is hidden or not (no shadow pass, no post-processing); null allowed.
void qvRenderCamera(Camera* camera);
// entities, brushes, textures: flags.
void qvClearWorld(int entities, int brushes, int textures);
void qvAmbientLight(float red, float green, float blue);
void qvAntiAlias(int samples);
// Non-zero enables multisampling, zero disables it.
void qvMSAntiAlias(int enable);
// Non-zero draws front faces as lines, zero fills them; back faces keep
// their mode.
void qvWireframe(int enable);
void qvCollisions(int source_type, int destination_type, int method, int response);
void qvClearCollisions();
// Cube-map layout options: "frames" (face frame order), "faces" (face
// targets), "flipcubemap" / "noflipcubemap".
void qvTextureLoader(const char* keyword, int a, int b, int c, int d, int e, int f);
int qvCountRenderedTriangles();
int qvCountRenderedVertices();
int qvCountRenderedSurfaces();
// Yaw and pitch in degrees of a direction vector.
float qvVectorYaw(float x, float y, float z);
float qvVectorPitch(float x, float y, float z);
// Placeholders kept for callers that link against them: they read nothing
// and answer null and 0.0.
Surface* qvFindSurface(Mesh* mesh, Brush* brush);
float qvGetMatElement(Matrix* matrix, int row, int column);

// ---- Cameras ------------------------------------------------------------------

Camera* qvCreateCamera(Entity* parent);
// y counts from the top of the window.
void qvCameraViewport(Camera* camera, int x, int y, int width, int height);
void qvCameraClsColor(Camera* camera, float red, float green, float blue);
void qvCameraClsMode(Camera* camera, int clear_color, int clear_depth);
void qvCameraRange(Camera* camera, float near_range, float far_range);
void qvCameraZoom(Camera* camera, float zoom);
void qvCameraProjMode(Camera* camera, int mode);
void qvCameraFogMode(Camera* camera, int mode);
void qvCameraFogColor(Camera* camera, float red, float green, float blue);
void qvCameraFogRange(Camera* camera, float near_range, float far_range);
// Projects a world-space point; read the result with qvProjectedX/Y/Z.
void qvCameraProject(Camera* camera, float x, float y, float z);
float qvProjectedX();
float qvProjectedY();
float qvProjectedZ();
// The camera's in-view test for the entity, truncated toward zero.
int qvEntityInView(Entity* entity, Camera* camera);
// The camera's projection matrix (16 floats).
float* qvCameraProjMatrixPtr(Camera* camera);

// ---- Lights -------------------------------------------------------------------

// Null when every light is in use.
Light* qvCreateLight(int type, Entity* parent);
void qvLightColor(Light* light, float red, float green, float blue);
void qvLightRange(Light* light, float range);
void qvLightConeAngles(Light* light, float inner, float outer);

// ---- Entities (flat_entity.cpp) ------------------------------------------------

Pivot* qvCreatePivot(Entity* parent);
// Copies and frees through the entity's own kind.
Entity* qvCopyEntity(Entity* entity, Entity* parent);
void qvFreeEntity(Entity* entity);
int qvCountChildren(Entity* entity);
// n counts from 1; null outside 1..count.
Entity* qvGetChild(Entity* entity, int n);
Entity* qvFindChild(Entity* entity, const char* name);
Entity* qvGetParent(Entity* entity);
// global: flag.
void qvEntityParent(Entity* entity, Entity* parent, int global);
void qvNameEntity(Entity* entity, const char* name);
const char* qvEntityName(Entity* entity);
const char* qvEntityClass(Entity* entity);

// Transforms; every global argument is a flag (world space when true).
void qvPositionEntity(Entity* entity, float x, float y, float z, int global);
void qvMoveEntity(Entity* entity, float x, float y, float z);
void qvTranslateEntity(Entity* entity, float x, float y, float z, int global);
void qvScaleEntity(Entity* entity, float x, float y, float z, int global);
void qvRotateEntity(Entity* entity, float pitch, float yaw, float roll, int global);
void qvTurnEntity(Entity* entity, float pitch, float yaw, float roll, int global);
void qvPointEntity(Entity* entity, Entity* target, float roll);
float qvEntityX(Entity* entity, int global);
float qvEntityY(Entity* entity, int global);
float qvEntityZ(Entity* entity, int global);
float qvEntityPitch(Entity* entity, int global);
float qvEntityYaw(Entity* entity, int global);
float qvEntityRoll(Entity* entity, int global);
float qvEntityScaleX(Entity* entity, int global);
float qvEntityScaleY(Entity* entity, int global);
float qvEntityScaleZ(Entity* entity, int global);
float qvEntityDistance(Entity* entity, Entity* other);
float qvDeltaPitch(Entity* entity, Entity* other);
float qvDeltaYaw(Entity* entity, Entity* other);
// source / destination null: world space. Read the result with qvTFormedX/Y/Z.
void qvTFormPoint(float x, float y, float z, Entity* source, Entity* destination);
void qvTFormVector(float x, float y, float z, Entity* source, Entity* destination);
void qvTFormNormal(float x, float y, float z, Entity* source, Entity* destination);
float qvTFormedX();
float qvTFormedY();
float qvTFormedZ();
// The entity's world matrix (16 floats).
float* qvEntityMatrixPtr(Entity* entity);

// Appearance: each setter changes the entity alone, never its children.
void qvEntityColor(Entity* entity, float red, float green, float blue);
void qvEntityAlpha(Entity* entity, float alpha);
void qvEntityShininess(Entity* entity, float shininess);
void qvEntityTexture(Entity* entity, Texture* texture, int frame, int index);
void qvEntityBlend(Entity* entity, int blend);
void qvEntityFX(Entity* entity, int fx);
void qvEntityOrder(Entity* entity, int order);
void qvPaintEntity(Entity* entity, Brush* brush);
// A new listed brush copied from the entity's.
Brush* qvGetEntityBrush(Entity* entity);
void qvHideEntity(Entity* entity);
void qvShowEntity(Entity* entity);
// Stores the negated radius in the entity's culling radius.
void qvMeshCullRadius(Entity* entity, float radius);

// Animation.
void qvAnimate(Entity* entity, int mode, float speed, int sequence, int transition);
void qvSetAnimTime(Entity* entity, float time, int sequence);
int qvAddAnimSeq(Entity* entity, int length);
int qvExtractAnimSeq(Entity* entity, int first_frame, int last_frame, int sequence);
int qvLoadAnimSeq(Entity* entity, const char* file);
void qvSetAnimKey(Entity* entity, float frame, int position_key, int rotation_key,
                  int scale_key);
int qvAnimLength(Entity* entity);
float qvAnimTime(Entity* entity);
int qvAnimSeq(Entity* entity);
// 1 while playing or in a transition.
int qvAnimating(Entity* entity);

// Collision and pick settings; record numbers count from 1.
void qvEntityType(Entity* entity, int type, int recursive);  // recursive: flag
int qvGetEntityType(Entity* entity);
void qvEntityRadius(Entity* entity, float x_radius, float y_radius);
void qvEntityBox(Entity* entity, float x, float y, float z, float width, float height,
                 float depth);
void qvResetEntity(Entity* entity);
void qvEntityPickMode(Entity* entity, int mode, int obscurer);  // obscurer: flag
int qvCountCollisions(Entity* entity);
float qvCollisionX(Entity* entity, int number);
float qvCollisionY(Entity* entity, int number);
float qvCollisionZ(Entity* entity, int number);
float qvCollisionNX(Entity* entity, int number);
float qvCollisionNY(Entity* entity, int number);
float qvCollisionNZ(Entity* entity, int number);
float qvCollisionTime(Entity* entity, int number);
Entity* qvCollisionEntity(Entity* entity, int number);
Surface* qvCollisionSurface(Entity* entity, int number);
int qvCollisionTriangle(Entity* entity, int number);
Entity* qvEntityCollided(Entity* entity, int type);

// ---- Picking (flat_pick.cpp) ----------------------------------------------------

// Picks test the visible entities of the pick list (qvEntityPickMode) by
// their pick mode and answer the one hit first, or null. Every pick resets
// the picked entity and time (to null and 1); only a hit sets the point,
// normal, surface and triangle, which otherwise keep their last values.
// x, y: pixels of the graphics area, y from its top; the camera's last pass
// gives the view.
Entity* qvCameraPick(Camera* camera, float x, float y);
// Along the entity's own z axis, from its origin to range.
Entity* qvEntityPick(Entity* entity, float range);
// From (x, y, z) to (x + dx, y + dy, z + dz), a sphere of the radius (0: a ray).
Entity* qvLinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
// 1 when nothing pickable lies between the two entities or the first thing
// hit is dest, else 0; the picked results are left as they were.
int qvEntityVisible(Entity* src, Entity* dest);
float qvPickedX();
float qvPickedY();
float qvPickedZ();
float qvPickedNX();
float qvPickedNY();
float qvPickedNZ();
float qvPickedTime();
Entity* qvPickedEntity();
// The surface hit when a mesh was picked, else null.
Surface* qvPickedSurface();
int qvPickedTriangle();

// ---- Actions, constraints and rigid bodies (flat_action.cpp) ------------------

// Scripted actions run in every world update, in order of creation, until
// they finish (goal kinds) or are ended. Angles in degrees, colours 0-255.
Action* qvActionMoveBy(Entity* entity, float x, float y, float z, float rate);
Action* qvActionTurnBy(Entity* entity, float pitch, float yaw, float roll, float rate);
Action* qvActionVector(Entity* entity, float x, float y, float z);
Action* qvActionMoveTo(Entity* entity, float x, float y, float z, float rate);
Action* qvActionTurnTo(Entity* entity, float pitch, float yaw, float roll, float rate);
Action* qvActionScaleTo(Entity* entity, float x, float y, float z, float rate);
Action* qvActionFadeTo(Entity* entity, float alpha, float rate);
Action* qvActionTintTo(Entity* entity, float red, float green, float blue, float rate);
// (x, y, z) is a point of the target's space.
Action* qvActionTrackByPoint(Entity* entity, Entity* target, float x, float y, float z,
                             float rate);
Action* qvActionTrackByDistance(Entity* entity, Entity* target, float distance, float rate);
Action* qvActionNewtonian(Entity* entity, float rate);
// `next` starts when `action` finishes. Refused when that would make a loop
// or `action` has finished already.
void qvAppendAction(Action* action, Action* next);
// The action finishes after its next update.
void qvEndAction(Action* action);
// Deletes a finished action; a running one is made to finish (free it again
// once it has). An address that is no live action is ignored, as are a
// second free of a constraint or rigid body.
void qvFreeAction(Action* action);
// For an owner that lets go of the action for good: a finished action is
// deleted now, any other is set to finish and deleted by the update that
// finishes it; nothing need free it again.
void qvReleaseAction(Action* action);
// Freeing an entity leaves the actions, constraints and rigid bodies that
// name it in place, doing nothing with it any more.
Constraint* qvCreateConstraint(Entity* ent1, Entity* ent2, float length);
void qvFreeConstraint(Constraint* constraint);
RigidBody* qvCreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4);
void qvFreeRigidBody(RigidBody* rigid_body);
// Frees every constraint and rigid body that acts on nothing any more (one
// of its entities was freed, or it was made without one); `freeing`, when
// not null, is told each address first. Clearing the world's entities ends
// with this.
void qvFreeIdlePhysics(void (*freeing)(const void* address));

// ---- Meshes (flat_mesh.cpp) -----------------------------------------------------

// A bare mesh: no parent, in no list.
Mesh* qvNewMesh();
Mesh* qvCreateMesh(Entity* parent);
Mesh* qvCreateCube(Entity* parent);
Mesh* qvCreateSphere(int segments, Entity* parent);
Mesh* qvCreateCylinder(int segments, int solid, Entity* parent);  // solid: flag
Mesh* qvCreateCone(int segments, int solid, Entity* parent);      // solid: flag
Mesh* qvCreatePlane(int divisions, Entity* parent);
Mesh* qvCreateQuad(Entity* parent);
// One merged mesh; null when the file cannot be read.
Mesh* qvLoadMesh(const char* file, Entity* parent);
// The model's hierarchy; null when the file cannot be read.
Mesh* qvLoadAnimMesh(const char* file, Entity* parent);
// The MD2 vertex-normal table: 486 floats, x, y and z of normal numbers 0 to
// 161 in order. Static storage, never freed.
const float* qvMD2Normals();
Mesh* qvCopyMesh(Mesh* mesh, Entity* parent);
Mesh* qvRepeatMesh(Mesh* mesh, Entity* parent);
// A bare bone (the mesh is not read).
Bone* qvNewBone(Mesh* mesh);
Bone* qvCreateBone(Mesh* mesh, Entity* parent);
// A new mesh: method 0 subtracts the second mesh, 1 unites, 2 intersects.
Mesh* qvMeshCSG(Mesh* mesh, Mesh* other, int method);

int qvCountSurfaces(Mesh* mesh);
// index counts from 1; null outside 1..count.
Surface* qvGetSurface(Mesh* mesh, int index);
Surface* qvCreateSurface(Mesh* mesh, Brush* brush);
// A bare surface in no mesh's lists (the mesh is not read).
Surface* qvNewSurface(Mesh* mesh);
void qvAddMesh(Mesh* mesh, Mesh* destination);
void qvPaintMesh(Mesh* mesh, Brush* brush);
void qvFitMesh(Mesh* mesh, float x, float y, float z, float width, float height, float depth,
               int uniform);  // uniform: flag
void qvPositionMesh(Mesh* mesh, float x, float y, float z);
void qvRotateMesh(Mesh* mesh, float pitch, float yaw, float roll);
void qvScaleMesh(Mesh* mesh, float x, float y, float z);
void qvFlipMesh(Mesh* mesh);
void qvUpdateNormals(Mesh* mesh);
float qvMeshWidth(Mesh* mesh);
float qvMeshHeight(Mesh* mesh);
float qvMeshDepth(Mesh* mesh);
// 1 when the meshes' triangles meet in world space, else 0.
int qvMeshesIntersect(Mesh* mesh, Mesh* other);
void qvLightMesh(Mesh* mesh, float red, float green, float blue, float range, float x, float y,
                 float z);
void qvSkinMesh(Mesh* mesh, int surface_number, int vertex, int bone1, float weight1, int bone2,
                float weight2, int bone3, float weight3, int bone4, float weight4);

// ---- Surfaces -----------------------------------------------------------------

// Null allowed (does nothing). A surface that no mesh holds is destroyed at
// once. A surface still held by meshes loses its GL buffers and its vertices
// and triangles at once (it draws nothing from then on) and is destroyed
// when the last mesh that holds it lets go: the meshes' lists are not
// changed here (qvMeshListRemove does that).
void qvFreeSurface(Surface* surface);
void qvClearSurface(Surface* surface, int clear_vertices, int clear_triangles);  // flags
int qvCountVertices(Surface* surface);
int qvCountTriangles(Surface* surface);
// The new vertex's index, from 0.
int qvAddVertex(Surface* surface, float x, float y, float z, float u, float v, float w);
// The new triangle count.
int qvAddTriangle(Surface* surface, int v0, int v1, int v2);
int qvTriangleVertex(Surface* surface, int triangle, int corner);
void qvVertexCoords(Surface* surface, int vertex, float x, float y, float z);
void qvVertexNormal(Surface* surface, int vertex, float nx, float ny, float nz);
void qvVertexColor(Surface* surface, int vertex, float red, float green, float blue,
                   float alpha);
void qvVertexTexCoords(Surface* surface, int vertex, float u, float v, float w, int set);
float qvVertexX(Surface* surface, int vertex);
float qvVertexY(Surface* surface, int vertex);
float qvVertexZ(Surface* surface, int vertex);
float qvVertexNX(Surface* surface, int vertex);
float qvVertexNY(Surface* surface, int vertex);
float qvVertexNZ(Surface* surface, int vertex);
float qvVertexRed(Surface* surface, int vertex);
float qvVertexGreen(Surface* surface, int vertex);
float qvVertexBlue(Surface* surface, int vertex);
float qvVertexAlpha(Surface* surface, int vertex);
float qvVertexU(Surface* surface, int vertex, int set);
float qvVertexV(Surface* surface, int vertex, int set);
float qvVertexW(Surface* surface, int vertex, int set);
void qvUpdateTexCoords(Surface* surface);
void qvPaintSurface(Surface* surface, Brush* brush);
// A new listed brush copied from the surface's.
Brush* qvGetSurfaceBrush(Surface* surface);

// ---- Sprites ------------------------------------------------------------------

// A bare sprite: no quad, no parent, in no list.
Sprite* qvNewSprite();
Sprite* qvCreateSprite(Entity* parent);
Sprite* qvLoadSprite(const char* file, int flags, Entity* parent);
void qvRotateSprite(Sprite* sprite, float angle);
void qvScaleSprite(Sprite* sprite, float x_scale, float y_scale);
void qvHandleSprite(Sprite* sprite, float x, float y);
void qvSpriteViewMode(Sprite* sprite, int mode);
void qvSpriteRenderMode(Sprite* sprite, int mode);

// ---- Textures (flat_texture.cpp) --------------------------------------------

// A bare texture: in no list, no GL name.
Texture* qvNewTexture();
Texture* qvCreateTexture(int width, int height, int flags, int frames);
// A null texture makes a new one; null when the file cannot be loaded.
Texture* qvLoadTexture(const char* file, int flags, Texture* texture);
Texture* qvLoadAnimTexture(const char* file, int flags, int frame_width, int frame_height,
                           int first_frame, int frame_count, Texture* texture);
// A texture holding a 3D texture built from the frames of one image.
Texture* qvLoadMaterial(const char* file, int flags, int frame_width, int frame_height,
                        int first_frame, int frame_count);
void qvFreeTexture(Texture* texture);
void qvTextureBlend(Texture* texture, int mode);
void qvTextureCoords(Texture* texture, int set);
void qvScaleTexture(Texture* texture, float u_scale, float v_scale);
void qvPositionTexture(Texture* texture, float u, float v);
void qvRotateTexture(Texture* texture, float angle);
void qvTextureMultitex(Texture* texture, float factor);
void qvTextureAnIsotropic(Texture* texture, float level);
void qvTextureFilter(const char* match_text, int flags);
void qvClearTextureFilters();
// Stores the flags only: the GL texture keeps the filtering it was made with.
void qvTextureFlags(Texture* texture, int flags);
int qvTextureWidth(Texture* texture);
int qvTextureHeight(Texture* texture);
const char* qvTextureName(Texture* texture);
// qvCountMipmaps (null allowed) is declared in binding.h.
void qvSetCubeFace(Texture* texture, int face);
void qvSetCubeMode(Texture* texture, int mode);
// Null allowed (nothing). Adds an entry to the texture's own environment
// table (at most 12) and sets its combine mode to custom; a target or
// parameter name of 0 empties the table.
void qvTextureGLTexEnvi(Texture* texture, int target, int pname, int value);
void qvTextureGLTexEnvf(Texture* texture, int target, int pname, float value);
// buffer: width x height RGBA bytes.
void qvBufferToTex(Texture* texture, unsigned char* buffer, int frame);
void qvTexToBuffer(Texture* texture, unsigned char* buffer, int frame);
void qvBackBufferToTex(Texture* texture, int frame);
void qvCameraToTex(Texture* texture, Camera* camera, int frame);
void qvDepthBufferToTex(Texture* texture, Camera* camera);

// ---- Brushes ------------------------------------------------------------------

Brush* qvCreateBrush(float red, float green, float blue);
Brush* qvLoadBrush(const char* file, int flags, float u_scale, float v_scale);
void qvFreeBrush(Brush* brush);
void qvBrushColor(Brush* brush, float red, float green, float blue);
void qvBrushAlpha(Brush* brush, float alpha);
void qvBrushShininess(Brush* brush, float shininess);
void qvBrushTexture(Brush* brush, Texture* texture, int frame, int index);
void qvBrushBlend(Brush* brush, int blend);
void qvBrushFX(Brush* brush, int fx);
Texture* qvGetBrushTexture(Brush* brush, int index);
// Colour and alpha 0-1, stored as given.
void qvBrushGLColor(Brush* brush, float red, float green, float blue, float alpha);
// GL blend factors of the brush's custom blend mode (6), which it switches to.
void qvBrushGLBlendFunc(Brush* brush, int source_factor, int destination_factor);

// ---- Stencil masks ------------------------------------------------------------

Stencil* qvCreateStencil();
// Null allowed (nothing). The stencil's meshes stay.
void qvFreeStencil(Stencil* stencil);
void qvStencilMesh(Stencil* stencil, Mesh* mesh, int mode);
void qvStencilMode(Stencil* stencil, int mode, int comparison);
void qvStencilClsColor(Stencil* stencil, float red, float green, float blue);
void qvStencilClsMode(Stencil* stencil, int clear_color, int clear_stencil);
void qvStencilAlpha(Stencil* stencil, float alpha);
// Null allowed: switches stencil testing off.
void qvUseStencil(Stencil* stencil);

// ---- Stencil shadows ----------------------------------------------------------

ShadowObject* qvCreateShadow(Mesh* caster, int static_shadow);  // static_shadow: flag
void qvFreeShadow(ShadowObject* shadow);
// The volume is built again at the next shadow update.
void qvResetShadow(ShadowObject* shadow);

// ---- Post-processing chains ---------------------------------------------------

using qvPostFXCallback = void (*)();
PostFX* qvCreatePostFX(Camera* camera, int passes);
void qvAddRenderTarget(PostFX* chain, int pass, int colour_count, int depth, int bits,
                       float scale);  // depth: flag
void qvPostFXShader(PostFX* chain, int pass, Shader* shader);
void qvPostFXShaderPass(PostFX* chain, int pass, const char* uniform_name, int value);
void qvPostFXBuffer(PostFX* chain, int pass, int source_pass, int attachment, int unit);
void qvPostFXTexture(PostFX* chain, int pass, Texture* texture, int unit, int frame);
void qvPostFXFunction(PostFX* chain, int pass, qvPostFXCallback callback);

// ---- Shaders (flat_shader.cpp) -----------------------------------------------

Shader* qvCreateShaderMaterial(const char* name);
// Make, compile the stages, link and return the shader, whether or not the
// stages compiled and the link succeeded.
Shader* qvLoadShader(const char* name, const char* vertex_file, const char* fragment_file);
Shader* qvCreateShader(const char* name, const char* vertex_source,
                       const char* fragment_source);
Shader* qvLoadShaderVGF(const char* name, const char* vertex_file, const char* geometry_file,
                        const char* fragment_file);
Shader* qvCreateShaderVGF(const char* name, const char* vertex_source,
                          const char* geometry_source, const char* fragment_source);
// Unattached stage objects; null when the shader has no GL program, the text
// is empty or the stage does not compile.
ShaderObject* qvCreateVertShader(Shader* shader, const char* file);
ShaderObject* qvCreateFragShader(Shader* shader, const char* file);
ShaderObject* qvCreateVertShaderString(Shader* shader, const char* source);
ShaderObject* qvCreateFragShaderString(Shader* shader, const char* source);
// A null stage object is ignored.
void qvAttachVertShader(Shader* shader, ShaderObject* object);
void qvAttachFragShader(Shader* shader, ShaderObject* object);
void qvDeleteVertShader(ShaderObject* object);
void qvDeleteFragShader(ShaderObject* object);
void qvLinkShader(Shader* shader);
void qvFreeShader(Shader* shader);
// The GL program name (0 when the shader has none).
int qvGetShaderProgram(Shader* shader);

Texture* qvShaderTexture(Shader* shader, Texture* texture, const char* sampler, int unit);
// material: a 3D texture from qvLoadMaterial.
void qvShaderMaterial(Shader* shader, Texture* material, const char* sampler, int unit);
void qvSetFloat(Shader* shader, const char* name, float x);
void qvSetFloat2(Shader* shader, const char* name, float x, float y);
void qvSetFloat3(Shader* shader, const char* name, float x, float y, float z);
void qvSetFloat4(Shader* shader, const char* name, float x, float y, float z, float w);
void qvSetInteger(Shader* shader, const char* name, int x);
void qvSetInteger2(Shader* shader, const char* name, int x, int y);
void qvSetInteger3(Shader* shader, const char* name, int x, int y, int z);
void qvSetInteger4(Shader* shader, const char* name, int x, int y, int z, int w);
// The addresses are read at every use of the shader: they must stay valid as
// long as the shader is drawn.
void qvUseFloat(Shader* shader, const char* name, float* x);
void qvUseFloat2(Shader* shader, const char* name, float* x, float* y);
void qvUseFloat3(Shader* shader, const char* name, float* x, float* y, float* z);
void qvUseFloat4(Shader* shader, const char* name, float* x, float* y, float* z, float* w);
void qvUseInteger(Shader* shader, const char* name, int* x);
void qvUseInteger2(Shader* shader, const char* name, int* x, int* y);
void qvUseInteger3(Shader* shader, const char* name, int* x, int* y, int* z);
void qvUseInteger4(Shader* shader, const char* name, int* x, int* y, int* z, int* w);
void qvUseSurface(Shader* shader, const char* name, Surface* surface, int array);
void qvUseMatrix(Shader* shader, const char* name, int mode);
void qvUseEntity(Shader* shader, const char* name, Entity* entity, int mode);
using qvShaderCallback = void (*)();
void qvShaderFunction(Shader* shader, qvShaderCallback enable, qvShaderCallback disable);

// Putting shaders on geometry; a null shader takes the shader off.
void qvShadeSurface(Surface* surface, Shader* shader);
void qvShadeMesh(Mesh* mesh, Shader* shader);
// Null entity allowed (nothing). Meshes (sprites included) shade every
// surface; other kinds are left alone.
void qvShadeEntity(Entity* entity, Shader* shader);
// The shader new surfaces receive.
void qvAmbientShader(Shader* shader);

// ---- Batch sprites (flat_special.cpp) ------------------------------------------

// Makes the batches up to the id and answers the newest batch's mesh.
BatchSpriteMesh* qvCreateBatchMesh(int batch_id);
// Null parent allowed: the newest batch (batch 1 made when none exists). A
// batch mesh as parent picks its batch. Null when the batch is full.
BatchSprite* qvCreateBatchSprite(Entity* parent);
// An id outside the batches made textures the newest batch.
BatchSpriteMesh* qvLoadBatchTexture(const char* file, int flags, int batch_id);
// Id 0: the newest batch; other ids outside the batches made do nothing.
void qvBatchSpriteParent(int batch_id, Entity* parent, int global);
// Null allowed: the newest batch's mesh (null when there is none).
BatchSpriteMesh* qvBatchSpriteEntity(BatchSprite* sprite);
void qvBatchSpriteOrigin(BatchSprite* sprite, float x, float y, float z);
// The live sprites of a batch mesh (sprite_list, in the batch's order): the size,
// and a copy of at most `capacity` of them into `out` answering how many
// were written. A free of the batch mesh frees these sprites with it.
std::int32_t qvBatchSpriteMeshListSize(BatchSpriteMesh* mesh, int list_no);
std::int32_t qvBatchSpriteMeshListCopy(BatchSpriteMesh* mesh, int list_no, BatchSprite** out,
                                       std::int32_t capacity);

// ---- Particle emitters and particle batches ---------------------------------------

// Called per live particle and world update with the particle and its life.
using qvParticleCallback = int (*)(Entity* particle, int life);
// Null parent: under the root entity. The template is copied, never freed.
ParticleEmitter* qvCreateParticleEmitter(Entity* particle, Entity* parent);
void qvEmitterVector(ParticleEmitter* emitter, float x, float y, float z);
// Spawns every (1 / rate truncated + 1)-th update; 0 (or a rate whose
// reciprocal an int cannot hold) spawns nothing.
void qvEmitterRate(ParticleEmitter* emitter, float rate);
void qvEmitterParticleLife(ParticleEmitter* emitter, int frames);
void qvEmitterParticleSpeed(ParticleEmitter* emitter, float speed);
void qvEmitterVariance(ParticleEmitter* emitter, float variance);
void qvEmitterParticleFunction(ParticleEmitter* emitter, qvParticleCallback callback);
// The settings of the particle batch of a sprite's texture, blend and order
// (made when missing). Colour 0-255 and alpha: the change per render of a
// trail point, stored plus 2 in the batch's brush.
void qvParticleColor(Entity* sprite, float red, float green, float blue, float alpha);
// Renders a point stays (below 1 counts as 1).
void qvParticleTrail(Entity* sprite, int length);
// Drift of trail points per render.
void qvParticleVector(Entity* sprite, float x, float y, float z);

// ---- Fluids and blobs ------------------------------------------------------------------

// A field sampled at public world coordinates.
using qvFieldCallback = float (*)(float x, float y, float z);
Fluid* qvCreateFluid();
void qvFluidThreshold(Fluid* fluid, float threshold);
// The grid is referenced, not copied: it must outlive the fluid's renders.
void qvFluidArray(Fluid* fluid, float* grid, int width, int height, int depth);
// Null restores the blob field.
void qvFluidFunction(Fluid* fluid, qvFieldCallback callback);
Blob* qvCreateBlob(Fluid* fluid, float charge, Entity* parent);
// ---- Voxel sprites -----------------------------------------------------------------------

// Slices each side of the centre, at most 8191.
VoxelSprite* qvCreateVoxelSprite(int slices, Entity* parent);
// material: a 3D texture from qvLoadMaterial; a ninth is ignored.
void qvVoxelSpriteMaterial(VoxelSprite* sprite, Texture* material);

// ---- Terrains, geospheres and octrees (flat_terrain.cpp) -------------------------

// A size of 0 or less makes a terrain without heights. Terrains are not in
// the entity list: ClearWorld frees a created terrain only with its parent.
Terrain* qvCreateTerrain(int size, Entity* parent);
// Never null: a missing, unreadable or too wide image gives a flat 128 x 128 terrain.
Terrain* qvLoadTerrain(const char* file, Entity* parent);
// Grid coordinates outside 0..size store nothing and read 0.
void qvModifyTerrain(Terrain* terrain, int x, int z, float height);
float qvTerrainHeight(Terrain* terrain, int x, int z);
// A world point in the terrain's space: x, the height of the surface under
// it (in terrain space), z.
float qvTerrainX(Terrain* terrain, float x, float y, float z);
float qvTerrainY(Terrain* terrain, float x, float y, float z);
float qvTerrainZ(Terrain* terrain, float x, float y, float z);
Geosphere* qvCreateGeosphere(int size, Entity* parent);
// Never null: a missing or unreadable image gives a flat geosphere of size 256.
Geosphere* qvLoadGeosphere(const char* file, Entity* parent);
// x along longitude (0 to size - 1), z along latitude (0 to size / 2).
void qvModifyGeosphere(Geosphere* geosphere, int x, int z, float height);
// The vertical scale of the heights.
void qvGeosphereHeight(Geosphere* geosphere, float height);
OcTree* qvCreateOcTree(float width, float height, float depth, Entity* parent);
void qvOctreeMesh(OcTree* octree, Mesh* mesh, int level, float x, float y, float z,
                  float near_dist, float far_dist);
void qvOctreeBlock(OcTree* octree, Mesh* mesh, int level, float x, float y, float z,
                   float near_dist, float far_dist);

}  // extern "C"
