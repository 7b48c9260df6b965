// 2D drawing over OpenGL: the 2D state, the viewport, text, screen grabs,
// and the 2D module's image type.
//
// SetGraphics sets the 2D state for the context it makes current: viewport
// and scissor box = the canvas, projection = ortho (0, w, h, 0, -1, 1) so
// (0, 0) is the top-left pixel, model-view and texture matrices identity,
// lighting, depth test, fog and culling off, alpha blending on, colour white.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "toolkit/pixmap.h"

namespace toolkit {

// The 2D viewport in canvas pixels from the top left: drawing is clipped to
// it (through the scissor box, set to the part of it on the canvas). Any
// ints are taken: a viewport off the canvas, reaching past either end of the
// int range or of negative size clips to what it overlaps, possibly nothing.
// GetViewport gives the values as they were set.
void SetViewport(int x, int y, int width, int height);
void GetViewport(int& x, int& y, int& width, int& height);

// Draws UTF-8 text with its top-left corner at (x, y): DejaVu Sans Mono at
// 13 pixels, ASCII and Latin-1 (so "°" too; other characters show as "?").
// Quads on texture unit 0 with the toolkit's own font texture, in the current
// colour, blending and matrices; the matrix mode and the active texture unit
// are left as they were. Without the font file: one debug-log line, and
// nothing is drawn.
void DrawText(const std::string& text, int x, int y);

// The font file DrawText loads.
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Reads (x, y, width, height) of the current graphics (y from the top) into
// a new opaque PF_RGB888 pixmap, top row first; pixels off the canvas read
// black (any int coordinates are taken). Null without a context or for an
// empty or too large rectangle.
PixmapPtr GrabPixmap(int x, int y, int width, int height);

// Image flags.
constexpr int FILTEREDIMAGE = 2;
constexpr int MIPMAPPEDIMAGE = 4;

// An image of the 2D module: frames made from pixmaps, flags and a mask colour.
struct Image {
  int width = 0, height = 0;
  int flags = 0;
  int mask_r = 0, mask_g = 0, mask_b = 0;
  std::vector<PixmapPtr> frames;  // null until filled
};
using ImagePtr = std::shared_ptr<Image>;

// The compressed-texture hand-off between image loaders and the 2D driver:
// three ints. [0] tells whether the 2D driver takes compressed textures (this
// driver does not: 0, and nothing sets it); [1] and [2] receive the format
// and the GL name of the last image a loader uploaded while [0] is on.
int* CompressedTextureHandOff();

// Null for a negative size or frame count.
ImagePtr CreateImage(int width, int height, int frames, int flags, int mask_r, int mask_g,
                     int mask_b);

}  // namespace toolkit
