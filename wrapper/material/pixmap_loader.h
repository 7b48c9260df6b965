// TPixmapLoaderQuarvel: the stb_image image loader at the head of the
// toolkit's pixmap-loader chain. Every image an application or the texture
// pipeline loads as a pixmap is offered to it first; what it refuses goes on
// to the DDS, PNG and JPEG loaders. Its result is always a pixmap in format
// 6 (R, G, B, A bytes, rows of width x 4 bytes), alpha 255 where the file has
// none.
#pragma once

#include "toolkit/pixmap.h"

namespace quarvel {

class TPixmapLoaderQuarvel : public toolkit::PixmapLoader {
 public:
  // The stream from its position to its end, decoded; Null when stb_image
  // does not recognise or cannot decode it (and for an empty stream).
  toolkit::PixmapPtr LoadPixmap(toolkit::Stream& stream) override;
};

// The module start-up: the first call enters one TPixmapLoaderQuarvel at the
// head of the chain; later calls do nothing.
void InitPixmapLoaderModule();

}  // namespace quarvel
