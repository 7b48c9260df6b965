// Images whose sides are not powers of two, for the tests of texture uploads:
// the sizes tried, a picture that tells its pixels apart (and its TGA file),
// and the check that a texture holds it at its own size with every mip
// level down to 1 x 1.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/wrapper/texture_files.h"

namespace oddimages {

// One, two and three rows at widths that are not powers of two.
inline std::vector<std::pair<int, int>> Sizes() {
  std::vector<std::pair<int, int>> sizes;
  for (int w : {3, 5, 100})
    for (int h : {1, 2, 3}) sizes.emplace_back(w, h);
  return sizes;
}

// RGBA rows of w x h pixels: red 255, green 128, blue different from pixel
// to pixel, opaque.
inline std::vector<std::uint8_t> Picture(int w, int h) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.insert(px.end(), {255, 128, static_cast<std::uint8_t>(x * 37 + y * 91), 255});
  return px;
}

// The picture as a 24-bit TGA file (its alpha dropped).
inline std::vector<std::uint8_t> TgaFile(int w, int h, const std::vector<std::uint8_t>& picture) {
  std::vector<std::uint8_t> bgr;
  for (std::size_t i = 0; i < picture.size(); i += 4)
    bgr.insert(bgr.end(), {picture[i + 2], picture[i + 1], picture[i]});
  return texfiles::MakeTga(2, w, h, 24, bgr);
}

// The 2D texture `name` holds `picture` (w x h) as level 0, and below it
// levels of half the size (rounding down, at least 1) down to 1 x 1 and no
// further, each red 255 and green 128 all over.
inline void ExpectWholeWithEveryLevel(GLuint name, int w, int h,
                                      const std::vector<std::uint8_t>& picture) {
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int level = 0;; ++level) {
    GLint lw = 0, lh = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lh);
    ASSERT_EQ(lw, w) << "level " << level;
    ASSERT_EQ(lh, h) << "level " << level;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    if (level == 0) EXPECT_EQ(px, picture);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      ASSERT_EQ(px[i], 255) << "level " << level << " pixel " << i / 4;
      ASSERT_EQ(px[i + 1], 128) << "level " << level << " pixel " << i / 4;
    }
    if (w == 1 && h == 1) {
      // Past GL's last level (a texture of the largest size) the query
      // fails and leaves lw as it was.
      lw = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level + 1, GL_TEXTURE_WIDTH, &lw);
      EXPECT_EQ(lw, 0) << "a level past 1 x 1";
      while (glGetError() != GL_NO_ERROR) {
      }
      break;
    }
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace oddimages
