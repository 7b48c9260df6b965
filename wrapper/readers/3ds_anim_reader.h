// The wrapper's keyframer 3DS reader T3DS2. It walks the chunk tree level by
// level, each level bounded by the end of the chunk around it, and builds
// under a root mesh "ROOT" one mesh per object (one surface, painted as a
// whole by the materials its face-material lists name, with the material's
// texture, colour and shininess), keeps each object's matrix ("trans" moves
// the object back through it), reads the keyframer's nodes and their
// position, rotation and scale tracks, and makes an empty mesh for every
// keyframer dummy node ("$$$DUMMY"), named after its instance.
//
// Track keys are TAnimKey records. They live while their node is read: the
// meshes receive no animation from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/stream.h"
#include "wrapper/material/texture.h"
#include "wrapper/maths/matrix.h"
#include "wrapper/readers/3ds_input.h"
#include "wrapper/readers/3ds_reader.h"
#include "wrapper/scene/brush.h"
#include "wrapper/scene/mesh.h"
#include "wrapper/scene/surface.h"

namespace quarvel {

// One key of a track: position (3 floats), rotation (angle and axis, 4)
// and size (3).
class TAnimKey {
 public:
  std::vector<float> pos, rot, size;

  TAnimKey() = default;   // three empty arrays
  ~TAnimKey() = default;
  // Copies the three arrays into this key; answers this key.
  TAnimKey& Create(const std::vector<float>& new_pos, const std::vector<float>& new_rot,
                   const std::vector<float>& new_size);
  // A new key with empty arrays: keys are not blended between frames (the
  // reader keeps the keys it reads and nothing asks for a blend).
  std::shared_ptr<TAnimKey> Interpolate(const std::shared_ptr<TAnimKey>& key, float t) const;
  // pos (0, 0, 0), rot (1, 0, 0, 0), size (1, 1, 1); answers this key.
  TAnimKey& Empty();
};

using AnimKeys = std::vector<std::shared_ptr<TAnimKey>>;

class T3DS2 {
 public:
  // The chunk ids of the format.
  static constexpr int CHUNK_RGB3F = 0x0010;
  static constexpr int CHUNK_RGB3B = 0x0011;
  static constexpr int CHUNK_RGBGAMMA3B = 0x0012;
  static constexpr int CHUNK_RGBGAMMA3F = 0x0013;
  static constexpr int CHUNK_PERCENTI = 0x0030;
  static constexpr int CHUNK_PERCENTF = 0x0031;
  static constexpr int CHUNK_MAIN = 0x4D4D;
  static constexpr int CHUNK_M3DVERSION = 0x0002;
  static constexpr int CHUNK_3DEDITOR = 0x3D3D;
  static constexpr int CHUNK_MASTERSCALE = 0x0100;
  static constexpr int CHUNK_BKGCOLOR = 0x1200;
  static constexpr int CHUNK_AMBCOLOR = 0x2100;
  static constexpr int CHUNK_OBJECTBLOCK = 0x4000;
  static constexpr int CHUNK_TRIMESH = 0x4100;
  static constexpr int CHUNK_VERTEXLIST = 0x4110;
  static constexpr int CHUNK_FACELIST = 0x4120;
  static constexpr int CHUNK_FACEMATLIST = 0x4130;
  static constexpr int CHUNK_MAPLIST = 0x4140;
  static constexpr int CHUNK_SMOOTHLIST = 0x4150;
  static constexpr int CHUNK_TRANSMATRIX = 0x4160;
  static constexpr int CHUNK_LIGHT = 0x4600;
  static constexpr int CHUNK_SPOTLIGHT = 0x4610;
  static constexpr int CHUNK_CAMERA = 0x4700;
  static constexpr int CHUNK_MATBLOCK = 0xAFFF;
  static constexpr int CHUNK_MATNAME = 0xA000;
  static constexpr int CHUNK_AMBIENT = 0xA010;
  static constexpr int CHUNK_DIFFUSE = 0xA020;
  static constexpr int CHUNK_SPECULAR = 0xA030;
  static constexpr int CHUNK_SHININESS = 0xA040;
  static constexpr int CHUNK_SHININESSSTRENGTH = 0xA041;
  static constexpr int CHUNK_TRANSPARENCY = 0xA050;
  static constexpr int CHUNK_TRANSFALLOFF = 0xA052;
  static constexpr int CHUNK_REFLECTIONBLUR = 0xA053;
  static constexpr int CHUNK_TWOSIDED = 0xA081;
  static constexpr int CHUNK_ADDTRANSPARENCY = 0xA083;
  static constexpr int CHUNK_SELFILLUM = 0xA084;
  static constexpr int CHUNK_WIREFRAMEON = 0xA085;
  static constexpr int CHUNK_WIRETHICKNESS = 0xA087;
  static constexpr int CHUNK_FACEMAP = 0xA088;
  static constexpr int CHUNK_TRANSFALLOFFIN = 0xA08A;
  static constexpr int CHUNK_SOFTEN = 0xA08C;
  static constexpr int CHUNK_WIRETHICKNESSUNITS = 0xA08E;
  static constexpr int CHUNK_RENDERTYPE = 0xA100;
  static constexpr int CHUNK_TRANSFALLOFF2 = 0xA240;
  static constexpr int CHUNK_REFLECTIONBLUR2 = 0xA250;
  static constexpr int CHUNK_BUMPMAPPERCENT = 0xA252;
  static constexpr int CHUNK_TEXTUREMAP1 = 0xA200;
  static constexpr int CHUNK_SPECULARMAP = 0xA204;
  static constexpr int CHUNK_OPACITYMAP = 0xA210;
  static constexpr int CHUNK_REFLECTIONMAP = 0xA220;
  static constexpr int CHUNK_BUMPMAP = 0xA230;
  static constexpr int CHUNK_TEXTUREMAP2 = 0xA33A;
  static constexpr int CHUNK_SHININESSMAP = 0xA33C;
  static constexpr int CHUNK_SELFILLUMMAP = 0xA33D;
  static constexpr int CHUNK_MASKTEXTUREMAP1 = 0xA33E;
  static constexpr int CHUNK_MASKTEXTUREMAP2 = 0xA340;
  static constexpr int CHUNK_MASKOPACITYMAP = 0xA342;
  static constexpr int CHUNK_MASKBUMPMAP = 0xA344;
  static constexpr int CHUNK_MASKSHININESSMAP = 0xA346;
  static constexpr int CHUNK_MASKSPECULARMAP = 0xA348;
  static constexpr int CHUNK_MASKSELFILLUMMAP = 0xA34A;
  static constexpr int CHUNK_MASKREFLECTIONMAP = 0xA34C;
  static constexpr int CHUNK_MAPFILENAME = 0xA300;
  static constexpr int CHUNK_AUTOREFLECTION = 0xA310;
  static constexpr int CHUNK_MAPPARAMETERS = 0xA351;
  static constexpr int CHUNK_BLUR = 0xA353;
  static constexpr int CHUNK_MAPVSCALE = 0xA354;
  static constexpr int CHUNK_MAPUSCALE = 0xA356;
  static constexpr int CHUNK_MAPUOFFSET = 0xA358;
  static constexpr int CHUNK_MAPVOFFSET = 0xA35A;
  static constexpr int CHUNK_MAPROTATION = 0xA35C;
  static constexpr int CHUNK_RGBALPHATINT1 = 0xA360;
  static constexpr int CHUNK_RGBALPHATINT2 = 0xA362;
  static constexpr int CHUNK_RGBTINTR = 0xA364;
  static constexpr int CHUNK_RGBTINTG = 0xA366;
  static constexpr int CHUNK_RGBTINTB = 0xA368;
  static constexpr int CHUNK_KEYFRAMER = 0xB000;
  static constexpr int CHUNK_MESHINFO = 0xB002;
  static constexpr int CHUNK_FRAMES = 0xB008;
  static constexpr int CHUNK_HIERINFO = 0xB010;
  static constexpr int CHUNK_INSTNAME = 0xB011;
  static constexpr int CHUNK_PIVOT = 0xB013;
  static constexpr int CHUNK_BOUNDBOX = 0xB014;
  static constexpr int CHUNK_POSTRACK = 0xB020;
  static constexpr int CHUNK_ROTTRACK = 0xB021;
  static constexpr int CHUNK_SCALETRACK = 0xB022;
  static constexpr int CHUNK_HIERPOS = 0xB030;

  // ---- Fields, in declaration order ---------------------------------------------
  std::vector<Ref<TMesh>> Objlist;  // the object meshes, in file order
  std::unordered_map<std::string, Ref<TTexture>> Materialmap;  // name -> texture (or Null)
  std::unordered_map<std::string, std::array<std::uint8_t, 3>> Materialcolormap;  // diffuse
  std::unordered_map<std::string, float> Materialshinemap;  // shininess as a fraction
  std::unordered_map<std::string, int> Materiallayermap;    // texture layer 0 or 1
  // Object matrices are kept as values: they live for the load only.
  std::unordered_map<const TMesh*, Matrix> Matrixmap;  // object mesh -> its matrix
  std::string Filepath;  // the url's directory
  std::string Filename;  // the url
  toolkit::Stream* Stream = nullptr;
  Ref<TBrush> Defaultbrush;  // a white brush made per load
  Ref<TMesh> Root;

  // ---- Methods ----------------------------------------------------------------------
  T3DS2() = default;
  ~T3DS2() = default;
  T3DS2(const T3DS2&) = delete;
  T3DS2& operator=(const T3DS2&) = delete;

  // Opens url and reads it; " Invalid 3DS stream: <url>" and Null when it
  // does not open.
  static Ref<TMesh> LoadAnim3DS(const std::string& url, const Ref<TEntity>& parent);
  // Reads a model from the stream's position to its end, with the model's
  // directory as the working directory for the load (restored on every
  // exit). Null with " Invalid 3DS file: <url>" when the first chunk is not
  // a MAIN chunk as long as the data (the stream is then closed) or the file
  // is damaged (a chunk shorter than its header or reaching past the chunk
  // around it, a count beyond the bytes there, a corner at or past the
  // object's vertex count, more texture coordinates than vertices); nothing
  // it made is left then.
  Ref<TMesh> LoadAnim3DSFromStream(toolkit::Stream& stream, const std::string& url, const Ref<TEntity>& parent);
  // The object mesh at that index (from 0), or Null.
  Ref<TMesh> GetObject(int index) const;

  // Takes the stream's bytes from its position as the input of the parse
  // methods below (LoadAnim3DSFromStream does this itself).
  void Attach(toolkit::Stream& stream);

  // Parsing. Each method taking an end reads chunks until
  // that position; a chunk it does not handle is skipped. They throw
  // tds::Damaged on a damaged file.
  TChunk ReadChunk(std::int64_t end);
  std::string ParseString();
  void ParseVertexList(const Ref<TSurface>& surface, const Ref<TEntity>& entity);
  void ParseMapList(const Ref<TSurface>& surface, const Ref<TEntity>& entity);
  void ParseFaceMatList(const Ref<TSurface>& surface, const Ref<TEntity>& entity);
  void ParseFaceList(const Ref<TSurface>& surface, const Ref<TEntity>& entity, std::int64_t end);
  std::string ParseMap(const Ref<TEntity>& entity, std::int64_t end);
  void ParseTriMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& entity, std::int64_t end);
  // One track: the key array grown to the track's key count; a key whose
  // frame is at or past the count goes to the last entry, a negative frame
  // is passed by. Position and scale keys set pos and size.
  AnimKeys ParseAnimKeys(const Ref<TEntity>& entity, std::int64_t end, AnimKeys keys, int track_id);
  void ParseMeshInfo(const Ref<TEntity>& entity, std::int64_t end);
  void ParseObject(const Ref<TEntity>& entity, std::int64_t end);
  float ParsePercent(const Ref<TEntity>& entity, std::int64_t end);
  std::array<std::uint8_t, 3> ParseColor(const Ref<TEntity>& entity, std::int64_t end);
  void ParseMaterial(const Ref<TEntity>& entity, std::int64_t end);
  void ParseKeyFrames(const Ref<TEntity>& entity, std::int64_t end);
  void ParseScene(const Ref<TEntity>& entity, std::int64_t end);
  Ref<TMesh> ParseFile(const std::string& url, const Ref<TEntity>& parent);

  std::int64_t InputSize() const { return in_.Size(); }

 private:
  Ref<TMesh> MakeMesh(const std::string& name);
  // A material's look on a brush: its texture, else its colour; then its shininess.
  void ApplyMaterial(const std::string& name, const Ref<TBrush>& brush) const;
  void MoveObjects();
  void Undo();
  void Log(const std::string& line) const;
  // Reads chunks until end; handle(chunk) answers whether it handled one.
  template <class Handler>
  void Level(std::int64_t end, Handler handle);

  tds::Bytes in_;
  std::vector<Ref<TTexture>> loaded_;  // textures loaded for this file
  std::vector<Ref<TEntity>> made_;     // meshes made, for a failed load
};

}  // namespace quarvel
