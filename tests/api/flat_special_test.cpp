// Flat commands of the special entities: what each passes on, and the bodies
// of their own (the particle settings).
#include <gtest/gtest.h>

#include "engine/api/quarvel.h"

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
  EXPECT_EQ(qvBatchSpriteEntity(nullptr), nullptr);
  BatchSpriteMesh* third = qvCreateBatchMesh(3);
  EXPECT_EQ(third->batch_id, 3);
  EXPECT_EQ(qvCreateBatchMesh(1), third);
  BatchSprite* s = qvCreateBatchSprite(nullptr);
  EXPECT_EQ(s->batch_id, 3);
  EXPECT_EQ(qvBatchSpriteEntity(s), third);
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

}  // namespace
