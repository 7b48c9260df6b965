// The flat interface of the collision geometry: small heap objects (vectors,
// lines, 3x3 matrices, transforms, collisions, sweeps) made and freed by
// function, the detection, response and finish of a move, and one getter
// per value of the result record (see collision_sweep.h). Each create
// function has a matching delete function; null is not accepted.
//
// The collision tree's part of this interface is in col_tree.h.
#pragma once

#include "engine/core/vector.h"
#include "engine/geometry/col_tree.h"
#include "engine/geometry/collision.h"
#include "engine/geometry/collision_sweep.h"
#include "engine/geometry/matrix3.h"
#include "engine/geometry/transform.h"

Vector* colCreateVector(float x, float y, float z);
void colSetVector(Vector* vector, float x, float y, float z);
float colVectorX(const Vector* vector);
float colVectorY(const Vector* vector);
float colVectorZ(const Vector* vector);
void colDeleteVector(Vector* vector);

Line* colCreateLine(float x, float y, float z, float dx, float dy, float dz);
void colSetLine(Line* line, float x, float y, float z, float dx, float dy, float dz);
void colDeleteLine(Line* line);

// Rows i, j and k (the images of the x, y and z axes).
Matrix3* colCreateMatrix3(const Vector* i, const Vector* j, const Vector* k);
void colSetMatrix3(Matrix3* matrix, const Vector* i, const Vector* j, const Vector* k);
void colDeleteMatrix3(Matrix3* matrix);

// The matrix and position are copied.
Transform* colCreateTransform(const Matrix3* matrix, const Vector* position);
void colSetTransform(Transform* transform, const Matrix3* matrix, const Vector* position);
void colDeleteTransform(Transform* transform);

// Time 1, normal 0, surface 0, triangle 0.
Collision* colCreateCollision();
void colDeleteCollision(Collision* collision);

// A sweep for a move from start to target with radii (x, y; z unused).
CollisionSweep* colCreateSweep(const Vector* target, const Vector* start, const Vector* radii);
// The destination's radius and box for the next detection.
void colSetSweepTarget(CollisionSweep* sweep, float radius, float min_x, float min_y, float min_z,
                       float max_x, float max_y, float max_z);
void colDeleteSweep(CollisionSweep* sweep);

// tree may be null (no hit under method 2).
int colDetect(CollisionSweep* sweep, Collision* collision, const Transform* transform,
              const ColTree* tree, int method);
int colRespond(CollisionSweep* sweep, Collision* collision, int response);
int colFinish(CollisionSweep* sweep);
int colPick(const CollisionSweep* sweep, const Line* line, float radius, Collision* collision,
            const Transform* transform, const ColTree* tree, int mode);

float colFinalX();
float colFinalY();
float colFinalZ();
float colHitX();
float colHitY();
float colHitZ();
float colHitNX();
float colHitNY();
float colHitNZ();
float colHitTime();
int colHitSurface();
int colHitTriangle();
