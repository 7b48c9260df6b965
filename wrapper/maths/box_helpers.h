// Box and sphere helpers of the wrapper's maths module.
#pragma once

namespace quarvel {

// Per axis the smaller coordinate of the two corners into min_*, the larger into max_*.
void SortBoxCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x,
                    float& min_y, float& min_z, float& max_x, float& max_y, float& max_z);

// The bounds of a triangle, the minima starting from 1000000 and the maxima
// from -1000000 (so coordinates beyond those never show).
void TriangleBounds(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                    float y2, float z2, float& min_x, float& min_y, float& min_z, float& max_x,
                    float& max_y, float& max_z);

// 1 when the boxes meet or touch on every axis, else 0.
int BoxesOverlap(float a_min_x, float a_min_y, float a_min_z, float a_max_x, float a_max_y,
                 float a_max_z, float b_min_x, float b_min_y, float b_min_z, float b_max_x,
                 float b_max_y, float b_max_z);

// 1 when the sphere reaches the box (the squared distance from the centre to
// the box is at most radius squared), else 0.
int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y,
                     float max_z, float cx, float cy, float cz, float radius);

}  // namespace quarvel
