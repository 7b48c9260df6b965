// The binding layer of the flat interface: the functions through which code
// above the engine (the wrapper, its model readers) reaches engine memory
// directly.
//
// - Statics and global collections by class number and member number
//   (binding.cpp). A member number is the member's position in its class's
//   declaration, from 1, statics included; a derived class counts its own
//   members from 1 again. Every number is written in the class's member
//   catalogue (engine/api/members/<class>.inc), and member_numbers.h names
//   them: qv::<class>::kClass, qv::<class>::<member>.
// - Members of one object by number, per-object collections, growable arrays,
//   strings and small value objects (accessors*.cpp).
// - Engine operations that are not commands, and the inline matrix and
//   vector maths (internals*.cpp).
//
// Every pointer accessor answers null for a (class, member) pair it does not
// serve; size calls answer 0. Objects are passed as raw engine addresses and
// are not checked for class or liveness.
//
// Collections are read with a cursor that the caller holds: an item call
// answers the element at position *cursor (0-based), or the last element when
// the cursor is negative or at or past the end, or null for an empty
// collection, and then adds one to the cursor. A call for a collection the
// function does not serve answers null and leaves the cursor alone. Walking a
// collection from cursor 0 to its end costs time linear in its length.
//
// Collections that are linked lists also keep a change count (the *Changes
// calls): it moves with every change of the collection but an append at its
// tail, and no two collections (nor a collection and a later one at the same
// address) ever share a value. A reader that sees the count it saw before
// knows that every element it read then is still there, at the same position,
// and that anything new stands after them. 0 answers for a collection that
// keeps no count (the light array) and for pairs not served. A mesh's bones
// array, though no list, keeps one too (qvMeshArrayChanges).
//
// A growable array handed out by address moves when it grows: fetch its
// address again after every add, resize or copy. A string result points at
// the engine string's characters and stays valid until that string changes.
#pragma once

#include <cstdint>

// The class and member numbers by name (qv::Global::kClass, qv::Global::width).
#include "engine/api/member_numbers.h"

class Action;
class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class Quaternion;
class Shader;
class Sprite;
class Surface;
class Texture;
class Vector;
class ShadowObject;
class BatchSpriteMesh;
class Terrain;

extern "C" {

// ---- Statics by (class, member) -------------------------------------------
std::uint8_t* qvGlobalBytePtr(int class_no, int member_no);
std::int32_t* qvGlobalIntPtr(int class_no, int member_no);
float* qvGlobalFloatPtr(int class_no, int member_no);
// Object statics answer the pointer the static holds now, not its address.
Camera* qvGlobalCameraObj(int class_no, int member_no);
Entity* qvGlobalPickedEntityObj(int class_no, int member_no);
Entity* qvGlobalEntityObj(int class_no, int member_no);
Shader* qvGlobalShaderObj(int class_no, int member_no);
Surface* qvGlobalPickedSurfaceObj(int class_no, int member_no);

// The number of elements a growable static array holds now: the floats of
// the terrain vertex stream (Terrain::vertices). 0 for pairs not served.
std::int32_t qvGlobalArrayLength(int class_no, int member_no);

// ---- Global collections -----------------------------------------------------
std::int32_t qvGlobalListSize(int class_no, int list_no);
// The linked lists: Entity entity_list and animate_list, Pick pick_list,
// Brush brush_list, Camera cam_list, Action action_list, ShadowObject
// shadow_list, Terrain terrain_list, Texture tex_list_loaded and tex_list.
std::uint64_t qvGlobalListChanges(int class_no, int list_no);
Action* qvGlobalActionListItem(int class_no, int list_no, std::int32_t* cursor);
Brush* qvGlobalBrushListItem(int class_no, int list_no, std::int32_t* cursor);
Camera* qvGlobalCameraListItem(int class_no, int list_no, std::int32_t* cursor);
Entity* qvGlobalEntityListItem(int class_no, int list_no, std::int32_t* cursor);
ShadowObject* qvGlobalShadowListItem(int class_no, int list_no, std::int32_t* cursor);
Terrain* qvGlobalTerrainListItem(int class_no, int list_no, std::int32_t* cursor);
Texture* qvGlobalTextureListItem(int class_no, int list_no, std::int32_t* cursor);
// The batch-mesh table (BatchSprite batch_list) is served by batch id: entry
// 0 and the entries of batches not made (or freed) are null.
BatchSpriteMesh* qvGlobalBatchSpriteArrayItem(int class_no, int list_no, std::int32_t* cursor);
Light* qvGlobalLightArrayItem(int class_no, int list_no, std::int32_t* cursor);
// Add appends at the tail (duplicates allowed); remove takes out every
// occurrence. Camera cam_list; Entity entity_list and animate_list; Texture
// tex_list_loaded and tex_list.
void qvGlobalCameraListAdd(int list_no, Camera* camera);
void qvGlobalCameraListRemove(int list_no, Camera* camera);
void qvGlobalEntityListAdd(int list_no, Entity* entity);
void qvGlobalEntityListRemove(int list_no, Entity* entity);
void qvGlobalTextureListAdd(int list_no, Texture* texture);
void qvGlobalTextureListRemove(int list_no, Texture* texture);
// The address of a texture list itself (for qvTexInList); the texture
// argument is not read.
void* qvGlobalTextureListPtr(Texture* unused, int list_no);

// ---- Where members lie --------------------------------------------------------
// For a member that the class's ...BytePtr, ...IntPtr, ...FloatPtr or
// ...IntArrayPtr accessor serves and that lies inside the object (a plain
// value or a fixed array), its place: the accessor's answer minus the
// object's address, the same for every object the accessor is handed. -1
// for every other number (a growable array's storage, a pointer, text, a
// number not served). Code that binds many members of many objects asks
// once per member and then adds the place to each object's address, in
// place of one accessor call per member and object.
std::int32_t qvEntityMemberPlace(int member_no);
std::int32_t qvMeshMemberPlace(int member_no);
std::int32_t qvSurfaceMemberPlace(int member_no);
std::int32_t qvBrushMemberPlace(int member_no);
std::int32_t qvBoneMemberPlace(int member_no);
std::int32_t qvSpriteMemberPlace(int member_no);
std::int32_t qvCameraMemberPlace(int member_no);
std::int32_t qvLightMemberPlace(int member_no);

// ---- Entity members (every entity kind) -------------------------------------
std::int32_t* qvEntityIntPtr(Entity* entity, int member_no);
float* qvEntityFloatPtr(Entity* entity, int member_no);
Matrix* qvEntityMatrixObj(Entity* entity, int member_no);
Brush* qvEntityBrushObj(Entity* entity, int member_no);
Entity* qvEntityParentObj(Entity* entity, int member_no);
const char* qvEntityString(Entity* entity, int member_no);
void qvEntitySetString(Entity* entity, int member_no, const char* text);
std::int32_t qvEntityListSize(Entity* entity, int list_no);
std::uint64_t qvEntityListChanges(Entity* entity, int list_no);
Entity* qvEntityListItem(Entity* entity, int list_no, std::int32_t* cursor);
void qvEntityListAdd(Entity* entity, int list_no, Entity* child);
// Removing takes out every occurrence; an own child taken out loses its
// parent too (it is then in no child list, and freeing the parent no longer
// reaches it).
void qvEntityListRemove(Entity* entity, int list_no, Entity* child);

// ---- Camera, Light, Brush members -------------------------------------------
std::uint8_t* qvCameraBytePtr(Camera* camera, int member_no);
std::int32_t* qvCameraIntPtr(Camera* camera, int member_no);
float* qvCameraFloatPtr(Camera* camera, int member_no);
std::uint8_t* qvLightBytePtr(Light* light, int member_no);
float* qvLightFloatPtr(Light* light, int member_no);
std::int32_t* qvBrushIntPtr(Brush* brush, int member_no);
std::int32_t* qvBrushIntArrayPtr(Brush* brush, int member_no);
float* qvBrushFloatPtr(Brush* brush, int member_no);
// The texture in slot index (0-7) of tex; null outside that range.
Texture* qvBrushTextureObj(Brush* brush, int member_no, int index);
const char* qvBrushString(Brush* brush, int member_no);
void qvBrushSetString(Brush* brush, int member_no, const char* text);

// ---- Mesh members, surface lists and the bones array ------------------------
std::int32_t* qvMeshIntPtr(Mesh* mesh, int member_no);
float* qvMeshFloatPtr(Mesh* mesh, int member_no);
Matrix* qvMeshMatrixObj(Mesh* mesh, int member_no);
std::int32_t qvMeshListSize(Mesh* mesh, int list_no);
Surface* qvMeshListItem(Mesh* mesh, int list_no, std::int32_t* cursor);
std::uint64_t qvMeshListChanges(Mesh* mesh, int list_no);
// Appending takes the list's hold on the surface; removing lets go of it
// without destroying the surface (the caller may still use it).
void qvMeshListAdd(Mesh* mesh, int list_no, Surface* surface);
void qvMeshListRemove(Mesh* mesh, int list_no, Surface* surface);
Bone* qvMeshArrayItem(Mesh* mesh, int array_no, std::int32_t* cursor);
// The bones array object itself (for qvCopyBonesList); its changes are no
// longer counted after.
void* qvMeshArrayPtr(Mesh* mesh, int array_no);
// The bones array's change count (as a linked list's, above; 0 once the
// array was handed out by qvMeshArrayPtr).
std::uint64_t qvMeshArrayChanges(Mesh* mesh, int array_no);
void qvMeshArrayAdd(Mesh* mesh, int array_no, Bone* bone);
void qvMeshArrayRemove(Mesh* mesh, int array_no, Bone* bone);
// Index outside the array: nothing changes.
void qvMeshArraySet(Mesh* mesh, int array_no, std::int32_t index, Bone* bone);
// New slots are null; a negative count changes nothing and answers null.
void* qvMeshArrayResize(Mesh* mesh, int array_no, std::int32_t n);
// 1 when a mesh of the entity list other than `mesh` names the bone in its
// bones array, else 0; it reads only the arrays of the meshes that name the
// bone, not every entity.
std::int32_t qvBoneNamedByAnotherMesh(Bone* bone, Mesh* mesh);

// ---- Surface members and arrays ----------------------------------------------
std::uint16_t* qvSurfaceShortPtr(Surface* surface, int member_no);
std::int32_t* qvSurfaceIntPtr(Surface* surface, int member_no);
std::int32_t* qvSurfaceIntArrayPtr(Surface* surface, int member_no);
float* qvSurfaceFloatPtr(Surface* surface, int member_no);
Brush* qvSurfaceBrushObj(Surface* surface, int member_no);
Shader* qvSurfaceShaderObj(Surface* surface, int member_no);
// Float arrays vert_coords ... vert_col and vert_weight1-4; bone-number
// arrays vert_bone1_no-vert_bone4_no. Counts (no_verts ...)
// are the caller's to keep in step. Negative sizes change nothing and answer null.
void qvSurfaceFloatArrayAdd(Surface* surface, int array_no, float value);
float* qvSurfaceFloatArrayResize(Surface* surface, int array_no, std::int32_t n);
std::int32_t* qvSurfaceIntArrayResize(Surface* surface, int array_no, std::int32_t n);
// Appends the source's vertex array (vert_coords ... vert_col) to the
// destination's; the source may be the destination itself.
float* qvSurfaceFloatArrayCopy(Surface* dest, int array_no, Surface* source);
// The number of elements an array of the surface (vert_coords to
// vert_weight4) holds now (floats, indices or bone numbers, not vertices);
// 0 for other numbers. Readers of the arrays by address use it to stay
// inside the storage.
std::int32_t qvSurfaceArrayLength(Surface* surface, int array_no);
// How many holds the meshes' surface lists have on the surface: a mesh
// free destroys it when its lists hold all of them.
std::int32_t qvSurfaceUseCount(Surface* surface);
// The meshes whose surface lists name the surface, each once, in no set
// order: the first `capacity` of them are written to `out` (which may be
// null for a capacity of 0); answers how many there are. The time is in
// the meshes found, not in the meshes there are.
std::int32_t qvSurfaceMeshes(Surface* surface, Mesh** out, std::int32_t capacity);

// ---- Sprite, Texture members ------------------------------------------------
std::int32_t* qvSpriteIntPtr(Sprite* sprite, int member_no);
float* qvSpriteFloatPtr(Sprite* sprite, int member_no);
std::int32_t* qvTextureIntPtr(Texture* texture, int member_no);
float* qvTextureFloatPtr(Texture* texture, int member_no);
// texture: the address of the GL name; frames or framebuffer: the name
// array (null while empty).
std::uint32_t* qvTextureGLNamePtr(Texture* texture, int member_no);
// The number of names in frames or framebuffer (0 for other numbers and null).
std::int32_t qvTextureArrayLength(Texture* texture, int member_no);
// Replaces frames or framebuffer by n names, all 0 until the caller fills them.
std::uint32_t* qvTextureArrayResize(Texture* texture, int member_no, std::uint32_t n);
const char* qvTextureString(Texture* texture, int member_no);
void qvTextureSetString(Texture* texture, int member_no, const char* text);

// ---- ShadowObject members ----------------------------------------------------
std::uint8_t* qvShadowObjectBytePtr(ShadowObject* shadow, int member_no);
std::int32_t* qvShadowObjectIntPtr(ShadowObject* shadow, int member_no);
Mesh* qvShadowObjectMeshObj(ShadowObject* shadow, int member_no);
Surface* qvShadowObjectSurfaceObj(ShadowObject* shadow, int member_no);

// ---- Bone and key-table members --------------------------------------------
float* qvBoneFloatPtr(Bone* bone, int member_no);
AnimationKeys* qvBoneKeysObj(Bone* bone, int member_no);
Matrix* qvBoneMatrixObj(Bone* bone, int member_no);
std::int32_t* qvAnimationKeysIntPtr(AnimationKeys* keys, int member_no);
float* qvAnimationKeysFloatPtr(AnimationKeys* keys, int member_no);
std::int32_t* qvAnimationKeysIntArrayResize(AnimationKeys* keys, int member_no, std::int32_t n);
float* qvAnimationKeysFloatArrayResize(AnimationKeys* keys, int member_no, std::int32_t n);
// The number of entries an array (flags, px ... qz) holds now; 0 for other
// numbers.
std::int32_t qvAnimationKeysArrayLength(AnimationKeys* keys, int member_no);

// ---- Action members ------------------------------------------------------------
std::int32_t* qvActionIntPtr(Action* action, int member_no);
float* qvActionFloatPtr(Action* action, int member_no);
Entity* qvActionEntityObj(Action* action, int member_no);

// ---- Terrain members (every kind of the terrain family) ------------------------
// size, vsize, level2dzsize (21 floats), height: the height array's storage
// (null without heights).
float* qvTerrainFloatPtr(Terrain* terrain, int member_no);
// eyepoint: the camera the next mesh build serves.
Camera* qvTerrainCameraObj(Terrain* terrain, int member_no);
// ShaderMat: the shader the terrain is drawn with.
Shader* qvTerrainShaderObj(Terrain* terrain, int member_no);

// ---- Value objects ------------------------------------------------------------
float* qvMatrixFloatPtr(Matrix* matrix, int member_no);
float* qvVectorFloatPtr(Vector* vector, int member_no);
float* qvQuaternionFloatPtr(Quaternion* quaternion, int member_no);
Matrix* qvNewMatrix();          // the identity
Vector* qvNewVector();          // 0, 0, 0
Quaternion* qvNewQuaternion();  // 0, 0, 0, 0
// An empty key table; with a bone it also becomes the bone's table (a table
// the bone held before stays allocated, since callers may still hold it).
AnimationKeys* qvNewAnimationKeys(Bone* bone);

// ---- Engine operations (forwarding) ----------------------------------------
void qvAnimateMesh(Entity* entity, float frame, std::int32_t first, std::int32_t last);
void qvAnimateMesh2(Entity* entity, float frame, std::int32_t first, std::int32_t last);
void qvAnimateMesh3(Entity* entity);
void qvVertexDeform(Mesh* mesh);
Brush* qvBrushCopy(Brush* brush);
std::int32_t qvCompareBrushes(Brush* a, Brush* b);
void qvCameraExtractFrustum(Camera* camera);
float qvCameraEntityInFrustum(Camera* camera, Entity* entity);
void qvCameraUpdateSprite(Camera* camera, Sprite* sprite);
void qvCameraAddTransformedSpriteToSurface(Camera* camera, Sprite* sprite, Surface* surface);
void qvCameraRenderListAdd(Camera* camera, Mesh* mesh);
void qvCameraAccPerspective(Camera* camera, float fovy, float aspect, float near_range,
                            float far_range, float pdx, float pdy, float edx, float edy,
                            float focus);
void qvCameraAccFrustum(Camera* camera, float left, float right, float bottom, float top,
                        float near_range, float far_range, float pdx, float pdy, float edx,
                        float edy, float focus);
void qvCameraUpdateProjMatrix(Camera* camera);
void qvCameraUpdateEntityRender(Entity* entity, Camera* camera);
void qvFreeCollisionPivots();
// Empties the 100 lists of entities by collision type, as the engine's own
// ClearWorld does: an entity that outlives a clear (a terrain directly under
// the root) is no longer met by the collision update.
void qvClearCollisionTypes();
std::int32_t qvCountAllChildren(Entity* entity, std::int32_t count);
// The n-th descendant (from 1) of start, or of entity when start is null.
Entity* qvGetChildFromAll(Entity* entity, std::int32_t n, std::int32_t* counter, Entity* start);
std::int32_t qvEntityHidden(Entity* entity);
void qvAlignToVector(Entity* entity, float x, float y, float z, std::int32_t axis, float rate);
// Only the low byte of flag is read.
void qvEntityUpdateMat(Entity* entity, std::int32_t flag);
void qvEntityAddParent(Entity* entity, Entity* parent);
void qvEntityUpdateChildren(Entity* entity);
float qvEntityDistanceSquared(Entity* a, Entity* b);
void qvEntityMQ_Update(Entity* entity);
void qvEntityMQ_GetInvMatrix(Entity* entity, Matrix* out);
void qvEntityMQ_GetMatrix(Entity* entity, Matrix* out);
void qvEntityMQ_GetScaleXYZ(Entity* entity, float* x, float* y, float* z);
void qvEntityMQ_Turn(Entity* entity, float angle, float x, float y, float z, std::int32_t global);
void qvEntityMQ_Overwrite(Entity* entity, Matrix* matrix);
void qvUpdateEntityAnim(Mesh* mesh);
void qvQuaternion_FromAngleAxis(float angle, float ax, float ay, float az, float* x, float* y,
                                float* z, float* w);
void qvQuaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2,
                               float z2, float w2, float* x, float* y, float* z, float* w);
void qvInterpolateMatrix(Matrix* out, Matrix* m, float t);
// The quaternion as the engine function takes it: w first.
void qvQuatToMat(float w, float x, float y, float z, Matrix* matrix);
void qvQuatToEuler(float w, float x, float y, float z, float* pitch, float* yaw, float* roll);
void qvQuaternionSlerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                       float b4, float* c1, float* c2, float* c3, float* c4, float t);
void qvMeshColor(Mesh* mesh, float r, float g, float b, float a);
void qvMeshRed(Mesh* mesh, float r);
void qvMeshGreen(Mesh* mesh, float g);
void qvMeshBlue(Mesh* mesh, float b);
void qvMeshAlpha(Mesh* mesh, float a);
void qvCopyBonesList(Entity* entity, void* bones_array);
// Keeps only the surface's vertices vmin..vmax (see B3D::TrimVerts).
Surface* qvTrimVerts(Surface* surface);
Mesh* qvCollapseAnimMesh(Mesh* mesh, Mesh* target);
Mesh* qvCollapseChildren(Mesh* unused, Entity* entity, Mesh* mesh);
void qvTransformMesh(Mesh* mesh, Matrix* matrix);
void qvMeshGetBounds(Mesh* mesh);
// Notes where the frames of a vertex-animated model reach, for its culling
// (Mesh::KeepFrameBox): what a model reader calls once it has the frames.
void qvMeshKeepFrameBox(Mesh* mesh);
std::int32_t qvMeshCheckAlpha(Mesh* mesh);
void qvMeshTreeCheck(Mesh* mesh);
void qvMeshUpdateShadow(Mesh* mesh);
// The entity hit first on the segment from a to b by a sphere of the radius
// (0: a ray), or null; the picked results as qvPickedX ... tell.
Entity* qvPick(float ax, float ay, float az, float bx, float by, float bz, float radius);
void qvSpriteTexCoords(Sprite* sprite, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t tex_width, std::int32_t tex_height,
                       std::int32_t coord_set);
void qvSpriteVertexColor(Sprite* sprite, std::int32_t vertex, float r, float g, float b);
Surface* qvSurfaceCopy(Surface* surface);
void qvSurfaceColor(Surface* surface, float r, float g, float b, float a);
void qvSurfaceRed(Surface* surface, float r);
void qvSurfaceGreen(Surface* surface, float g);
void qvSurfaceBlue(Surface* surface, float b);
void qvSurfaceAlpha(Surface* surface, float a);
void qvSurfaceUpdateNormals(Surface* surface);
float qvTriangleNX(Surface* surface, std::int32_t tri);
float qvTriangleNY(Surface* surface, std::int32_t tri);
float qvTriangleNZ(Surface* surface, std::int32_t tri);
// The terrain's mesh build for its eyepoint, without drawing; the mesh
// recursion on one triangle (three points x, y, z in grid space); the
// normals from the heights; the collision recursion on one triangle (only
// during a collision build: otherwise it adds nothing).
void qvTerrainRecreateROAM(Terrain* terrain);
void qvTerrainDrawSub(Terrain* terrain, std::int32_t depth, float* p1, float* p2, float* p3);
void qvTerrainUpdateNormals(Terrain* terrain);
void qvTerrainColTreeSub(Terrain* terrain, std::int32_t depth, float* p1, float* p2, float* p3);
void qvSurfaceUpdateVBO(Surface* surface);
void qvSurfaceFreeVBO(Surface* surface);
void qvSurfaceRemoveTri(Surface* surface, std::int32_t tri);
Texture* qvTextureCopy(Texture* texture, std::int32_t flags);
// texture_list: an address from qvGlobalTextureListPtr.
Texture* qvTexInList(Texture* texture, void* texture_list);
void qvTextureFilterFlags(Texture* texture);
// Frees the texture as qvFreeTexture does and answers 1 when it was
// destroyed (the address must not be used again), 0 when it stays: shared
// under its cache key, or a texture no list holds (null answers 0).
std::int32_t qvReleaseTexture(Texture* texture);
// Destroys the texture whatever lists hold it (it leaves them, its GL names
// go and every brush slot that held it is emptied); null does nothing. For a
// texture that was made for a load the cache answered instead. With
// held_by_nothing set the caller vouches that no list, brush or shader has
// ever held it, and the walks that take it out of them are skipped.
void qvDestroyTexture(Texture* texture, std::int32_t held_by_nothing);
// Gives back the latest handle the loaders handed out for the texture (its
// last entry in the handle list; a model reader's load is done with it),
// leaving the texture in the cache; nothing for null or a texture without one.
void qvGiveBackTextureHandle(Texture* texture);
// Empties the texture lists as clearing the world's textures does: every
// texture of the cache and every placeholder a model reader made for a
// texture file that did not load is destroyed, and the handle list emptied
// (the textures only it names stay). `freeing`, when not null, is told each
// destroyed address first.
void qvClearTextures(void (*freeing)(const void* address));
// Lets go of the texture's picture before another is loaded into it: its GL
// names (image and frames) are deleted, and it is left without GL name,
// frames, size or DDS format; key, settings and render targets stay. Null
// does nothing.
void qvTextureForgetImage(Texture* texture);
// Mip levels of a full chain for the texture's larger side; 0 for a null
// texture or one whose sides are both 0 or less.
std::int32_t qvCountMipmaps(Texture* texture);
// Specifies `target` of the bound texture (GL_TEXTURE_2D or one cube face)
// from width x height RGBA bytes in packed rows, at that very size, with
// every smaller mip level down to 1 x 1: the engine's own image upload, for
// the wrapper's texture pipeline. Needs a current context.
void qvUploadMipmappedRGBA(std::uint32_t target, std::int32_t width, std::int32_t height,
                           const std::uint8_t* rgba);

// Stencil shadows. Colour components 0-255; qvRemoveShadowfromMesh takes
// every shadow of the mesh out of the shadow list (the first argument is not read).
void qvShadowColor(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
void qvShadowInit();
void qvRemoveShadowfromMesh(ShadowObject* unused, Mesh* mesh);
void qvShadowObjectUpdate(Camera* camera);
void qvShadowObjectRenderVolume();
void qvShadowObjectUpdateAnim(ShadowObject* shadow);
void qvShadowObjectInit(ShadowObject* shadow);
void qvInitShadow(ShadowObject* shadow);
void qvShadowObjectUpdateCaster(ShadowObject* shadow);
void qvShadowRenderWorldZFail();

// ---- Virtual operations (the entity kind's own override runs) ---------------
void qvCameraUpdate(Camera* camera);
void qvLightUpdate(Light* light);
void qvCameraRender(Entity* entity);
void qvMeshRender(Mesh* mesh);
// The kind's per-camera build and draw (terrain, geosphere or octree).
void qvUpdateTerrain(Terrain* terrain);

// ---- Inline matrix maths (grid[4][4], row vectors, degrees) -----------------
void qvMatrixLoadIdentity(Matrix* m);
Matrix* qvMatrixCopy(Matrix* m);
void qvMatrixOverwrite(Matrix* dst, Matrix* src);
void qvMatrixGetInverse(Matrix* m, Matrix* out);
void qvMatrixMultiply(Matrix* m, Matrix* other);   // m := other x m
void qvMatrixMultiply2(Matrix* m, Matrix* other);  // m := m x other
void qvMatrixTranslate(Matrix* m, float x, float y, float z);
void qvMatrixScale(Matrix* m, float x, float y, float z);
void qvMatrixRotate(Matrix* m, float pitch, float yaw, float roll);
void qvMatrixRotatePitch(Matrix* m, float angle);
void qvMatrixRotateYaw(Matrix* m, float angle);
void qvMatrixRotateRoll(Matrix* m, float angle);
void qvMatrixFromQuaternion(Matrix* m, float x, float y, float z, float w);
// Transforms the public point (x, y, z), with the translation when bit 0 of
// flag is set, and divides by the transformed point's w unless that is 0.
void qvMatrixTransformVec(Matrix* m, float* x, float* y, float* z, std::int32_t flag);
void qvMatrixTranspose(Matrix* m);
void qvMatrixSetTranslate(Matrix* m, float x, float y, float z);
void qvMatrixGetInverse2(Matrix* m, Matrix* out);
float qvMatrixGetPitch(Matrix* m);
float qvMatrixGetYaw(Matrix* m);
float qvMatrixGetRoll(Matrix* m);
void qvMatrixFromToRotation(Matrix* m, float ax, float ay, float az, float bx, float by,
                            float bz);
void qvMatrixToQuat(Matrix* m, float* x, float* y, float* z, float* w);

// ---- Inline vector maths (results that are vectors are new objects) ---------
Vector* qvVectorCopy(Vector* v);
Vector* qvVectorNegate(Vector* v);
Vector* qvVectorAdd(Vector* a, Vector* b);
Vector* qvVectorSubtract(Vector* a, Vector* b);
Vector* qvVectorMultiply(Vector* v, float s);
Vector* qvVectorMultiply2(Vector* a, Vector* b);
Vector* qvVectorDivide(Vector* v, float s);
Vector* qvVectorDivide2(Vector* a, Vector* b);
float qvVectorDot(Vector* a, Vector* b);
Vector* qvVectorCross(Vector* a, Vector* b);
float qvVectorLength(Vector* v);
float qvVectorDistance(Vector* a, Vector* b);
Vector* qvVectorNormalized(Vector* v);
void qvVectorNormalize(Vector* v);
void qvVectorClear(Vector* v);

// ---- Inline copies -------------------------------------------------------------
// Copies a width x height rectangle of pixels whose top-left source pixel is
// (x, y) from a source of src_width x src_height pixels into packed rows of
// dest (bottom row first when flip is not 0). Source pixels outside the
// source's size are not read and their destination bytes are left as they were.
void qvCopyPixelRect(const std::uint8_t* source, std::int32_t src_width, std::int32_t src_height,
                     std::int32_t x, std::int32_t y, std::uint8_t* dest, std::int32_t width,
                     std::int32_t height, std::int32_t bytes_per_pixel, std::int32_t flip);
AnimationKeys* qvAnimationKeysCopy(AnimationKeys* keys);

}  // extern "C"
