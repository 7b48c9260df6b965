// The wrapper's 3DS reader T3DS: a 3DS file from a toolkit stream becomes a
// small hierarchy of wrapper meshes. A root mesh "ROOT" (under the caller's
// parent) holds, per object in file order, a base mesh with the object's
// vertices and the faces no face-material list takes (freed when none is
// left), and one material mesh per face-material list naming a material of
// this file (three vertices copied per face, painted with the material's
// brush). Positions are mirrored in z and faces reversed; material meshes
// can be moved back through their object's matrix ("trans").
//
// TChunk, the chunk-header record, is shared with the keyframer reader
// T3DS2 (3ds_anim_reader.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/stream.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/3ds_input.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

// A chunk header: its id, its length (header, data and children) and the
// position where it ends.
struct TChunk {
  int id = 0;
  std::int64_t size = 0;
  std::int64_t endchunk = 0;
  static TChunk Create(int id, std::int64_t size, std::int64_t endchunk) { return TChunk{id, size, endchunk}; }
};

class T3DS {
 public:
  // The chunk ids this reader knows.
  static constexpr int M3D_3DS_RGB3F = 0x0010;
  static constexpr int M3D_3DS_RGB3B = 0x0011;
  static constexpr int M3D_3DS_RGBGAMMA3B = 0x0012;
  static constexpr int M3D_3DS_RGBGAMMA3F = 0x0013;
  static constexpr int M3D_3DS_PERCENTI = 0x0030;
  static constexpr int M3D_3DS_PERCENTF = 0x0031;
  static constexpr int M3D_3DS_MAIN = 0x4D4D;
  static constexpr int M3D_3DS_3DEDITOR = 0x3D3D;
  static constexpr int M3D_3DS_OBJECTBLOCK = 0x4000;
  static constexpr int M3D_3DS_TRIMESH = 0x4100;
  static constexpr int M3D_3DS_VERTEXLIST = 0x4110;
  static constexpr int M3D_3DS_FACELIST = 0x4120;
  static constexpr int M3D_3DS_FACEMATLIST = 0x4130;
  static constexpr int M3D_3DS_TEXCOORDS = 0x4140;
  static constexpr int M3D_3DS_TRANSMATRIX = 0x4160;
  static constexpr int M3D_3DS_BrushBLOCK = 0xAFFF;
  static constexpr int M3D_3DS_BrushNAME = 0xA000;
  static constexpr int M3D_3DS_BrushAMBIENT = 0xA010;
  static constexpr int M3D_3DS_BrushDIFFUSE = 0xA020;
  static constexpr int M3D_3DS_BrushSPECULAR = 0xA030;
  static constexpr int M3D_3DS_BrushSHININESS = 0xA040;
  static constexpr int M3D_3DS_TEXTUREMAP1 = 0xA200;
  static constexpr int M3D_3DS_TEXTUREMAP2 = 0xA33A;
  static constexpr int M3D_3DS_MAPFILENAME = 0xA300;
  static constexpr int M3D_3DS_MAPVSCALE = 0xA354;
  static constexpr int M3D_3DS_MAPUSCALE = 0xA356;
  static constexpr int M3D_3DS_MAPUOFFSET = 0xA358;
  static constexpr int M3D_3DS_MAPVOFFSET = 0xA35A;
  static constexpr int M3D_3DS_MAPROTATION = 0xA35C;
  static constexpr int M3D_3DS_KEYFRAMER = 0xB000;

  // ---- Fields, in declaration order ---------------------------------------------
  toolkit::Stream* Stream = nullptr;  // the input
  int ChunkID = 0;                    // the chunk last read
  std::int64_t ChunkSize = 0;
  Ref<TSurface> Surface;  // the surface of the current object's base mesh
  Ref<TMesh> Mesh;        // the current object's base mesh
  Ref<TMesh> Root;
  Ref<TSurface> New_surface;  // the surface of the last material mesh
  Ref<TMesh> New_mesh;        // the last material mesh
  int VertexCount = 0;        // the count of the last vertex list
  int TriangleCount = 0;      // the count of the last face list
  Ref<TBrush> Brush;          // the current material's brush
  std::vector<Ref<TBrush>> Brushs;  // this file's materials, in file order
  int TextureLayer = 0;             // the id of the last texture-map chunk
  Ref<TTexture> Texture;            // the current texture
  std::vector<int> MovedTris;       // faces of the current object moved to material meshes
  int TrisIndex = 0;                // entries in MovedTris
  std::vector<std::string> ObjectNames;
  int ObjectIndex = 0;
  std::uint8_t Red = 0, Green = 0, Blue = 0;  // the diffuse colour, carried between materials
  int Percent = 0;                            // not used
  std::vector<Ref<TMesh>> Meshes;             // the material meshes, in creation order
  // Object matrices are kept as values: they live for the load only.
  std::unordered_map<const TMesh*, Matrix> MatrixMap;  // material mesh -> its object's matrix
  std::optional<Matrix> New_matrix;                    // the object matrix last read

  // ---- Methods ----------------------------------------------------------------------
  T3DS() = default;
  ~T3DS() = default;
  T3DS(const T3DS&) = delete;
  T3DS& operator=(const T3DS&) = delete;

  // The next chunk header, checked against the chunk around it; false at
  // the end of the data.
  bool ReadChunk();
  // Past the chunk last read.
  void SkipChunk();
  // Bytes up to a zero byte or the end of the chunk.
  std::string ReadCString();
  // A colour chunk of that id: float channels as trunc(f x 255), byte
  // channels as they are; another id is skipped.
  void ReadRGB(int id, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
  // A percent chunk: the integer as read, a float truncated. Nothing calls it.
  void ReadPercent(int id, int& percent);
  void ReadVertexList();
  void ReadFaceList();
  void ReadTexCoords();
  void ReadTransMatrix();
  void ReadFaceMatList();
  // dir_part: the url's directory part, for the texture names of packed urls.
  void LoadMap(const std::string& dir_part, const std::string& dir);
  void ReadMap(int layer_id);
  void ReadTriMesh();
  void ReadBrushBlock();

  // Opens url and reads it; " Invalid 3DS stream: <url>" and Null when it
  // does not open.
  static Ref<TMesh> Load3DS(const std::string& url, const Ref<TEntity>& parent);
  // Reads a model from the stream's position to its end, with the model's
  // directory as the working directory for the load (restored on every
  // exit), and closes the stream. Null with " Invalid 3DS file: <url>" when
  // the first chunk is not a MAIN chunk as long as the data, or when the
  // file is damaged (a chunk shorter than its header or reaching past the
  // chunk around it, a count beyond the bytes there, a corner at or past
  // the object's vertex count, a material face at or past its face count,
  // more texture coordinates than vertices); nothing it made is left then.
  Ref<TMesh> Load3DSFromStream(toolkit::Stream& stream, const std::string& url, const Ref<TEntity>& parent);

 private:
  void Run(const std::string& url, const Ref<TEntity>& parent);
  void Dispatch(const std::string& dir_part, const std::string& dir);
  void Descend();
  void EndLeaf();
  // Ends the current object; whether faces left its base mesh.
  bool FinishObject();
  Ref<TMesh> MakeMesh(const std::string& name, const Ref<TEntity>& parent);
  void MoveToMatrices();
  void Undo();
  void Log(const std::string& line) const;
  std::string ObjectName() const { return ObjectNames.empty() ? std::string() : ObjectNames.back(); }
  Ref<TBrush> FindBrush(const std::string& name) const;

  tds::Bytes in_;
  std::int64_t start_ = 0;              // where the chunk last read starts
  std::vector<std::int64_t> ends_;      // ends of the chunks around the position
  std::vector<Ref<TTexture>> records_;  // texture records the map chunks started
  std::vector<Ref<TTexture>> loaded_;   // textures loaded for this file
  std::unordered_map<std::string, std::size_t> first_named_;  // name -> first brush index
  const TBrush* last_named_ = nullptr;  // the brush named last
  bool renamed_ = false;                // a brush was named twice
};

}  // namespace quarvel
