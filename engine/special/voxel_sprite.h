// VoxelSprite: volume textures (3D materials) shown as a stack of parallel,
// evenly spaced quads filling the cube -1..1 of the sprite's own space, each
// quad cutting one slice out of the volume. The sprite keeps three stacks, one
// across each axis; a render draws the stack whose axis lies nearest the view
// direction, with fewer slices the further the sprite is from the camera. Up
// to eight materials are applied at once, one per texture unit.
//
// Each stack is a surface of 4(2n + 1) vertices (slices -n..n) whose
// `no_tris` holds its quad count and whose 16-bit index array holds the quad
// list of every level of detail one after the other: level 0 all quads, level
// k every 2^k-th quad. Texture coordinates are 3-component, in set 1.
//
// Members are declared in binding order.
#pragma once

#include <cstddef>

#include "engine/geometry/mesh.h"

class Texture;

class VoxelSprite : public Mesh {
 public:
  static constexpr int kMaxMaterials = 8;
  static constexpr int kMaxSlices = 8191;  // 4(2n + 1) vertices fit 16-bit indices
  static constexpr int kLevels = 16;

  Texture* materials[kMaxMaterials] = {};  // 1 the material of texture unit i (not owned)
  int no_materials = 0;                    // 2 materials in use
  int lod_offset[3][kLevels] = {};         // 3 per axis and level: where its index list begins

  // ---- Virtual operations (slots 0 and 1 are the mesh's: a copy is a plain
  // mesh with copies of the stacks) -----------------------------------------
  void Render() override;  // 3: engine/render/voxel_render.cpp

  // n slices each side of the centre (at most kMaxSlices; n <= 0: empty
  // stacks that draw nothing), under parent (top level when null).
  static VoxelSprite* CreateVoxelSprite(int n, Entity* parent = nullptr);
  // The material goes into the next slot; a ninth and later are ignored.
  void VoxelSpriteMaterial(Texture* material);

  // The stack a view draws, from the modelview matrix (16 floats, column
  // order): 0 x, 1 y, 2 z, whichever axis points most along the view
  // direction, ties going to x before y and y before z.
  static int ViewAxis(const float modelview[16]);
  // The level of detail: the origin's distance in front of the camera in
  // sixteenths of the far distance, truncated. Negative (behind the camera)
  // draws level 0.
  static int DetailLevel(const float modelview[16], float range_far);
  // The index range a level draws from a stack: first entry and count.
  // False when it draws nothing (level 16 and above, an empty stack, a range
  // the index array does not hold, or a stack whose indices name vertices
  // its arrays do not hold: GL would read past them).
  bool DrawRange(int axis, int level, int* first, int* count) const;

  // Empties every slot of every voxel sprite that holds the material
  // (called when the texture is destroyed; the slots stay counted).
  static void ForgetTexture(Texture* texture);

 protected:
  VoxelSprite() = default;
  ~VoxelSprite() override;

 private:
  // The highest index of a stack's whole index array, counted again only
  // after the array may have changed (its storage, length or triangle
  // count: AddTriangle writes inside the array).
  int MaxIndex(int axis, const Surface& stack) const;

  bool uploaded_ = false;  // buffer objects filled (done once, at the first draw)
  struct IndexMax {
    const unsigned short* data = nullptr;
    std::size_t size = 0;
    int tris = -1;
    int max = -1;
  };
  mutable IndexMax index_max_[3];
};
