// Triangle-triangle intersection by interval overlap.
//
// Each triangle is tested against the plane of the other; when both cross
// (or touch) the other's plane, the two triangles cut the line where the
// planes meet in two intervals, and the triangles intersect when those
// intervals overlap. Touching counts as intersecting. Triangles lying in
// one plane are handled by a 2D edge-crossing and containment test.
//
// Signed distances to a plane below 0.000001 in magnitude count as 0, so
// near-touching is touching. The normals are not normalised, which keeps
// the arithmetic free of square roots.
#pragma once

// 1 when triangle (V0, V1, V2) and triangle (U0, U1, U2) intersect, else 0.
int TriTriIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                    const float U1[3], const float U2[3]);

// 1 when two triangles in one plane overlap, else 0. N is the normal of the
// first triangle; it picks the two axes the triangles are projected onto.
int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                   const float U0[3], const float U1[3], const float U2[3]);
