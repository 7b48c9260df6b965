// Pixmaps: images in memory in one of six byte layouts, and the chain of
// image loaders that decodes them from streams.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/stream.h"

namespace toolkit {

// Pixel formats, by number.
constexpr int PF_I8 = 1;        // 8-bit intensity
constexpr int PF_A8 = 2;        // 8-bit alpha
constexpr int PF_BGR888 = 3;    // 24-bit B, G, R
constexpr int PF_RGB888 = 4;    // 24-bit R, G, B
constexpr int PF_BGRA8888 = 5;  // 32-bit B, G, R, A
constexpr int PF_RGBA8888 = 6;  // 32-bit R, G, B, A

// Bytes per pixel of a format (0 for a number that is no format).
int BytesPerPixel(int format);

// The largest pixmap made, in bytes: larger requests (and sizes read from a
// damaged file) are refused rather than allocated.
constexpr size_t kMaxPixmapBytes = size_t{1} << 30;

class Pixmap;
using PixmapPtr = std::shared_ptr<Pixmap>;

// A new zero-filled pixmap whose rows are padded to a multiple of `align`
// bytes. Null for an unknown format, a negative size, an alignment below 1
// or more than kMaxPixmapBytes.
PixmapPtr CreatePixmap(int width, int height, int format, int align = 4);

class Pixmap {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made only by CreatePixmap, which checks the size first.
  Pixmap(Key, int width, int height, int format, int pitch);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Format() const { return format_; }
  int Pitch() const { return pitch_; }  // bytes from one row to the next
  uint8_t* Pixels() { return bytes_.data(); }
  const uint8_t* Pixels() const { return bytes_.data(); }
  size_t ByteSize() const { return bytes_.size(); }
  uint8_t* PixelPtr(int x, int y) { return Pixels() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * BytesPerPixel(format_); }

  // A pixel as A*2^24 + R*2^16 + G*2^8 + B in every format: formats without
  // alpha read as opaque, intensity reads as grey, alpha-only as black with
  // that alpha. Writing intensity stores (R + G + B) / 3; alpha-only stores A.
  // Outside the pixmap a read gives 0 and a write does nothing.
  uint32_t ReadPixel(int x, int y) const;
  void WritePixel(int x, int y, uint32_t argb);

  // Every pixel set to one value.
  void Clear(uint32_t argb);

 private:
  friend PixmapPtr CreatePixmap(int width, int height, int format, int align);

  int width_, height_, format_, pitch_;
  std::vector<uint8_t> bytes_;
};

// The same pixels in another format (row alignment 4).
PixmapPtr ConvertPixmap(const Pixmap& pixmap, int format);
// A copy with the same format and pitch.
PixmapPtr CopyPixmap(const Pixmap& pixmap);
// A bilinear resample to a new size, in the same format.
PixmapPtr ResizePixmap(const Pixmap& pixmap, int width, int height);

// An image loader of the chain: decodes a pixmap from the stream's position,
// or gives null (or raises StreamError) when it cannot.
class PixmapLoader {
 public:
  virtual ~PixmapLoader() = default;
  virtual PixmapPtr LoadPixmap(Stream& stream) = 0;
};
using PixmapLoaderPtr = std::shared_ptr<PixmapLoader>;

// Enters a loader at the head of the chain: the newest is asked first.
void AddPixmapLoader(PixmapLoaderPtr loader);
// Takes a loader out of the chain (it is kept alive by the chain until then).
void RemovePixmapLoader(const PixmapLoader* loader);
// The chain, head first.
std::vector<PixmapLoaderPtr> PixmapLoaders();

// Asks each loader from the head, each from the position the stream had
// when the call began; a loader that gives null or raises StreamError passes
// the stream on. Null when no loader decodes it.
PixmapPtr LoadPixmap(Stream& stream);
// The same for a file (null when it does not open).
PixmapPtr LoadPixmap(const std::string& url);

}  // namespace toolkit
