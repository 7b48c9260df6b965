// Shared helpers for tests that need OpenGL: one hidden window per test
// program, pixel read-back with tolerances, and a PNG dump of the frame so a
// broken picture can be looked at.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gltest {

// Size of the hidden window's framebuffer.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Creates the hidden window on first use (compatibility profile, RGBA8,
// depth 24, stencil 8, 16-bit accumulation channels), makes its context
// current and initialises GLEW. Returns false when no context can be had.
bool EnsureContext();

// Swaps the hidden window's buffers (what a program does at the end of a frame).
void SwapBuffers();

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// Reads one pixel of the current read buffer; y counts from the bottom, as GL does.
Rgba ReadPixel(int x, int y);
// Same, with y counted from the top of the window.
Rgba ReadPixelTop(int x, int y);

// True when every channel lies within tol of the expected value (alpha is
// compared only when a >= 0).
bool PixelNear(const Rgba& got, int r, int g, int b, int tol, int a = -1);

std::string ToString(const Rgba& p);

// Pixels of the whole window whose colour is not within tol of (r, g, b)
// on every channel: what was drawn over a clear colour.
int CountPixelsAwayFrom(int r, int g, int b, int tol);

// Writes the current read buffer as a PNG file; returns false on failure.
bool SaveFramebufferPNG(const std::string& path);

// Writes the frame to <test name>.png in the working directory when the
// running test has failed, so the picture can be inspected.
void SaveFrameIfFailed();

// Fixture for GL tests: fails the test when no context can be made, and
// dumps the frame when a test fails.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace gltest

// gtest assertion for a pixel: EXPECT_PIXEL_NEAR(gltest::ReadPixel(x, y), r, g, b, tol)
#define EXPECT_PIXEL_NEAR(pix, r, g, b, tol)                                           \
  do {                                                                                 \
    const ::gltest::Rgba lb_pix_ = (pix);                                              \
    EXPECT_TRUE(::gltest::PixelNear(lb_pix_, (r), (g), (b), (tol)))                    \
        << "pixel " << ::gltest::ToString(lb_pix_) << " expected (" << (r) << ", "     \
        << (g) << ", " << (b) << ") +-" << (tol);                                      \
  } while (0)
