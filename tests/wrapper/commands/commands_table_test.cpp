// The command set, one row per command: each row calls the command on a small
// scene and the call it must equal (the wrapper method or type function, or
// the flat function) on an identical twin scene, then compares the results,
// the state the two scenes are left in, and the growth of the world's lists.
// The same rows run on a scene of Null objects: every command with a
// receiver answers 0, Null or "" and changes nothing.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/support/gl_harness.h"
#include "tests/wrapper/scene_world.h"
#include "wrapper/binding/debug_dump.h"
#include "wrapper/commands.h"

namespace {

using namespace quarvel;

// ---- The fixture scene ----------------------------------------------------------------

struct Scene {
  // Most of the scene hangs under this pivot: child, light, the cube and the terrains and special
  // entities. A free of the pivot therefore reaches them too, and the argument test records them
  // as gone.
  Ref<TPivot> pivot;      // top level, placed, turned and scaled
  Ref<TPivot> child;      // under pivot
  Ref<TCamera> camera;
  Ref<TLight> light;      // a point light under pivot
  Ref<TBrush> brush;
  Ref<TSurface> surface;  // four coloured vertices, two triangles, in no mesh
  Ref<TTexture> texture;  // 16 x 8, in the brush's first layer
  Ref<TMesh> mesh;        // a cube under pivot
  Ref<TMesh> ball;        // a sphere beside the cube
  Ref<TSprite> sprite;
  // Stays Null in the scene of Null objects, because there is no mesh, and in any scene whose
  // complete flag is set.
  Ref<TBone> bone;        // made by the rows that need one
  // prepare sets this before objects are taken away. It stops BoneOf and BatchSpriteOf from
  // remaking a bone or batch sprite that the nulled copy has just cleared.
  bool complete = false;  // the objects made on first use are made: nothing more is
  // Built from kVertexSource and kFragmentSource under the name "lit". The SetFloat and UseFloat
  // rows write the uniform f that the fragment source declares.
  Ref<TShader> shader;          // linked from two small stages
  // Compiled with the string variants against shader. The Attach and Delete rows act on these two
  // stages.
  Ref<TShaderObject> vertex;    // stages compiled for it, not attached
  Ref<TShaderObject> fragment;
  Ref<TStencil> stencil;
  // Made by CreatePostFX(camera, 2). The PostFX rows address pass 1 of it.
  Ref<TPostFX> fx;              // two passes after the camera
  // Made by CreateShadow(mesh, 0). BuildScene sets its VCreated to 1, and SceneState reports that
  // value.
  Ref<TShadowObject> shadow;    // cast by the cube
  Ref<TBatchSpriteMesh> batch;   // a batch of its own, made by the rows that need one
  Ref<TBatchSprite> batch_sprite;  // in that batch
  // The value of TBatchSprite::current_batch just after BatchSpriteOf made the batch. It is 0
  // until then and in the scene of Null objects.
  int batch_id = 0;
  // The FreeAction, EndAction and AppendAction rows act on this. FreeScene zeroes its act and
  // frees it.
  Ref<TAction> action;          // moves the child, running
  Ref<TAction> waiting;         // turns the child, running until appended
  // Keep appends every new action that a row answers. FreeScene adds action and waiting before
  // walking the list.
  std::vector<Ref<TAction>> made_actions;    // actions a row made, freed afterwards
  // Keep appends every constraint a row answers, Null included. FreeScene hands each to
  // qvFreeConstraint through TConstraint::GetInstance.
  std::vector<Ref<TConstraint>> made_constraints;  // freed through the flat layer afterwards
  // Filled by Keep for the CreateRigidBody row. FreeScene frees each through qvFreeRigidBody.
  std::vector<Ref<TRigidBody>> made_bodies;
  // Holds only results with no scene role, so a row that answers the scene's own surface does not
  // push it twice.
  std::vector<Ref<TSurface>> made_surfaces;  // surfaces a row made, freed afterwards
  // FreeScene appends texture itself and then frees every entry.
  std::vector<Ref<TTexture>> made_textures;  // textures a row made, freed afterwards
  // Terrains and special entities, all under pivot (freed with it).
  Ref<TTerrain> terrain;
  Ref<TGeosphere> geosphere;
  Ref<TOcTree> octree;
  // Created without a parent and moved under pivot by EntityParent in AddSpecialEntities. blob
  // uses it as its field.
  Ref<TFluid> fluid;
  Ref<TBlob> blob;
  // Made from the scene's sprite. AddSpecialEntities sets its rate to 0, and the EmitterRate row
  // later sets it to 0.25.
  Ref<TParticleEmitter> emitter;  // of the sprite, never spawning
  Ref<TVoxelSprite> voxel;
};

// The same source is used for the scene shader and by the shader creation rows, so both twins
// compile identical stages.
const char* const kVertexSource = "void main() { gl_Position = ftransform(); }";
// Declares the uniform float f that the float setter rows name.
const char* const kFragmentSource = "uniform float f; void main() { gl_FragColor = vec4(f); }";

// Builds a quad of four vertices and two triangles inside a temporary mesh, copies the surface
// out, wraps the copy and frees the mesh, so the result belongs to no mesh. Each vertex v gets its
// own colour, normal and tex coords, so an edit to any vertex shows in SurfaceState. For v = 2 the
// colour is 20, 22, 248, 0.5, the normal is 0, 0.6, 0.6, and the tex coords are 0.2, 0.4, 0.3.
Ref<TSurface> BuildSurface() {
  // Gives the surface a mesh to be built in. It is freed once the copy exists.
  Mesh* holder = qvCreateMesh(nullptr);
  Surface* first = qvCreateSurface(holder, nullptr);
  qvAddVertex(first, 0, 0, 0, 0, 0, 0);
  qvAddVertex(first, 1, 0, 0, 1, 0, 0);
  qvAddVertex(first, 1, 2, 0, 1, 1, 0);
  qvAddVertex(first, 0, 2, 0.5f, 0, 1, 0);
  // The two triangles share the edge from vertex 0 to vertex 2 and together cover the quad.
  qvAddTriangle(first, 0, 1, 2);
  qvAddTriangle(first, 0, 2, 3);
  // The three setters give each vertex distinct values, so the Vertex rows read numbers that
  // differ by index.
  for (int v = 0; v < 4; ++v) {
    qvVertexColor(first, v, 10.0f * v, 20.0f + v, 250.0f - v, 0.25f * v);
    qvVertexNormal(first, v, 0.0f, 0.6f, 0.8f - 0.1f * v);
    qvVertexTexCoords(first, v, 0.1f * v, 0.2f * v, 0.3f, 1);
  }
  // The copy is taken before the holder is freed, and the wrapper is made around the copy, not
  // around first.
  Ref<TSurface> s = TSurface::CreateObject(qvSurfaceCopy(first));
  // Frees the holder mesh; the copy taken above is the surface this function returns.
  qvFreeEntity(holder);
  return s;
}

// Adds a terrain, a geosphere, an octree, a fluid with one blob, an emitter and a voxel sprite
// under pivot. It needs pivot and sprite to exist already, so BuildScene calls it only after both
// are made.
void AddSpecialEntities(Scene& s) {
  s.terrain = TTerrain::CreateTerrain(8, s.pivot);
  s.geosphere = TGeosphere::CreateGeosphere(8, s.pivot);
  s.octree = TOcTree::CreateOcTree(10.0f, 10.0f, 10.0f, s.pivot);
  // The fluid is made at top level and parented by the next line, with 0 as its second argument.
  s.fluid = TFluid::CreateFluid();
  s.fluid->EntityParent(s.pivot, 0);
  // The blob takes the fluid as its first argument, so the fluid must exist first.
  s.blob = TBlob::CreateBlob(s.fluid, 1.5f, s.pivot);
  s.emitter = TParticleEmitter::CreateParticleEmitter(s.sprite, s.pivot);
  // Setting the rate to 0 is what the emitter field's comment calls never spawning.
  s.emitter->EmitterRate(0.0f);
  // A voxel sprite of size 2 under pivot. VoxelSpriteMaterial and SpecialState's material count
  // act on it.
  s.voxel = TVoxelSprite::CreateVoxelSprite(2, s.pivot);
  // The particle batch of the sprite's key exists before the rows run, so
  // that a row and its reference find the same one.
  qvParticleTrail(s.sprite->entity(), 1);
}

// Builds the scene the same way on every call, so two calls give twins, which the main test checks
// equal before each row. The order of steps is needed: the texture exists before BrushTexture, the
// camera before the post effect, the cube before its shadow, the sprite before AddSpecialEntities
// uses it, and child before the two actions that move and turn it.
Scene BuildScene() {
  Scene s;
  s.pivot = TPivot::CreatePivot(nullptr);
  s.pivot->PositionEntity(1.0f, 2.0f, 3.0f);
  s.pivot->RotateEntity(10.0f, 20.0f, 30.0f);
  s.pivot->ScaleEntity(1.0f, 2.0f, 0.5f);
  // The names "pivot" and "child" are what FindChild and EntityName read, and what SceneState
  // prints.
  s.pivot->NameEntity("pivot");
  s.child = TPivot::CreatePivot(s.pivot);
  s.child->PositionEntity(4.0f, -5.0f, 6.0f);
  s.child->RotateEntity(-15.0f, 40.0f, 5.0f);
  // "child" is the name the FindChild row looks for under pivot.
  s.child->NameEntity("child");
  s.camera = TCamera::CreateCamera(nullptr);
  s.camera->PositionEntity(0.5f, 1.0f, -10.0f);
  s.light = TLight::CreateLight(2, s.pivot);
  // BrushState prints this colour of 200, 100, 50 until a brush row changes it.
  s.brush = TBrush::CreateBrush(200.0f, 100.0f, 50.0f);
  s.surface = BuildSurface();
  // Made at 16 by 8, which is the size Pixels covers twice over.
  s.texture = TTexture::CreateTexture(16, 8, 1, 1);
  // Puts the texture in layer 0 of the brush. SceneState checks that layer still answers the
  // scene's texture.
  s.brush->BrushTexture(s.texture, 0, 0);
  // The cube is scaled 1, 2, 3, so MeshWidth, MeshHeight and MeshDepth give three different
  // values.
  s.mesh = TMesh::CreateCube(s.pivot);
  s.mesh->ScaleMesh(1.0f, 2.0f, 3.0f);
  // The sphere stays at top level, beside the cube. The MeshCSG, MeshesIntersect, StencilMesh and
  // octree rows take it as their second mesh.
  s.ball = TMesh::CreateSphere(6, nullptr);
  s.ball->PositionEntity(0.5f, 0.0f, 0.0f);
  // Made meshes wrap their surfaces when their surface mirror is copied.
  for (const Ref<TMesh>& m : {s.mesh, s.ball}) m->CopyList(m->surf_list);
  s.sprite = TSprite::CreateSprite(nullptr);
  s.shader = TShader::CreateShader("lit", kVertexSource, kFragmentSource);
  s.vertex = TShaderObject::CreateVertShaderString(s.shader, kVertexSource);
  s.fragment = TShaderObject::CreateFragShaderString(s.shader, kFragmentSource);
  s.stencil = TStencil::CreateStencil();
  // Two passes after the camera, so the PostFX rows can name pass 1.
  s.fx = TPostFX::CreatePostFX(s.camera, 2);
  // The shadow is cast by the cube, so the mesh must exist before this call.
  s.shadow = TShadowObject::CreateShadow(s.mesh, 0);
  // As after an update that built the volume.
  if (s.shadow != nullptr && s.shadow->VCreated != nullptr) *s.shadow->VCreated = 1;
  AddSpecialEntities(s);
  // Both actions act on child and start running. waiting is also the argument that AppendAction
  // appends.
  s.action = ActionMoveBy(s.child, 1.0f, 2.0f, 2.0f, 0.5f);
  s.waiting = ActionTurnBy(s.child, 0.0f, 90.0f, 0.0f, 10.0f);
  return s;
}

// ---- Describing results and state ------------------------------------------------------

std::string F(float v) {
  // %.6g keeps six significant digits, so 0.1f prints as 0.1 and 1234567.0f as 1.23457e+06.
  // Differences beyond six digits don't split two results.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
  return text;
}
// Used for counts and sizes, which can exceed an int in Sizes.
std::string I(std::int64_t v) { return std::to_string(v); }

template <class T>
std::string Floats(const T* p, int n) {
  if (p == nullptr) return "-";
  std::string out;
  for (int i = 0; i < n; ++i) out += F(static_cast<float>(p[i])) + ",";
  return out;
}
template <class T>
std::string Val(const T* p) {
  return p == nullptr ? std::string("-") : F(static_cast<float>(*p));
}
// A null C string prints as "-", which keeps it apart from an empty name.
std::string Str(const char* p) { return p == nullptr ? std::string("-") : std::string(p); }

// Names a wrapper by identity against the scene's members. Null gives "null", and any wrapper not
// listed gives "", which Describer and Keep treat as new. bone, the terrains and the special
// entities have no role here, so a row answering one of them is described by its state.
std::string Role(const Scene& s, const Wrapper* w) {
  if (w == nullptr) return "null";
  if (w == s.pivot.get()) return "pivot";
  if (w == s.child.get()) return "child";
  if (w == s.camera.get()) return "camera";
  if (w == s.light.get()) return "light";
  if (w == s.brush.get()) return "brush";
  if (w == s.surface.get()) return "surface";
  if (w == s.texture.get()) return "texture";
  if (w == s.mesh.get()) return "mesh";
  if (w == s.ball.get()) return "ball";
  if (w == s.sprite.get()) return "sprite";
  if (w == s.shader.get()) return "shader";
  if (w == s.vertex.get()) return "vertex stage";
  if (w == s.fragment.get()) return "fragment stage";
  if (w == s.stencil.get()) return "stencil";
  if (w == s.fx.get()) return "fx";
  if (w == s.shadow.get()) return "shadow";
  if (w == s.batch.get()) return "batch";
  if (w == s.batch_sprite.get()) return "batch sprite";
  if (w == s.action.get()) return "action";
  if (w == s.waiting.get()) return "waiting";
  // The world's root entity, which a parent query can answer.
  if (w == TGlobal::root_ent().get()) return "root";
  return "";
}

// Every field is read through a pointer, so a brush whose fields are null reads as a row of "-".
std::string BrushState(const TBrush& b) {
  return "brush[" + Val(b.no_texs) + " " + Str(b.name) + " " + Val(b.red) + " " + Val(b.green) +
         " " + Val(b.blue) + " " + Val(b.alpha) + " " + Val(b.shine) + " " + Val(b.blend) + " " +
         Val(b.fx) + "]";
}

// Several values are joined without a separator, as the code writes them.
std::string TextureState(const TTexture& t) {
  return "tex[" + Str(t.file) + " " + Val(t.flags) + Val(t.blend) + Val(t.coords) +
         Val(t.u_scale) + Val(t.v_scale) + Val(t.u_pos) + Val(t.v_pos) + Val(t.angle) + " " +
         Val(t.width) + Val(t.height) + Val(t.no_frames) + Val(t.cube_face) + Val(t.cube_mode) +
         " d" + F(t.discard) + "]";
}

// The engine brush's colour, alpha, shine, blend, fx and texture count.
std::string EngineBrushState(Brush* b) {
  // "none" when the engine object has no brush. The index arguments are used as they stand.
  if (b == nullptr) return "brush[none]";
  return "brush[" + Floats(qvBrushFloatPtr(b, 3), 5) + Val(qvBrushIntPtr(b, 8)) +
         Val(qvBrushIntPtr(b, 9)) + Val(qvBrushIntPtr(b, 1)) + "]";
}

// Names the moved entity and the target by role, and prints exists through I.
std::string ActionState(const Scene& s, const TAction& a) {
  return "action[" + Val(a.act) + " " + Val(a.endact) + " " + Val(a.lifetime) + " " +
         Val(a.rate) + " " + Val(a.a) + " " + Val(a.b) + " " + Val(a.c) + " " + Role(s, a.ent.get()) +
         " " + Role(s, a.target.get()) + " e" + I(a.exists) + "]";
}

// Missing counts read as 0, so Floats prints nothing for the arrays. The arrays are read for 3n
// coordinates and normals, 2n of each tex coord set, 4n colour values and 3t indices. For the
// scene surface, with 4 vertices and 2 triangles, that is 12, 12, 8, 8, 16 and 6 values.
std::string SurfaceState(const TSurface& s) {
  const int n = s.no_verts != nullptr ? *s.no_verts : 0;
  const int t = s.no_tris != nullptr ? *s.no_tris : 0;
  return "surf[" + I(n) + " " + I(t) + " c" + Floats(s.vert_coords, 3 * n) + " n" +
         Floats(s.vert_norm, 3 * n) + " t" + Floats(s.vert_tex_coords0, 2 * n) + " u" +
         Floats(s.vert_tex_coords1, 2 * n) + " k" + Floats(s.vert_col, 4 * n) + " i" +
         Floats(s.tris, 3 * t) + "]";
}

// Describes an entity by its wrapper fields, its engine matrix, child count, parent role and
// engine brush, and adds extras for cameras, meshes and lights. An entity whose engine object is
// gone reads only as "entity[gone]".
std::string EntityState(const Scene& s, TEntity& e) {
  Entity* engine = e.entity();
  if (engine == nullptr) return "entity[gone]";
  // The typeid name keeps two entity kinds with equal fields apart.
  std::string out = "entity[" + std::string(typeid(e).name()) + " p" + Val(e.px) + Val(e.py) +
                    Val(e.pz) + " s" + Val(e.sx) + Val(e.sy) + Val(e.sz) + " r" + Val(e.rx) +
                    Val(e.ry) + Val(e.rz) + " m" + Floats(qvEntityMatrixPtr(engine), 16) +
                    " o" + Val(e.order) + " h" + Val(e.hide) + " c" + Val(e.cull_radius) +
                    " n" + Str(e.name) + " k" + Str(e.class_name) + " a" + Val(e.anim) +
                    Val(e.anim_mode) + Val(e.anim_time) + Val(e.anim_speed) + Val(e.anim_seq) +
                    Val(e.no_seqs) + " t" + Val(e.collision_type) + " R" + Val(e.radius_x) +
                    Val(e.radius_y) + " b" + Val(e.box_x) + Val(e.box_y) + Val(e.box_z) +
                    Val(e.box_w) + Val(e.box_h) + Val(e.box_d) + " P" + Val(e.pick_mode) +
                    Val(e.obscurer) + " children" + I(qvCountChildren(engine));
  // parent is held weakly, so lock gives Null once the parent has gone, and Role then prints
  // "null".
  const Ref<TEntity> parent = e.parent.lock();
  out += " parent " + Role(s, parent.get());
  out += " " + EngineBrushState(qvEntityBrushObj(engine, 19));
  // Camera viewport, clear, range, zoom, projection and fog fields, read only for cameras.
  if (auto* c = dynamic_cast<TCamera*>(&e)) {
    out += " cam" + Val(c->vx) + Val(c->vy) + Val(c->vwidth) + Val(c->vheight) + Val(c->cls_r) +
           Val(c->cls_g) + Val(c->cls_b) + Val(c->cls_color) + Val(c->cls_zbuffer) +
           Val(c->range_near) + Val(c->range_far) + Val(c->zoom) + Val(c->proj_mode) +
           Val(c->fog_mode) + Val(c->fog_r) + Val(c->fog_g) + Val(c->fog_b) +
           Val(c->fog_range_near) + Val(c->fog_range_far);
  }
  // Meshes without an engine mesh are skipped, because the bounds and surface queries need one.
  if (auto* m = dynamic_cast<TMesh*>(&e); m != nullptr && m->mesh() != nullptr) {
    out += " mesh" + F(m->MeshWidth()) + F(m->MeshHeight()) + F(m->MeshDepth()) + " surfaces" +
           I(m->CountSurfaces());
    // Surfaces are counted from 1, which is how GetSurface is addressed here and in the rows.
    for (int i = 1; i <= m->CountSurfaces(); ++i) {
      if (Ref<TSurface> f = m->GetSurface(i)) out += " " + SurfaceState(*f);
    }
  }
  // Light type, range, colour and cone angles, read only for lights.
  if (auto* l = dynamic_cast<TLight*>(&e)) {
    out += " light" + Val(l->light_type) + Val(l->Range) + Val(l->red) + Val(l->green) +
           Val(l->blue) + Val(l->inner_ang) + Val(l->outer_ang);
  }
  return out + "]";
}

// A result as text. Objects of the scene are named by their role; new
// objects by their kind and state; pointers by what they point at.
struct Describer {
  const Scene& s;
  // int results, including the 0 that ACT gives and the 0 or 1 of the comparison rows.
  std::string operator()(int v) const { return "i" + I(v); }
  std::string operator()(float v) const { return "f" + F(v); }
  std::string operator()(const std::string& v) const { return "s'" + v + "'"; }
  // Twin scenes hold different addresses, so a pointer is named by the matrix it is, among pivot,
  // child, camera, light and the camera's projection, never by its value.
  std::string operator()(float* p) const {
    if (p == nullptr) return "ptr null";
    for (const Ref<TEntity>& e : {Ref<TEntity>(s.pivot), Ref<TEntity>(s.child),
                                  Ref<TEntity>(s.camera), Ref<TEntity>(s.light)}) {
      if (e != nullptr && e->entity() != nullptr && p == qvEntityMatrixPtr(e->entity()))
        return "ptr mat of " + Role(s, e.get());
    }
    if (s.camera != nullptr && s.camera->camera() != nullptr &&
        p == qvCameraProjMatrixPtr(s.camera->camera()))
      return "ptr proj of camera";
    return "ptr elsewhere";
  }
  template <class W>
  std::string operator()(const Ref<W>& w) const {
    const std::string role = Role(s, w.get());
    if (!role.empty()) return "obj " + role;
    // Entities are tried first. Other kinds fall through to brush, surface, texture and action,
    // and any other kind prints only its typeid name.
    if (auto e = std::dynamic_pointer_cast<TEntity>(w)) return "new " + EntityState(s, *e);
    if (auto b = std::dynamic_pointer_cast<TBrush>(w)) return "new " + BrushState(*b);
    if (auto f = std::dynamic_pointer_cast<TSurface>(w)) return "new " + SurfaceState(*f);
    if (auto t = std::dynamic_pointer_cast<TTexture>(w)) return "new " + TextureState(*t);
    if (auto a = std::dynamic_pointer_cast<TAction>(w)) return "new " + ActionState(s, *a);
    return std::string("new ") + typeid(*w).name();
  }
};

// Declared ahead because SceneState calls it before it is defined.
std::string SpecialState(const Scene& s);

// Collects the state of the whole scene as text, one entity per line, then the brush, the surface
// with its engine brush, the texture, the shadow flag, brush layer 0, both actions and the special
// entities. batch and batch_sprite print "null" until BatchSpriteOf makes them.
std::string SceneState(const Scene& s) {
  std::string out;
  for (const Ref<TEntity>& e : {Ref<TEntity>(s.pivot), Ref<TEntity>(s.child),
                                Ref<TEntity>(s.camera), Ref<TEntity>(s.light),
                                Ref<TEntity>(s.mesh), Ref<TEntity>(s.ball),
                                Ref<TEntity>(s.sprite), Ref<TEntity>(s.batch),
                                Ref<TEntity>(s.batch_sprite)}) {
    out += e != nullptr ? EntityState(s, *e) : std::string("null");
    out += "\n";
  }
  out += s.brush != nullptr ? BrushState(*s.brush) : std::string("null");
  out += "\n";
  if (s.surface != nullptr) {
    out += SurfaceState(*s.surface);
    // Only a surface with an engine object has an engine brush to read.
    if (Surface* engine = s.surface->surface()) out += EngineBrushState(qvSurfaceBrushObj(engine, 17));
  }
  out += "\n";
  if (s.texture != nullptr) out += TextureState(*s.texture);
  if (s.shadow != nullptr && s.shadow->VCreated != nullptr)
    out += " shadow built " + I(*s.shadow->VCreated);
  // Shows whether the brush's layer 0 still answers the scene's texture, or a new or Null one.
  if (s.brush != nullptr && s.brush->brush() != nullptr)
    out += " layer0 " + Role(s, s.brush->GetBrushTexture(0).get());
  // Each action's line comes after a newline, so SpecialState's own leading newline keeps the
  // sections apart.
  for (const Ref<TAction>& a : {s.action, s.waiting})
    out += "\n" + (a != nullptr ? ActionState(s, *a) : std::string("null"));
  out += SpecialState(s);
  return out;
}

// The state of the terrains and special entities that the rows change.
std::string SpecialState(const Scene& s) {
  std::string out = "\nspecial";
  if (Terrain* t = s.terrain != nullptr ? s.terrain->terrain() : nullptr)
    out += " terrain" + F(qvTerrainHeight(t, 1, 2)) + F(t->vsize);
  if (Geosphere* g = s.geosphere != nullptr ? s.geosphere->geosphere() : nullptr)
  {
    // The sum is a double so that many small heights add up without float rounding, and it is
    // printed as a float.
    double heights = 0.0;
    for (long long k = 0; k < g->GridEntries(); ++k) heights += g->HeightAt(k);
    out += " geosphere" + F(g->vsize) + F(static_cast<float>(heights));
  }
  if (s.octree != nullptr && s.octree->entity() != nullptr)
    out += " octree" + I(s.octree->CountChildren());
  if (Fluid* f = s.fluid != nullptr ? s.fluid->fluid() : nullptr)
    out += " fluid" + F(f->threshold) + I(f->field_mode) + (f->field_function != nullptr ? "f" : "-") +
           I(static_cast<int>(f->blob_list.size()));
  if (ParticleEmitter* e = s.emitter != nullptr ? s.emitter->emitter() : nullptr)
    out += " emitter" + F(e->vector_x) + F(e->vector_y) + F(e->vector_z) + I(e->rate) +
           I(e->particle_life) + F(e->particle_speed) + F(e->variance) +
           (e->particle_function != nullptr ? "f" : "-");
  if (VoxelSprite* v = s.voxel != nullptr ? s.voxel->voxel_sprite() : nullptr)
    out += " voxel" + I(v->no_materials);
  // Walks the global particle batch list, so every batch is printed, not only the scene's. The
  // twin scenes share it.
  for (ParticleBatch* b : ParticleBatch::particle_batch_list)
    out += " batch" + I(b->trail) + F(b->px) + F(b->py) + F(b->pz) + F(b->brush.red) +
           F(b->brush.alpha);
  return out;
}

// The sizes of the world's lists, engine and wrapper side.
std::vector<std::int64_t> Sizes() {
  return {qvGlobalListSize(12, 1),
          static_cast<std::int64_t>(TEntity::entity_list().size()),
          qvGlobalListSize(6, 1),
          static_cast<std::int64_t>(TCamera::camera_list().size()),
          qvGlobalListSize(25, 5),
          static_cast<std::int64_t>(TLight::light_list().size()),
          qvGlobalListSize(35, 1),
          static_cast<std::int64_t>(TPick::pick_list().size()),
          qvGlobalListSize(12, 26),
          static_cast<std::int64_t>(TBrush::brush_list().size()),
          static_cast<std::int64_t>(TEntity::Family().size()),
          static_cast<std::int64_t>(TTexture::tex_list().size()),
          static_cast<std::int64_t>(TTexture::tex_list_loaded().size()),
          qvGlobalListSize(51, 1),
          static_cast<std::int64_t>(TTerrain::terrain_list().size()),
          qvGlobalListSize(1, 1),
          static_cast<std::int64_t>(TAction::action_list().size()),
          static_cast<std::int64_t>(TAction::Family().size())};
}

// Subtracts element by element. Both vectors come from Sizes, so they have the same length. An
// entity list going from 10 to 12 gives 2.
std::vector<std::int64_t> Growth(const std::vector<std::int64_t>& a,
                                 const std::vector<std::int64_t>& b) {
  std::vector<std::int64_t> d;
  for (std::size_t i = 0; i < a.size(); ++i) d.push_back(b[i] - a[i]);
  return d;
}

// ---- The rows ---------------------------------------------------------------------------

using Call = std::function<std::string(Scene&)>;

// One command of the set and the call it must equal. The ROW, GROW and ROWX macros build rows, and
// LoadBatchTexture's row is written out in full.
struct Row {
  const char* name;
  // True for ROW and ROWX, false for GROW. The two Null tests use it to pick receiver rows and to
  // decide whether position 0 must give a neutral result.
  bool has_receiver;  // answers its neutral result for a Null receiver
  // Runs on scene a. reference runs on twin b, and both answer Describer text.
  Call command;
  Call reference;
  // The stringized argument list. SlotsOf scans it for scene members and helper calls.
  const char* args = "";  // the command's arguments as written (names the objects it takes)
};

// The engine matrices the wrapper makes stay for the whole run, held by the
// application: here, by this list.
std::vector<Ref<TMatrix>>& HeldMatrices() {
  static auto* held = new std::vector<Ref<TMatrix>>();
  return *held;
}

// Keeps a surface or texture that a row made, so that it is freed with the
// scene, and a new matrix.
template <class T>
T Keep(Scene& s, T result) {
  if constexpr (std::is_same_v<T, Ref<TSurface>>) {
    if (result != nullptr && Role(s, result.get()).empty()) s.made_surfaces.push_back(result);
  }
  if constexpr (std::is_same_v<T, Ref<TTexture>>) {
    if (result != nullptr && Role(s, result.get()).empty()) s.made_textures.push_back(result);
  }
  if constexpr (std::is_same_v<T, Ref<TMatrix>>) HeldMatrices().push_back(result);
  if constexpr (std::is_same_v<T, Ref<TAction>>) {
    if (result != nullptr && Role(s, result.get()).empty()) s.made_actions.push_back(result);
  }
  if constexpr (std::is_same_v<T, Ref<TConstraint>>) s.made_constraints.push_back(result);
  if constexpr (std::is_same_v<T, Ref<TRigidBody>>) s.made_bodies.push_back(result);
  return result;
}

// A pixel buffer as large as any texture of the scene.
std::uint8_t* Pixels() {
  // 16 × 8 × 4 × 2 = 1024 bytes, twice the 512 bytes of a 16 by 8 texture at four bytes per pixel.
  // The static buffer keeps one content for both twins.
  static std::vector<std::uint8_t> pixels(16 * 8 * 4 * 2, 0x55);
  return pixels.data();
}

// The same value is given to StringPtr and to AddressText, so the row checks that both make the
// same text of it.
const void* const kSomeAddress = reinterpret_cast<const void*>(std::uintptr_t{0x12345678});

// Every row result passes through Keep before Describer, so new objects are recorded for freeing
// before they are described.
#define DESCRIBE(s, expr) Describer{s}(Keep(s, expr))
// A command with a receiver: the command and the call it must equal.
#define ROW(cmd, args, ref) \
  Row{#cmd, true, [](Scene& s) { return DESCRIBE(s, cmd args); }, [](Scene& s) { return DESCRIBE(s, ref); }, #args}
// A command without one (type functions, world commands).
#define GROW(cmd, args, ref) \
  Row{#cmd, false, [](Scene& s) { (void)s; return DESCRIBE(s, cmd args); }, [](Scene& s) { (void)s; return DESCRIBE(s, ref); }, #args}
// A row whose command and reference are whole expressions (results that
// differ between the twins are compared as facts about each scene).
#define ROWX(cmd, command_expr, ref_expr) \
  Row{#cmd, true, [](Scene& s) { return DESCRIBE(s, command_expr); }, [](Scene& s) { return DESCRIBE(s, ref_expr); }, #command_expr}
// An action's reference: the call, then the action's result 0.
#define ACT(expr) ((expr), 0)

// A bone of the scene's cube, made on first use.
Ref<TBone> BoneOf(Scene& s) {
  // Made once, through CreateBone(nullptr) on the cube. In the Null scene there is no mesh, and
  // once complete is set nothing is made, so both answer the bone as it stands.
  if (s.bone == nullptr && !s.complete && s.mesh != nullptr) s.bone = s.mesh->CreateBone(nullptr);
  return s.bone;
}

// A batch of the scene's own (the newest batch) with one sprite in it,
// made on first use; Null in the scene of Null objects.
Ref<TBatchSprite> BatchSpriteOf(Scene& s) {
  // A Null pivot marks the scene of Null objects. There, and once complete is set, the current
  // batch sprite, possibly Null, is answered without making anything.
  if (s.pivot == nullptr || s.complete) return s.batch_sprite;
  if (s.batch_sprite == nullptr) {
    // Asks for the id after the current one so the batch is the scene's own. With current_batch at
    // 3 this makes batch 4, and the next line reads the id back.
    s.batch = TBatchSprite::CreateBatchMesh(*TBatchSprite::current_batch + 1);
    s.batch_id = *TBatchSprite::current_batch;
    s.batch_sprite = TBatchSprite::CreateBatchSprite(s.batch);
  }
  return s.batch_sprite;
}
// Called for its side effect of making the batch, then answers the mesh.
Ref<TBatchSpriteMesh> BatchMeshOf(Scene& s) {
  BatchSpriteOf(s);
  return s.batch;
}
// Called for its side effect, then answers the id read back when the batch was made.
int BatchIdOf(Scene& s) {
  BatchSpriteOf(s);
  return s.batch_id;
}
// 1 when the mesh answered is the scene batch's (LoadBatchTexture wraps it anew).
int IsSceneBatch(const Scene& s, const Ref<TBatchSpriteMesh>& mesh) {
  // Compares instances rather than wrappers, because LoadBatchTexture answers a new wrapper. The 0
  // or 1 result compares equal between the twins.
  return mesh != nullptr && s.batch != nullptr && mesh->instance == s.batch->instance ? 1 : 0;
}

// The mesh's first surface; Null without a mesh.
Ref<TSurface> FirstSurface(const Scene& s) {
  // The cube's surface 1. FreeSurface acts on it, and SlotsOf counts this helper as naming the
  // mesh.
  return s.mesh != nullptr ? s.mesh->GetSurface(1) : nullptr;
}

// Values the Use... bindings point at.
float* Floats4() {
  // Static, so the pointers handed to the Use bindings stay valid after the row returns. Both
  // twins get the same addresses and values.
  static float values[4] = {1, 2, 3, 4};
  return values;
}
int* Ints4() {
  static int values[4] = {1, 2, 3, 4};
  return values;
}

// The scene's shader program, as GL answers it; -1 without a shader.
int ProgramOf(const Scene& s) {
  // The program id differs between twins, so the GetShaderProgram row compares it against this
  // rather than printing it.
  if (s.shader == nullptr || s.shader->shader() == nullptr) return -1;
  return s.shader->GetShaderProgram();
}

// The name field of an entity wrapper; null for Null.
const char* NameField(const Ref<TEntity>& e) { return e != nullptr ? e->name : nullptr; }

// Used only by the GetSurfaceBrush reference, which runs on a full scene, so s is not checked.
Ref<TBrush> WrappedSurfaceBrush(const Ref<TSurface>& s) { return s->GetSurfaceBrush(); }

// The rows of the general set. Void calls on the reference side are wrapped in ACT, so they answer
// 0, and the command must answer the same "i0".
std::vector<Row> GeneralRows() {
  // A few references are not a plain call. StringPtr is compared with AddressText.
  // SetEngineString's reference sets the name and answers an empty string. CopyPixelRect's
  // reference is 0. SkinMesh's reference adds four trailing zeros to the six arguments the command
  // takes. Setters of global fields are compared with direct writes.
  return {
      GROW(MSAntiAlias, (0), ACT(TGlobal::MSAntiAlias(0))),
      GROW(SetGlobalSize, (640, 480), ACT((*TGlobal::width = 640, *TGlobal::height = 480))),
      GROW(GlobalWidth, (), *TGlobal::width),
      GROW(GlobalHeight, (), *TGlobal::height),
      GROW(StringPtr, (kSomeAddress), AddressText(kSomeAddress)),
      ROW(FreeBrushTextures, (s.brush), ACT(s.brush->FreeBrushTextures())),
      GROW(CopyPixelRect, (0, 0, 1, 1, 1, 1, nullptr, nullptr, 4, 0), 0),
      ROW(GetEngineString, (s.pivot, NameField(s.pivot)),
          std::string(qvEntityString(s.pivot->entity(), 24))),
      ROW(SetEngineString, (s.child, NameField(s.child), "renamed"),
          (s.child->SetString(s.child->name, "renamed"), std::string())),
      GROW(CountRenderedTriangles, (), qvCountRenderedTriangles()),
      GROW(CountRenderedVertices, (), qvCountRenderedVertices()),
      GROW(CountRenderedSurfaces, (), qvCountRenderedSurfaces()),
      ROW(BrushGLColor, (s.brush, 0.1f, 0.2f, 0.3f, 0.4f),
          ACT(qvBrushGLColor(s.brush->brush(), 0.1f, 0.2f, 0.3f, 0.4f))),
      ROW(BrushGLBlendFunc, (s.brush, GL_ONE, GL_ONE),
          ACT(qvBrushGLBlendFunc(s.brush->brush(), GL_ONE, GL_ONE))),
      ROW(CopyBrush, (s.brush), s.brush->Copy()),
      ROW(CopySurface, (s.surface), s.surface->Copy()),
      GROW(NewMatrix, (), TMatrix::NewMatrix()),
      GROW(NewQuaternion, (), TQuaternion::NewQuaternion()),
      GROW(NewVector, (), TVector::NewVector()),
      ROW(MeshCullRadius, (s.pivot, 7.5f), ACT(qvMeshCullRadius(s.pivot->entity(), 7.5f))),
      ROW(EntityScaleX, (s.child, 1), s.child->EntityScaleX(1)),
      ROW(EntityScaleY, (s.child, 1), s.child->EntityScaleY(1)),
      ROW(EntityScaleZ, (s.child, 1), s.child->EntityScaleZ(1)),
      ROW(UpdateTexCoords, (s.surface), ACT(s.surface->UpdateTexCoords())),
      ROW(CameraProjMatrixPtr, (s.camera), qvCameraProjMatrixPtr(s.camera->camera())),
      ROW(EntityMatrixPtr, (s.child), qvEntityMatrixPtr(s.child->entity())),
      ROW(AddTriangle, (s.surface, 3, 1, 0), s.surface->AddTriangle(3, 1, 0)),
      ROW(AddVertex, (s.surface, 1, 2, 3, 4, 5, 6), s.surface->AddVertex(1, 2, 3, 4, 5, 6)),
      ROW(CountMipmaps, (s.texture), s.texture->CountMipmaps()),
      ROW(AlphaDiscard, (s.texture, 0.25f), ACT(s.texture->AlphaDiscard(0.25f))),
      GROW(GlobalAnIsotropic, (4), ACT(*TTexture::anisotropy = 4)),
      ROW(TextureAnIsotropic, (s.texture, 2), ACT(qvTextureAnIsotropic(s.texture->engine(), 2))),
      ROW(TextureMultitex, (s.texture, 0.5f), ACT(qvTextureMultitex(s.texture->engine(), 0.5f))),
      GROW(NewTexture, (), TTexture::NewTexture()),
      ROW(TextureGLTexEnvi, (s.texture, GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE),
          ACT(qvTextureGLTexEnvi(s.texture->engine(), GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE))),
      ROW(TextureGLTexEnvf, (s.texture, GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f),
          ACT(qvTextureGLTexEnvf(s.texture->engine(), GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f))),
      ROW(CopyTexture, (s.texture, 4), s.texture->Copy(4)),
      ROW(TextureFlags, (s.texture, 4), ACT(s.texture->TextureFlags(4))),
      ROW(BackBufferToTex, (s.texture, 0), ACT(s.texture->BackBufferToTex(0))),
      ROW(BufferToTex, (s.texture, Pixels(), 0), ACT(s.texture->BufferToTex(Pixels(), 0))),
      ROW(CameraToTex, (s.texture, s.camera, 0), ACT(s.texture->CameraToTex(s.camera, 0))),
      ROW(DepthBufferToTex, (s.texture, s.camera), ACT(s.texture->DepthBufferToTex(s.camera))),
      ROW(TexToBuffer, (s.texture, Pixels(), 0), ACT(s.texture->TexToBuffer(Pixels(), 0))),
      ROW(PositionAnimMesh, (s.mesh, 1, 2, 3), ACT(s.mesh->PositionAnimMesh(1, 2, 3))),
      ROW(RotateAnimMesh, (s.mesh, 10, 20, 30), ACT(s.mesh->RotateAnimMesh(10, 20, 30))),
      ROW(ScaleAnimMesh, (s.mesh, 2, 2, 2), ACT(s.mesh->ScaleAnimMesh(2, 2, 2))),
      GROW(NewSprite, (), TSprite::NewSprite()),
      GROW(NewMesh, (), TMesh::NewMesh()),
      ROW(NewSurface, (s.mesh), s.mesh->NewSurface()),
      ROW(NewBone, (s.mesh), s.mesh->NewBone()),
      GROW(NewAnimationKeys, (BoneOf(s)), TAnimationKeys::NewAnimationKeys(BoneOf(s))),
      ROW(FreeSurface, (FirstSurface(s)), ACT(FirstSurface(s)->FreeSurface())),
      ROW(LightMesh, (s.mesh, 255, 128, 0, 10, 1, 2, 3), ACT(s.mesh->LightMesh(255, 128, 0, 10, 1, 2, 3))),
      GROW(CreateBone, (s.mesh, s.child), TBone::CreateBone(s.mesh, s.child)),
      GROW(CreateQuad, (s.pivot), TMesh::CreateQuad(s.pivot)),
      GROW(MeshCSG, (s.mesh, s.ball, 1), TMesh::MeshCSG(s.mesh, s.ball, 1)),
      ROW(RepeatMesh, (s.mesh, s.child), s.mesh->RepeatMesh(s.child)),
      ROW(SkinMesh, (s.mesh, 1, 0, 1, 0.5f, 2, 0.5f),
          ACT(s.mesh->SkinMesh(1, 0, 1, 0.5f, 2, 0.5f, 0, 0, 0, 0))),
      ROW(SpriteRenderMode, (s.sprite, 2), ACT(s.sprite->SpriteRenderMode(2))),
      ROW(AddMesh, (s.ball, s.mesh), ACT(s.ball->AddMesh(s.mesh))),
      GROW(CreateShaderMaterial, ("m"), TShader::CreateShaderMaterial("m")),
      GROW(CreateFragShader, (s.shader, "no-such.frag"), TShaderObject::CreateFragShader(s.shader, "no-such.frag")),
      GROW(CreateFragShaderString, (s.shader, kFragmentSource), TShaderObject::CreateFragShaderString(s.shader, kFragmentSource)),
      GROW(CreateVertShader, (s.shader, "no-such.vert"), TShaderObject::CreateVertShader(s.shader, "no-such.vert")),
      GROW(CreateVertShaderString, (s.shader, kVertexSource), TShaderObject::CreateVertShaderString(s.shader, kVertexSource)),
      ROW(LinkShader, (s.shader), s.shader->LinkShader()),
      ROW(AttachFragShader, (s.shader, s.fragment), s.fragment->AttachFragShader(s.shader)),
      ROW(AttachVertShader, (s.shader, s.vertex), s.vertex->AttachVertShader(s.shader)),
      ROW(DeleteFragShader, (s.fragment), s.fragment->DeleteFragShader()),
      ROW(DeleteVertShader, (s.vertex), s.vertex->DeleteVertShader()),
      ROW(FreeShader, (s.shader), s.shader->FreeShader()),
      ROW(FreeStencil, (s.stencil), s.stencil->FreeStencil()),
  };
}

// The rows of the standard set.
std::vector<Row> StandardRows() {
  // VectorPitch must equal the negated flat pitch. EntityInView is compared with the camera's
  // method taking child, so receiver and argument swap. Each TForm reference runs the transform
  // and answers 0 through the comma operator, so the formatted TFormedX value is dropped and only
  // the side effects are compared. The Collision and Picked queries read whatever the last update
  // or pick left.
  return {
      GROW(AmbientLight, (10, 20, 30), ACT(TGlobal::AmbientLight(10, 20, 30))),
      GROW(AntiAlias, (4), ACT(TGlobal::AntiAlias(4))),
      GROW(ClearCollisions, (), ACT(TGlobal::ClearCollisions())),
      GROW(ClearWorld, (0, 0, 0), ACT(TGlobal::ClearWorld(0, 0, 0))),
      GROW(Collisions, (1, 2, 2, 1), ACT(TGlobal::Collisions(1, 2, 2, 1))),
      GROW(RenderWorld, (), ACT(TGlobal::RenderWorld())),
      GROW(UpdateWorld, (1), ACT(TGlobal::UpdateWorld(1))),
      ROW(Animate, (s.child, 1, 0.5f, 0, 0), ACT(s.child->Animate(1, 0.5f, 0, 0))),
      ROW(Animating, (s.child), qvAnimating(s.child->entity())),
      ROW(AnimLength, (s.child), s.child->AnimLength()),
      ROW(AnimSeq, (s.child), qvAnimSeq(s.child->entity())),
      ROW(AnimTime, (s.child), s.child->AnimTime()),
      ROW(BrushAlpha, (s.brush, 0.5f), ACT(s.brush->BrushAlpha(0.5f))),
      ROW(BrushBlend, (s.brush, 3), ACT(s.brush->BrushBlend(3))),
      ROW(BrushColor, (s.brush, 1, 2, 3), ACT(s.brush->BrushColor(1, 2, 3))),
      ROW(BrushFX, (s.brush, 5), ACT(s.brush->BrushFX(5))),
      ROW(BrushShininess, (s.brush, 0.75f), ACT(s.brush->BrushShininess(0.75f))),
      ROW(BrushTexture, (s.brush, s.texture, 0, 2), ACT(s.brush->BrushTexture(s.texture, 0, 2))),
      ROW(CameraClsColor, (s.camera, 10, 20, 30), ACT(s.camera->CameraClsColor(10, 20, 30))),
      ROW(CameraClsMode, (s.camera, 0, 1), ACT(s.camera->CameraClsMode(0, 1))),
      ROW(CameraFogColor, (s.camera, 40, 50, 60), ACT(s.camera->CameraFogColor(40, 50, 60))),
      ROW(CameraFogMode, (s.camera, 1), ACT(s.camera->CameraFogMode(1))),
      ROW(CameraFogRange, (s.camera, 2, 90), ACT(s.camera->CameraFogRange(2, 90))),
      ROW(CameraPick, (s.camera, 160, 120), s.camera->CameraPick(160, 120)),
      ROW(CameraProject, (s.camera, 1, 2, 3), ACT(s.camera->CameraProject(1, 2, 3))),
      ROW(CameraProjMode, (s.camera, 2), ACT(s.camera->CameraProjMode(2))),
      ROW(CameraRange, (s.camera, 0.5f, 500), ACT(s.camera->CameraRange(0.5f, 500))),
      ROW(CameraViewport, (s.camera, 1, 2, 30, 40), ACT(s.camera->CameraViewport(1, 2, 30, 40))),
      ROW(CameraZoom, (s.camera, 1.5f), ACT(s.camera->CameraZoom(1.5f))),
      GROW(ClearTextureFilters, (), ACT(TTexture::ClearTextureFilters())),
      ROW(ClearSurface, (s.surface, 0, 1), ACT(s.surface->ClearSurface(0, 1))),
      ROW(CollisionEntity, (s.child, 1), s.child->CollisionEntity(1)),
      ROW(CollisionNX, (s.child, 1), s.child->CollisionNX(1)),
      ROW(CollisionNY, (s.child, 1), s.child->CollisionNY(1)),
      ROW(CollisionNZ, (s.child, 1), s.child->CollisionNZ(1)),
      ROW(CollisionSurface, (s.child, 1), s.child->CollisionSurface(1)),
      ROW(CollisionTime, (s.child, 1), s.child->CollisionTime(1)),
      ROW(CollisionTriangle, (s.child, 1), s.child->CollisionTriangle(1)),
      ROW(CollisionX, (s.child, 1), s.child->CollisionX(1)),
      ROW(CollisionY, (s.child, 1), s.child->CollisionY(1)),
      ROW(CollisionZ, (s.child, 1), s.child->CollisionZ(1)),
      ROW(CopyEntity, (s.pivot, s.camera), s.pivot->CopyEntity(s.camera)),
      ROW(CopyMesh, (s.mesh, s.child), s.mesh->CopyMesh(s.child)),
      ROW(CountSurfaces, (s.mesh), s.mesh->CountSurfaces()),
      GROW(CreateCone, (6, 1, s.child), TMesh::CreateCone(6, 1, s.child)),
      GROW(CreateCube, (s.child), TMesh::CreateCube(s.child)),
      GROW(CreateCylinder, (6, 0, s.child), TMesh::CreateCylinder(6, 0, s.child)),
      GROW(CreateMesh, (s.child), TMesh::CreateMesh(s.child)),
      GROW(CreateSphere, (5, s.child), TMesh::CreateSphere(5, s.child)),
      GROW(CreateSprite, (s.child), TSprite::CreateSprite(s.child)),
      GROW(CreateSurface, (s.mesh, s.brush), TSurface::CreateSurface(s.mesh, s.brush)),
      ROW(FindSurface, (s.mesh, s.brush), s.mesh->FindSurface(s.brush)),
      ROW(FitMesh, (s.mesh, 1, 2, 3, 4, 5, 6, 1), ACT(s.mesh->FitMesh(1, 2, 3, 4, 5, 6, 1))),
      ROW(FlipMesh, (s.mesh), ACT(s.mesh->FlipMesh())),
      ROW(GetSurface, (s.mesh, 1), s.mesh->GetSurface(1)),
      ROW(HandleSprite, (s.sprite, 0.5f, -0.5f), ACT(s.sprite->HandleSprite(0.5f, -0.5f))),
      GROW(LoadSprite, ("no-such-file.png", 1, s.child), TSprite::LoadSprite("no-such-file.png", 1, s.child)),
      ROW(MeshDepth, (s.mesh), s.mesh->MeshDepth()),
      ROW(MeshHeight, (s.mesh), s.mesh->MeshHeight()),
      ROW(MeshWidth, (s.mesh), s.mesh->MeshWidth()),
      ROW(PaintMesh, (s.mesh, s.brush), ACT(s.mesh->PaintMesh(s.brush))),
      ROW(PositionMesh, (s.mesh, 1, 2, 3), ACT(s.mesh->PositionMesh(1, 2, 3))),
      ROW(RotateMesh, (s.mesh, 10, 20, 30), ACT(s.mesh->RotateMesh(10, 20, 30))),
      ROW(RotateSprite, (s.sprite, 30), ACT(s.sprite->RotateSprite(30))),
      ROW(ScaleMesh, (s.mesh, 2, 3, 4), ACT(s.mesh->ScaleMesh(2, 3, 4))),
      ROW(ScaleSprite, (s.sprite, 2, 3), ACT(s.sprite->ScaleSprite(2, 3))),
      ROW(SpriteViewMode, (s.sprite, 2), ACT(s.sprite->SpriteViewMode(2))),
      ROW(UpdateNormals, (s.mesh), ACT(s.mesh->UpdateNormals())),
      ROW(CountChildren, (s.pivot), s.pivot->CountChildren()),
      ROW(CountCollisions, (s.child), s.child->CountCollisions()),
      ROW(CountTriangles, (s.surface), s.surface->CountTriangles()),
      ROW(CountVertices, (s.surface), s.surface->CountVertices()),
      GROW(CreateBrush, (1, 2, 3), TBrush::CreateBrush(1, 2, 3)),
      GROW(CreateCamera, (s.child), TCamera::CreateCamera(s.child)),
      GROW(CreateLight, (3, s.child), TLight::CreateLight(3, s.child)),
      GROW(CreatePivot, (s.child), TPivot::CreatePivot(s.child)),
      GROW(CreateTexture, (8, 4, 1, 2), TTexture::CreateTexture(8, 4, 1, 2)),
      ROW(DeltaPitch, (s.child, s.camera), s.child->DeltaPitch(s.camera)),
      ROW(DeltaYaw, (s.child, s.camera), s.child->DeltaYaw(s.camera)),
      ROW(EntityAlpha, (s.pivot, 0.25f), ACT(s.pivot->EntityAlpha(0.25f))),
      ROW(EntityBlend, (s.pivot, 3), ACT(s.pivot->EntityBlend(3))),
      ROW(EntityBox, (s.child, 1, 2, 3, 4, 5, 6), ACT(s.child->EntityBox(1, 2, 3, 4, 5, 6))),
      ROW(EntityClass, (s.camera), s.camera->EntityClass()),
      ROW(EntityCollided, (s.child, 2), s.child->EntityCollided(2)),
      ROW(EntityColor, (s.pivot, 10, 20, 30), ACT(s.pivot->EntityColor(10, 20, 30))),
      ROW(EntityDistance, (s.child, s.camera), s.child->EntityDistance(s.camera)),
      ROW(EntityFX, (s.pivot, 17), ACT(s.pivot->EntityFX(17))),
      ROW(EntityInView, (s.child, s.camera), s.camera->EntityInView(s.child)),
      ROW(EntityName, (s.child), s.child->EntityName()),
      ROW(EntityOrder, (s.child, 2), ACT(s.child->EntityOrder(2))),
      ROW(EntityParent, (s.child, s.camera, 1), ACT(s.child->EntityParent(s.camera, 1))),
      ROW(EntityPick, (s.camera, 100), s.camera->EntityPick(100)),
      ROW(EntityPickMode, (s.child, 1, 1), ACT(s.child->EntityPickMode(1, 1))),
      ROW(EntityPitch, (s.child, 1), s.child->EntityPitch(1)),
      ROW(EntityRadius, (s.child, 2, 3), ACT(s.child->EntityRadius(2, 3))),
      ROW(EntityRoll, (s.child, 1), s.child->EntityRoll(1)),
      ROW(EntityShininess, (s.pivot, 0.6f), ACT(s.pivot->EntityShininess(0.6f))),
      ROW(EntityTexture, (s.pivot, s.texture, 0, 1), ACT(s.pivot->EntityTexture(s.texture, 0, 1))),
      ROW(EntityType, (s.child, -4, 0), ACT(s.child->EntityType(-4, 0))),
      GROW(EntityVisible, (s.child, s.camera), TPick::EntityVisible(s.child, s.camera)),
      ROW(EntityX, (s.child, 1), s.child->EntityX(1)),
      ROW(EntityY, (s.child, 1), s.child->EntityY(1)),
      ROW(EntityYaw, (s.child, 1), s.child->EntityYaw(1)),
      ROW(EntityZ, (s.child, 1), s.child->EntityZ(1)),
      ROW(ExtractAnimSeq, (s.child, 1, 5, 0), s.child->ExtractAnimSeq(1, 5, 0)),
      ROW(FindChild, (s.pivot, "child"), s.pivot->FindChild("child")),
      ROW(FreeBrush, (s.brush), ACT(s.brush->FreeBrush())),
      ROW(FreeEntity, (s.child), ACT(s.child->FreeEntity())),
      ROW(FreeTexture, (s.texture), ACT(s.texture->FreeTexture())),
      ROW(GetChild, (s.pivot, 1), s.pivot->GetChild(1)),
      ROW(GetEntityBrush, (s.pivot), s.pivot->GetEntityBrush()),
      ROW(GetEntityType, (s.child), s.child->GetEntityType()),
      ROW(GetMatElement, (s.child, 3, 1), s.child->GetMatElement(3, 1)),
      ROW(GetBrushTexture, (s.brush, 0), s.brush->GetBrushTexture(0)),
      ROW(GetParent, (s.child), s.child->GetParent()),
      ROW(GetSurfaceBrush, (s.surface), WrappedSurfaceBrush(s.surface)),
      ROW(HideEntity, (s.child), ACT(s.child->HideEntity())),
      GROW(LoadAnimTexture, ("no-such-strip.png", 1, 8, 8, 0, 2, nullptr),
           TTexture::LoadAnimTexture("no-such-strip.png", 1, 8, 8, 0, 2, nullptr)),
      GROW(LoadTexture, ("no-such-file.png", 1, nullptr), TTexture::LoadTexture("no-such-file.png", 1, nullptr)),
      ROW(LightColor, (s.light, 255, 128, 0), ACT(s.light->LightColor(255, 128, 0))),
      ROW(LightConeAngles, (s.light, 10, 40), ACT(s.light->LightConeAngles(10, 40))),
      ROW(LightRange, (s.light, 25), ACT(s.light->LightRange(25))),
      GROW(LinePick, (0, 0, -20, 0, 0, 40, 1), TPick::LinePick(0, 0, -20, 0, 0, 40, 1)),
      GROW(LoadBrush, ("no-such-file.png", 1, 1, 1), TBrush::LoadBrush("no-such-file.png", 1, 1, 1)),
      ROW(MoveEntity, (s.child, 1, 2, 3), ACT(s.child->MoveEntity(1, 2, 3))),
      ROW(NameEntity, (s.child, "other"), ACT(s.child->NameEntity("other"))),
      ROW(PaintEntity, (s.pivot, s.brush), ACT(s.pivot->PaintEntity(s.brush))),
      ROW(PaintSurface, (s.surface, s.brush), ACT(s.surface->PaintSurface(s.brush))),
      GROW(PickedEntity, (), TPick::PickedEntity()),
      GROW(PickedNX, (), TPick::PickedNX()),
      GROW(PickedNY, (), TPick::PickedNY()),
      GROW(PickedNZ, (), TPick::PickedNZ()),
      GROW(PickedSurface, (), TPick::PickedSurface()),
      GROW(PickedTime, (), TPick::PickedTime()),
      GROW(PickedTriangle, (), TPick::PickedTriangle()),
      GROW(PickedX, (), TPick::PickedX()),
      GROW(PickedY, (), TPick::PickedY()),
      GROW(PickedZ, (), TPick::PickedZ()),
      ROW(PointEntity, (s.child, s.camera, 10), ACT(s.child->PointEntity(s.camera, 10))),
      ROW(PositionEntity, (s.child, 7, 8, 9, 1), ACT(s.child->PositionEntity(7, 8, 9, 1))),
      ROW(PositionTexture, (s.texture, 0.25f, 0.5f), ACT(s.texture->PositionTexture(0.25f, 0.5f))),
      GROW(ProjectedX, (), qvProjectedX()),
      GROW(ProjectedY, (), qvProjectedY()),
      GROW(ProjectedZ, (), qvProjectedZ()),
      ROW(ResetEntity, (s.child), ACT(s.child->ResetEntity())),
      ROW(RotateEntity, (s.child, 1, 2, 3, 1), ACT(s.child->RotateEntity(1, 2, 3, 1))),
      ROW(RotateTexture, (s.texture, 30), ACT(s.texture->RotateTexture(30))),
      ROW(ScaleEntity, (s.child, 2, 3, 4, 1), ACT(s.child->ScaleEntity(2, 3, 4, 1))),
      ROW(ScaleTexture, (s.texture, 2, 3), ACT(s.texture->ScaleTexture(2, 3))),
      ROW(SetCubeFace, (s.texture, 3), ACT(qvSetCubeFace(s.texture->engine(), 3))),
      ROW(SetCubeMode, (s.texture, 2), ACT(qvSetCubeMode(s.texture->engine(), 2))),
      ROW(SetAnimTime, (s.child, 2, 0), ACT(s.child->SetAnimTime(2, 0))),
      ROW(ShowEntity, (s.camera), ACT(s.camera->ShowEntity())),
      ROW(TextureBlend, (s.texture, 3), ACT(s.texture->TextureBlend(3))),
      ROW(TextureCoords, (s.texture, 1), ACT(s.texture->TextureCoords(1))),
      GROW(TextureFilter, ("grass", 4), ACT(TTexture::TextureFilter("grass", 4))),
      ROW(TextureHeight, (s.texture), qvTextureHeight(s.texture->engine())),
      ROW(TextureName, (s.texture), s.texture->TextureName()),
      ROW(TextureWidth, (s.texture), qvTextureWidth(s.texture->engine())),
      GROW(TFormedX, (), TEntity::TFormedX()),
      GROW(TFormedY, (), TEntity::TFormedY()),
      GROW(TFormedZ, (), TEntity::TFormedZ()),
      GROW(TFormNormal, (0, 1, 0, s.child, s.pivot),
           (TEntity::TFormNormal(0, 1, 0, s.child, s.pivot), F(TEntity::TFormedX()), 0)),
      GROW(TFormPoint, (1, 2, 3, s.child, nullptr),
           (TEntity::TFormPoint(1, 2, 3, s.child, nullptr), F(TEntity::TFormedX()), 0)),
      GROW(TFormVector, (1, 0, 0, nullptr, s.child),
           (TEntity::TFormVector(1, 0, 0, nullptr, s.child), F(TEntity::TFormedX()), 0)),
      ROW(TranslateEntity, (s.child, 1, 2, 3, 1), ACT(s.child->TranslateEntity(1, 2, 3, 1))),
      ROW(TriangleVertex, (s.surface, 1, 2), s.surface->TriangleVertex(1, 2)),
      ROW(TurnEntity, (s.child, 5, 6, 7, 1), ACT(s.child->TurnEntity(5, 6, 7, 1))),
      GROW(VectorPitch, (1, 2, 3), 0.0f - qvVectorPitch(1, 2, 3)),
      GROW(VectorYaw, (1, 2, 3), qvVectorYaw(1, 2, 3)),
      ROW(VertexAlpha, (s.surface, 3), s.surface->VertexAlpha(3)),
      ROW(VertexBlue, (s.surface, 3), s.surface->VertexBlue(3)),
      ROW(VertexColor, (s.surface, 1, 9, 8, 7, 0.5f), ACT(s.surface->VertexColor(1, 9, 8, 7, 0.5f))),
      ROW(VertexCoords, (s.surface, 2, 4, 5, 6), ACT(s.surface->VertexCoords(2, 4, 5, 6))),
      ROW(VertexGreen, (s.surface, 2), s.surface->VertexGreen(2)),
      ROW(VertexNormal, (s.surface, 0, 1, 0, 0), ACT(s.surface->VertexNormal(0, 1, 0, 0))),
      ROW(VertexNX, (s.surface, 2), s.surface->VertexNX(2)),
      ROW(VertexNY, (s.surface, 2), s.surface->VertexNY(2)),
      ROW(VertexNZ, (s.surface, 2), s.surface->VertexNZ(2)),
      ROW(VertexRed, (s.surface, 2), s.surface->VertexRed(2)),
      ROW(VertexTexCoords, (s.surface, 3, 0.7f, 0.8f, 0.9f, 1),
          ACT(s.surface->VertexTexCoords(3, 0.7f, 0.8f, 0.9f, 1))),
      ROW(VertexU, (s.surface, 3, 1), s.surface->VertexU(3, 1)),
      ROW(VertexV, (s.surface, 3, 1), s.surface->VertexV(3, 1)),
      ROW(VertexW, (s.surface, 3, 1), s.surface->VertexW(3, 1)),
      ROW(VertexX, (s.surface, 2), s.surface->VertexX(2)),
      ROW(VertexY, (s.surface, 2), s.surface->VertexY(2)),
      ROW(VertexZ, (s.surface, 3), s.surface->VertexZ(3)),
      GROW(Wireframe, (1), ACT(qvWireframe(1))),
  };
}

// The extended commands of animation, planes, post effects, shaders, shadows, stencils and batch
// sprites.
std::vector<Row> ExtendedRows() {
  // GetShaderProgram compares facts, not ids: each side answers whether its program equals
  // ProgramOf of its own scene, so both give "i1" when they agree. AmbientShader's reference
  // stores the shader in TGlobal first. LoadBatchTexture is reduced to IsSceneBatch's 0 or 1. The
  // batch rows make the scene's batch on first use through the helpers.
  return {
      ROW(AddAnimSeq, (s.child, 12), s.child->AddAnimSeq(12)),
      ROW(AlignToVector, (s.child, 1, 1, 0, 2, 1), ACT(s.child->AlignToVector(1, 1, 0, 2, 1.0f))),
      ROW(LoadAnimSeq, (s.child, "no-such-file.b3d"), s.child->LoadAnimSeq("no-such-file.b3d")),
      ROW(SetAnimKey, (s.child, 1, 1, 1, 0), s.child->SetAnimKey(1, 1, 1, 0)),
      GROW(CreatePlane, (4, s.child), TMesh::CreatePlane(4, s.child)),
      ROW(MeshesIntersect, (s.mesh, s.ball), s.mesh->MeshesIntersect(s.ball)),
      GROW(CreatePostFX, (s.camera, 3), TPostFX::CreatePostFX(s.camera, 3)),
      ROW(AddRenderTarget, (s.fx, 0, 1, 1, 8, 1.0f), s.fx->AddRenderTarget(0, 1, 1, 8, 1.0f)),
      ROW(PostFXShader, (s.fx, 1, s.shader), s.fx->PostFXShader(1, s.shader)),
      ROW(PostFXShaderPass, (s.fx, 1, "pass", 2), s.fx->PostFXShaderPass(1, "pass", 2)),
      ROW(PostFXBuffer, (s.fx, 1, 0, 1, 0), s.fx->PostFXBuffer(1, 0, 1, 0)),
      ROW(PostFXTexture, (s.fx, 1, s.texture, 1, 0), s.fx->PostFXTexture(1, s.texture, 1, 0)),
      ROW(PostFXFunction, (s.fx, 1, nullptr), s.fx->PostFXFunction(1, nullptr)),
      GROW(LoadShader, ("x", "no-such.vert", "no-such.frag"), TShader::LoadShader("x", "no-such.vert", "no-such.frag")),
      GROW(CreateShader, ("y", kVertexSource, kFragmentSource), TShader::CreateShader("y", kVertexSource, kFragmentSource)),
      GROW(LoadShaderVGF, ("x", "no-such.vert", "no-such.geom", "no-such.frag"), TShader::LoadShaderVGF("x", "no-such.vert", "no-such.geom", "no-such.frag")),
      GROW(CreateShaderVGF, ("z", kVertexSource, "", kFragmentSource), TShader::CreateShaderVGF("z", kVertexSource, "", kFragmentSource)),
      ROW(ShadeSurface, (s.surface, s.shader), ACT(qvShadeSurface(s.surface->surface(), s.shader->shader()))),
      ROW(ShadeMesh, (s.mesh, s.shader), ACT(qvShadeMesh(s.mesh->mesh(), s.shader->shader()))),
      ROW(ShadeEntity, (s.mesh, s.shader), ACT(qvShadeEntity(s.mesh->entity(), s.shader->shader()))),
      ROW(ShaderTexture, (s.shader, s.texture, "tex", 1), s.shader->ShaderTexture(s.texture, "tex", 1)),
      ROW(SetFloat, (s.shader, "f", 0.5f), ACT(s.shader->SetFloat("f", 0.5f))),
      ROW(SetFloat2, (s.shader, "f", 1, 2), ACT(s.shader->SetFloat2("f", 1, 2))),
      ROW(SetFloat3, (s.shader, "f", 1, 2, 3), ACT(s.shader->SetFloat3("f", 1, 2, 3))),
      ROW(SetFloat4, (s.shader, "f", 1, 2, 3, 4), ACT(s.shader->SetFloat4("f", 1, 2, 3, 4))),
      ROW(UseFloat, (s.shader, "f", Floats4()), ACT(s.shader->UseFloat("f", Floats4()))),
      ROW(UseFloat2, (s.shader, "f", Floats4(), Floats4() + 1), ACT(s.shader->UseFloat2("f", Floats4(), Floats4() + 1))),
      ROW(UseFloat3, (s.shader, "f", Floats4(), Floats4() + 1, Floats4() + 2), ACT(s.shader->UseFloat3("f", Floats4(), Floats4() + 1, Floats4() + 2))),
      ROW(UseFloat4, (s.shader, "f", Floats4(), Floats4() + 1, Floats4() + 2, Floats4() + 3), ACT(s.shader->UseFloat4("f", Floats4(), Floats4() + 1, Floats4() + 2, Floats4() + 3))),
      ROW(SetInteger, (s.shader, "i", 1), ACT(s.shader->SetInteger("i", 1))),
      ROW(SetInteger2, (s.shader, "i", 1, 2), ACT(s.shader->SetInteger2("i", 1, 2))),
      ROW(SetInteger3, (s.shader, "i", 1, 2, 3), ACT(s.shader->SetInteger3("i", 1, 2, 3))),
      ROW(SetInteger4, (s.shader, "i", 1, 2, 3, 4), ACT(s.shader->SetInteger4("i", 1, 2, 3, 4))),
      ROW(UseInteger, (s.shader, "i", Ints4()), ACT(s.shader->UseInteger("i", Ints4()))),
      ROW(UseInteger2, (s.shader, "i", Ints4(), Ints4() + 1), ACT(s.shader->UseInteger2("i", Ints4(), Ints4() + 1))),
      ROW(UseInteger3, (s.shader, "i", Ints4(), Ints4() + 1, Ints4() + 2), ACT(s.shader->UseInteger3("i", Ints4(), Ints4() + 1, Ints4() + 2))),
      ROW(UseInteger4, (s.shader, "i", Ints4(), Ints4() + 1, Ints4() + 2, Ints4() + 3), ACT(s.shader->UseInteger4("i", Ints4(), Ints4() + 1, Ints4() + 2, Ints4() + 3))),
      ROW(UseSurface, (s.shader, "surf", s.surface, 1), ACT(s.shader->UseSurface("surf", s.surface, 1))),
      ROW(UseMatrix, (s.shader, "m", 1), ACT(s.shader->UseMatrix("m", 1))),
      ROW(ShaderMaterial, (s.shader, nullptr, "mat", 1), ACT(s.shader->ShaderMaterial(nullptr, "mat", 1))),
      ROW(AmbientShader, (s.shader), ACT((TGlobal::ambient_shader() = s.shader, s.shader->AmbientShader()))),
      ROW(UseEntity, (s.shader, "e", s.pivot, 1), ACT(s.shader->UseEntity("e", s.pivot, 1))),
      ROW(ShaderFunction, (s.shader, nullptr, nullptr), ACT(s.shader->ShaderFunction(nullptr, nullptr))),
      ROWX(GetShaderProgram, (GetShaderProgram(s.shader) == ProgramOf(s)),
           (s.shader->GetShaderProgram() == ProgramOf(s))),
      GROW(LoadMaterial, ("no-such-strip.png", 1, 8, 8, 0, 2),
           TMaterial::LoadMaterial("no-such-strip.png", 1, 8, 8, 0, 2)),
      GROW(CreateShadow, (s.ball, 1), TShadowObject::CreateShadow(s.ball, 1)),
      ROW(FreeShadow, (s.shadow), s.shadow->FreeShadow()),
      ROW(ResetShadow, (s.shadow), ACT(s.shadow->ResetShadow())),
      GROW(ShadowColor, (10, 20, 30, 40), ACT(qvShadowColor(10, 20, 30, 40))),
      GROW(CreateStencil, (), TStencil::CreateStencil()),
      ROW(StencilAlpha, (s.stencil, 0.5f), ACT(s.stencil->StencilAlpha(0.5f))),
      ROW(StencilClsColor, (s.stencil, 1, 2, 3), ACT(s.stencil->StencilClsColor(1, 2, 3))),
      ROW(StencilClsMode, (s.stencil, 0, 1), ACT(s.stencil->StencilClsMode(0, 1))),
      ROW(StencilMesh, (s.stencil, s.ball, 1), ACT(s.stencil->StencilMesh(s.ball, 1))),
      ROW(StencilMode, (s.stencil, 1, 2), ACT(s.stencil->StencilMode(1, 2))),
      GROW(UseStencil, (s.stencil), ACT(qvUseStencil(s.stencil->stencil()))),
      GROW(BatchSpriteParent, (BatchIdOf(s), s.pivot, 0),
           ACT(TBatchSprite::BatchSpriteParent(BatchIdOf(s), s.pivot, 0))),
      GROW(BatchSpriteEntity, (BatchSpriteOf(s)), TBatchSprite::BatchSpriteEntity(BatchSpriteOf(s))),
      ROW(BatchSpriteOrigin, (BatchSpriteOf(s), 1, 2, 3), ACT(BatchSpriteOf(s)->BatchSpriteOrigin(1, 2, 3))),
      GROW(CreateBatchSprite, (BatchMeshOf(s)), TBatchSprite::CreateBatchSprite(BatchMeshOf(s))),
      Row{"LoadBatchTexture", false,
          [](Scene& s) { return DESCRIBE(s, IsSceneBatch(s, LoadBatchTexture("no-such-batch.png", 1, BatchIdOf(s)))); },
          [](Scene& s) { return DESCRIBE(s, IsSceneBatch(s, TBatchSprite::LoadBatchTexture("no-such-batch.png", 1, BatchIdOf(s)))); },
          "BatchIdOf(s)"},
  };
}

// Values the fluid rows hand over.
float* FluidGrid() {
  // Eight values, one for each point of the 2 by 2 by 2 grid that the FluidArray row passes.
  // Static, so the pointer outlives the row.
  static float grid[8] = {0, 1, 0, 1, 1, 0, 1, 0};
  return grid;
}
// A field that is 1 everywhere, handed over by the FluidFunction row. Only whether a function is
// set shows in SpecialState.
float FieldOne(float, float, float) { return 1.0f; }
// Answers the life it is given, as the particle function for EmitterParticleFunction.
int KeepParticle(Entity*, int life) { return life; }

// The terrain, fluid, geosphere, octree, particle and voxel rows. Their effects are read back by
// SpecialState.
std::vector<Row> TerrainSpecialRows() {
  // The particle rows call the flat functions on the sprite's engine entity. AddSpecialEntities
  // made the sprite's particle batch beforehand, so command and reference find the same batch.
  return {
      GROW(CreateTerrain, (4, s.child), TTerrain::CreateTerrain(4, s.child)),
      GROW(LoadTerrain, ("no-such-map.png", s.child), TTerrain::LoadTerrain("no-such-map.png", s.child)),
      ROW(ModifyTerrain, (s.terrain, 1, 2, 0.5f), ACT(s.terrain->ModifyTerrain(1, 2, 0.5f))),
      ROW(TerrainHeight, (s.terrain, 1, 2), s.terrain->TerrainHeight(1, 2)),
      ROW(TerrainX, (s.terrain, 1, 2, 3), s.terrain->TerrainX(1, 2, 3)),
      ROW(TerrainY, (s.terrain, 1, 2, 3), s.terrain->TerrainY(1, 2, 3)),
      ROW(TerrainZ, (s.terrain, 1, 2, 3), s.terrain->TerrainZ(1, 2, 3)),
      GROW(CreateBlob, (s.fluid, 2.0f, s.child), TBlob::CreateBlob(s.fluid, 2.0f, s.child)),
      GROW(CreateFluid, (), TFluid::CreateFluid()),
      ROW(FluidArray, (s.fluid, FluidGrid(), 2, 2, 2), ACT(s.fluid->FluidArray(FluidGrid(), 2, 2, 2))),
      ROW(FluidFunction, (s.fluid, &FieldOne), ACT(s.fluid->FluidFunction(&FieldOne))),
      ROW(FluidThreshold, (s.fluid, 0.25f), ACT(qvFluidThreshold(s.fluid->fluid(), 0.25f))),
      GROW(CreateGeosphere, (8, s.child), TGeosphere::CreateGeosphere(8, s.child)),
      ROW(GeosphereHeight, (s.geosphere, 2.0f), ACT(qvGeosphereHeight(s.geosphere->geosphere(), 2.0f))),
      GROW(LoadGeosphere, ("no-such-map.png", s.child), TGeosphere::LoadGeosphere("no-such-map.png", s.child)),
      ROW(ModifyGeosphere, (s.geosphere, 1, 1, 0.5f), ACT(s.geosphere->ModifyGeosphere(1, 1, 0.5f))),
      GROW(CreateOcTree, (8, 8, 8, s.child), TOcTree::CreateOcTree(8, 8, 8, s.child)),
      ROW(OctreeBlock, (s.octree, s.ball, 1, 1, 1, 1, 0, 50), ACT(s.octree->OctreeBlock(s.ball, 1, 1, 1, 1, 0, 50))),
      ROW(OctreeMesh, (s.octree, s.ball, 1, 1, 1, 1, 0, 50), ACT(s.octree->OctreeMesh(s.ball, 1, 1, 1, 1, 0, 50))),
      GROW(CreateParticleEmitter, (s.sprite, s.child), TParticleEmitter::CreateParticleEmitter(s.sprite, s.child)),
      ROW(EmitterVector, (s.emitter, 1, 2, 3), ACT(s.emitter->EmitterVector(1, 2, 3))),
      ROW(EmitterRate, (s.emitter, 0.25f), ACT(s.emitter->EmitterRate(0.25f))),
      ROW(EmitterParticleLife, (s.emitter, 30), ACT(s.emitter->EmitterParticleLife(30))),
      ROW(EmitterParticleFunction, (s.emitter, &KeepParticle), ACT(s.emitter->EmitterParticleFunction(&KeepParticle))),
      ROW(EmitterParticleSpeed, (s.emitter, 0.5f), ACT(s.emitter->EmitterParticleSpeed(0.5f))),
      ROW(EmitterVariance, (s.emitter, 0.75f), ACT(s.emitter->EmitterVariance(0.75f))),
      ROW(ParticleColor, (s.sprite, 255, 0, 51, 0.5f), ACT(qvParticleColor(s.sprite->entity(), 255, 0, 51, 0.5f))),
      ROW(ParticleVector, (s.sprite, 1, 2, 3), ACT(qvParticleVector(s.sprite->entity(), 1, 2, 3))),
      ROW(ParticleTrail, (s.sprite, 3), ACT(qvParticleTrail(s.sprite->entity(), 3))),
      GROW(CreateVoxelSprite, (3, s.child), TVoxelSprite::CreateVoxelSprite(3, s.child)),
      ROW(VoxelSpriteMaterial, (s.voxel, nullptr), ACT(s.voxel->VoxelSpriteMaterial(nullptr))),
  };
}

// The action and physics rows.
std::vector<Row> ActionRows() {
  // The action references wrap the flat call's result with TAction::Wrap, and Keep records any new
  // action for FreeScene. CreateConstraint and CreateRigidBody results are recorded even when Null
  // and freed through the flat layer.
  return {
      ROW(ActionMoveBy, (s.child, 1, 2, 3, 0.5f), TAction::Wrap(qvActionMoveBy(s.child->entity(), 1, 2, 3, 0.5f))),
      ROW(ActionTurnBy, (s.child, 10, 20, 30, 2), TAction::Wrap(qvActionTurnBy(s.child->entity(), 10, 20, 30, 2))),
      ROW(ActionVector, (s.child, 4, 5, 6), TAction::Wrap(qvActionVector(s.child->entity(), 4, 5, 6))),
      ROW(ActionMoveTo, (s.child, 7, 8, 9, 1), TAction::Wrap(qvActionMoveTo(s.child->entity(), 7, 8, 9, 1))),
      ROW(ActionTurnTo, (s.child, 0, 90, 0, 3), TAction::Wrap(qvActionTurnTo(s.child->entity(), 0, 90, 0, 3))),
      ROW(ActionScaleTo, (s.child, 2, 2, 2, 0.1f), TAction::Wrap(qvActionScaleTo(s.child->entity(), 2, 2, 2, 0.1f))),
      ROW(ActionFadeTo, (s.mesh, 0.5f, 0.1f), TAction::Wrap(qvActionFadeTo(s.mesh->entity(), 0.5f, 0.1f))),
      ROW(ActionTintTo, (s.mesh, 255, 0, 64, 5), TAction::Wrap(qvActionTintTo(s.mesh->entity(), 255, 0, 64, 5))),
      ROW(ActionTrackByPoint, (s.child, s.camera, 0, 1, -2, 0.25f),
          TAction::Wrap(qvActionTrackByPoint(s.child->entity(), s.camera->entity(), 0, 1, -2, 0.25f))),
      ROW(ActionTrackByDistance, (s.child, s.camera, 3, 0.5f),
          TAction::Wrap(qvActionTrackByDistance(s.child->entity(), s.camera->entity(), 3, 0.5f))),
      ROW(ActionNewtonian, (s.child, 0.9f), TAction::Wrap(qvActionNewtonian(s.child->entity(), 0.9f))),
      ROW(AppendAction, (s.action, s.waiting), ACT(s.action->AppendAction(s.waiting))),
      ROW(FreeAction, (s.action), ACT(s.action->FreeAction())),
      ROW(EndAction, (s.action), ACT(s.action->EndAction())),
      GROW(CreateConstraint, (s.pivot, s.child, 2), TConstraint::CreateConstraint(s.pivot, s.child, 2)),
      GROW(CreateRigidBody, (s.pivot, s.child, s.camera, s.light, s.mesh),
           TRigidBody::CreateRigidBody(s.pivot, s.child, s.camera, s.light, s.mesh)),
  };
}

// Concatenates the sets in a fixed order: general, standard, extended, terrain and special, then
// actions. The 368 rows run in that order.
std::vector<Row> AllRows() {
  std::vector<Row> all = GeneralRows();
  // Each part is a function pointer, called once for a fresh vector.
  for (auto* part : {&StandardRows, &ExtendedRows, &TerrainSpecialRows, &ActionRows}) {
    std::vector<Row> more = (*part)();
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}


// ---- Objects in argument positions ----------------------------------------------------------

// An object of the scene that commands take as an argument: how to read it
// and how to make it Null.
struct Slot {
  // The Scene member's name, matched against the names SlotsOf finds in a row's arguments.
  const char* name;
  // Answers the member upcast to Wrapper, Null when it is unset.
  std::function<Ref<Wrapper>(const Scene&)> get;
  // Resets the member in the given scene only, and leaves copies of the scene untouched.
  std::function<void(Scene&)> clear;
};

// One slot for the given Scene member. Its name is the member's spelling, which is what follows
// "s." in a row's arguments.
#define SLOT(member) \
  Slot{#member, [](const Scene& s) -> Ref<Wrapper> { return s.member; }, [](Scene& s) { s.member.reset(); }}

// The 28 Scene members that rows take as arguments. The vectors of made objects and batch_id are
// not among them. Built once, since the list is static.
const std::vector<Slot>& Slots() {
  static const std::vector<Slot> slots = {
      SLOT(pivot), SLOT(child), SLOT(camera), SLOT(light), SLOT(brush), SLOT(surface),
      SLOT(texture), SLOT(mesh), SLOT(ball), SLOT(sprite), SLOT(bone), SLOT(shader),
      SLOT(vertex), SLOT(fragment), SLOT(stencil), SLOT(fx), SLOT(shadow), SLOT(batch),
      SLOT(batch_sprite), SLOT(action), SLOT(waiting), SLOT(terrain), SLOT(geosphere),
      SLOT(octree), SLOT(fluid), SLOT(blob), SLOT(emitter), SLOT(voxel)};
  return slots;
}

// The scene objects a row's command takes, in the order the arguments name
// them (the helpers that make an object name it too); each once.
std::vector<const Slot*> SlotsOf(const Row& row) {
  const std::string text = row.args != nullptr ? row.args : "";
  // Helpers count as the member they make or read. FirstSurface counts as mesh because its surface
  // comes from the cube.
  const std::pair<const char*, const char*> helpers[] = {
      {"BoneOf(s)", "bone"}, {"BatchSpriteOf(s)", "batch_sprite"}, {"BatchMeshOf(s)", "batch"},
      {"FirstSurface(s)", "mesh"}};
  std::vector<std::pair<std::size_t, std::string>> found;
  for (std::size_t at = text.find("s."); at != std::string::npos; at = text.find("s.", at + 2)) {
    // Skips an "s." that ends a longer identifier, such as "xs.", which is not a scene member.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    // The name runs to the end of the identifier, so "s.child->entity()" gives "child".
    std::size_t end = at + 2;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    found.push_back({at, text.substr(at + 2, end - at - 2)});
  }
  for (const auto& [call, name] : helpers)
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
      found.push_back({at, name});
  // Sorting the pairs by position puts the slots in argument order, so position 0 is the receiver
  // for rows that have one.
  std::sort(found.begin(), found.end());
  std::vector<const Slot*> out;
  for (const auto& f : found) {
    for (const Slot& slot : Slots()) {
      if (f.second != slot.name) continue;
      // Each slot is listed once, even when the arguments name it twice.
      if (std::find(out.begin(), out.end(), &slot) == out.end()) out.push_back(&slot);
    }
  }
  return out;
}

// Frees a scene object through its kind's free operation; false for the
// kinds that have none.
bool FreeObject(Wrapper* w) {
  if (auto* e = dynamic_cast<TEntity*>(w)) {
    e->FreeEntity();
  } else if (auto* b = dynamic_cast<TBrush*>(w)) {
    b->FreeBrush();
  } else if (auto* f = dynamic_cast<TSurface*>(w)) {
    f->FreeSurface();
  } else if (auto* t = dynamic_cast<TTexture*>(w)) {
    t->FreeTexture();
  } else if (auto* sh = dynamic_cast<TShader*>(w)) {
    sh->FreeShader();
  } else if (auto* st = dynamic_cast<TStencil*>(w)) {
    st->FreeStencil();
  } else if (auto* so = dynamic_cast<TShadowObject*>(w)) {
    so->FreeShadow();
  } else if (auto* a = dynamic_cast<TAction*>(w)) {
    if (a->act != nullptr) *a->act = 0;
    a->FreeAction();
  } else {
    return false;
  }
  return true;
}

// ---- The fixture --------------------------------------------------------------------------

class CommandTableTest : public gltest::GLTest {
 protected:
  // Reset runs after the base setup, so every test starts from the world it leaves.
  void SetUp() override {
    gltest::GLTest::SetUp();
    Reset();
  }
  // Reset runs before the base teardown, while the base fixture is still set up.
  void TearDown() override {
    Reset();
    gltest::GLTest::TearDown();
  }

  // Frees the actions, constraints, bodies, textures and surfaces that a scene and its rows made.
  // Entities are not freed here. Each FreeScene in the tests is followed by a Reset, which calls
  // scene::ResetWorld.
  static void FreeScene(Scene& s) {
    // Let go of every action: the next world update deletes them.
    for (const Ref<TAction>& a : {s.action, s.waiting}) s.made_actions.push_back(a);
    // Skips Null entries and actions whose act field is gone. The others have act zeroed before
    // FreeAction.
    for (const Ref<TAction>& a : s.made_actions) {
      if (a == nullptr || a->act == nullptr) continue;
      *a->act = 0;
      a->FreeAction();
    }
    // Constraints and bodies are freed through the flat layer, from their engine instances.
    for (const Ref<TConstraint>& c : s.made_constraints) qvFreeConstraint(TConstraint::GetInstance(c));
    for (const Ref<TRigidBody>& b : s.made_bodies) qvFreeRigidBody(TRigidBody::GetInstance(b));
    // The scene texture joins the made ones so that one loop frees all of them.
    s.made_textures.push_back(s.texture);
    for (const Ref<TTexture>& t : s.made_textures) {
      if (t != nullptr) t->FreeTexture();
    }
    s.made_surfaces.push_back(s.surface);
    for (const Ref<TSurface>& f : s.made_surfaces) {
      // Only surfaces that still have an engine object are marked and freed through the flat
      // layer.
      if (Surface* engine = f != nullptr ? f->surface() : nullptr) {
        MarkFreed(engine);
        qvFreeSurface(engine);
      }
    }
  }

  // Returns the world to a known start. Textures and brushes are freed from snapshots and their
  // mirrors emptied with cursors at 0, then the world is reset. The surface, brush and texture
  // families are cleared, texture filters and globals are restored, and wireframe and
  // anti-aliasing, which rows change, are turned off.
  static void Reset() {
    // Iterates a snapshot, so freeing a texture cannot disturb the list being walked.
    for (const Ref<TTexture>& t : TTexture::tex_list().Snapshot()) t->FreeTexture();
    for (MirrorOf<TTexture>* m : {&TTexture::tex_list(), &TTexture::tex_list_loaded()}) {
      m->Clear();
      // The cursor goes back to 0 together with the emptied list.
      m->cursor = 0;
    }
    for (const Ref<TBrush>& b : TBrush::brush_list().Snapshot()) b->FreeBrush();
    TBrush::brush_list().Clear();
    TBrush::brush_list().cursor = 0;
    scene::ResetWorld();
    TSurface::Family().Clear();
    TBrush::Family().Clear();
    TTexture::Family().Clear();
    TTexture::ClearTextureFilters();
    TTexture::InitGlobals();
    qvWireframe(0);
    qvAntiAlias(0);
    // The first world update wraps the collision pivots, once for the run.
    TGlobal::UpdateWorld(0);
  }
};

// ---- Tests ----------------------------------------------------------------------------------

TEST(CommandListTest, EveryCommandOfTheThreeSetsHasOneRowAndNoneTwice) {
  // The general set less its six loader commands, the standard set, and the
  // extended commands of animation, planes, post-processing, shaders,
  // shadows, stencils and batch sprites, and those of actions and physics.
  const struct {
    // The rows of one set, paired with the count that set must have.
    std::vector<Row> rows;
    std::size_t count;
  } sets[] = {{GeneralRows(), 72}, {StandardRows(), 188}, {ExtendedRows(), 61},
               {TerrainSpecialRows(), 31}, {ActionRows(), 16}};
  // Shared across all five sets, so a command listed in two different sets fails as well.
  std::set<std::string> seen;
  for (const auto& set : sets) {
    // The counts are 72, 188, 61, 31 and 16, which makes the 368 rows of AllRows.
    EXPECT_EQ(set.rows.size(), set.count);
    for (const Row& row : set.rows) EXPECT_TRUE(seen.insert(row.name).second) << row.name;
  }
}

// For each row, two fresh twins are built. The command runs on one and the reference on the other,
// and the test compares their answers, their scene states afterwards, and how much each call grew
// the world's lists.
TEST_F(CommandTableTest, EachCommandEqualsItsCallOnATwinScene) {
  for (const Row& row : AllRows()) {
    SCOPED_TRACE(row.name);
    Scene a = BuildScene();
    Scene b = BuildScene();
    // An assertion, so the test stops at the first row whose twins already differ before anything
    // ran.
    ASSERT_EQ(SceneState(a), SceneState(b));
    // Sizes are taken before, between and after the two calls. The command's growth is middle
    // minus before, and the reference's is after minus middle, so a CreateCube in each adds 1 to
    // the same entries.
    const std::vector<std::int64_t> before = Sizes();
    const std::string got = row.command(a);
    const std::vector<std::int64_t> middle = Sizes();
    const std::string want = row.reference(b);
    const std::vector<std::int64_t> after = Sizes();
    // Both sides answer Describer text, so new objects match by kind and state, not by address.
    EXPECT_EQ(got, want);
    EXPECT_EQ(SceneState(a), SceneState(b));
    EXPECT_EQ(Growth(before, middle), Growth(middle, after));
    // Both scenes are freed and the world reset before the next row, so rows don't see each
    // other's objects.
    FreeScene(a);
    FreeScene(b);
    Reset();
  }
}

// Runs every receiver row on a scene whose members are all Null, while a live scene exists beside
// it. The command must answer a neutral result and must change neither the world's list sizes nor
// the live scene's state.
TEST_F(CommandTableTest, ANullReceiverAnswersTheNeutralResultAndChangesNothing) {
  // The Describer forms of int 0, float 0, an empty string, a Null object and a null pointer.
  const std::set<std::string> neutral = {"i0", "f0", "s''", "obj null", "ptr null"};
  for (const Row& row : AllRows()) {
    // GROW rows have no receiver and are skipped.
    if (!row.has_receiver) continue;
    SCOPED_TRACE(row.name);
    Scene live = BuildScene();
    SceneState(live);  // the first reading works out the meshes' bounds
    // Read after the first reading, so the mesh bounds computed by that reading don't count as a
    // change.
    const std::string state = SceneState(live);
    const std::vector<std::int64_t> before = Sizes();
    // A default Scene: every member is Null, batch_id is 0 and complete is false.
    Scene none;
    const std::string got = row.command(none);
    // count is 1 only when the text is exactly one of the five neutral forms.
    EXPECT_EQ(neutral.count(got), 1u) << got;
    EXPECT_EQ(Sizes(), before);
    EXPECT_EQ(SceneState(live), state);
    FreeScene(live);
    Reset();
  }
}

// For each row and each scene object its arguments name, the object is freed in one scene, and the
// same set of gone objects is cleared to Null in another scene. The command must answer the same
// in both.
TEST_F(CommandTableTest, NullAndFreedObjectsInEveryArgumentPositionAnswerAlike) {
  // Each object a command takes, in every position, once freed (with what
  // its free takes along) and once Null: no command may crash, and a freed
  // object answers as a Null one. A freed or Null receiver gives the
  // neutral result.
  const std::set<std::string> neutral = {"i0", "f0", "s''", "obj null", "ptr null"};
  // Objects the scenes make on first use, made before the objects are taken away.
  const auto prepare = [](Scene& s) {
    // Makes the bone and batch sprite before anything is taken away, then sets complete so they
    // are never remade.
    BoneOf(s);
    BatchSpriteOf(s);
    s.complete = true;
  };
  // Counts the pairs of row and position actually compared, excluding skipped ones.
  int checked = 0;
  for (const Row& row : AllRows()) {
    // Positions follow argument order, so position 0 is the receiver when the row has one.
    const std::vector<const Slot*> slots = SlotsOf(row);
    for (std::size_t position = 0; position < slots.size(); ++position) {
      const Slot& slot = *slots[position];
      SCOPED_TRACE(std::string(row.name) + " without " + slot.name);
      // Freed: the object and what its free took along are freed wrappers.
      Scene freed = BuildScene();
      prepare(freed);
      // The object of this slot in the freed scene. It can be Null, for instance a bone the cube
      // did not give.
      const Ref<Wrapper> victim = slot.get(freed);
      // Slots with no object, or of a kind with no free, are skipped after the scene is cleaned
      // up.
      if (victim == nullptr || !FreeObject(victim.get())) {
        FreeScene(freed);
        Reset();
        continue;
      }
      // Every slot whose wrapper is no longer live after the free: the victim plus whatever its
      // free took along. For pivot that includes the entities under it.
      std::vector<const Slot*> gone;
      for (const Slot& other : Slots()) {
        const Ref<Wrapper> w = other.get(freed);
        if (w != nullptr && w->Live() == nullptr) gone.push_back(&other);
      }
      // The row's command runs on the scene with freed wrappers.
      const std::string with_freed = row.command(freed);
      FreeScene(freed);
      Reset();
      // Null: the same objects are Null references in a scene that has them.
      Scene live = BuildScene();
      prepare(live);
      // Copying the Scene copies the Refs, so both scenes share the same wrappers. Clearing
      // members in nulled leaves live holding them.
      Scene nulled = live;
      // Only the slots found gone in the freed scene are cleared, so the two scenes differ in the
      // same objects.
      for (const Slot* g : gone) g->clear(nulled);
      const std::string with_null = row.command(nulled);
      FreeScene(nulled);
      FreeScene(live);
      Reset();
      // A freed object must answer exactly as a Null one does.
      EXPECT_EQ(with_freed, with_null);
      // Only the first position of a receiver row is held to the neutral set. Other positions only
      // need to match each other.
      if (row.has_receiver && position == 0) EXPECT_EQ(neutral.count(with_freed), 1u) << with_freed;
      ++checked;
    }
  }
  // Requires more than 300 compared pairs, so a parse of the arguments that finds too few slots
  // cannot pass unnoticed.
  EXPECT_GT(checked, 300);
}

}  // namespace
