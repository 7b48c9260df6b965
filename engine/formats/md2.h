// MD2: the engine's reader of MD2 model files.
//
// An MD2 file holds one vertex-animated model: a 68-byte header of seventeen
// little-endian int32s (ident "IDP2", version 8, skin size, counts and
// offsets), texture coordinates (two int16 per pair), triangles (three vertex
// and three texture numbers, uint16) and F frames back to back, each a
// scale, a translation, a 16-byte name and V vertex records of four bytes
// (x, y, z, normal number into the table of md2_normals.h).
//
// The result is one mesh (class "Mesh", empty name) with one surface of V
// vertices whose position and normal arrays hold every frame, frame after
// frame (F x V x 3 floats, stored with z negated), the texture coordinates of
// V vertices and the triangles with their corners in reverse file order; and
// one animation surface of V x 3 zeros whose vert_weight4 lists the key
// frames 0 .. F-1. anim is 2 when F > 1, the first sequence runs 0 .. F-1,
// and no_surfs reads -1 (the surface stays in the surface list). The file's
// axes are kept.
//
// A file whose ident or version is not MD2's gives null without a message.
// A damaged file (a negative count, a section past the end of the file,
// skin size 0 or below, more than kMaxVertices vertices, no frame, a
// triangle naming a vertex or texture pair the file does not have, a normal
// number past the table) gives null after one "Error: " line, and leaves
// nothing behind.
#pragma once

#include <cstdint>
#include <string>

class Entity;
class Mesh;

class MD2 {
 public:
  static constexpr std::uint32_t kIdent = 0x32504449;  // "IDP2"
  static constexpr int kVersion = 8;
  static constexpr int kHeaderSize = 68;
  // Vertices per frame that 16-bit corners can address.
  static constexpr int kMaxVertices = 65536;

  // Loads the file (resolved through the resource path) under parent.
  static Mesh* LoadMD2(const std::string& file, Entity* parent = nullptr);
};
