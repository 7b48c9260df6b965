// VoxelSprite: building the three stacks and their level-of-detail lists,
// materials, and the choice of stack and level for a view.
#include "engine/special/voxel_sprite.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include "engine/geometry/surface.h"

namespace {

// One quad of a stack: public positions and 3-component texture coordinates
// of its four vertices, for slice position p and texture depth s.
void StackQuad(int axis, float p, float s, float pos[4][3], float tex[4][3]) {
  constexpr float kA[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  constexpr float kT[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  for (int v = 0; v < 4; ++v) {
    switch (axis) {
      case 0:  // x: (p, a, b)
        pos[v][0] = p, pos[v][1] = kA[v][0], pos[v][2] = kA[v][1];
        tex[v][0] = s, tex[v][1] = kT[v][0], tex[v][2] = kT[v][1];
        break;
      case 1:  // y: (a, p, b)
        pos[v][0] = kA[v][0], pos[v][1] = p, pos[v][2] = kA[v][1];
        tex[v][0] = kT[v][0], tex[v][1] = s, tex[v][2] = kT[v][1];
        break;
      default:  // z: (a, b, p)
        pos[v][0] = kA[v][0], pos[v][1] = kA[v][1], pos[v][2] = p;
        tex[v][0] = kT[v][0], tex[v][1] = kT[v][1], tex[v][2] = s;
        break;
    }
  }
}

}  // namespace

namespace {

// Every voxel sprite alive: a destroyed material is taken out of their slots.
std::unordered_set<VoxelSprite*>& LiveVoxelSprites() {
  static auto* live = new std::unordered_set<VoxelSprite*>();  // lives for the whole run
  return *live;
}

}  // namespace

VoxelSprite::~VoxelSprite() { LiveVoxelSprites().erase(this); }

void VoxelSprite::ForgetTexture(Texture* texture) {
  if (texture == nullptr) return;
  for (VoxelSprite* v : LiveVoxelSprites())
    for (Texture*& slot : v->materials)
      if (slot == texture) slot = nullptr;
}

VoxelSprite* VoxelSprite::CreateVoxelSprite(int n, Entity* parent) {
  VoxelSprite* vs = new VoxelSprite();
  LiveVoxelSprites().insert(vs);
  vs->class_name = "VoxelSprite";
  vs->EnterScene(parent);
  vs->no_materials = 0;
  vs->min_x = vs->min_y = vs->min_z = -1.0f;
  vs->max_x = vs->max_y = vs->max_z = 1.0f;
  // No slices below 1 (and no negation or doubling of a count near the int range).
  n = std::clamp(n, 0, kMaxSlices);

  for (int axis = 0; axis < 3; ++axis) {
    Surface* s = vs->CreateSurface(nullptr);
    s->ClearSurface(1, 1);
    s->tex_coords1_size = 3;
    for (int i = -n; n > 0 && i <= n; ++i) {
      const float p = static_cast<float>(i) * (1.0f / static_cast<float>(n));
      const float depth = static_cast<float>(i + n) / static_cast<float>(2 * n);
      float pos[4][3], tex[4][3];
      StackQuad(axis, p, depth, pos, tex);
      for (int v = 0; v < 4; ++v) {
        s->tris.push_back(static_cast<unsigned short>(s->no_verts));
        s->vert_coords.insert(s->vert_coords.end(), {pos[v][0], pos[v][1], -pos[v][2]});
        s->vert_norm.insert(s->vert_norm.end(), {0.0f, 0.0f, -1.0f});
        s->vert_col.insert(s->vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
        s->vert_tex_coords1.insert(s->vert_tex_coords1.end(), std::begin(tex[v]), std::end(tex[v]));
        s->no_verts += 1;
      }
      s->no_tris += 1;
    }
    s->vert_array_size = s->no_verts + 1;

    // Level k lists every 2^k-th quad, the last one included.
    vs->lod_offset[axis][0] = 0;
    for (int k = 1; k < kLevels && (1 << k) <= 2 * n; ++k) {
      const int step = 1 << k;
      vs->lod_offset[axis][k] = static_cast<int>(s->tris.size());
      for (int q = 0; q <= 2 * n; q += step)
        for (int c = 0; c < 4; ++c) s->tris.push_back(s->tris[static_cast<std::size_t>(q) * 4 + c]);
    }
    s->tri_array_size = s->no_tris + 1;
    s->reset_vbo = Surface::kDirtyAll;
  }
  vs->reset_bounds = 0;
  // The half diagonal of the cube, set (the negative form keeps it).
  vs->cull_radius = -std::sqrt(3.0f);
  return vs;
}

void VoxelSprite::VoxelSpriteMaterial(Texture* material) {
  if (no_materials < 0 || no_materials >= kMaxMaterials) return;
  materials[no_materials] = material;
  no_materials += 1;
}

int VoxelSprite::ViewAxis(const float m[16]) {
  const float x = std::fabs(m[2]), y = std::fabs(m[6]), z = std::fabs(m[10]);
  if (x >= y && x >= z) return 0;
  if (y >= z) return 1;
  return 2;
}

int VoxelSprite::DetailLevel(const float m[16], float range_far) {
  const float l = -16.0f * m[14] / range_far;
  if (!(l < 2147483647.0f)) return kLevels;  // beyond anything drawn (NaN too)
  if (l < 0.0f) return 0;
  return static_cast<int>(l);
}

bool VoxelSprite::DrawRange(int axis, int lvl, int* first, int* count) const {
  if (axis < 0 || axis > 2 || lvl < 0 || lvl >= kLevels) return false;
  auto it = surf_list.begin();
  for (int a = 0; a < axis && it != surf_list.end(); ++a) ++it;
  if (it == surf_list.end() || *it == nullptr) return false;
  const Surface* s = *it;
  const long long n = (4LL * s->no_tris) >> lvl;
  const long long start = lod_offset[axis][lvl];
  if (n < 4 || start < 0 || start + n > static_cast<long long>(s->tris.size())) return false;
  // The stacks never change once built, but their surfaces can be reached
  // from outside: indices past the vertices the arrays hold draw nothing.
  const std::size_t held = std::min({static_cast<std::size_t>(std::max(s->no_verts, 0)),
                                     s->vert_coords.size() / 3, s->vert_norm.size() / 3,
                                     s->vert_col.size() / 4, s->vert_tex_coords1.size() / 3});
  if (MaxIndex(axis, *s) >= static_cast<long long>(held)) return false;
  *first = static_cast<int>(start);
  *count = static_cast<int>(n);
  return true;
}

int VoxelSprite::MaxIndex(int axis, const Surface& stack) const {
  IndexMax& m = index_max_[axis];
  if (m.data != stack.tris.data() || m.size != stack.tris.size() || m.tris != stack.no_tris) {
    m.data = stack.tris.data();
    m.size = stack.tris.size();
    m.tris = stack.no_tris;
    m.max = stack.tris.empty() ? -1 : *std::max_element(stack.tris.begin(), stack.tris.end());
  }
  return m.max;
}
