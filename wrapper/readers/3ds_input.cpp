/*
 * Carries out the helpers both 3DS readers share. It checks the MAIN header against the rest of
 * the stream and buffers the remaining bytes so that positions are file offsets. It reads face and
 * texture coordinate records into a surface, each batch checked in full before anything is added.
 * It also makes the named meshes and, after a load, moves their vertices back through their
 * matrices and rebuilds normals.
 */
#include "wrapper/readers/3ds_input.h"

#include <algorithm>

#include "engine/api/binding.h"
#include "wrapper/readers/loader_options.h"

namespace quarvel::tds {

MainHeader ReadMainHeader(toolkit::Stream& stream, int main_id) {
  MainHeader main;
  main.size = stream.Size() - stream.Pos();
  if (main.size >= 6) {
    main.read = true;
    main.id = stream.ReadShort();
    // Masked to an unsigned 32-bit value, so a length with the top bit set stays positive and
    // simply fails the exact-size test.
    main.length = stream.ReadInt() & 0xFFFFFFFFLL;
    main.ok = main.id == main_id && main.length == main.size;
  }
  return main;
}

Bytes BytesAfterMain(toolkit::Stream& stream) {
  std::vector<std::uint8_t> bytes(6, 0);
  std::vector<std::uint8_t> rest = toolkit::ReadRemaining(stream);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  // Empties the second buffer before the Bytes object takes ownership of the combined one.
  rest = {};
  Bytes in(std::move(bytes));
  in.Seek(6);
  return in;
}

void ReadFaces(Bytes& in, TSurface& surface, int count, int verts) {
  // Checks the whole batch before any triangle is added, at 8 bytes per face: 10 faces need 80
  // bytes before the limit.
  in.Need(count, 8);
  for (int f = 0; f < count; ++f) {
    const int a = in.U16(), b = in.U16(), c = in.U16();
    in.U16();  // flags
    if (std::max({a, b, c}) >= verts) throw Damaged{};
    // The corner order is reversed, so a file face (0, 1, 2) is added as (2, 1, 0).
    surface.AddTriangle(c, b, a);
  }
}

void ReadTexCoords(Bytes& in, TSurface& surface, int count) {
  in.Need(count, 8);
  for (int i = 0; i < count; ++i) {
    const float u = in.F32(), v = in.F32();
    // v is negated, so a file v of 0.25 is stored as -0.25.
    surface.VertexTexCoords(i, u, -v, 0.0f, 0);
    surface.VertexTexCoords(i, u, -v, 0.0f, 1);
  }
}

Ref<TMesh> MakeMesh(const std::string& name, const Ref<TEntity>& parent) {
  Ref<TMesh> m = TMesh::NewMesh();
  // A failed mesh creation is treated as a damaged file, so the load gives its failure result.
  if (m == nullptr || m->mesh() == nullptr) throw Damaged{};
  m->SetString(m->class_name, "Mesh");
  m->SetString(m->name, name);
  m->AddParent(parent);
  m->EntityListAdd(TEntity::entity_list(), nullptr);
  return m;
}

void MoveToMatrices(const std::vector<Ref<TMesh>>& meshes,
                    const std::unordered_map<const TMesh*, Matrix>& matrices) {
  for (const Ref<TMesh>& m : meshes) {
    if (m->mesh() == nullptr) continue;
    // A mesh with no recorded matrix keeps this default-constructed value for I.
    Matrix I;
    const auto found = matrices.find(m.get());
    if (found != matrices.end()) {
      Matrix matrix = found->second;
      qvMatrixGetInverse(&matrix, &I);
    }
    for (const Ref<TSurface>& s : m->surf_list.Snapshot()) {
      // Vertices move only when the trans option is above 0, but normals are rebuilt either way.
      if (loader_3ds_trans > 0) {
        const int n = s->CountVertices();
        for (int v = 0; v < n; ++v) {
          float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
          qvMatrixTransformVec(&I, &x, &y, &z, 1);
          s->VertexCoords(v, x, y, z);
        }
      }
      s->UpdateNormals();
    }
    if (m->cull_radius != nullptr) *m->cull_radius = 0.0f;
  }
}

}  // namespace quarvel::tds
