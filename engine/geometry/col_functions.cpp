/*
 * Each function here is a thin wrapper over one heap object or one sweep call. Create functions
 * allocate with new and return the object, set functions overwrite an existing object in place,
 * and delete functions free it. Detect, respond, finish and pick dereference their pointer
 * arguments and forward to CollisionSweep. The getters read the shared col_result record at the
 * moment they are called, not a field of any one sweep object.
 */
#include "engine/geometry/col_functions.h"

Vector* colCreateVector(float x, float y, float z) { return new Vector(x, y, z); }

void colSetVector(Vector* vector, float x, float y, float z) { *vector = Vector(x, y, z); }

float colVectorX(const Vector* vector) { return vector->x; }
float colVectorY(const Vector* vector) { return vector->y; }
float colVectorZ(const Vector* vector) { return vector->z; }

void colDeleteVector(Vector* vector) { delete vector; }

Line* colCreateLine(float x, float y, float z, float dx, float dy, float dz) {
  // Aggregate order is origin (x, y, z) first, then direction (dx, dy, dz).
  return new Line{{x, y, z}, {dx, dy, dz}};
}

void colSetLine(Line* line, float x, float y, float z, float dx, float dy, float dz) {
  *line = Line{{x, y, z}, {dx, dy, dz}};
}

void colDeleteLine(Line* line) { delete line; }

Matrix3* colCreateMatrix3(const Vector* i, const Vector* j, const Vector* k) {
  // Fills the matrix through colSetMatrix3, so create and set copy the three rows the same way.
  Matrix3* m = new Matrix3();
  colSetMatrix3(m, i, j, k);
  return m;
}

void colSetMatrix3(Matrix3* matrix, const Vector* i, const Vector* j, const Vector* k) {
  matrix->i = *i;
  matrix->j = *j;
  matrix->k = *k;
}

void colDeleteMatrix3(Matrix3* matrix) { delete matrix; }

Transform* colCreateTransform(const Matrix3* matrix, const Vector* position) {
  // Fills the transform through colSetTransform, so create and set copy matrix and position the
  // same way.
  Transform* t = new Transform();
  colSetTransform(t, matrix, position);
  return t;
}

void colSetTransform(Transform* transform, const Matrix3* matrix, const Vector* position) {
  transform->m = *matrix;
  transform->v = *position;
}

void colDeleteTransform(Transform* transform) { delete transform; }

Collision* colCreateCollision() { return new Collision(); }

void colDeleteCollision(Collision* collision) { delete collision; }

CollisionSweep* colCreateSweep(const Vector* target, const Vector* start, const Vector* radii) {
  CollisionSweep* sweep = new CollisionSweep();
  // All three vector pointers are dereferenced here, so none of them may be null.
  sweep->Init(*target, *start, *radii);
  return sweep;
}

void colSetSweepTarget(CollisionSweep* sweep, float radius, float min_x, float min_y, float min_z,
                       float max_x, float max_y, float max_z) {
  // The six bounds go into the Box as all minimums then all maximums, each in x, y, z order.
  sweep->SetTarget(radius, Box{min_x, min_y, min_z, max_x, max_y, max_z});
}

void colDeleteSweep(CollisionSweep* sweep) { delete sweep; }

int colDetect(CollisionSweep* sweep, Collision* collision, const Transform* transform,
              const ColTree* tree, int method) {
  // collision and transform are dereferenced, while tree is passed on as a pointer, so only tree
  // may be null here.
  return sweep->Detect(*collision, *transform, tree, method);
}

int colRespond(CollisionSweep* sweep, Collision* collision, int response) {
  return sweep->Respond(*collision, response);
}

int colFinish(CollisionSweep* sweep) { return sweep->Finish(); }

int colPick(const CollisionSweep* sweep, const Line* line, float radius, Collision* collision,
            const Transform* transform, const ColTree* tree, int mode) {
  return sweep->Pick(*line, radius, *collision, *transform, tree, mode);
}

// These read the shared col_result record, so two sweeps share one set of result values.
float colFinalX() { return col_result.final_x; }
float colFinalY() { return col_result.final_y; }
float colFinalZ() { return col_result.final_z; }
float colHitX() { return col_result.hit_x; }
float colHitY() { return col_result.hit_y; }
float colHitZ() { return col_result.hit_z; }
float colHitNX() { return col_result.nx; }
float colHitNY() { return col_result.ny; }
float colHitNZ() { return col_result.nz; }
float colHitTime() { return col_result.time; }
int colHitSurface() { return col_result.surface; }
int colHitTriangle() { return col_result.triangle; }
