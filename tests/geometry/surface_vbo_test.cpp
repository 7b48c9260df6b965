// Buffer objects of surfaces: what UpdateVBO sends, read back from GL.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "tests/support/gl_harness.h"

namespace {

class SurfaceVboTest : public gltest::GLTest {
 protected:
  void TearDown() override {
    while (!Entity::entity_list.empty()) Entity::entity_list.front()->FreeEntity();
    gltest::GLTest::TearDown();
  }
};

// The contents of a buffer object, as floats or shorts.
template <class T>
std::vector<T> ReadBuffer(GLenum target, int name) {
  glBindBuffer(target, static_cast<GLuint>(name));
  GLint bytes = 0;
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
  std::vector<T> out(static_cast<size_t>(bytes) / sizeof(T));
  if (bytes > 0) glGetBufferSubData(target, 0, bytes, out.data());
  return out;
}

std::vector<float> Floats(int name) { return ReadBuffer<float>(GL_ARRAY_BUFFER, name); }

template <class T>
std::vector<T> Head(const std::vector<T>& v, size_t n) {
  return std::vector<T>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

Surface* FilledSurface(Mesh* m) {
  Surface* s = m->CreateSurface();
  for (int i = 0; i < 5; ++i) {
    s->AddVertex(float(i), float(i * 2), float(i * 3), 0.1f * i, 0.2f * i);
    s->VertexNormal(i, 0, 1, 0);
    s->VertexColor(i, 255, 0, 0, 0.5f);
    s->VertexTexCoords(i, 0.3f * i, 0.4f * i, 0, 1);
  }
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(2, 3, 4);
  return s;
}

TEST_F(SurfaceVboTest, FirstUploadSendsEveryArrayAtItsCount) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = FilledSurface(m);
  ASSERT_EQ(s->reset_vbo, -1);
  s->UpdateVBO();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(s->reset_vbo, 0);
  for (int b = 0; b < 6; ++b) EXPECT_NE(s->vbo_id[b], 0) << b;
  EXPECT_TRUE(s->VBOUpToDate());
  // Counts, not capacities (the arrays hold 8 vertices and 4 triangles).
  EXPECT_EQ(Floats(s->vbo_id[0]), Head(s->vert_coords, 15));
  EXPECT_EQ(Floats(s->vbo_id[1]), Head(s->vert_tex_coords0, 10));
  EXPECT_EQ(Floats(s->vbo_id[2]), Head(s->vert_tex_coords1, 10));
  EXPECT_EQ(Floats(s->vbo_id[3]), Head(s->vert_norm, 15));
  EXPECT_EQ(Floats(s->vbo_id[4]), Head(s->vert_col, 20));
  EXPECT_EQ(ReadBuffer<unsigned short>(GL_ELEMENT_ARRAY_BUFFER, s->vbo_id[5]),
            (std::vector<unsigned short>{2, 1, 0, 4, 3, 2}));
  EXPECT_FLOAT_EQ(Floats(s->vbo_id[0])[14], -12.0f);  // stored form
}

TEST_F(SurfaceVboTest, OnlyFlaggedArraysAreSentAgain) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = FilledSurface(m);
  s->UpdateVBO();
  // A position written behind the dirty bits' back is not sent...
  s->vert_coords[0] = 99.0f;
  // ...while a flagged colour is.
  s->VertexColor(1, 0, 255, 0, 1);
  EXPECT_EQ(s->reset_vbo, 8);
  EXPECT_FALSE(s->VBOUpToDate());
  s->UpdateVBO();
  EXPECT_FLOAT_EQ(Floats(s->vbo_id[0])[0], 0.0f);
  const std::vector<float> col = Floats(s->vbo_id[4]);
  EXPECT_FLOAT_EQ(col[4], 0.0f);
  EXPECT_FLOAT_EQ(col[5], 1.0f);
  // Once flagged, the position goes too.
  s->reset_vbo = Surface::kDirtyCoords;
  s->UpdateVBO();
  EXPECT_FLOAT_EQ(Floats(s->vbo_id[0])[0], 99.0f);
}

TEST_F(SurfaceVboTest, BuffersThatNoLongerMatchTheCountsAreSentAgain) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = FilledSurface(m);
  s->UpdateVBO();
  // A new vertex and a triangle flag positions, texture sets and triangles
  // only; normals and colours must follow all the same.
  const int v = s->AddVertex(7, 7, 7);
  s->AddTriangle(v, 0, 1);
  EXPECT_EQ(s->reset_vbo, 0x13);
  s->UpdateVBO();
  EXPECT_EQ(Floats(s->vbo_id[3]).size(), 18u);
  EXPECT_EQ(Floats(s->vbo_id[4]).size(), 24u);
  EXPECT_FLOAT_EQ(Floats(s->vbo_id[4])[20], 1.0f);  // the new vertex's colour
  EXPECT_EQ(ReadBuffer<unsigned short>(GL_ELEMENT_ARRAY_BUFFER, s->vbo_id[5]).size(), 9u);

  // A vertex count set by hand beyond the arrays is sent padded with zeros.
  s->no_verts = 12;
  s->UpdateVBO();
  const std::vector<float> pos = Floats(s->vbo_id[0]);
  ASSERT_EQ(pos.size(), 36u);
  EXPECT_FLOAT_EQ(pos[35], 0.0f);
  s->no_verts = 6;
}

TEST_F(SurfaceVboTest, ThreeComponentSetOneIsSentWithThreeComponents) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = FilledSurface(m);
  s->UpdateVBO();
  s->UpdateTexCoords();
  EXPECT_FALSE(s->VBOUpToDate());
  s->UpdateVBO();
  EXPECT_EQ(s->vbo_tex1_size, 3);
  const std::vector<float> t1 = Floats(s->vbo_id[2]);
  ASSERT_EQ(t1.size(), 15u);
  EXPECT_EQ(t1, Head(s->vert_tex_coords1, 15));
  EXPECT_FLOAT_EQ(t1[12], 1.0f);  // last vertex: the top corner of the box
  EXPECT_FLOAT_EQ(t1[14], 1.0f);
}

TEST_F(SurfaceVboTest, FreedBuffersAreForgottenAndMadeAnew) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = FilledSurface(m);
  s->UpdateVBO();
  const GLuint old = static_cast<GLuint>(s->vbo_id[0]);
  s->FreeVBO();
  for (int b = 0; b < 6; ++b) EXPECT_EQ(s->vbo_id[b], 0);
  EXPECT_FALSE(glIsBuffer(old));
  EXPECT_FALSE(s->VBOUpToDate());
  // Drawing from buffers again: everything is sent, whatever the bits say.
  s->reset_vbo = 0;
  s->UpdateVBO();
  EXPECT_NE(s->vbo_id[0], 0);
  EXPECT_EQ(Floats(s->vbo_id[3]), Head(s->vert_norm, 15));
  EXPECT_EQ(Floats(s->vbo_id[4]), Head(s->vert_col, 20));

  // A copy of a drawn surface has buffers of its own at its first upload.
  Surface* c = s->Copy();
  EXPECT_EQ(c->vbo_id[0], 0);
  c->UpdateVBO();
  EXPECT_NE(c->vbo_id[0], s->vbo_id[0]);
  EXPECT_EQ(Floats(c->vbo_id[0]), Floats(s->vbo_id[0]));
  delete c;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
