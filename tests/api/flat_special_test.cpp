// Flat commands of the special entities: what each passes on, and the bodies
// of their own (the particle settings).
#include <gtest/gtest.h>

#include <climits>

#include "engine/api/quarvel.h"
#include "engine/material/texture.h"
#include "engine/special/field_array.h"

namespace {

class FlatSpecialTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    qvClearWorld(1, 0, 0);
    BatchSprite::batch_list.clear();
    BatchSprite::current_batch = 0;
  }
};

TEST_F(FlatSpecialTest, BatchCommandsReachTheBatchTable) {
  // Before any batch exists, asking for the batch entity of a null sprite answers null.
  EXPECT_EQ(qvBatchSpriteEntity(nullptr), nullptr);
  // The batch with id 3 is made first, so the lookups below have exactly one batch to find.
  BatchSpriteMesh* third = qvCreateBatchMesh(3);
  EXPECT_EQ(third->batch_id, 3);
  // Asking for batch id 1 after batch 3 exists answers the mesh already made, not a new one.
  EXPECT_EQ(qvCreateBatchMesh(1), third);
  BatchSprite* s = qvCreateBatchSprite(nullptr);
  // A sprite made with no texture joins batch 3, the only batch in the table.
  EXPECT_EQ(s->batch_id, 3);
  EXPECT_EQ(qvBatchSpriteEntity(s), third);
  // Once a batch exists, a null sprite also answers that batch's mesh.
  EXPECT_EQ(qvBatchSpriteEntity(nullptr), third);
  qvBatchSpriteOrigin(s, 1, 2, 3);
  EXPECT_FLOAT_EQ(third->pz, 3.0f);
  Pivot* p = qvCreatePivot(nullptr);
  qvBatchSpriteParent(0, p, 256);  // a flag: 256 reads as 0, local values kept
  EXPECT_EQ(third->parent, p);
  EXPECT_FLOAT_EQ(third->px, 1.0f);
  qvBatchSpriteParent(4, nullptr, 1);  // no batch 4: nothing
  EXPECT_EQ(third->parent, p);
}

// Only the address of this function is used: it is stored in the emitter and compared, never
// called here.
int NoteLife(Entity*, int life) { return life; }
// Only the address of this function is used: it is stored as the fluid's field function and
// compared.
float Constant(float, float, float) { return 1.0f; }

TEST_F(FlatSpecialTest, EmitterCommandsSetTheEmittersMembers) {
  Pivot* templ = qvCreatePivot(nullptr);
  Pivot* parent = qvCreatePivot(nullptr);
  ParticleEmitter* e = qvCreateParticleEmitter(templ, parent);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->particle, templ);
  EXPECT_EQ(e->parent, parent);
  qvEmitterVector(e, 1, -2, 3);
  qvEmitterRate(e, 0.25f);
  qvEmitterParticleLife(e, 7);
  qvEmitterParticleSpeed(e, 2.5f);
  qvEmitterVariance(e, 0.75f);
  qvEmitterParticleFunction(e, &NoteLife);
  EXPECT_EQ(e->vector_x, 1.0f);
  EXPECT_EQ(e->vector_y, -2.0f);
  EXPECT_EQ(e->vector_z, 3.0f);
  // The rate is stored as frames per particle: 1 / 0.25 gives 4.
  EXPECT_EQ(e->rate, 4);
  EXPECT_EQ(e->particle_life, 7);
  EXPECT_EQ(e->particle_speed, 2.5f);
  EXPECT_EQ(e->variance, 0.75f);
  EXPECT_EQ(e->particle_function, &NoteLife);
  qvEmitterRate(e, 0.0f);
  // A rate of 0 would divide by zero, and is stored as INT_MAX instead.
  EXPECT_EQ(e->rate, INT_MAX);
}

TEST_F(FlatSpecialTest, FluidAndVoxelCommandsReachTheirOperations) {
  Fluid* f = qvCreateFluid();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->class_name, "Fluid");
  qvFluidThreshold(f, 0.8f);
  EXPECT_EQ(f->threshold, 0.8f);
  Pivot* p = qvCreatePivot(nullptr);
  Blob* b = qvCreateBlob(f, 3.0f, p);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fluid, f);
  EXPECT_EQ(b->charge, 3.0f);
  EXPECT_EQ(b->parent, p);
  ASSERT_EQ(f->blob_list.size(), 1u);
  EXPECT_EQ(f->blob_list.front(), b);
  qvFluidFunction(f, &Constant);
  EXPECT_EQ(f->field_function, &Constant);
  // Setting a function leaves the field mode at 0; giving an array below switches it to 2.
  EXPECT_EQ(f->field_mode, 0);
  float grid[8] = {};
  // The eight floats are a 2 x 2 x 2 grid; the fluid keeps this pointer and not a copy, so the
  // grid must outlive its use.
  qvFluidArray(f, grid, 2, 2, 2);
  ASSERT_NE(f->field_array, nullptr);
  EXPECT_EQ(f->field_array->data, grid);
  EXPECT_EQ(f->field_array->width, 2);
  EXPECT_EQ(f->field_mode, 2);
  // A null function brings the blob field back; the mode stays.
  qvFluidFunction(f, nullptr);
  EXPECT_EQ(f->field_function, &Fluid::BlobField);
  EXPECT_EQ(f->field_mode, 2);

  VoxelSprite* v = qvCreateVoxelSprite(2, p);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->parent, p);
  // A voxel sprite made with 2 comes out with three surfaces.
  EXPECT_EQ(v->no_surfs, 3);
  Texture* material = Texture::CreateTexture(4, 4, 1, 1);
  qvVoxelSpriteMaterial(v, material);
  // The same material is added twice on purpose: there is no check for duplicates, and both adds
  // count.
  qvVoxelSpriteMaterial(v, material);
  EXPECT_EQ(v->no_materials, 2);
  EXPECT_EQ(v->materials[1], material);
  // The sprite is freed before the texture it still lists as a material.
  qvFreeEntity(v);
  material->FreeTexture();
}

}  // namespace
