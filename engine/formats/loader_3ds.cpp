// Loader3DS: reading a 3DS model file into one mesh.
#include "engine/formats/loader_3ds.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/brush.h"
#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/formats/byte_cursor.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/material/model_texture.h"

namespace {

std::string Hex(unsigned id) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", id & 0xFFFFu);
  return b;
}

// The map parameters of a texture map whose file did not load: written and
// forgotten, as a texture record that nothing uses.
struct MapParameters {
  float u_scale = 1.0f, v_scale = 1.0f, u_pos = 0.0f, v_pos = 0.0f, angle = 0.0f;
};

class Reader {
 public:
  Reader(std::string file, ByteCursor cursor) : file_(std::move(file)), cur_(cursor) {}

  Mesh* Run(Entity* parent) {
    Reset();
    // MAIN first, as long as the file; anything else is not a 3DS file.
    if (cur_.Size() < 6) return nullptr;
    const unsigned main_id = cur_.U16();
    const std::uint32_t main_len = cur_.U32();
    if (main_id != Loader3DS::CHUNK_MAIN || main_len != cur_.Size()) return nullptr;
    ends_.push_back(cur_.Size());

    // The MAIN children before 3DEDITOR are skipped; 3DEDITOR is entered.
    bool editor = false;
    while (!editor && !failed_ && cur_.Pos() < ends_.back()) {
      if (!ReadChunk()) break;
      if (id_ == Loader3DS::CHUNK_3DEDITOR) {
        Descend();
        editor = true;
      } else {
        SkipChunk();
      }
    }

    mesh_ = Mesh::CreateMesh(parent);
    while (!failed_) {
      while (ends_.size() > 1 && cur_.Pos() >= ends_.back()) ends_.pop_back();
      if (cur_.Pos() >= ends_.back()) break;
      if (!ReadChunk()) break;
      Dispatch();
    }
    if (failed_) return Abandon();

    FinishSurface();
    mesh_->UpdateNormals();
    mesh_->class_name = "Mesh";
    // Texture records whose file did not load belong to nothing. The
    // material brushes only carried their values to the surfaces painted
    // with them: they go too, so a model freed again leaves none behind.
    for (const ModelTexture& t : textures_) SettleModelTexture(t, false);
    for (Brush* b : brushes_) b->FreeBrush();
    brushes_.clear();
    return mesh_;
  }

 private:
  // ---- Chunks ----------------------------------------------------------------

  void Reset() {
    ends_.clear();
    mesh_ = nullptr;
    surf_ = nullptr;
    moved_.clear();
    brushes_.clear();
    by_name_.clear();
    last_named_ = nullptr;
    renamed_ = false;
    brush_ = nullptr;
    diffuse_[0] = diffuse_[1] = diffuse_[2] = 0;
    map_started_ = false;
    map_texture_ = nullptr;
    map_layer_ = 0;
    textures_.clear();
  }

  // Reads the header of the next chunk and checks it against the chunk
  // around it: id_, start_ and end_ describe it.
  bool ReadChunk() {
    start_ = cur_.Pos();
    const std::size_t parent_end = ends_.back();
    if (parent_end - start_ < 6) return Fail("a chunk header at offset " + std::to_string(start_) + " is cut short");
    id_ = cur_.U16();
    const std::uint32_t len = cur_.U32();
    if (len < 6)
      return Fail("chunk " + Hex(id_) + " at offset " + std::to_string(start_) + " is " +
                  std::to_string(len) + " bytes long");
    if (len > parent_end - start_)
      return Fail("chunk " + Hex(id_) + " at offset " + std::to_string(start_) +
                  " reaches past the end of the chunk around it");
    end_ = start_ + len;
    return true;
  }

  void SkipChunk() { cur_.Seek(end_); }

  // Goes on with the chunk's children (after whatever data was read).
  void Descend() {
    if (ends_.size() > static_cast<std::size_t>(Loader3DS::kMaxDepth)) {
      Fail("chunks nest deeper than " + std::to_string(Loader3DS::kMaxDepth) + " levels");
      return;
    }
    ends_.push_back(end_);
  }

  // A cursor over the rest of the current chunk's bytes; Advance moves the
  // file's cursor past what it read.
  ByteCursor Data() const { return ByteCursor(cur_.Here(), end_ - cur_.Pos()); }
  bool Advance(const ByteCursor& data) {
    if (data.Short()) return Fail("chunk " + Hex(id_) + " at offset " + std::to_string(start_) + " is cut short");
    cur_.Skip(data.Pos());
    return true;
  }

  bool Fail(const std::string& fault) {
    if (!failed_) fault_ = fault;
    failed_ = true;
    return false;
  }

  static std::string ReadCString(ByteCursor& data) { return data.CString(); }

  void Dispatch() {
    switch (id_) {
      case Loader3DS::CHUNK_OBJECTBLOCK: {
        ByteCursor data = Data();
        ReadCString(data);  // the object's name is not kept
        if (Advance(data)) Descend();
        return;
      }
      case Loader3DS::CHUNK_TRIMESH: ReadTriMesh(); return;
      case Loader3DS::CHUNK_VERTEXLIST: surf_ ? ReadVertexList() : SkipChunk(); return;
      case Loader3DS::CHUNK_FACELIST: surf_ ? ReadFaceList() : SkipChunk(); return;
      case Loader3DS::CHUNK_FACEMATLIST: surf_ ? ReadFaceMatList() : SkipChunk(); return;
      case Loader3DS::CHUNK_MAPLIST: surf_ ? ReadTexCoords() : SkipChunk(); return;
      case Loader3DS::CHUNK_MATNAME: {
        if (brush_ == nullptr) return SkipChunk();
        ByteCursor data = Data();
        if (last_named_ == brush_) renamed_ = true;
        last_named_ = brush_;
        brush_->name = ReadCString(data);
        by_name_.emplace(brush_->name, brush_);
        SkipChunk();
        return;
      }
      case Loader3DS::CHUNK_AMBIENT:
      case Loader3DS::CHUNK_SPECULAR:
      case Loader3DS::CHUNK_SHININESS: Descend(); return;
      case Loader3DS::CHUNK_DIFFUSE: brush_ ? ReadRGB() : SkipChunk(); return;
      case Loader3DS::CHUNK_TEXTUREMAP1:
      case Loader3DS::CHUNK_TEXTUREMAP2: ReadMap(); return;
      case Loader3DS::CHUNK_MAPFILENAME: brush_ ? LoadMap() : SkipChunk(); return;
      case Loader3DS::CHUNK_MAPVSCALE:
      case Loader3DS::CHUNK_MAPUSCALE:
      case Loader3DS::CHUNK_MAPUOFFSET:
      case Loader3DS::CHUNK_MAPVOFFSET:
      case Loader3DS::CHUNK_MAPROTATION: ReadMapParameter(); return;
      case Loader3DS::CHUNK_MATBLOCK: ReadBrushBlock(); return;
      default: SkipChunk(); return;
    }
  }

  // ---- Objects -----------------------------------------------------------------

  void ReadTriMesh() {
    FinishSurface();
    surf_ = mesh_->CreateSurface(nullptr);
    surf_pos_ = std::prev(mesh_->surf_list.end());
    Descend();
  }

  void ReadVertexList() {
    ByteCursor data = Data();
    const int count = data.U16();
    if (!data.Fits(count, 12)) {
      Fail("a vertex list of " + std::to_string(count) + " vertices is cut short");
      return;
    }
    for (int i = 0; i < count; ++i) {
      const float x = data.F32(), y = data.F32(), z = data.F32();
      surf_->AddVertex(x, y, z, 0.0f, 0.0f, 0.0f);
    }
    if (Advance(data)) SkipChunk();
  }

  void ReadFaceList() {
    ByteCursor data = Data();
    const int count = data.U16();
    if (!data.Fits(count, 8)) {
      Fail("a face list of " + std::to_string(count) + " faces is cut short");
      return;
    }
    for (int f = 0; f < count; ++f) {
      const int a = data.U16(), b = data.U16(), c = data.U16();
      data.U16();  // flags
      const int worst = std::max({a, b, c});
      if (worst >= surf_->no_verts) {
        Fail("face " + std::to_string(f) + " names vertex " + std::to_string(worst) + " of " +
             std::to_string(surf_->no_verts));
        return;
      }
      surf_->AddTriangle(a, b, c);
    }
    if (Advance(data)) Descend();
  }

  void ReadFaceMatList() {
    ByteCursor data = Data();
    const std::string name = ReadCString(data);
    Brush* brush = FindMaterial(name);
    if (brush == nullptr) return SkipChunk();
    const int count = data.U16();
    if (!data.Fits(count, 2)) {
      Fail("the face-material list of '" + name + "' is cut short");
      return;
    }
    const unsigned char* faces = data.Here();
    for (int k = 0; k < count; ++k) {
      const int f = faces[2 * k] | (faces[2 * k + 1] << 8);
      if (f >= surf_->no_tris) {
        Fail("the face-material list of '" + name + "' names face " + std::to_string(f) + " of " +
             std::to_string(surf_->no_tris));
        return;
      }
    }
    // Three vertices per face: a list of more faces than 16-bit corners can
    // address goes on in further surfaces with the same brush.
    Surface* target = mesh_->CreateSurface(nullptr);
    std::vector<Surface*> made_surfaces{target};
    for (int k = 0; k < count; ++k) {
      const int f = faces[2 * k] | (faces[2 * k + 1] << 8);
      if (target->no_verts > Surface::kMaxVerts - 3) {
        target = mesh_->CreateSurface(nullptr);
        made_surfaces.push_back(target);
      }
      int made[3];
      for (int corner = 0; corner < 3; ++corner) {
        const int v = surf_->TriangleVertex(f, corner);
        made[corner] = target->AddVertex(surf_->VertexX(v), surf_->VertexY(v), surf_->VertexZ(v),
                                         surf_->VertexU(v, 0), surf_->VertexV(v, 0), surf_->VertexW(v, 0));
      }
      target->AddTriangle(made[0], made[1], made[2]);
      moved_.push_back(f);
    }
    for (Surface* m : made_surfaces) m->PaintSurface(brush);
    data.Skip(static_cast<std::size_t>(count) * 2);
    if (Advance(data)) SkipChunk();
  }

  void ReadTexCoords() {
    ByteCursor data = Data();
    const int count = data.U16();
    if (!data.Fits(count, 8)) {
      Fail("a texture-coordinate list of " + std::to_string(count) + " pairs is cut short");
      return;
    }
    if (count > surf_->no_verts) {
      Fail("a texture-coordinate list gives " + std::to_string(count) + " pairs for " +
           std::to_string(surf_->no_verts) + " vertices");
      return;
    }
    for (int i = 0; i < count; ++i) {
      const float u = data.F32(), v = data.F32();
      surf_->VertexTexCoords(i, u, -v, 0.0f, 0);
      surf_->VertexTexCoords(i, u, -v, 0.0f, 1);
    }
    if (Advance(data)) SkipChunk();
  }

  // Ends the object being read: the faces that face-material lists took
  // leave its base surface in one order-keeping pass (a face listed twice
  // leaves once); a base surface left without faces leaves the mesh.
  void FinishSurface() {
    if (surf_ == nullptr || moved_.empty()) {
      moved_.clear();
      return;
    }
    Surface* s = surf_;
    std::vector<char> gone(static_cast<std::size_t>(std::max(s->no_tris, 0)), 0);
    for (int f : moved_)
      if (f >= 0 && f < s->no_tris) gone[static_cast<std::size_t>(f)] = 1;
    moved_.clear();
    std::size_t w = 0;
    for (int t = 0; t < s->no_tris; ++t) {
      if (gone[static_cast<std::size_t>(t)]) continue;
      for (int k = 0; k < 3; ++k) s->tris[w * 3 + k] = s->tris[static_cast<std::size_t>(t) * 3 + k];
      ++w;
    }
    s->no_tris = static_cast<int>(w);
    s->reset_vbo |= Surface::kDirtyTris;
    if (s->no_tris == 0) {
      // Its own place in the list: no walk over the surfaces of the
      // objects before it.
      mesh_->surf_list.erase(surf_pos_);
      --mesh_->no_surfs;
      if (s->Release() == 0) Surface::Destroy(s);
      surf_ = nullptr;
    }
  }

  // ---- Materials -----------------------------------------------------------------

  void ReadBrushBlock() {
    brush_ = Brush::CreateBrush(255.0f, 255.0f, 255.0f);
    brushes_.push_back(brush_);
    Descend();
  }

  // The first material of this file whose name is equal, or null. Names
  // are looked up in a map while every brush has been named at most once;
  // after a brush is named again, by a walk in file order.
  Brush* FindMaterial(const std::string& name) const {
    if (!renamed_) {
      auto it = by_name_.find(name);
      return it != by_name_.end() ? it->second : nullptr;
    }
    for (Brush* b : brushes_)
      if (b->name == name) return b;
    return nullptr;
  }

  // The first colour child of a diffuse chunk becomes the pending colour.
  void ReadRGB() {
    const std::size_t diffuse_end = end_;
    ends_.push_back(diffuse_end);
    if (cur_.Pos() < diffuse_end && ReadChunk()) {
      ByteCursor data = Data();
      std::uint8_t rgb[3];
      bool colour = true;
      if (id_ == Loader3DS::CHUNK_RGB3B || id_ == Loader3DS::CHUNK_RGBGAMMA3B) {
        for (std::uint8_t& c : rgb) c = data.U8();
      } else if (id_ == Loader3DS::CHUNK_RGB3F || id_ == Loader3DS::CHUNK_RGBGAMMA3F) {
        for (std::uint8_t& c : rgb) c = ToByte(data.F32());
      } else {
        colour = false;
      }
      if (Advance(data) && colour) std::copy(rgb, rgb + 3, diffuse_);
    }
    ends_.pop_back();
    end_ = diffuse_end;
    if (!failed_) SkipChunk();
  }

  // A float channel 0-1 as the byte trunc(f x 255), kept inside 0-255.
  static std::uint8_t ToByte(float f) {
    const float v = f * 255.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
  }

  void ReadMap() {
    map_started_ = true;
    map_texture_ = nullptr;
    map_params_ = MapParameters();
    map_layer_ = id_;
    Descend();
  }

  void LoadMap() {
    ByteCursor data = Data();
    const std::string name = ReadCString(data);
    ModelTextureSettings settings;
    settings.flags = 4;
    const ModelTexture t = LoadModelTexture(name, settings);
    textures_.push_back(t);
    if (t.source == ModelTexture::Source::kLoaded || t.source == ModelTexture::Source::kCached) {
      map_texture_ = t.texture;
      brush_->BrushTexture(t.texture, 0, map_layer_ == Loader3DS::CHUNK_TEXTUREMAP1 ? 0 : 1);
    }
    if (brush_->no_texs == 0)
      brush_->BrushColor(static_cast<float>(diffuse_[0]), static_cast<float>(diffuse_[1]),
                         static_cast<float>(diffuse_[2]));
    SkipChunk();
  }

  // A map parameter goes into the texture the map loaded (the cached texture
  // every user of that file shares), else into a record nothing uses.
  void ReadMapParameter() {
    if (!map_started_) return SkipChunk();
    ByteCursor data = Data();
    const float v = data.F32();
    if (!Advance(data)) return;
    ModelTextureParameter which = ModelTextureParameter::kAngle;
    float* unused = &map_params_.angle;
    switch (id_) {
      case Loader3DS::CHUNK_MAPVSCALE: which = ModelTextureParameter::kVScale, unused = &map_params_.v_scale; break;
      case Loader3DS::CHUNK_MAPUSCALE: which = ModelTextureParameter::kUScale, unused = &map_params_.u_scale; break;
      case Loader3DS::CHUNK_MAPUOFFSET: which = ModelTextureParameter::kUPos, unused = &map_params_.u_pos; break;
      case Loader3DS::CHUNK_MAPVOFFSET: which = ModelTextureParameter::kVPos, unused = &map_params_.v_pos; break;
      default: break;
    }
    if (map_texture_ != nullptr) {
      SetModelTextureParameter(map_texture_, which, v);
    } else {
      *unused = v;
    }
    SkipChunk();
  }

  // ---- Ends ------------------------------------------------------------------------

  Mesh* Abandon() {
    LogError("Error: Can't Load 3DS File '" + file_ + "': " + fault_);
    if (mesh_ != nullptr) mesh_->FreeEntity();
    mesh_ = nullptr;
    surf_ = nullptr;
    for (Brush* b : brushes_) b->FreeBrush();
    brushes_.clear();
    for (auto it = textures_.rbegin(); it != textures_.rend(); ++it) DropModelTexture(*it);
    textures_.clear();
    return nullptr;
  }

  const std::string file_;
  ByteCursor cur_;
  bool failed_ = false;
  std::string fault_;

  // The chunk last read, and the ends of the chunks around the position
  // (the file's end first).
  unsigned id_ = 0;
  std::size_t start_ = 0, end_ = 0;
  std::vector<std::size_t> ends_;

  Mesh* mesh_ = nullptr;
  Surface* surf_ = nullptr;   // the base surface of the object being read
  TrackedList<Surface*>::const_iterator surf_pos_;  // where surf_ stands in the mesh's surf_list
  std::vector<int> moved_;    // its faces that material surfaces took

  std::vector<Brush*> brushes_;  // the file's materials, in file order
  std::unordered_map<std::string, Brush*> by_name_;  // the first brush of each name
  Brush* last_named_ = nullptr;                      // the brush named last
  bool renamed_ = false;                             // some brush was named twice
  Brush* brush_ = nullptr;       // the last one made
  std::uint8_t diffuse_[3] = {0, 0, 0};

  bool map_started_ = false;
  Texture* map_texture_ = nullptr;  // the texture the current map loaded
  MapParameters map_params_;
  unsigned map_layer_ = 0;
  std::vector<ModelTexture> textures_;
};

}  // namespace

Mesh* Loader3DS::Load3DS(const std::string& file, Entity* parent) {
  File* f = File::ReadResourceFile(file);
  if (f == nullptr) return nullptr;
  FileBytes bytes;
  const bool read = bytes.Read(*f);
  f->CloseFile();
  if (!read) {
    LogError("Error: Can't Load 3DS File '" + file + "': it cannot be read");
    return nullptr;
  }
  return Reader(file, bytes.Cursor()).Run(parent);
}
