// The wrapper's own reader of B3D models: it reads a toolkit stream and
// builds the model through the wrapper types, so that every mesh, surface,
// brush, texture, bone and key table it makes already has its wrapper.
#pragma once

#include <string>

#include "toolkit/stream.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

class TB3D {
 public:
  // Opens url and reads it; " Invalid B3D stream: <url>" and Null when it
  // does not open.
  static Ref<TMesh> LoadAnimB3D(const std::string& url, const Ref<TEntity>& parent);
  // Reads a model from the stream's position. For the load the model's
  // directory is the working directory, so bare texture names load from
  // beside it; the previous one is restored on every exit. Null (with
  // " Invalid B3D file: <url's directory>" or " Invalid B3D version: <n>")
  // for a file that is not B3D, a version of 100 or more, a damaged file or
  // one without a mesh at its root; nothing it made is left behind then. A
  // stream error (a record cut short) passes to the caller after the same
  // clean-up. The stream is not closed.
  static Ref<TMesh> LoadAnimB3DFromStream(toolkit::Stream& stream, const std::string& url,
                                          const Ref<TEntity>& parent);
  // Keeps only the surface's vertices vmin..vmax, then fetches its arrays again.
  static int TrimVerts(const Ref<TSurface>& surface);
  // Bytes up to a 0 byte (StreamError when the stream ends first).
  static std::string b3dReadString(toolkit::Stream& stream);
  // Up to four bytes from the position (fewer near the end); the position is kept.
  static std::string ReadTag(toolkit::Stream& stream);
  // 1 for the nine chunk tags this reader handles (PHYS is not one of them).
  static int NewTag(const std::string& tag);

  // The directory part of the url being read (texture paths of packed urls).
  static inline std::string dir;
};

// The directory text of a url for the reader's lines: the url cut before its
// last "/" or "\", or the whole url when it has neither.
std::string B3DUrlDirectory(const std::string& url);

}  // namespace quarvel
