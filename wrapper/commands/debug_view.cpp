/*
 * Draws a text and geometry debug view of the scene. DebugWorld counts the live engine entities by
 * type. DebugEntity reads keypad keys to pick a descendant, a surface, a show flag and an info
 * page, then refreshes the helpers and prints that page. The helpers are a translucent red sphere
 * around a mesh's bounding box and a translucent red world-space copy of the chosen surface. Both
 * are held in function-local statics that start Null and are rebuilt whenever they are no longer
 * alive. The selection members debug_child, debug_surface, debug_show and debug_page persist
 * between calls, so each call starts from the choices left by the previous one.
 */
#include "wrapper/commands/debug_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/input.h"
#include "toolkit/runtime.h"
#include "wrapper/commands.h"
#include "wrapper/material/texture.h"
#include "wrapper/scene/brush.h"
#include "wrapper/world/overlay.h"

namespace quarvel {

namespace {

// Set by the first Register call, so later calls return at once.
bool registered_type = false;

std::string Int(long long value) { return toolkit::IntToString(value); }
int IntAt(const std::int32_t* value) { return value != nullptr ? *value : 0; }
float FloatAt(const float* value) { return value != nullptr ? *value : 0.0f; }

// Alive needs both a wrapper and a live engine object behind it, so a freed wrapper fails just as
// Null does.
bool Alive(const Ref<Wrapper>& w) { return w != nullptr && w->Live() != nullptr; }

// The entity's mesh wrapper when the entity is a mesh of any kind, else Null.
Ref<TMesh> MeshOf(const Ref<TEntity>& entity) {
  Ref<TMesh> mesh = std::dynamic_pointer_cast<TMesh>(entity);
  // A mesh wrapper whose engine mesh is gone counts as no mesh, so callers treat it like any other
  // entity that is not a mesh.
  return mesh != nullptr && mesh->mesh() != nullptr ? mesh : nullptr;
}

struct Point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

Point Transformed(float x, float y, float z, const Ref<TEntity>& source) {
  // TFormPoint leaves its result in shared static state, which the TFormed getters read at once; a
  // nullptr destination gives world space.
  TEntity::TFormPoint(x, y, z, source, nullptr);
  return {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
}

// The centre of the mesh's bounding box, in world space.
Point WorldBoxCentre(const Ref<TMesh>& mesh) {
  mesh->GetBounds();  // current even before the mesh was first drawn
  const float min_x = FloatAt(mesh->min_x), min_y = FloatAt(mesh->min_y), min_z = FloatAt(mesh->min_z);
  // Each axis is min plus half the extent; for example, min -2 and max 6 give -2 + 4 = 2, and then
  // the local centre is carried into world space.
  const float cx = min_x + (FloatAt(mesh->max_x) - min_x) / 2.0f;
  const float cy = min_y + (FloatAt(mesh->max_y) - min_y) / 2.0f;
  const float cz = min_z + (FloatAt(mesh->max_z) - min_z) / 2.0f;
  return Transformed(cx, cy, cz, mesh);
}

// The whole-number part of a projected coordinate; points far off screen
// (or behind the camera) stay within the int range.
int ScreenCoordinate(float value) {
  // NaN and infinity print at 0. Clamping first keeps the cast in range, because converting an
  // out-of-range float to int is undefined.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f));
}

void PrintAtProjection(const Ref<TCamera>& camera, const Point& p, const char* text) {
  // CameraProject leaves its result in static state that ProjectedX and ProjectedY read straight
  // after.
  camera->CameraProject(p.x, p.y, p.z);
  DebugText(ScreenCoordinate(TCamera::ProjectedX()), ScreenCoordinate(TCamera::ProjectedY()),
            text);
}

// A brush's lines, top down from y 100 in the column at x.
void PrintBrush(int x, const Ref<TBrush>& brush) {
  DebugText(x, 100, "Name: " + brush->GetString(brush->name));
  DebugText(x, 120, "Red: " + TDebug::Number(FloatAt(brush->red)));
  DebugText(x, 140, "Green: " + TDebug::Number(FloatAt(brush->green)));
  DebugText(x, 160, "Blue: " + TDebug::Number(FloatAt(brush->blue)));
  DebugText(x, 180, "Alpha: " + TDebug::Number(FloatAt(brush->alpha)));
  DebugText(x, 200, "Blend: " + Int(IntAt(brush->blend)));
  DebugText(x, 220, "FX: " + Int(IntAt(brush->fx)));
  // Four texture slots of three lines each, 60 pixels apart: slot 0 takes y 240 to 280 and slot 3
  // takes 420 to 460, and a dead slot leaves its rows empty.
  for (int slot = 0; slot < 4; ++slot) {
    Ref<TTexture> texture = std::dynamic_pointer_cast<TTexture>(brush->tex[slot]);
    if (!Alive(texture)) continue;
    const std::string label = "Tex" + Int(slot);
    const int y = 240 + 60 * slot;
    DebugText(x, y, label + " Name: " + texture->TextureName());
    DebugText(x, y + 20, label + " Flags: " + Int(IntAt(texture->flags)));
    DebugText(x, y + 40, label + " Blend: " + Int(IntAt(texture->blend)));
  }
}

}  // namespace

Ref<TMesh>& TDebug::debug_sphere() {
  // Allocated once and never deleted, so the reference is never destroyed at program exit; it
  // starts Null.
  static auto* w = new Ref<TMesh>();
  return *w;
}

Ref<TMesh>& TDebug::debug_surf_mesh() {
  static auto* w = new Ref<TMesh>();
  return *w;
}

Ref<TSurface>& TDebug::debug_surf() {
  static auto* w = new Ref<TSurface>();
  return *w;
}

void TDebug::Register() {
  if (registered_type) return;
  registered_type = true;
  debug_sphere();
  debug_surf_mesh();
  debug_surf();
}

bool TDebug::registered() { return registered_type; }

std::string TDebug::Number(float value) {
  // For example, 0.00005 and -0.00009 both print as 0.
  if (std::fabs(value) < 0.0001f) value = 0.0f;  // also turns -0 into 0
  return toolkit::FloatToString(value);
}

int TDebug::DebugWorld() {
  int entities = 0, cameras = 0, lights = 0, pivots = 0, meshes = 0, sprites = 0, bones = 0;
  for (const Ref<TEntity>& wrapper : TEntity::entity_list()) {
    Entity* e = wrapper != nullptr ? wrapper->entity() : nullptr;
    if (e == nullptr) continue;
    ++entities;
    // The type checks are independent, so an engine object whose class derives from two of these
    // types is counted under each.
    if (dynamic_cast<Camera*>(e) != nullptr) ++cameras;
    if (dynamic_cast<Light*>(e) != nullptr) ++lights;
    if (dynamic_cast<Pivot*>(e) != nullptr) ++pivots;
    if (dynamic_cast<Mesh*>(e) != nullptr) ++meshes;
    if (dynamic_cast<Sprite*>(e) != nullptr) ++sprites;
    if (dynamic_cast<Bone*>(e) != nullptr) ++bones;
  }
  DebugText(0, 120, "Entities: " + Int(entities));
  DebugText(0, 140, "Cameras: " + Int(cameras));
  DebugText(0, 160, "Lights: " + Int(lights));
  DebugText(0, 180, "Pivots: " + Int(pivots));
  DebugText(0, 200, "Meshes: " + Int(meshes));
  DebugText(0, 220, "Sprites: " + Int(sprites));
  DebugText(0, 240, "Bones: " + Int(bones));
  return 0;
}

Ref<TEntity> TDebug::DebugEntity(const Ref<TEntity>& entity, const Ref<TCamera>& camera) {
  if (!Alive(entity)) return nullptr;

  // The descendant: + and - step, within 0 .. the number of descendants.
  if (toolkit::KeyHit(toolkit::VK_ADD) != 0) ++debug_child;
  if (toolkit::KeyHit(toolkit::VK_SUBTRACT) != 0) --debug_child;
  const int descendants = TEntity::CountAllChildren(entity, 0);
  // The upper bound is kept at least 0 because std::clamp needs low not above high. For example,
  // with 5 descendants a debug_child of 7 becomes 5 and -1 becomes 0.
  debug_child = std::clamp(debug_child, 0, std::max(descendants, 0));

  Ref<TEntity> selected;
  if (debug_child > 0) {
    int counter = 0;
    // counter is the running count GetChildFromAll carries through the walk by reference, and it
    // starts at 0 for each lookup.
    selected = entity->GetChildFromAll(debug_child, counter, nullptr);
  }
  // Index 0, or a descendant that is not found or has been freed, falls back to the entity itself.
  if (!Alive(selected)) selected = entity;

  // The surface: / and * step, within 1 .. the surface count of a mesh.
  Ref<TSurface> surface;
  if (Ref<TMesh> mesh = MeshOf(selected)) {
    if (toolkit::KeyHit(toolkit::VK_DIVIDE) != 0) --debug_surface;
    if (toolkit::KeyHit(toolkit::VK_MULTIPLY) != 0) ++debug_surface;
    // Surfaces are numbered from 1; with 3 surfaces, 4 becomes 3 and 0 becomes 1. A mesh with no
    // surfaces ends at 0, since min comes after max.
    debug_surface = std::max(debug_surface, 1);
    debug_surface = std::min(debug_surface, mesh->CountSurfaces());
    surface = mesh->GetSurface(debug_surface);
  } else {
    // For an entity that is not a mesh, the surface number is 0 and the surface Null, so the copy
    // is hidden and the pages show no surface.
    debug_surface = 0;
  }

  if (toolkit::KeyHit(toolkit::VK_NUMPAD0) != 0) debug_show = 1 - debug_show;

  // All three run on each call even when showing is off, because the first two are where the
  // sphere and the copy get hidden.
  UpdateBoundingSphere(selected);
  UpdateSurface(selected, surface);
  UpdateMarker(selected, camera);

  // The keys after NumPad 0 pick pages 1 to 5; when several are hit in one call, the highest wins.
  for (int page = 1; page <= 5; ++page)
    if (toolkit::KeyHit(toolkit::VK_NUMPAD0 + page) != 0) debug_page = page;

  DebugText(0, 0,
            "Entity: " + Int(debug_child) + "/" + Int(descendants) + ". Name: " +
                selected->EntityName() + ". Class: " + selected->EntityClass());
  // Pages 4 and 5 show the same camera page; any other page value prints only the header line.
  switch (debug_page) {
    case 1:
      EntityInfo1(selected);
      break;
    case 2:
      EntityInfo2(selected, surface);
      break;
    case 3:
      EntityInfo3(selected, surface);
      break;
    case 4:
    case 5:
      EntityInfo4(selected, camera);
      break;
    default:
      break;
  }
  return selected;
}

int TDebug::UpdateBoundingSphere(const Ref<TEntity>& entity) {
  Ref<TMesh>& sphere = debug_sphere();
  if (!Alive(sphere)) {
    // Made on first use, or again after being freed; its colour and alpha are set only then.
    sphere = CreateSphere(16);
    EntityAlpha(sphere, 0.25f);
    EntityColor(sphere, 255, 0, 0);
  }
  const Ref<TMesh> mesh = MeshOf(entity);
  if (debug_show == 0 || mesh == nullptr) {
    HideEntity(sphere);
    return 0;
  }
  ShowEntity(sphere);
  const Point centre = WorldBoxCentre(mesh);
  // The box radius is scaled by each axis's global scale and the largest is kept. For example, r 2
  // with scales 1, -3 and 0.5 gives 2, 6 and 1, so the radius is 6.
  const float r = std::fabs(FloatAt(mesh->cull_radius));
  // Magnitudes: a mirrored axis (negative scale) is as long as an unmirrored one.
  const float rx = std::fabs(r * mesh->EntityScaleX(1));
  const float ry = std::fabs(r * mesh->EntityScaleY(1));
  const float rz = std::fabs(r * mesh->EntityScaleZ(1));
  float radius = rx;
  if (ry > radius) radius = ry;
  if (rz > radius) radius = rz;
  PositionEntity(sphere, centre.x, centre.y, centre.z, 1);
  ScaleEntity(sphere, radius, radius, radius, 0);
  return 0;
}

int TDebug::UpdateSurface(const Ref<TEntity>& entity, const Ref<TSurface>& surface) {
  Ref<TMesh>& copy = debug_surf_mesh();
  Ref<TSurface>& first = debug_surf();
  // Rebuilt when either part is gone; a copy that is still alive is freed first so no stray mesh
  // stays behind.
  if (!Alive(copy) || !Alive(first)) {
    if (Alive(copy)) FreeEntity(copy);
    copy = CreateMesh();
    first = CreateSurface(copy);
    EntityColor(copy, 255, 0, 0);
    EntityAlpha(copy, 0.5f);
    EntityOrder(copy, -99);
  } else {
    // Every surface of the copy: a large surface continued in further ones.
    const int surfaces = copy->CountSurfaces();
    for (int n = 1; n <= surfaces; ++n)
      if (Ref<TSurface> s = copy->GetSurface(n)) s->ClearSurface(1, 1);
    first->ClearSurface(1, 1);
  }
  if (debug_show == 0 || !Alive(surface) || !Alive(entity)) {
    HideEntity(copy);
    return 0;
  }
  ShowEntity(copy);

  // Each source vertex in world space once; a corner naming no vertex reads
  // (0, 0, 0), as the vertex getters answer for it.
  const int vertices = std::max(surface->CountVertices(), 0);
  // Each vertex is transformed once here, since triangle corners index the same vertex again and
  // again.
  std::vector<Point> world(static_cast<std::size_t>(vertices));
  for (int v = 0; v < vertices; ++v)
    world[static_cast<std::size_t>(v)] =
        Transformed(surface->VertexX(v), surface->VertexY(v), surface->VertexZ(v), entity);
  const Point origin = Transformed(0.0f, 0.0f, 0.0f, entity);

  Ref<TSurface> target = first;
  int target_number = 1;
  int in_target = 0;
  const int triangles = surface->CountTriangles();
  for (int t = 0; t < triangles; ++t) {
    // A target surface holds at most kCopyTrianglesPerSurface triangles. When it is full, the next
    // existing copy surface is reused or a new one is made, and copying stops if neither works.
    if (in_target == kCopyTrianglesPerSurface) {
      ++target_number;
      target = target_number <= copy->CountSurfaces() ? copy->GetSurface(target_number) : nullptr;
      if (!Alive(target)) target = CreateSurface(copy);
      if (!Alive(target)) break;
      in_target = 0;
    }
    std::array<int, 3> corners{};
    for (int c = 0; c < 3; ++c) {
      const int v = surface->TriangleVertex(t, c);
      const Point& p = v >= 0 && v < vertices ? world[static_cast<std::size_t>(v)] : origin;
      // Each corner adds its own vertex with zero texture coordinates, so the copy shares no
      // vertices and has three per triangle.
      corners[static_cast<std::size_t>(c)] = target->AddVertex(p.x, p.y, p.z, 0.0f, 0.0f);
    }
    target->AddTriangle(corners[0], corners[1], corners[2]);
    ++in_target;
  }
  // The vertices are already in world space, so the copy sits at the origin.
  PositionMesh(copy, 0, 0, 0);
  return 0;
}

int TDebug::UpdateMarker(const Ref<TEntity>& entity, const Ref<TCamera>& camera) {
  if (!Alive(camera) || !Alive(entity)) return 0;
  // An entity that is no mesh has no box, and so no "X".
  if (const Ref<TMesh> mesh = MeshOf(entity)) PrintAtProjection(camera, WorldBoxCentre(mesh), "X");
  const Point position{entity->EntityX(1), entity->EntityY(1), entity->EntityZ(1)};
  PrintAtProjection(camera, position, "O");
  return 0;
}

int TDebug::EntityInfo1(const Ref<TEntity>& entity) {
  if (!Alive(entity)) return 0;
  static constexpr const char* kLabels[6] = {"X: ", "Y: ", "Z: ", "Pitch: ", "Yaw: ", "Roll: "};
  DebugText(0, 40, "1. Entity Position Info");
  // The global block comes first at top 80 and the local block at 240; each has six rows 20 apart,
  // so global Roll is at y 200 and local X at 260.
  for (int global = 1; global >= 0; --global) {
    const int top = global == 1 ? 80 : 240;
    DebugText(0, top, global == 1 ? "Global:" : "Local:");
    const float values[6] = {entity->EntityX(global),     entity->EntityY(global),
                             entity->EntityZ(global),     entity->EntityPitch(global),
                             entity->EntityYaw(global),   entity->EntityRoll(global)};
    for (int i = 0; i < 6; ++i)
      DebugText(0, top + 20 + 20 * i, std::string(kLabels[i]) + Number(values[i]));
  }
  // The world matrix by columns: line i holds elements i, 4 + i, 8 + i, 12 + i.
  if (const float* m = EntityMatrixPtr(entity)) {
    for (int line = 0; line < 4; ++line)
      for (int column = 0; column < 4; ++column)
        DebugText(100 * column, 400 + 20 * line, Number(m[4 * column + line]));
  }
  return 0;
}

int TDebug::EntityInfo2(const Ref<TEntity>& entity, const Ref<TSurface>& surface) {
  const Ref<TMesh> mesh = MeshOf(entity);
  // An entity that is not a mesh gets only this message, without the page heading.
  if (mesh == nullptr) {
    DebugText(0, 80, "Entity is not a mesh!");
    return 0;
  }
  DebugText(0, 40, "2. Surface Info");
  if (!Alive(surface)) {
    DebugText(0, 80, "No surface");
    return 0;
  }
  DebugText(0, 80, "Surface " + Int(debug_surface) + "/" + Int(mesh->CountSurfaces()));
  DebugText(0, 100,
            "Vertices: " + Int(surface->CountVertices()) + "/" + Int(mesh->CountVertices()));
  DebugText(0, 120,
            "Triangles: " + Int(surface->CountTriangles()) + "/" + Int(mesh->CountTriangles()));
  DebugText(0, 160, "Alpha Enabled: " + Int(IntAt(surface->alpha_enable)));
  DebugText(0, 200, "Surf Vmin: " + Int(IntAt(surface->vmin)));
  DebugText(0, 220, "Surf Vmax: " + Int(IntAt(surface->vmax)));
  return 0;
}

int TDebug::EntityInfo3(const Ref<TEntity>& entity, const Ref<TSurface>& surface) {
  DebugText(0, 40, "3. Brush Info");
  // Left column: the surface's brush.
  if (!Alive(surface)) {
    DebugText(0, 100, "No surface");
  } else {
    const Ref<TMesh> mesh = MeshOf(entity);
    const int surfaces = mesh != nullptr ? mesh->CountSurfaces() : 0;
    DebugText(0, 80, "Surface " + Int(debug_surface) + "/" + Int(surfaces) + " Brush:");
    if (Alive(surface->brush.ref()))
      PrintBrush(0, surface->brush);
    else
      DebugText(0, 100, "No brush");
  }
  // Right column: the entity's own brush.
  DebugText(200, 80, "Entity Brush:");
  // The entity's brush is checked the same way and printed 200 pixels to the right.
  if (entity != nullptr && Alive(entity->brush.ref()))
    PrintBrush(200, entity->brush);
  else
    DebugText(200, 100, "No brush");
  return 0;
}

int TDebug::EntityInfo4(const Ref<TEntity>& entity, const Ref<TCamera>& camera) {
  DebugText(0, 40, "3. Camera Info");
  if (Alive(camera))
    DebugText(0, 80, "EntityInView: " + Int(camera->EntityInView(entity) != 0 ? 1 : 0));
  else
    DebugText(0, 80, "Camera entity not specified!");
  return 0;
}

}  // namespace quarvel
