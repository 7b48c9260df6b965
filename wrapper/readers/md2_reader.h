// The wrapper's own reader of MD2 models: it reads a toolkit stream and
// builds the model through the wrapper types, so that the mesh and its two
// surfaces already have their wrappers.
//
// The result is one mesh of class "Mesh", named after its first frame, under
// the given parent and in the entity list, with
// - surface 1: V vertices (V = vertices per frame) whose position and normal
//   arrays hold every frame, frame after frame (F x V x 3 floats, stored with
//   z negated); positions pass through loader_matrix first (the "md2" axis
//   matrix turns the file's z axis into the mesh's y axis), normals are the
//   table entries of md2_normals turned by the same matrix (the inverse
//   transpose of its 3x3 part, so they stay across their faces when it
//   stretches, made unit length again); V texture pairs, V pairs of
//   zeros in the second set and V x 4 zero colours; the triangles with their
//   corners in reverse file order;
// - one animation surface of V x 3 zeros whose vert_weight4 lists the key
//   frames 0 .. F-1;
// - anim 2 when F > 1, the first sequence running 0 .. F-1, and no_surfs -1
//   (the surface stays in the surface list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/stream.h"
#include "wrapper/scene/mesh.h"

namespace quarvel {

// The file's items as the reader holds them while it runs.
struct TMD2Vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // the decoded position
  std::uint8_t normalindex = 0;
};

struct TMD2Triangle {
  std::uint16_t v0 = 0, v1 = 0, v2 = 0;  // vertex numbers
  std::uint16_t t0 = 0, t1 = 0, t2 = 0;  // texture-pair numbers
};

struct TMD2TexCoords {
  float u = 0.0f, v = 0.0f;
};

struct TMD2Frame {
  std::string name;
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
  std::vector<TMD2Vertex> verts;
};

class TMD2 {
 public:
  static constexpr std::int32_t kIdent = 0x32504449;  // "IDP2"
  static constexpr std::int32_t kVersion = 8;
  // Vertices per frame that 16-bit triangle corners can address.
  static constexpr std::int32_t kMaxVertices = 65536;

  // Opens url and reads it; " Invalid MD2 stream: <url>" and Null when it
  // does not open. The stream is closed on every exit.
  static Ref<TMesh> LoadMD2(const std::string& url, const Ref<TEntity>& parent);

  // Reads a model from the stream's position (the file's offsets count from
  // there); the url is used only in messages. Not "IDP2": " Invalid MD2
  // file: <url>" and Null. A version other than 8: " Invalid MD2 version:
  // <n>", and the file is read anyway. A damaged file (the header cut short,
  // a negative count, a skin size of 0 or below, more than kMaxVertices
  // vertices, no frame, a section past the end of the stream, a triangle
  // naming a vertex or texture pair the file does not have, a normal number
  // past the table): " Invalid MD2 file: <url>" and Null. Every section is
  // checked before anything is made, so a refused file leaves nothing
  // behind. The stream is not closed.
  static Ref<TMesh> LoadMD2FromStream(toolkit::Stream& stream, const std::string& url,
                                      const Ref<TEntity>& parent);
};

}  // namespace quarvel
