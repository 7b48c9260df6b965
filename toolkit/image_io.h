// The PNG and JPEG image loaders of the pixmap-loader chain, and PNG saving.
#pragma once
#include <string>

#include "toolkit/pixmap.h"
#include "toolkit/stream.h"

namespace toolkit {

// PNG through libpng: grey -> PF_I8, RGB -> PF_RGB888, anything with alpha
// (grey + alpha, a transparent colour, RGBA) -> PF_RGBA8888; palettes are
// expanded and 16-bit channels cut to 8. A file that ends early raises
// StreamError; other damage gives null.
class PngPixmapLoader : public PixmapLoader {
 public:
  PixmapPtr LoadPixmap(Stream& stream) override;
};

// JPEG through libjpeg: grey -> PF_I8, colour -> PF_RGB888. A file that ends
// early raises StreamError; other damage gives null (CMYK files too).
class JpegPixmapLoader : public PixmapLoader {
 public:
  PixmapPtr LoadPixmap(Stream& stream) override;
};

// The loaders' module start-ups: each enters its loader at the head of the
// chain on its first call; later calls do nothing.
void InitPngLoader();
void InitJpegLoader();

// Writes the pixmap as PNG at compression level 0-9 (clamped), replacing the
// file. Intensity is written as grey, 24-bit formats as RGB, the others as
// RGBA (alpha-only as black with that alpha, as ReadPixel reads it). The
// image is encoded in memory first, so a failure leaves no half-written PNG
// behind; false when it cannot be written whole.
bool SavePixmapPNG(const Pixmap& pixmap, const std::string& path, int level);
bool SavePixmapPNG(const Pixmap& pixmap, Stream& stream, int level);

}  // namespace toolkit
