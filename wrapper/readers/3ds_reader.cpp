/*
 * Turns a 3DS chunk stream into a root mesh that holds, for each object, a base mesh and one mesh
 * per face-material list. Load3DSFromStream checks the MAIN header, passes by MAIN's children up
 * to the editor chunk, makes the root and hands the rest to Run. Run reads one chunk header after
 * another and gives each to Dispatch. Dispatch either reads a leaf chunk and skips what is left of
 * it (EndLeaf), enters a container chunk (Descend), or skips the chunk. Container ends are kept on
 * ends_, and Run pops each end once the position reaches it. The current object's Surface, Mesh
 * and MovedTris, and the current material's Brush and Texture, carry state from one chunk to the
 * next. FinishObject must run before a new TRIMESH replaces Surface, and once more after the last
 * chunk. A tds::Damaged thrown anywhere unwinds to Load3DSFromStream, which frees everything made.
 */
#include "wrapper/readers/3ds_reader.h"

#include <algorithm>
#include <array>

#include "engine/api/binding.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "wrapper/readers/loader_options.h"

namespace quarvel {

namespace {

// Vertices one surface's 16-bit corners address.
constexpr int kCornerRange = 65536;

std::string Num(int value) { return std::to_string(value); }

}  // namespace

// ---- Chunks ------------------------------------------------------------------------------

bool T3DS::ReadChunk() {
  tds::ChunkHeader chunk;
  // A header is checked against the innermost enclosing chunk's end, or against the whole data
  // while no chunk is entered yet.
  if (!tds::ReadChunkHeader(in_, ends_.empty() ? in_.Size() : ends_.back(), chunk)) return false;
  // start_ and ChunkSize together give the chunk's end. The size counts the header too, so
  // SkipChunk and Descend need both.
  start_ = chunk.start;
  ChunkID = chunk.id;
  ChunkSize = chunk.size;
  return true;
}

// Lands on the chunk's end whatever part of its data was read, so a partly read chunk never shifts
// the next header.
void T3DS::SkipChunk() { in_.Seek(start_ + ChunkSize); }

std::string T3DS::ReadCString() { return in_.CString(); }

void T3DS::ReadRGB(int id, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  const char* label = nullptr;
  // The two float forms and the two byte forms each share a read path. The label only names the
  // chunk in the log.
  if (id == M3D_3DS_RGB3F || id == M3D_3DS_RGBGAMMA3F) {
    label = id == M3D_3DS_RGB3F ? "  M3D_3DS_RGB3F: " : "  M3D_3DS_RGBGAMMA3F: ";
  } else if (id == M3D_3DS_RGB3B || id == M3D_3DS_RGBGAMMA3B) {
    label = id == M3D_3DS_RGB3B ? "  M3D_3DS_RGB3B: " : "  M3D_3DS_RGBGAMMA3B: ";
  } else {
    SkipChunk();
    return;
  }
  // The flag is true for the float forms, which tds::ReadRgb scales to bytes.
  const std::array<std::uint8_t, 3> rgb = tds::ReadRgb(in_, id == M3D_3DS_RGB3F || id == M3D_3DS_RGBGAMMA3F);
  red = rgb[0];
  green = rgb[1];
  blue = rgb[2];
  Log(label + Num(red) + " " + Num(green) + " " + Num(blue));
}

void T3DS::ReadPercent(int id, int& percent) {
  if (id == M3D_3DS_PERCENTI) {
    percent = in_.I16();
  } else if (id == M3D_3DS_PERCENTF) {
    const float f = in_.F32();
    // NaN, infinities and magnitudes of 2e9 or more give 0, so the cast to int stays in range. For
    // example, 45.7 becomes 45.
    percent = std::isfinite(f) && std::fabs(f) < 2.0e9f ? static_cast<int>(f) : 0;
  } else {
    SkipChunk();
  }
}

// Goes on with the chunk's children (after whatever data was read).
void T3DS::Descend() {
  // Reads after this stop at the chunk's end until Run pops that end again, so a child chunk
  // cannot run past its parent.
  ends_.push_back(start_ + ChunkSize);
  in_.Limit(ends_.back());
}

// A chunk whose data was read: whatever it holds beyond is skipped.
void T3DS::EndLeaf() { SkipChunk(); }

// ---- Objects --------------------------------------------------------------------------------

Ref<TMesh> T3DS::MakeMesh(const std::string& name, const Ref<TEntity>& parent) {
  return tds::MakeMesh(name, parent);
}

void T3DS::ReadTriMesh() {
  // The previous object's moved faces must leave its base surface before Surface is replaced by
  // the new object's surface.
  const bool removed = FinishObject();
  Log(" M3D_3DS_TRIMESH: CheckSurface = " + Num(removed ? 1 : 0));
  // The base mesh hangs under Root and takes the name of the last OBJECTBLOCK, or "" when none has
  // been read.
  Mesh = MakeMesh(ObjectName(), Root);
  Surface = Mesh->CreateSurface(nullptr);
  if (Surface == nullptr) throw tds::Damaged{};
  // The vertex, face and texture-coordinate lists are children of this chunk.
  Descend();
}

void T3DS::ReadVertexList() {
  const int count = in_.U16();
  // Each vertex takes 12 bytes (three floats). A count beyond the bytes left in the chunk makes
  // the file damaged.
  in_.Need(count, 12);
  VertexCount = count;
  Log(" M3D_3DS_VERTEXLIST: VertexCount = " + Num(count));
  for (int i = 0; i < count; ++i) {
    const float x = in_.F32(), y = in_.F32(), z = in_.F32();
    // z is negated to mirror the model. Texture coordinates start at 0 until a TEXCOORDS chunk
    // sets them.
    Surface->AddVertex(x, y, -z, 0.0f, 0.0f, 0.0f);
  }
  EndLeaf();
}

void T3DS::ReadFaceList() {
  const int count = in_.U16();
  // Each face takes 8 bytes: three 16-bit corners and a 16-bit flag word.
  in_.Need(count, 8);
  TriangleCount = count;
  Log(" M3D_3DS_FACELIST: TriangleCount = " + Num(count));
  // The vertex count is passed so that a corner at or past it is rejected.
  tds::ReadFaces(in_, *Surface, count, Surface->CountVertices());
  // Face-material lists are children of the face list, so it is entered rather than skipped.
  Descend();
}

void T3DS::ReadTexCoords() {
  const int count = in_.U16();
  // Each coordinate takes 8 bytes (two floats).
  in_.Need(count, 8);
  Log(" M3D_3DS_TEXCOORDS: CoordCount = " + Num(count));
  // A list may be shorter than the vertex list; the vertices it does not reach keep coordinates of
  // 0.
  if (count > Surface->CountVertices()) throw tds::Damaged{};
  tds::ReadTexCoords(in_, *Surface, count);
  EndLeaf();
}

void T3DS::ReadTransMatrix() {
  // The matrix stays set for every material mesh made after it, until another TRANSMATRIX replaces
  // it.
  New_matrix = tds::ReadMatrix(in_);
  Log(" M3D_3DS_TRANSMATRIX");
  EndLeaf();
}

Ref<TBrush> T3DS::FindBrush(const std::string& name) const {
  // While no brush has been named twice, the map returns the first brush with a name in one
  // lookup. After a rename the map can still hold a brush's earlier name, so the brushes are
  // searched by their current names in file order.
  if (!renamed_) {
    const auto it = first_named_.find(name);
    return it != first_named_.end() ? Brushs[it->second] : nullptr;
  }
  for (const Ref<TBrush>& b : Brushs)
    if (b->GetString(b->name) == name) return b;
  return nullptr;
}

void T3DS::ReadFaceMatList() {
  const std::string name = ReadCString();
  const int count = in_.U16();
  const Ref<TBrush> brush = FindBrush(name);
  Log(" M3D_3DS_FACEMATLIST: BrushName = " + name);
  if (brush == nullptr) {
    // An unknown material: its face numbers are passed by.
    in_.Need(count, 2);
    EndLeaf();
    return;
  }
  in_.Need(count, 2);
  const int faces = Surface->CountTriangles();
  std::vector<int> listed(static_cast<std::size_t>(count));
  // Every face number is checked before any mesh is made. A number at or past the base surface's
  // face count makes the file damaged.
  for (int& f : listed) {
    f = in_.U16();
    if (f >= faces) throw tds::Damaged{};
  }
  New_mesh = MakeMesh(ObjectName(), Root);
  // The map entry lets MoveToMatrices move this mesh back through its object's matrix.
  if (New_matrix.has_value()) MatrixMap[New_mesh.get()] = *New_matrix;
  Meshes.push_back(New_mesh);
  // Three copies per face; a list of more faces than 16-bit corners reach
  // goes on in further surfaces of the same mesh, so no face is lost.
  std::vector<Ref<TSurface>> made;
  New_surface = nullptr;
  int in_surface = 0;
  for (const int f : listed) {
    // A new surface starts when the current one holds more than 65533 copied vertices. Because
    // vertices come three at a time, that happens at 65535 vertices (21845 faces), so corners stay
    // within 0..65534.
    if (New_surface == nullptr || in_surface > kCornerRange - 3) {
      New_surface = New_mesh->CreateSurface(nullptr);
      if (New_surface == nullptr) throw tds::Damaged{};
      made.push_back(New_surface);
      in_surface = 0;
    }
    int copy[3];
    for (int corner = 0; corner < 3; ++corner) {
      // Each face gets three vertex copies of its own, with the base vertex's position and its
      // layer-0 coordinates.
      const int v = Surface->TriangleVertex(f, corner);
      copy[corner] = New_surface->AddVertex(Surface->VertexX(v), Surface->VertexY(v), Surface->VertexZ(v),
                                            Surface->VertexU(v, 0), Surface->VertexV(v, 0), Surface->VertexW(v, 0));
    }
    in_surface += 3;
    New_surface->AddTriangle(copy[0], copy[1], copy[2]);
    // FinishObject uses these face numbers to drop the faces from the base surface when the object
    // ends.
    MovedTris.push_back(f);
    ++TrisIndex;
  }
  // An empty list still gives its material mesh one surface, so the brush is painted on something.
  if (made.empty()) {
    New_surface = New_mesh->CreateSurface(nullptr);
    if (New_surface != nullptr) made.push_back(New_surface);
  }
  for (const Ref<TSurface>& s : made) s->PaintSurface(brush);
  EndLeaf();
}

// Ends the current object: the faces moved to material meshes leave its
// base surface in one order-keeping pass (a face listed twice leaves once);
// a base mesh left without faces leaves the root and is freed.
bool T3DS::FinishObject() {
  bool removed = false;
  if (Surface != nullptr && !MovedTris.empty()) {
    const int faces = Surface->CountTriangles();
    // One flag per base face. Numbers outside the face range are ignored, and a face listed twice
    // is flagged once.
    std::vector<char> gone(static_cast<std::size_t>(std::max(faces, 0)), 0);
    for (const int f : MovedTris)
      if (f >= 0 && f < faces) gone[static_cast<std::size_t>(f)] = 1;
    std::vector<std::array<int, 3>> kept;
    kept.reserve(static_cast<std::size_t>(faces));
    for (int t = 0; t < faces; ++t)
      if (gone[static_cast<std::size_t>(t)] == 0)
        kept.push_back({Surface->TriangleVertex(t, 0), Surface->TriangleVertex(t, 1), Surface->TriangleVertex(t, 2)});
    // True only when at least one face was actually dropped.
    removed = static_cast<int>(kept.size()) < faces;
    // The triangles are rebuilt from the kept list, so the kept faces stay in their old order.
    Surface->ClearSurface(0, 1);
    for (const auto& t : kept) Surface->AddTriangle(t[0], t[1], t[2]);
    // Only a base mesh that lost faces and kept none is freed. An object none of whose faces moved
    // keeps its base mesh even when it has no faces.
    if (removed && kept.empty() && Mesh != nullptr) {
      Mesh->FreeEntity();
      Mesh = nullptr;
      Surface = nullptr;
    }
  }
  // Moved faces count for one object only.
  MovedTris.clear();
  TrisIndex = 0;
  return removed;
}

// ---- Materials -------------------------------------------------------------------------------

void T3DS::ReadBrushBlock() {
  // A new material starts as a white brush.
  Brush = TBrush::CreateBrush(255.0f, 255.0f, 255.0f);
  // A brush without its no_texs field cannot be used by LoadMap, so the file is treated as
  // damaged.
  if (Brush == nullptr || Brush->no_texs == nullptr) throw tds::Damaged{};
  // A brush's position in Brushs is the index that first_named_ records for its name.
  Brushs.push_back(Brush);
  Descend();
}

void T3DS::ReadMap(int layer_id) {
  // The record collects the map parameters read before a file name. Such records are freed when
  // the load ends.
  Texture = TTexture::NewTexture();
  if (Texture != nullptr) records_.push_back(Texture);
  // LoadMap uses this id to choose the brush's texture slot.
  TextureLayer = layer_id;
  Descend();
}

void T3DS::LoadMap(const std::string& dir_part, const std::string& dir) {
  (void)dir;
  // dir is not used.
  const std::string file = ReadCString();
  // The name is reduced to its file part; the working directory is the model's during the load.
  std::string name = toolkit::StripDir(file);
  // For packed urls, the url's directory part goes in front of the name.
  if (tds::PackedUrl(dir_part)) name = dir_part + "/" + name;
  Log(" M3D_3DS_MAPFILENAME: Filename = " + file + " Texname = " + name);
  Texture = name.empty() ? nullptr : TTexture::LoadTexture(name, loader_texture_flags, nullptr);
  if (Texture != nullptr) {
    loaded_.push_back(Texture);
    // TEXTUREMAP1 textures go to slot 0 and TEXTUREMAP2 textures to slot 1. Texture now points at
    // the loaded texture, so later map parameter chunks change it.
    Brush->BrushTexture(Texture, 0, TextureLayer == M3D_3DS_TEXTUREMAP1 ? 0 : 1);
  }
  // A brush that still has no texture takes the last diffuse colour read, even one read in an
  // earlier material.
  if (*Brush->no_texs == 0)
    Brush->BrushColor(static_cast<float>(Red), static_cast<float>(Green), static_cast<float>(Blue));
  EndLeaf();
}

// ---- The load -----------------------------------------------------------------------------------

void T3DS::Dispatch(const std::string& dir_part, const std::string& dir) {
  switch (ChunkID) {
    case M3D_3DS_OBJECTBLOCK: {
      ObjectNames.push_back(ReadCString());
      // One-based count of the objects read so far.
      ObjectIndex = static_cast<int>(ObjectNames.size());
      Log(" M3D_3DS_OBJECTBLOCK: " + ObjectNames.back());
      Descend();
      return;
    }
    case M3D_3DS_TRIMESH: ReadTriMesh(); return;
    // These chunks need an object's surface and are skipped before any TRIMESH.
    case M3D_3DS_VERTEXLIST: Surface != nullptr ? ReadVertexList() : SkipChunk(); return;
    case M3D_3DS_FACELIST: Surface != nullptr ? ReadFaceList() : SkipChunk(); return;
    case M3D_3DS_FACEMATLIST: Surface != nullptr ? ReadFaceMatList() : SkipChunk(); return;
    case M3D_3DS_TEXCOORDS: Surface != nullptr ? ReadTexCoords() : SkipChunk(); return;
    case M3D_3DS_TRANSMATRIX: ReadTransMatrix(); return;
    case M3D_3DS_BrushNAME: {
      if (Brush == nullptr) return SkipChunk();
      const std::string name = ReadCString();
      // A brush named again: names are then looked up in file order.
      if (last_named_ == Brush.get()) renamed_ = true;
      last_named_ = Brush.get();
      Brush->SetString(Brush->name, name);
      // emplace keeps the first brush given a name. The index is the current brush, which
      // ReadBrushBlock appended last.
      first_named_.emplace(name, Brushs.size() - 1);
      Log(" M3D_3DS_BrushNAME: " + name);
      EndLeaf();
      return;
    }
    case M3D_3DS_BrushDIFFUSE: {
      if (Brush == nullptr) return SkipChunk();
      // ReadChunk below overwrites start_ and ChunkSize with the colour child's values. The
      // diffuse chunk's values are restored afterwards so SkipChunk passes the whole diffuse
      // chunk.
      const std::int64_t diffuse_start = start_, diffuse_size = ChunkSize;
      Descend();
      // Only the first child is read as a colour; any later children are skipped with the diffuse
      // chunk.
      if (ReadChunk()) ReadRGB(ChunkID, Red, Green, Blue);
      ends_.pop_back();
      start_ = diffuse_start;
      ChunkSize = diffuse_size;
      SkipChunk();
      return;
    }
    case M3D_3DS_MAPFILENAME: Brush != nullptr ? LoadMap(dir_part, dir) : SkipChunk(); return;
    case M3D_3DS_MAPVSCALE:
    case M3D_3DS_MAPUSCALE:
    case M3D_3DS_MAPUOFFSET:
    case M3D_3DS_MAPVOFFSET:
    case M3D_3DS_MAPROTATION: {
      // Map parameters need a texture record that has its fields.
      if (Texture == nullptr || Texture->u_scale == nullptr) return SkipChunk();
      const float value = in_.F32();
      const char* label = "";
      switch (ChunkID) {
        // The comma expression stores the value and picks the log label in one statement.
        case M3D_3DS_MAPVSCALE: *Texture->v_scale = value, label = " M3D_3DS_MAPVSCALE: "; break;
        case M3D_3DS_MAPUSCALE: *Texture->u_scale = value, label = " M3D_3DS_MAPUSCALE: "; break;
        case M3D_3DS_MAPUOFFSET: *Texture->u_pos = value, label = " M3D_3DS_MAPUOFFSET: "; break;
        case M3D_3DS_MAPVOFFSET: *Texture->v_pos = value, label = " M3D_3DS_MAPVOFFSET: "; break;
        default: *Texture->angle = value, label = " M3D_3DS_MAPROTATION: "; break;
      }
      Log(label + toolkit::FloatToString(value));
      EndLeaf();
      return;
    }
    case M3D_3DS_TEXTUREMAP1:
    // The chunk id records which of the two layers the map is for.
    case M3D_3DS_TEXTUREMAP2: ReadMap(ChunkID); return;
    case M3D_3DS_BrushBLOCK: ReadBrushBlock(); return;
    default: SkipChunk(); return;
  }
}

// parent is not used; Root already hangs under it.
void T3DS::Run(const std::string& url, const Ref<TEntity>& parent) {
  (void)parent;
  const std::string dir_part = tds::UrlDirectoryPart(url);
  const std::string dir = toolkit::ExtractDir(url);
  while (true) {
    // The first entry of ends_, the size of the data, is never popped. Every other entry the
    // position has reached is popped, and reads are limited again to the new innermost end.
    while (ends_.size() > 1 && in_.Pos() >= ends_.back()) {
      ends_.pop_back();
      in_.Limit(ends_.back());
    }
    // The load ends when no header fits in what is left, or at a chunk id of 0.
    if (!ReadChunk() || ChunkID == 0) break;
    Dispatch(dir_part, dir);
  }
}

// Material meshes are moved back through the inverse of their object's
// matrix when "trans" is set; their normals are made and their cull radius
// is 0.
void T3DS::MoveToMatrices() { tds::MoveToMatrices(Meshes, MatrixMap); }

void T3DS::Undo() {
  // The base and material meshes hang under Root; the texture records are freed by the caller.
  if (Root != nullptr) Root->FreeEntity();
  Root = nullptr;
  Mesh = nullptr;
  Surface = nullptr;
  New_mesh = nullptr;
  New_surface = nullptr;
  Meshes.clear();
  MatrixMap.clear();
  for (const Ref<TBrush>& b : Brushs) b->FreeBrush();
  Brushs.clear();
  Brush = nullptr;
  for (const Ref<TTexture>& t : loaded_) t->FreeTexture();
  loaded_.clear();
  Texture = nullptr;
}

void T3DS::Log(const std::string& line) const {
  // Lines are written only while log_3ds is set.
  if (log_3ds != 0) toolkit::DebugLog(line);
}

Ref<TMesh> T3DS::Load3DS(const std::string& url, const Ref<TEntity>& parent) {
  // Each load uses a fresh reader, so no state carries over from an earlier file.
  return tds::LoadFile(url, [&](toolkit::Stream& stream) { return T3DS().Load3DSFromStream(stream, url, parent); });
}

Ref<TMesh> T3DS::Load3DSFromStream(toolkit::Stream& stream, const std::string& url, const Ref<TEntity>& parent) {
  Stream = &stream;
  tds::WorkingDir working_dir;
  // The header must be a MAIN chunk whose length matches the data.
  const tds::MainHeader main = tds::ReadMainHeader(stream, M3D_3DS_MAIN);
  const std::int64_t size = main.size;
  if (main.read) {
    ChunkID = main.id;
    ChunkSize = main.length;
  }
  if (!main.ok) {
    stream.Close();
    toolkit::DebugLog(" Invalid 3DS file: " + url);
    return nullptr;
  }
  // in_ holds the data after the MAIN header, and every chunk position is counted within it.
  in_ = tds::BytesAfterMain(stream);
  Log(" Dir: " + url + " Size: " + std::to_string(size));
  try {
    if (in_.Size() != size) throw tds::Damaged{};  // the stream gave fewer bytes than it said
    // The MAIN chunk's size is the outermost bound for every header.
    ends_ = {size};
    // The MAIN chunk's children before the editor chunk are passed by.
    while (ReadChunk()) {
      if (ChunkID == M3D_3DS_3DEDITOR) {
        Descend();
        break;
      }
      SkipChunk();
    }
    // Texture names are then looked up from the model's directory.
    working_dir.MoveTo(toolkit::ExtractDir(url));
    Log(" OldDir: " + working_dir.before());
    // Root is made before Run, so every base and material mesh can hang under it.
    Root = MakeMesh("ROOT", parent);
    Run(url, parent);
  } catch (const tds::Damaged&) {
    stream.Close();
    working_dir.Restore();
    Undo();
    for (const Ref<TTexture>& t : records_) t->FreeTexture();
    records_.clear();
    toolkit::DebugLog(" Invalid 3DS file: " + url);
    return nullptr;
  }
  stream.Close();
  working_dir.Restore();
  // The last object is ended here, since no further TRIMESH ends it.
  const bool removed = FinishObject();
  Log(" Surface: CheckSurface = " + Num(removed ? 1 : 0));
  MoveToMatrices();
  // The texture records the map chunks started hold only map parameters
  // that nothing reads once a file name replaced them or the load ended.
  for (const Ref<TTexture>& t : records_) t->FreeTexture();
  records_.clear();
  // The material brushes only carried their values to the surfaces painted
  // with them: they go, so a model freed again leaves none behind.
  for (const Ref<TBrush>& b : Brushs) b->FreeBrush();
  Brushs.clear();
  first_named_.clear();
  Brush = nullptr;
  Log("");
  return Root;
}

}  // namespace quarvel
