/*
 * Reads a 3DS model from a stream into a mesh tree. LoadAnim3DSFromStream checks the main header,
 * makes a default brush and takes the remaining bytes into in_. ParseFile then creates the Root
 * mesh and walks nested chunks with Level, where every handler reads only as far as it needs.
 * Editor chunks yield one mesh per triangle mesh, with surfaces filled from vertex, face and map
 * lists; each material is stored in name-keyed maps and applied to brushes. Keyframer chunks are
 * read and logged. A tds::Damaged thrown anywhere makes Undo free what was built so far; otherwise
 * MoveObjects places the object meshes by their stored matrices.
 */
#include "wrapper/readers/3ds_anim_reader.h"

#include <algorithm>
#include <optional>

#include "engine/api/binding.h"
#include "toolkit/paths.h"
#include "toolkit/runtime.h"
#include "wrapper/readers/loader_options.h"

namespace quarvel {

namespace {

// Formatting helpers for the log lines.
std::string Num(long long value) { return std::to_string(value); }
std::string Real(float value) { return toolkit::FloatToString(value); }

}  // namespace

// ---- TAnimKey -------------------------------------------------------------------------------

TAnimKey& TAnimKey::Create(const std::vector<float>& new_pos, const std::vector<float>& new_rot,
                           const std::vector<float>& new_size) {
  pos = new_pos;
  rot = new_rot;
  size = new_size;
  return *this;
}

std::shared_ptr<TAnimKey> TAnimKey::Interpolate(const std::shared_ptr<TAnimKey>& key, float t) const {
  (void)key;
  (void)t;
  return std::make_shared<TAnimKey>();
}

// Resets to zero position, a rotation whose first component is 1 and the rest 0, and unit scale.
TAnimKey& TAnimKey::Empty() {
  pos = {0.0f, 0.0f, 0.0f};
  rot = {1.0f, 0.0f, 0.0f, 0.0f};
  size = {1.0f, 1.0f, 1.0f};
  return *this;
}

// ---- Reading chunks ----------------------------------------------------------------------------

TChunk T3DS2::ReadChunk(std::int64_t end) {
  tds::ChunkHeader chunk;
  // A header that cannot be read comes back as chunk id 0, which Level treats as the end of the
  // level.
  if (!tds::ReadChunkHeader(in_, end, chunk)) return TChunk::Create(0, 0, 0);
  return TChunk::Create(chunk.id, chunk.size, chunk.start + chunk.size);
}

template <class Handler>
void T3DS2::Level(std::int64_t end, Handler handle) {
  // Reads sibling chunks up to end. Seeking to each chunk's own end after its handler keeps the
  // walk in step even when a handler reads less than the chunk holds or skips it entirely.
  while (in_.Pos() < end) {
    const TChunk chunk = ReadChunk(end);
    if (chunk.id == 0) break;
    handle(chunk);
    // Whatever a handled chunk holds beyond what was read is passed by.
    in_.Seek(chunk.endchunk);
  }
  in_.Limit(end);
}

std::string T3DS2::ParseString() { return in_.CString(); }

void T3DS2::Attach(toolkit::Stream& stream) {
  Stream = &stream;
  // The parser works on the whole rest of the stream held in memory, not on the stream itself.
  in_ = tds::Bytes(toolkit::ReadRemaining(stream));
}

// ---- Objects -----------------------------------------------------------------------------------

Ref<TMesh> T3DS2::MakeMesh(const std::string& name) { return tds::MakeMesh(name, Root); }

void T3DS2::ParseVertexList(const Ref<TSurface>& surface, const Ref<TEntity>& entity) {
  (void)entity;
  const int count = in_.U16();
  // Checks there is room for count records of 12 bytes, three floats each, before any are read.
  in_.Need(count, 12);
  Log("    CHUNK_VERTEXLIST: " + Num(count));
  Surface* s = surface->surface();
  // Vertex lists append: the count is every vertex the surface holds.
  const std::int64_t before = std::max<std::int32_t>(*surface->no_verts, 0);
  const std::int64_t total = before + count;
  float* coords = surface->SurfaceFloatArrayResize(qv::Surface::vert_coords,
                                                   static_cast<std::int32_t>(total * 3));
  for (std::int64_t i = before * 3; i < total * 3; ++i) coords[i] = in_.F32();
  surface->SurfaceFloatArrayResize(qv::Surface::vert_norm, static_cast<std::int32_t>(total * 3));
  surface->SurfaceFloatArrayResize(qv::Surface::vert_col, static_cast<std::int32_t>(total * 4));
  // Both texture sets hold a pair for every vertex, with or without a map list.
  for (int set : {qv::Surface::vert_tex_coords0, qv::Surface::vert_tex_coords1})
    if (qvSurfaceArrayLength(s, set) < total * 2) surface->SurfaceFloatArrayResize(set, static_cast<std::int32_t>(total * 2));
  // Rebinds the surface's field pointers after the resizes, before no_verts and vert_array_size
  // are written through them.
  surface->InitFields();
  *surface->no_verts = static_cast<std::int32_t>(total);
  // vert_array_size only ever grows here.
  if (*surface->vert_array_size < total) *surface->vert_array_size = static_cast<std::int32_t>(total);
}

void T3DS2::ParseMapList(const Ref<TSurface>& surface, const Ref<TEntity>& entity) {
  (void)entity;
  const int count = in_.U16();
  in_.Need(count, 8);
  Log("     CHUNK_MAPLIST");
  const std::int32_t verts = *surface->no_verts;
  // A map list with more entries than the surface has vertices marks the file as damaged.
  if (count > verts) throw tds::Damaged{};
  Surface* s = surface->surface();
  for (int set : {qv::Surface::vert_tex_coords0, qv::Surface::vert_tex_coords1})
    if (qvSurfaceArrayLength(s, set) < verts * 2) surface->SurfaceFloatArrayResize(set, verts * 2);
  surface->InitFields();
  tds::ReadTexCoords(in_, *surface, count);
}

void T3DS2::ApplyMaterial(const std::string& name, const Ref<TBrush>& brush) const {
  if (brush == nullptr) return;
  const auto tex = Materialmap.find(name);
  const auto colour = Materialcolormap.find(name);
  // A texture wins over a colour: with one, the brush gets that texture on the stored layer (0 if
  // none was stored) and a white colour; without one, the stored diffuse colour is used.
  if (tex != Materialmap.end() && tex->second != nullptr) {
    const auto layer = Materiallayermap.find(name);
    brush->BrushTexture(tex->second, 0, layer != Materiallayermap.end() ? layer->second : 0);
    brush->BrushColor(255.0f, 255.0f, 255.0f);
  } else if (colour != Materialcolormap.end()) {
    brush->BrushColor(colour->second[0], colour->second[1], colour->second[2]);
  }
  const auto shine = Materialshinemap.find(name);
  // Shininess is applied only when the name has an entry, scaled down by 255.
  if (shine != Materialshinemap.end()) brush->BrushShininess(shine->second / 255.0f);
}

void T3DS2::ParseFaceMatList(const Ref<TSurface>& surface, const Ref<TEntity>& entity) {
  (void)entity;
  const std::string name = ParseString();
  const int count = in_.U16();
  in_.Need(count, 2);  // the face numbers: the whole surface takes the look
  Log("     CHUNK_FACEMATLIST");
  // InitFields runs when the brush pointer is not yet bound, so ApplyMaterial can reach it;
  // ApplyMaterial skips a Null brush.
  if (surface->brush == nullptr) surface->InitFields();
  ApplyMaterial(name, surface->brush);
}

void T3DS2::ParseFaceList(const Ref<TSurface>& surface, const Ref<TEntity>& entity, std::int64_t end) {
  const int count = in_.U16();
  in_.Need(count, 8);
  Log("     CHUNK_FACELIST: " + Num(count));
  // Faces are read against the vertex count known so far, so vertices must come before faces in
  // the file.
  tds::ReadFaces(in_, *surface, count, *surface->no_verts);
  // Material sub-chunks follow the face records inside the same chunk.
  Level(end, [&](const TChunk& chunk) {
    if (chunk.id == CHUNK_FACEMATLIST) ParseFaceMatList(surface, entity);
  });
}

void T3DS2::ParseTriMesh(const Ref<TMesh>& mesh, const Ref<TEntity>& entity, std::int64_t end) {
  Ref<TSurface> surface;
  std::optional<Matrix> matrix;
  // The surface is made on the first vertex, face or map chunk, so each triangle mesh gets at most
  // one surface; a mesh that cannot make one, or a surface without bound fields, throws Damaged.
  auto need_surface = [&] {
    if (surface == nullptr) surface = mesh->CreateSurface(nullptr);
    if (surface == nullptr || surface->no_verts == nullptr) throw tds::Damaged{};
  };
  Level(end, [&](const TChunk& chunk) {
    switch (chunk.id) {
      case CHUNK_VERTEXLIST: need_surface(), ParseVertexList(surface, entity); break;
      case CHUNK_FACELIST: need_surface(), ParseFaceList(surface, entity, chunk.endchunk); break;
      case CHUNK_MAPLIST: need_surface(), ParseMapList(surface, entity); break;
      case CHUNK_TRANSMATRIX:
        in_.Need(12, 4);
        Log("     CHUNK_TRANSMATRIX");
        // If several matrices appear, the last one read is kept.
        matrix = tds::ReadMatrix(in_);
        break;
      default: break;
    }
  });
  // Matrixmap is keyed by mesh so MoveObjects can later place each object mesh.
  if (matrix.has_value()) Matrixmap[mesh.get()] = *matrix;
}

void T3DS2::ParseObject(const Ref<TEntity>& entity, std::int64_t end) {
  const std::string name = ParseString();
  Log("  CHUNK_OBJECTBLOCK");
  Level(end, [&](const TChunk& chunk) {
    if (chunk.id != CHUNK_TRIMESH) return;
    Log("   CHUNK_TRIMESH: " + name);
    Ref<TMesh> mesh = MakeMesh(name);
    // Each triangle-mesh chunk adds a mesh, named after the object, to Objlist; GetObject indexes
    // in this order.
    Objlist.push_back(mesh);
    ParseTriMesh(mesh, entity, chunk.endchunk);
  });
}

// ---- Materials ------------------------------------------------------------------------------------

float T3DS2::ParsePercent(const Ref<TEntity>& entity, std::int64_t end) {
  (void)entity;
  float value = 0.0f;
  Level(end, [&](const TChunk& chunk) {
    if (chunk.id == CHUNK_PERCENTI) {
      const int v = in_.I16();
      Log(" CHUNK_PERCENTI: " + Num(v));
      // Example: an integer 50 and a float 50.0 both give 0.5. If both chunk forms appear, the
      // last wins; if neither does, the result is 0.
      value = static_cast<float>(v) / 100.0f;
    } else if (chunk.id == CHUNK_PERCENTF) {
      const float v = in_.F32();
      Log(" CHUNK_PERCENTF: " + Real(v));
      value = v / 100.0f;
    }
  });
  return value;
}

std::array<std::uint8_t, 3> T3DS2::ParseColor(const Ref<TEntity>& entity, std::int64_t end) {
  (void)entity;
  // Starts from white, and the last colour chunk read wins; true asks ReadRgb for the float form,
  // false for the byte form.
  std::array<std::uint8_t, 3> rgb = {255, 255, 255};
  Level(end, [&](const TChunk& chunk) {
    const char* label = nullptr;
    switch (chunk.id) {
      case CHUNK_RGB3F:
      case CHUNK_RGBGAMMA3F:
        rgb = tds::ReadRgb(in_, true);
        label = chunk.id == CHUNK_RGB3F ? " CHUNK_RGB3F: " : " CHUNK_RGBGAMMA3F: ";
        break;
      case CHUNK_RGB3B:
      case CHUNK_RGBGAMMA3B:
        rgb = tds::ReadRgb(in_, false);
        label = chunk.id == CHUNK_RGB3B ? " CHUNK_RGB3B: " : " CHUNK_RGBGAMMA3B: ";
        break;
      // Any other sub-chunk returns from the handler before logging.
      default: return;
    }
    Log(label + Num(rgb[0]) + "," + Num(rgb[1]) + "," + Num(rgb[2]));
  });
  return rgb;
}

std::string T3DS2::ParseMap(const Ref<TEntity>& entity, std::int64_t end) {
  (void)entity;
  std::string file;
  Level(end, [&](const TChunk& chunk) {
    const char* label = nullptr;
    switch (chunk.id) {
      case CHUNK_MAPFILENAME:
        file = ParseString();
        Log("    CHUNK_MAPFILENAME: " + file);
        // Returns early because the file name has no float value to read after it.
        return;
      case CHUNK_MAPVSCALE: label = "    CHUNK_MAPVSCALE: "; break;
      case CHUNK_MAPUSCALE: label = "    CHUNK_MAPUSCALE: "; break;
      case CHUNK_MAPUOFFSET: label = "    CHUNK_MAPUOFFSET: "; break;
      case CHUNK_MAPVOFFSET: label = "    CHUNK_MAPVOFFSET: "; break;
      case CHUNK_MAPROTATION: label = "    CHUNK_MAPROTATION: "; break;
      default: return;
    }
    // Map parameters are read and logged; the texture keeps its own.
    const float value = in_.F32();
    Log(label + Real(value));
  });
  return file;
}

void T3DS2::ParseMaterial(const Ref<TEntity>& entity, std::int64_t end) {
  int layer = 0;
  std::array<std::uint8_t, 3> colour = {255, 255, 255};
  float shininess = 1.0f;
  std::string name, file;
  Log("  CHUNK_MATBLOCK");
  Level(end, [&](const TChunk& chunk) {
    switch (chunk.id) {
      case CHUNK_MATNAME:
        name = ParseString();
        Log("   CHUNK_MATNAME: " + name);
        break;
      case CHUNK_DIFFUSE:
        colour = ParseColor(entity, chunk.endchunk);
        Log("   CHUNK_DIFFUSE: " + Num(colour[0]) + " " + Num(colour[1]) + " " + Num(colour[2]));
        break;
      case CHUNK_SHININESS:
        shininess = ParsePercent(entity, chunk.endchunk);
        Log("   CHUNK_SHININESS: " + Real(shininess));
        break;
      case CHUNK_TEXTUREMAP1:
      case CHUNK_TEXTUREMAP2:
        Log(chunk.id == CHUNK_TEXTUREMAP1 ? "   CHUNK_TEXTUREMAP1" : "   CHUNK_TEXTUREMAP2");
        // The first texture map chunk gives layer 0 and the second layer 1; if both appear, the
        // later one decides the layer and the file.
        layer = chunk.id == CHUNK_TEXTUREMAP1 ? 0 : 1;
        file = ParseMap(entity, chunk.endchunk);
        break;
      default: break;
    }
  });
  std::string tex_name = toolkit::StripDir(file);
  // The texture's directory is stripped; for a packed URL the model's own directory is put in
  // front.
  if (tds::PackedUrl(Filename)) tex_name = Filepath + "/" + tex_name;
  Ref<TTexture> texture;
  // An empty file name loads nothing, so the material keeps a Null texture and ApplyMaterial falls
  // back to the colour.
  if (!file.empty()) texture = TTexture::LoadTexture(tex_name, loader_texture_flags, nullptr);
  // Loaded textures are remembered so Undo can free them if the file later proves damaged.
  if (texture != nullptr) loaded_.push_back(texture);
  Log(" MAT TEX name=" + tex_name + " matname=" + name + " texname=" + file);
  // Entries are keyed by material name, so a repeated name overwrites the earlier material's
  // values.
  Materialmap[name] = texture;
  Materialcolormap[name] = colour;
  Materialshinemap[name] = shininess;
  Materiallayermap[name] = layer;
  // Every material is applied in turn to Defaultbrush as soon as it is read.
  ApplyMaterial(name, Defaultbrush);
}

// ---- Keyframer ---------------------------------------------------------------------------------------

AnimKeys T3DS2::ParseAnimKeys(const Ref<TEntity>& entity, std::int64_t end, AnimKeys keys, int track_id) {
  (void)entity;
  (void)end;
  // Rotation keys carry four floats and all other tracks three.
  const int values = track_id == CHUNK_ROTTRACK ? 4 : 3;
  in_.U16();  // track flags
  in_.Need(1, 8);
  in_.Seek(in_.Pos() + 8);
  // Only the low 16 bits of the key count are used.
  const int count = static_cast<int>(in_.U32() & 0xFFFF);
  // Checks room for count keys of a 4-byte frame, 2 flag bytes and the value floats.
  in_.Need(count, 4 + 2 + 4 * values);
  if (keys.size() < static_cast<std::size_t>(count)) keys.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    std::int32_t frame = in_.I32();
    const int flags = in_.U16();
    // Each of the five low flag bits that is set adds one spline float to skip before the values.
    for (int bit = 1; bit <= 16; bit <<= 1)
      if ((flags & bit) != 0) in_.F32();  // spline parameters
    float v[4] = {};
    for (int i = 0; i < values; ++i) v[i] = in_.F32();
    if (frame < 0) continue;  // no entry before the first
    // Frames past the end are clamped to the last slot: with count 3, frame 10 goes to index 2.
    if (frame >= count) frame = count - 1;
    std::shared_ptr<TAnimKey>& key = keys[static_cast<std::size_t>(frame)];
    if (key == nullptr) key = std::make_shared<TAnimKey>();
    // Every track's values are read so the stream advances; only position and scale tracks store
    // theirs in the key.
    if (track_id == CHUNK_POSTRACK) key->pos.assign(v, v + 3);
    if (track_id == CHUNK_SCALETRACK) key->size.assign(v, v + 3);
  }
  return keys;
}

void T3DS2::ParseMeshInfo(const Ref<TEntity>& entity, std::int64_t end) {
  AnimKeys keys;
  std::string node_name, inst_name;
  Log("  CHUNK_MESHINFO");
  Level(end, [&](const TChunk& chunk) {
    switch (chunk.id) {
      case CHUNK_HIERINFO: {
        node_name = ParseString();
        in_.U16();
        in_.U16();
        const int parent = in_.U16();
        Log("   CHUNK_HIERINFO: " + node_name + ", parent=" + Num(parent));
        break;
      }
      case CHUNK_INSTNAME:
        inst_name = ParseString();
        Log("   CHUNK_INSTNAME: " + inst_name);
        break;
      case CHUNK_PIVOT: {
        in_.Need(3, 4);
        const float x = in_.F32(), y = in_.F32(), z = in_.F32();
        Log("   CHUNK_PIVOT: " + Real(x) + "," + Real(y) + "," + Real(z));
        break;
      }
      case CHUNK_POSTRACK:
      case CHUNK_ROTTRACK:
      // Keys collected from the earlier tracks of this node are passed on, so later tracks fill
      // the same slots.
      case CHUNK_SCALETRACK: keys = ParseAnimKeys(entity, chunk.endchunk, std::move(keys), chunk.id); break;
      case CHUNK_HIERPOS: Log("   CHUNK_HIERPOS: " + Num(in_.U16())); break;
      default: break;
    }
  });
  // A dummy node turns into an empty mesh named after its instance.
  if (node_name == "$$$DUMMY") MakeMesh(inst_name);
}

void T3DS2::ParseKeyFrames(const Ref<TEntity>& entity, std::int64_t end) {
  Log(" CHUNK_KEYFRAMER");
  Level(end, [&](const TChunk& chunk) {
    if (chunk.id == CHUNK_MESHINFO) ParseMeshInfo(entity, chunk.endchunk);
  });
}

// ---- Scene and file ------------------------------------------------------------------------------------

void T3DS2::ParseScene(const Ref<TEntity>& entity, std::int64_t end) {
  Log(" CHUNK_3DEDITOR");
  Level(end, [&](const TChunk& chunk) {
    switch (chunk.id) {
      case CHUNK_OBJECTBLOCK: ParseObject(entity, chunk.endchunk); break;
      case CHUNK_MATBLOCK: ParseMaterial(entity, chunk.endchunk); break;
      case CHUNK_MASTERSCALE: Log("  CHUNK_MASTERSCALE: " + Real(in_.F32())); break;
      default: break;
    }
  });
}

Ref<TMesh> T3DS2::ParseFile(const std::string& url, const Ref<TEntity>& parent) {
  (void)url;
  Root = TMesh::NewMesh();
  if (Root == nullptr || Root->mesh() == nullptr) throw tds::Damaged{};
  Root->SetString(Root->class_name, "Mesh");
  Root->SetString(Root->name, "ROOT");
  Root->AddParent(parent);
  Root->EntityListAdd(TEntity::entity_list(), nullptr);
  // A live parent with a matrix gives Root a copy of that matrix before UpdateMat(0); otherwise
  // Root is updated with UpdateMat(1).
  if (parent != nullptr && parent->Live() != nullptr && parent->mat != nullptr && Root->mat != nullptr) {
    Root->mat->Overwrite(parent->mat);
    Root->UpdateMat(0);
  } else {
    Root->UpdateMat(1);
  }
  const std::int64_t end = in_.Size();
  Level(end, [&](const TChunk& chunk) {
    switch (chunk.id) {
      case CHUNK_3DEDITOR: ParseScene(Root, chunk.endchunk); break;
      case CHUNK_KEYFRAMER: ParseKeyFrames(Root, chunk.endchunk); break;
      case CHUNK_M3DVERSION: Log(" CHUNK_M3DVERSION: " + Num(in_.U32())); break;
      default: break;
    }
  });
  return Root;
}

Ref<TMesh> T3DS2::GetObject(int index) const {
  // An out-of-range index answers Null.
  if (index < 0 || static_cast<std::size_t>(index) >= Objlist.size()) return nullptr;
  return Objlist[static_cast<std::size_t>(index)];
}

// Object meshes are moved back through the inverse of their matrix when
// "trans" is set; their normals are made and their cull radius is 0.
void T3DS2::MoveObjects() { tds::MoveToMatrices(Objlist, Matrixmap); }

// Frees the root entity, the default brush and every texture loaded so far, then empties the
// object list and the matrix and texture maps.
void T3DS2::Undo() {
  if (Root != nullptr) Root->FreeEntity();
  Root = nullptr;
  Objlist.clear();
  Matrixmap.clear();
  Materialmap.clear();
  if (Defaultbrush != nullptr) Defaultbrush->FreeBrush();
  Defaultbrush = nullptr;
  for (const Ref<TTexture>& t : loaded_) t->FreeTexture();
  loaded_.clear();
}

void T3DS2::Log(const std::string& line) const {
  // Logging runs only while log_3ds is non-zero.
  if (log_3ds != 0) toolkit::DebugLog(line);
}

Ref<TMesh> T3DS2::LoadAnim3DS(const std::string& url, const Ref<TEntity>& parent) {
  // Each load uses a fresh T3DS2, so no maps or lists carry over from an earlier file.
  return tds::LoadFile(url,
                       [&](toolkit::Stream& stream) { return T3DS2().LoadAnim3DSFromStream(stream, url, parent); });
}

Ref<TMesh> T3DS2::LoadAnim3DSFromStream(toolkit::Stream& stream, const std::string& url,
                                        const Ref<TEntity>& parent) {
  Stream = &stream;
  Filename = url;
  Filepath = toolkit::ExtractDir(url);
  // The working directory is the model's directory while the chunks are parsed, and it is restored
  // on both the failure path and the success path.
  tds::WorkingDir working_dir;
  const tds::MainHeader main = tds::ReadMainHeader(stream, CHUNK_MAIN);
  const std::int64_t size = main.size;
  if (!main.ok) {
    stream.Close();
    toolkit::DebugLog(" Invalid 3DS file: " + Filename);
    return nullptr;
  }
  // The default brush exists before parsing so that each material can be applied to it as it is
  // read.
  Defaultbrush = TBrush::CreateBrush(255.0f, 255.0f, 255.0f);
  working_dir.MoveTo(Filepath);
  in_ = tds::BytesAfterMain(stream);
  Log(" Filename: " + Filename);
  try {
    // A byte count that differs from the main header's size is treated like any other damage.
    if (in_.Size() != size) throw tds::Damaged{};  // the stream gave fewer bytes than it said
    ParseFile(url, parent);
  } catch (const tds::Damaged&) {
    working_dir.Restore();
    Undo();
    toolkit::DebugLog(" Invalid 3DS file: " + Filename);
    return nullptr;
  }
  working_dir.Restore();
  // Objects are moved by their matrices only after a parse with no damage.
  MoveObjects();
  Log("");
  return Root;
}

}  // namespace quarvel
