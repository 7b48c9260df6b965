/*
 * Decodes an image stream into a four-channel pixmap with stb_image and registers that loader
 * once. LoadPixmap copies the stream's remaining bytes into a buffer in steps of up to 4096 bytes.
 * It then checks the data with stbi_info_from_memory and decodes it with four channels forced.
 * Last, it copies the pixels into a new PF_RGBA8888 pixmap. InitPixmapLoaderModule uses a
 * file-level flag so that the loader is added only once.
 */
#include "wrapper/material/pixmap_loader.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace quarvel {

namespace {
int pixmap_loader_module_started = 0;
}  // namespace

toolkit::PixmapPtr TPixmapLoaderQuarvel::LoadPixmap(toolkit::Stream& stream) {
  // Only the bytes from the position to the end are there to copy.
  const long long available = stream.Size() - stream.Pos();
  // stb_image takes an int length, so a stream with more than INT_MAX bytes left is refused before
  // any buffer is allocated.
  if (available <= 0 || available > INT_MAX) return nullptr;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(available));
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::size_t step = std::min<std::size_t>(4096, buffer.size() - got);
    const std::size_t n = stream.Read(buffer.data() + got, step);
    // A read that answers 0 ends the loop early; the bytes already read are still decoded, counted
    // by got.
    if (n == 0) break;
    got += n;
  }
  if (got == 0) return nullptr;
  const int size = static_cast<int>(got);
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(buffer.data(), size, &w, &h, &channels) == 0) return nullptr;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(buffer.data(), size, &w, &h, &channels, 4), stbi_image_free);
  if (data == nullptr || w <= 0 || h <= 0) return nullptr;
  toolkit::PixmapPtr pixmap = toolkit::CreatePixmap(w, h, toolkit::PF_RGBA8888, 4);
  if (pixmap == nullptr) return nullptr;
  // Rows of width x 4 bytes are already aligned to 4: one block copy.
  std::memcpy(pixmap->Pixels(), data.get(), static_cast<std::size_t>(w) * h * 4);
  return pixmap;
}

void InitPixmapLoaderModule() {
  if (pixmap_loader_module_started != 0) return;
  pixmap_loader_module_started = 1;
  toolkit::AddPixmapLoader(std::make_shared<TPixmapLoaderQuarvel>());
}

}  // namespace quarvel
