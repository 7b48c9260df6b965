// B3D: the engine's reader of B3D model files.
//
// A B3D file is a list of chunks (four-letter tag, 32-bit length, content):
// texture records (TEXS) and brushes (BRUS), then a tree of NODE chunks, each
// a scene node with a name, position, scale and rotation holding at most one
// MESH (vertices in VRTS, triangles by brush in TRIS) or BONE (vertex
// weights), its KEYS (key frames), an ANIM header and its child NODEs. All
// numbers are little-endian; z is negated into the engine's form.
//
// The file is read once into memory and walked with one bounded cursor.
// Record lists run until the next four bytes spell a chunk tag; bytes that
// are not a tag are skipped one at a time. Chunk lengths only track the
// nesting of NODE chunks.
//
// The result is the root mesh, with meshes, surfaces, bones, key tables and
// animated surface copies below it, or null. A damaged file (a record cut
// short, counts past the end, vertex numbers out of range, impossible
// nesting, a skeleton without a mesh, nothing to show) gives null and one
// "Error: " line naming the file and the fault, and leaves nothing behind.
//
// Triangles of consecutive TRIS chunks with one brush share a surface that
// holds the range of vertices they use (vmin..vmax in the file's numbering);
// when that range is more than 16-bit corners can address, the triangles go
// on in further surfaces of the same brush, each holding the vertices its
// triangles use, so no triangle is refused or lost.
#pragma once

#include <string>

#include "engine/formats/byte_cursor.h"

class Entity;
class Mesh;
class Surface;

class B3D {
 public:
  // Chunk numbers by tag; every other four bytes number 0 too.
  enum ChunkNumber {
    kPHYS = 0,
    kTEXS = 1,
    kBRUS = 2,
    kNODE = 3,
    kANIM = 4,
    kMESH = 5,
    kVRTS = 6,
    kTRIS = 7,
    kBONE = 8,
    kKEYS = 9,
  };

  // Highest ANIM frame count a file may give.
  static constexpr int kMaxFrames = 100000;
  // NODE chunks nest at most this deep.
  static constexpr int kMaxNesting = 100;

  // Loads the file (through the resource path) under parent (top level when
  // null); null after one "Error: " line when it does not open or is damaged.
  static Mesh* LoadAnimB3D(const std::string& file, Entity* parent = nullptr);

  // When the surface has triangles, keeps only its vertices vmin..vmax and
  // takes vmin off every corner; vmin and vmax keep their values. The vertex
  // capacity becomes the new vertex count. Nothing changes when the range is
  // not one of the surface's vertices or a corner lies outside it.
  static Surface* TrimVerts(Surface* surface);

  // Helpers over the cursor.
  // The bytes up to the next 0 byte (consumed), or up to the end.
  static std::string ReadString(ByteCursor& cursor);
  // The next four bytes as text (fewer at the end); the cursor stays.
  static std::string PeekTag(const ByteCursor& cursor);
  // 1 for the ten chunk tags (PHYS included), else 0.
  static int IsChunkTag(const std::string& tag);
  // The tag's number (above); 0 for anything else.
  static int ChunkId(const std::string& tag);
};
