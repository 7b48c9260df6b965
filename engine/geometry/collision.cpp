#include "engine/geometry/collision.h"

#include <cmath>

#include "engine/geometry/vec3.h"

namespace {

// The smaller root of a t^2 + b t + c = 0 (a > 0), even when it is negative;
// false when there is none. A not-a-number discriminant passes through and
// the acceptance rule refuses what follows from it.
bool SmallerRoot(float a, float b, float c, float* t) {
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return false;
  *t = (-b - std::sqrt(disc)) / (2.0f * a);
  return true;
}

// The normal of the plane through an edge from a to b of a face with normal
// n: it lies in the face's plane and points into the face. q is the edge's
// first corner lifted along n; a point p is inside the edge when
// m . (p - q) >= 0.
Vector EdgePlane(const Vector& a, const Vector& b, const Vector& n, Vector* q) {
  *q = v3::Add(a, n);
  return v3::Normalized(v3::Cross(v3::Sub(b, *q), v3::Sub(a, *q)));
}

bool InsideEdge(const Vector& m, const Vector& q, const Vector& p) {
  return v3::Dot(m, v3::Sub(p, q)) >= 0.0f;
}

// Box corners by three bits: bit 0 x from max, bit 1 y from max, bit 2 z from max.
Vector BoxCorner(const Box& box, int bits) {
  return {(bits & 1) != 0 ? box.max_x : box.min_x, (bits & 2) != 0 ? box.max_y : box.min_y,
          (bits & 4) != 0 ? box.max_z : box.min_z};
}

// The six faces, each as four corners running so that the first three give
// the outward normal.
constexpr int kBoxFaces[6][4] = {
    {2, 3, 1, 0},  // z min
    {3, 7, 5, 1},  // x max
    {7, 6, 4, 5},  // z max
    {6, 2, 0, 4},  // x min
    {6, 7, 3, 2},  // y max
    {0, 1, 5, 4},  // y min
};

}  // namespace

int Collision::Accept(const Line& line, float t, const Vector& n, float radius) {
  if (!(v3::Dot(n, line.d) < 0.0f)) return 0;
  const Vector centre = v3::AddScaled(line.o, line.d, t);
  if (!(v3::Dot(n, line.o) - v3::Dot(n, centre) >= -kPlaneTolerance)) return 0;
  if (t < 0.0f) {
    const float step = v3::Length(line.d);
    if (-t * step > std::fabs(radius) + step + kPlaneTolerance) return 0;
  }
  time = t;
  nx = n.x;
  ny = n.y;
  nz = n.z;
  return 1;
}

int Collision::SphereCollide(const Line& line, float radius, const Vector& centre,
                             float dest_radius) {
  const float a = v3::Dot(line.d, line.d);
  if (a == 0.0f) return 0;
  const Vector s = v3::Sub(line.o, centre);
  const float b = 2.0f * v3::Dot(line.d, s);
  const float reach = radius + dest_radius;
  const float c = v3::Dot(s, s) - reach * reach;
  float t = 0.0f;
  if (!SmallerRoot(a, b, c, &t)) return 0;
  if (t > time) return 0;
  const Vector n = v3::Normalized(v3::AddScaled(s, line.d, t));
  return Accept(line, t, n, radius);
}

int Collision::SphereStartInside(const Line& line, float radius, const Vector& centre,
                                 float dest_radius) {
  if (!(time >= 0.0f)) return 0;
  const Vector s = v3::Sub(line.o, centre);
  const float dist = v3::Length(s);
  // From the very centre every way leads out.
  if (!(dist < radius + dest_radius) || dist == 0.0f) return 0;
  const Vector n = v3::Scale(s, 1.0f / dist);
  if (!(v3::Dot(n, line.d) < 0.0f)) return 0;
  time = 0.0f;
  nx = n.x;
  ny = n.y;
  nz = n.z;
  return 1;
}

int Collision::TriangleCollide(const Line& line, float radius, const Vector& c0, const Vector& c1,
                               const Vector& c2) {
  const Vector n = v3::Normalized(v3::Cross(v3::Sub(c1, c0), v3::Sub(c2, c0)));
  const float nd = v3::Dot(n, line.d);
  // Facing away, parallel, or degenerate (a normal that is not a number).
  if (!(nd < 0.0f)) return 0;
  const float t = (v3::Dot(n, c0) + radius - v3::Dot(n, line.o)) / nd;
  if (t > time) return 0;

  const Vector p = v3::AddScaled(line.o, line.d, t);
  const Vector* corners[3] = {&c0, &c1, &c2};
  Vector m[3], q[3];
  bool inside = true;
  for (int e = 0; e < 3; ++e) {
    m[e] = EdgePlane(*corners[e], *corners[(e + 1) % 3], n, &q[e]);
    if (!InsideEdge(m[e], q[e], p)) inside = false;
  }
  if (inside) return Accept(line, t, n, radius);
  if (!(radius > 0.0f)) return 0;
  int hit = 0;
  for (int e = 0; e < 3; ++e)
    if (EdgeTest(*corners[e], *corners[(e + 1) % 3], n, m[e], line, radius) != 0) hit = 1;
  return hit;
}

int Collision::EdgeTest(const Vector& c0, const Vector& c1, const Vector& n, const Vector& m,
                        const Line& line, float radius) {
  const Vector edge = v3::Sub(c1, c0);
  const float edge_len = v3::Length(edge);
  if (!(edge_len > 0.0f)) return 0;  // a zero-length edge has no direction
  const Vector e = v3::Scale(edge, 1.0f / edge_len);

  // Start and direction in the edge's frame (across m, along e, out of n).
  const Vector so = v3::Sub(line.o, c0);
  const float sm = v3::Dot(m, so), se = v3::Dot(e, so), sn = v3::Dot(n, so);
  const float dm = v3::Dot(m, line.d), de = v3::Dot(e, line.d), dn = v3::Dot(n, line.d);

  // The cylinder around the edge line.
  const float a = dm * dm + dn * dn;
  if (a == 0.0f) return 0;
  float t = 0.0f;
  if (!SmallerRoot(a, 2.0f * (sm * dm + sn * dn), sm * sm + sn * sn - radius * radius, &t)) return 0;
  if (t > time) return 0;

  const float u = se + t * de;
  if (u > edge_len) return 0;  // beyond the far corner: the next edge's test
  Vector normal;
  if (u >= 0.0f) {
    // The edge itself: the centre's offset across it.
    normal = v3::Add(v3::Scale(m, sm + t * dm), v3::Scale(n, sn + t * dn));
  } else {
    // The near corner first: sphere against a point.
    const float a2 = dm * dm + de * de + dn * dn;
    if (a2 == 0.0f) return 0;
    const float b2 = 2.0f * (sm * dm + se * de + sn * dn);
    const float c2 = sm * sm + se * se + sn * sn - radius * radius;
    if (!SmallerRoot(a2, b2, c2, &t)) return 0;
    if (t > time) return 0;
    normal = v3::Add(v3::Add(v3::Scale(m, sm + t * dm), v3::Scale(e, se + t * de)),
                     v3::Scale(n, sn + t * dn));
  }
  return Accept(line, t, v3::Normalized(normal), radius);
}

int Collision::BoxCollide(const Line& line, float radius, const Box& box) {
  int result = 0;
  for (const auto& face : kBoxFaces) {
    const Vector c[4] = {BoxCorner(box, face[0]), BoxCorner(box, face[1]), BoxCorner(box, face[2]),
                         BoxCorner(box, face[3])};
    const Vector n = v3::Normalized(v3::Cross(v3::Sub(c[1], c[0]), v3::Sub(c[2], c[0])));
    const float nd = v3::Dot(n, line.d);
    if (!(nd < 0.0f)) continue;
    const float t = (v3::Dot(n, c[0]) + radius - v3::Dot(n, line.o)) / nd;
    // A box whose facing face is reached after the best hit cannot give an
    // earlier one. What this box gave already stays given.
    if (t > time) return result;

    const Vector p = v3::AddScaled(line.o, line.d, t);
    Vector m[4], q[4];
    bool inside = true;
    for (int e = 0; e < 4; ++e) {
      m[e] = EdgePlane(c[e], c[(e + 1) % 4], n, &q[e]);
      if (!InsideEdge(m[e], q[e], p)) inside = false;
    }
    if (inside) {
      if (Accept(line, t, n, radius) != 0) result = 1;
      continue;
    }
    if (!(radius > 0.0f)) continue;
    for (int e = 0; e < 4; ++e)
      if (EdgeTest(c[e], c[(e + 1) % 4], n, m[e], line, radius) != 0) result = 1;
  }
  return result;
}
