// Shared pieces of the terrain-family tests: a fixture that frees every
// terrain, entity and camera a test made, a camera whose view and frustum are
// computed without GL, a grey PNG writer and stream helpers.
#pragma once

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/special/terrain.h"

namespace terraintest {

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override { Terrain::memo_enabled = true; }
  void TearDown() override {
    Terrain::memo_enabled = true;
    while (!Terrain::terrain_list.empty()) Terrain::terrain_list.front()->FreeEntity();
    Global::ClearWorld(1, 1, 0);
  }
};

// The view matrix and frustum planes a camera pass would compute, without GL.
inline void ComputeFrustum(Camera* cam) {
  const auto& w = cam->mat.grid;
  const float tx = w[3][0], ty = w[3][1], tz = w[3][2];
  const float v[16] = {w[0][0], w[1][0], w[2][0], 0.0f, w[0][1], w[1][1], w[2][1], 0.0f,
                       w[0][2], w[1][2], w[2][2], 0.0f,
                       -(w[0][0] * tx + w[0][1] * ty + w[0][2] * tz),
                       -(w[1][0] * tx + w[1][1] * ty + w[1][2] * tz),
                       -(w[2][0] * tx + w[2][1] * ty + w[2][2] * tz), 1.0f};
  for (int i = 0; i < 16; ++i) cam->mod_mat[i] = v[i];
  cam->UpdateProjMatrix();
  cam->ExtractFrustum();
}

// A camera at (x, y, z) turned by pitch and yaw, with its frustum computed.
inline Camera* ViewCamera(float x, float y, float z, float pitch, float yaw,
                          float far_range = 100000.0f) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraRange(0.5f, far_range);
  cam->PositionEntity(x, y, z);
  cam->RotateEntity(pitch, yaw, 0.0f);
  ComputeFrustum(cam);
  return cam;
}

// Writes a width x height grey PNG, pixels row by row.
inline void WriteGreyPNG(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& pixels) {
  ASSERT_NE(stbi_write_png(path.c_str(), width, height, 1, pixels.data(), width), 0);
}

// The stream of the last mesh build, as a copy.
inline std::vector<float> Stream() {
  return std::vector<float>(Terrain::vertices.begin(),
                            Terrain::vertices.begin() + Terrain::triangleindex * 24);
}

}  // namespace terraintest
