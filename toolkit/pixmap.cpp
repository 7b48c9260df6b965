/*
 * Pixmaps in six byte formats: creation with each row padded to an alignment, per-pixel reads and
 * writes through a shared 0xAARRGGBB value, and conversion and bilinear resizing built on those
 * two calls. Any format outside the six has 0 bytes per pixel, which CreatePixmap refuses. A
 * process-wide chain of loaders is asked newest first by LoadPixmap, each from the same stream
 * position, until one returns a pixmap.
 */
#include "toolkit/pixmap.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

int BytesPerPixel(int format) {
  switch (format) {
    case PF_I8:
    case PF_A8: return 1;
    case PF_BGR888:
    case PF_RGB888: return 3;
    case PF_BGRA8888:
    case PF_RGBA8888: return 4;
    default: return 0;
  }
}

// Storage is pitch times height bytes, so every row, the last included, carries its padding.
Pixmap::Pixmap(Key, int width, int height, int format, int pitch)
    : width_(width), height_(height), format_(format), pitch_(pitch),
      bytes_(static_cast<size_t>(pitch) * static_cast<size_t>(height)) {}

PixmapPtr CreatePixmap(int width, int height, int format, int align) {
  const int bpp = BytesPerPixel(format);
  if (bpp == 0 || width < 0 || height < 0 || align < 1) return nullptr;
  const uint64_t row = static_cast<uint64_t>(width) * bpp;
  // Rounds the row up to the alignment: width 5 in RGB is 15 bytes, which align 4 makes 16. The
  // 64-bit maths keeps both limit checks free of overflow.
  const uint64_t pitch = (row + align - 1) / align * align;
  if (pitch > kMaxPixmapBytes || pitch * static_cast<uint64_t>(height) > kMaxPixmapBytes)
    return nullptr;
  return std::make_shared<Pixmap>(Pixmap::Key(), width, height, format, static_cast<int>(pitch));
}

uint32_t Pixmap::ReadPixel(int x, int y) const {
  // Outside the pixmap reads give 0 and writes do nothing.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = Pixels() + static_cast<size_t>(y) * pitch_ +
                     static_cast<size_t>(x) * BytesPerPixel(format_);
  auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
  };
  switch (format_) {
    // Formats without alpha read as opaque, alpha 255.
    case PF_I8: return argb(255, p[0], p[0], p[0]);
    case PF_A8: return argb(p[0], 0, 0, 0);
    case PF_BGR888: return argb(255, p[2], p[1], p[0]);
    case PF_RGB888: return argb(255, p[0], p[1], p[2]);
    case PF_BGRA8888: return argb(p[3], p[2], p[1], p[0]);
    case PF_RGBA8888: return argb(p[3], p[0], p[1], p[2]);
    default: return 0;
  }
}

void Pixmap::WritePixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = PixelPtr(x, y);
  const uint8_t a = static_cast<uint8_t>(argb >> 24), r = static_cast<uint8_t>(argb >> 16),
                g = static_cast<uint8_t>(argb >> 8), b = static_cast<uint8_t>(argb);
  switch (format_) {
    // Grey is the plain average and alpha is dropped: pure red (255, 0, 0) stores 85.
    case PF_I8: p[0] = static_cast<uint8_t>((r + g + b) / 3); break;
    case PF_A8: p[0] = a; break;
    case PF_BGR888: p[0] = b; p[1] = g; p[2] = r; break;
    case PF_RGB888: p[0] = r; p[1] = g; p[2] = b; break;
    case PF_BGRA8888: p[0] = b; p[1] = g; p[2] = r; p[3] = a; break;
    case PF_RGBA8888: p[0] = r; p[1] = g; p[2] = b; p[3] = a; break;
    default: break;
  }
}

// Goes through WritePixel, so the colour is converted for the format at every pixel.
void Pixmap::Clear(uint32_t argb) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) WritePixel(x, y, argb);
}

PixmapPtr ConvertPixmap(const Pixmap& src, int format) {
  PixmapPtr out = CreatePixmap(src.Width(), src.Height(), format);
  if (!out) return nullptr;
  // Every pixel passes through ARGB, so what the target cannot hold is lost: RGBA to I8 keeps only
  // the grey average.
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) out->WritePixel(x, y, src.ReadPixel(x, y));
  return out;
}

PixmapPtr CopyPixmap(const Pixmap& src) {
  const int bpp = BytesPerPixel(src.Format());
  // The same pitch: find the alignment that reproduces it (the pitch itself serves).
  PixmapPtr out = CreatePixmap(src.Width(), src.Height(), src.Format(),
                               std::max(1, src.Pitch() > 0 ? src.Pitch() : bpp));
  if (!out) return nullptr;
  std::copy(src.Pixels(), src.Pixels() + src.ByteSize(), out->Pixels());
  return out;
}

PixmapPtr ResizePixmap(const Pixmap& src, int width, int height) {
  PixmapPtr out = CreatePixmap(width, height, src.Format());
  // An empty source has nothing to sample, so the new pixmap is returned untouched.
  if (!out || src.Width() == 0 || src.Height() == 0) return out;
  const double sx = static_cast<double>(src.Width()) / std::max(width, 1);
  const double sy = static_cast<double>(src.Height()) / std::max(height, 1);
  for (int y = 0; y < height; ++y) {
    // Maps pixel centres: shrinking width 4 to 2 gives sx 2, and x 0 samples at 0.5, half of
    // source columns 0 and 1. The clamp holds the edge rows and columns.
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, src.Height() - 1.0);
    const int y0 = static_cast<int>(fy);
    const int y1 = std::min(y0 + 1, src.Height() - 1);
    const double ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, src.Width() - 1.0);
      const int x0 = static_cast<int>(fx);
      const int x1 = std::min(x0 + 1, src.Width() - 1);
      const double tx = fx - x0;
      const uint32_t p00 = src.ReadPixel(x0, y0), p10 = src.ReadPixel(x1, y0),
                     p01 = src.ReadPixel(x0, y1), p11 = src.ReadPixel(x1, y1);
      uint32_t result = 0;
      // Each of the four 8-bit channels is interpolated on its own, rounded and held to 0..255.
      for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](uint32_t p) { return static_cast<double>((p >> shift) & 255u); };
        const double top = c(p00) + (c(p10) - c(p00)) * tx;
        const double bottom = c(p01) + (c(p11) - c(p01)) * tx;
        const double v = top + (bottom - top) * ty;
        result |= static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))) << shift;
      }
      out->WritePixel(x, y, result);
    }
  }
  return out;
}

// ---- the loader chain -----------------------------------------------------

namespace {
std::vector<PixmapLoaderPtr>& Chain() {
  static auto* chain = new std::vector<PixmapLoaderPtr>();  // lives as long as the process
  return *chain;
}
}  // namespace

void AddPixmapLoader(PixmapLoaderPtr loader) {
  // Inserting at the front makes the latest loader the first asked. Null is ignored; adding the
  // same loader again adds a second entry.
  if (loader) Chain().insert(Chain().begin(), std::move(loader));
}

void RemovePixmapLoader(const PixmapLoader* loader) {
  auto& chain = Chain();
  // Removes every entry holding that loader.
  chain.erase(std::remove_if(chain.begin(), chain.end(),
                             [loader](const PixmapLoaderPtr& l) { return l.get() == loader; }),
              chain.end());
}

std::vector<PixmapLoaderPtr> PixmapLoaders() { return Chain(); }

PixmapPtr LoadPixmap(Stream& stream) {
  const long long start = stream.Pos();
  // A copy: a loader may change the chain while it is asked.
  const std::vector<PixmapLoaderPtr> chain = Chain();
  for (const auto& loader : chain) {
    // Rewinds before each loader, since one that failed may have read bytes. Any exception other
    // than StreamError leaves this function.
    stream.Seek(start);
    try {
      if (PixmapPtr pixmap = loader->LoadPixmap(stream)) return pixmap;
    } catch (const StreamError&) {
      // a loader that runs out of bytes passes the stream on
    }
  }
  return nullptr;
}

PixmapPtr LoadPixmap(const std::string& url) {
  StreamPtr stream = ReadFile(url);
  if (!stream) return nullptr;
  PixmapPtr pixmap = LoadPixmap(*stream);
  // The stream is closed whether or not a pixmap was loaded.
  stream->Close();
  return pixmap;
}

}  // namespace toolkit
