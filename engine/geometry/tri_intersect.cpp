// Triangle-triangle intersection and the mesh overlap test built on it.
#include "engine/geometry/tri_intersect.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/vector_ops.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr float kEpsilon = 0.000001f;

using vec3::Cross;
using vec3::Dot;
using vec3::Sub;

// The two ends of the interval where a triangle (projections p0..p2 on the
// line, signed distances d0..d2 to the other plane) meets the line, taken
// from the corner that lies alone on its side: vv0 is that corner.
inline void Isect(float vv0, float vv1, float vv2, float d0, float d1, float d2, float* i0, float* i1) {
  *i0 = vv0 + (vv1 - vv0) * d0 / (d0 - d1);
  *i1 = vv0 + (vv2 - vv0) * d0 / (d0 - d2);
}

// Answers false when the triangle lies in the other plane (all distances 0);
// the caller then runs the coplanar test.
inline bool ComputeInterval(float p0, float p1, float p2, float d0, float d1, float d2, float* i0,
                            float* i1) {
  const float d0d1 = d0 * d1;
  const float d0d2 = d0 * d2;
  if (d0d1 > 0.0f) {
    // d0 and d1 on one side, d2 on the other (or on the plane).
    Isect(p2, p0, p1, d2, d0, d1, i0, i1);
  } else if (d0d2 > 0.0f) {
    Isect(p1, p0, p2, d1, d0, d2, i0, i1);
  } else if (d1 * d2 > 0.0f || d0 != 0.0f) {
    Isect(p0, p1, p2, d0, d1, d2, i0, i1);
  } else if (d1 != 0.0f) {
    Isect(p1, p0, p2, d1, d0, d2, i0, i1);
  } else if (d2 != 0.0f) {
    Isect(p2, p0, p1, d2, d0, d1, i0, i1);
  } else {
    return false;
  }
  return true;
}

// Whether the projected edge V0-V1 (direction ax, ay) crosses edge U0-U1.
inline bool EdgeEdge(float ax, float ay, const float V0[3], const float U0[3], const float U1[3], int i0,
                     int i1) {
  const float bx = U0[i0] - U1[i0];
  const float by = U0[i1] - U1[i1];
  const float cx = V0[i0] - U0[i0];
  const float cy = V0[i1] - U0[i1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
    const float e = ax * cy - ay * cx;
    if (f > 0.0f) {
      if (e >= 0.0f && e <= f) return true;
    } else {
      if (e <= 0.0f && e >= f) return true;
    }
  }
  return false;
}

inline bool EdgeAgainstTriEdges(const float V0[3], const float V1[3], const float U0[3], const float U1[3],
                                const float U2[3], int i0, int i1) {
  const float ax = V1[i0] - V0[i0];
  const float ay = V1[i1] - V0[i1];
  return EdgeEdge(ax, ay, V0, U0, U1, i0, i1) || EdgeEdge(ax, ay, V0, U1, U2, i0, i1) ||
         EdgeEdge(ax, ay, V0, U2, U0, i0, i1);
}

// Whether V0 lies strictly inside the projected triangle U0, U1, U2.
inline bool PointInTri(const float V0[3], const float U0[3], const float U1[3], const float U2[3], int i0,
                       int i1) {
  auto side = [&](const float* s, const float* e) {
    const float a = e[i1] - s[i1];
    const float b = -(e[i0] - s[i0]);
    const float c = -a * s[i0] - b * s[i1];
    return a * V0[i0] + b * V0[i1] + c;
  };
  const float d0 = side(U0, U1);
  const float d1 = side(U1, U2);
  const float d2 = side(U2, U0);
  return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

}  // namespace

int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                   const float U0[3], const float U1[3], const float U2[3]) {
  // Project onto the coordinate plane in which the triangles show the
  // largest area.
  const float a0 = std::fabs(N[0]);
  const float a1 = std::fabs(N[1]);
  const float a2 = std::fabs(N[2]);
  int i0, i1;
  if (a0 > a1) {
    if (a0 > a2) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else {
    if (a2 > a1) {
      i0 = 0;
      i1 = 1;
    } else {
      i0 = 0;
      i1 = 2;
    }
  }

  if (EdgeAgainstTriEdges(V0, V1, U0, U1, U2, i0, i1)) return 1;
  if (EdgeAgainstTriEdges(V1, V2, U0, U1, U2, i0, i1)) return 1;
  if (EdgeAgainstTriEdges(V2, V0, U0, U1, U2, i0, i1)) return 1;

  // No edges cross: one triangle may still hold the other whole.
  if (PointInTri(V0, U0, U1, U2, i0, i1)) return 1;
  if (PointInTri(U0, V0, V1, V2, i0, i1)) return 1;
  return 0;
}

namespace {

// The plane of triangle A0 A1 A2 (normal n, unnormalised) and the signed
// distances d0..d2 of B0..B2 to it, with values near zero taken as zero.
// False when all three corners of B lie strictly on one side.
bool PlaneAndDistances(const float A0[3], const float A1[3], const float A2[3], const float B0[3],
                       const float B1[3], const float B2[3], float n[3], float* d0, float* d1,
                       float* d2) {
  float e1[3], e2[3];
  Sub(A1, A0, e1);
  Sub(A2, A0, e2);
  Cross(e1, e2, n);
  const float d = -Dot(n, A0);
  *d0 = Dot(n, B0) + d;
  *d1 = Dot(n, B1) + d;
  *d2 = Dot(n, B2) + d;
  if (std::fabs(*d0) < kEpsilon) *d0 = 0.0f;
  if (std::fabs(*d1) < kEpsilon) *d1 = 0.0f;
  if (std::fabs(*d2) < kEpsilon) *d2 = 0.0f;
  return !(*d0 * *d1 > 0.0f && *d0 * *d2 > 0.0f);
}

}  // namespace

int TriTriIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                    const float U1[3], const float U2[3]) {
  // Plane of the first triangle; where the second lies against it.
  float n1[3], du0, du1, du2;
  if (!PlaneAndDistances(V0, V1, V2, U0, U1, U2, n1, &du0, &du1, &du2)) return 0;

  // Plane of the second triangle; where the first lies against it.
  float n2[3], dv0, dv1, dv2;
  if (!PlaneAndDistances(U0, U1, U2, V0, V1, V2, n2, &dv0, &dv1, &dv2)) return 0;

  // Direction of the line where the planes meet; project onto its largest
  // axis (the lower axis on ties).
  float dir[3];
  Cross(n1, n2, dir);
  float largest = std::fabs(dir[0]);
  int index = 0;
  const float b = std::fabs(dir[1]);
  const float c = std::fabs(dir[2]);
  if (b > largest) {
    largest = b;
    index = 1;
  }
  if (c > largest) index = 2;

  const float vp0 = V0[index], vp1 = V1[index], vp2 = V2[index];
  const float up0 = U0[index], up1 = U1[index], up2 = U2[index];

  float isect1[2], isect2[2];
  if (!ComputeInterval(vp0, vp1, vp2, dv0, dv1, dv2, &isect1[0], &isect1[1]))
    return CoplanarTriTri(n1, V0, V1, V2, U0, U1, U2);
  if (!ComputeInterval(up0, up1, up2, du0, du1, du2, &isect2[0], &isect2[1]))
    return CoplanarTriTri(n1, V0, V1, V2, U0, U1, U2);

  if (isect1[0] > isect1[1]) std::swap(isect1[0], isect1[1]);
  if (isect2[0] > isect2[1]) std::swap(isect2[0], isect2[1]);
  if (isect1[1] < isect2[0] || isect2[1] < isect1[0]) return 0;
  return 1;
}

namespace {

// World-space corners of every triangle of the mesh's own surfaces, nine
// floats per triangle, in surface and triangle order.
std::vector<float> WorldCorners(Mesh* mesh) {
  std::vector<float> out;
  int left = mesh->WalkCount();
  for (auto it = mesh->surf_list.begin(); left > 0; ++it, --left) {
    const Surface* s = *it;
    if (s == nullptr || (s->no_verts == 0 && s->no_tris == 0)) continue;
    for (int t = 0; s->HasTriangle(t); ++t) {
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        Entity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), mesh, nullptr);
        out.push_back(Entity::tformed_x);
        out.push_back(Entity::tformed_y);
        out.push_back(Entity::tformed_z);
      }
    }
  }
  return out;
}

}  // namespace

int Mesh::MeshesIntersect(Mesh* other) {
  if (other == nullptr) return 0;
  // The other mesh's corners are moved into world space once, up front;
  // this mesh's corners one triangle at a time as the walk reaches them.
  const std::vector<float> theirs = WorldCorners(other);
  if (theirs.empty()) return 0;
  const size_t their_count = theirs.size() / 9;

  int left = WalkCount();
  for (auto it = surf_list.begin(); left > 0; ++it, --left) {
    const Surface* s = *it;
    if (s == nullptr || (s->no_verts == 0 && s->no_tris == 0)) continue;
    for (int t = 0; s->HasTriangle(t); ++t) {
      float a[3][3];
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), this, nullptr);
        a[c][0] = tformed_x;
        a[c][1] = tformed_y;
        a[c][2] = tformed_z;
      }
      for (size_t k = 0; k < their_count; ++k) {
        const float* b = &theirs[k * 9];
        if (TriTriIntersect(a[0], a[1], a[2], b, b + 3, b + 6) == 1 ||
            TriTriIntersect(b + 6, b + 3, b, a[2], a[1], a[0]) == 1)
          return 1;
      }
    }
  }
  return 0;
}
