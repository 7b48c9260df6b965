// Loader3DS: the engine's reader of 3DS model files.
//
// A 3DS file is a tree of chunks: a little-endian uint16 id, a uint32 length
// that counts the 6 header bytes, the chunk's own data and its children, then
// the data and the children. The first chunk, MAIN (0x4D4D), spans the whole
// file; its 3DEDITOR child (0x3D3D) holds the objects (OBJECTBLOCK 0x4000,
// TRIMESH 0x4100 with its VERTEXLIST, FACELIST with FACEMATLIST children, and
// MAPLIST) and the materials (MATBLOCK 0xAFFF with MATNAME, DIFFUSE and the
// two texture maps with their file names and map parameters).
//
// The result is one mesh (class "Mesh"): per object in file order, the
// object's base surface (its vertices with the faces that no face-material
// list takes; dropped when no face is left) and one surface per
// face-material list naming a known material (three vertices copied per
// face, painted with that material's brush; a list of more faces than 16-bit
// corners address goes on in further surfaces of that brush, so no face is
// lost); normals smoothed per surface.
// Positions keep the file's axes. Each material block makes a listed brush
// (white; a texture map's file name loads with flag 4 and gives the brush
// its layer, and a brush left untextured then takes the diffuse colour read
// last, which carries from one material to the next). Object names and
// matrices, lights, cameras and the keyframer are not read.
//
// The chunk tree is walked with the bounds of every chunk around the read
// position, and every count, corner and face number is checked. A file that
// does not start with a MAIN chunk as long as the file gives null without a
// message. A damaged file (a chunk shorter than its header or reaching past
// its parent, a record cut short, a face naming a vertex the object does not
// have, a face-material list naming a face it does not have, more texture
// coordinates than vertices, chunks nested deeper than kMaxDepth) gives null
// after one "Error: " line and leaves nothing behind.
#pragma once

#include <string>

class Entity;
class Mesh;

class Loader3DS {
 public:
  static constexpr int kMaxDepth = 64;

  // Chunk ids the reader acts on.
  enum Chunk : unsigned {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_3DEDITOR = 0x3D3D,
    CHUNK_OBJECTBLOCK = 0x4000,
    CHUNK_TRIMESH = 0x4100,
    CHUNK_VERTEXLIST = 0x4110,
    CHUNK_FACELIST = 0x4120,
    CHUNK_FACEMATLIST = 0x4130,
    CHUNK_MAPLIST = 0x4140,
    CHUNK_MATBLOCK = 0xAFFF,
    CHUNK_MATNAME = 0xA000,
    CHUNK_AMBIENT = 0xA010,
    CHUNK_DIFFUSE = 0xA020,
    CHUNK_SPECULAR = 0xA030,
    CHUNK_SHININESS = 0xA040,
    CHUNK_TEXTUREMAP1 = 0xA200,
    CHUNK_TEXTUREMAP2 = 0xA33A,
    CHUNK_MAPFILENAME = 0xA300,
    CHUNK_MAPVSCALE = 0xA354,
    CHUNK_MAPUSCALE = 0xA356,
    CHUNK_MAPUOFFSET = 0xA358,
    CHUNK_MAPVOFFSET = 0xA35A,
    CHUNK_MAPROTATION = 0xA35C,
    CHUNK_RGB3F = 0x0010,
    CHUNK_RGB3B = 0x0011,
    CHUNK_RGBGAMMA3B = 0x0012,
    CHUNK_RGBGAMMA3F = 0x0013,
  };

  // Loads the file (through the resource path, which then remembers its
  // folder) under parent.
  static Mesh* Load3DS(const std::string& file, Entity* parent = nullptr);
};
