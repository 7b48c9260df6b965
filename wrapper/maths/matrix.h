// TMatrix: the wrapper of an engine Matrix (a row-major grid of 16 floats,
// row vectors, translation in row 3), in matrix_map. Entities' world and
// rotation matrices, a mesh's sprite matrix and the bones' matrices are
// wrapped as TMatrix too.
#pragma once

#include "engine/api/quarvel.h"
#include "wrapper/binding/member_table.h"
#include "wrapper/binding/wrap_forms.h"
#include "wrapper/maths/vector.h"

namespace quarvel {

class TMatrix : public Wrapper, public FamilyOps<TMatrix, Matrix> {
 public:
  using Engine = Matrix;

  float* grid = nullptr;  // element (r, c) is grid[4 * r + c]

  TMatrix();
  ~TMatrix() override;
  static FamilyMap& Family();

  void InitFields() override;
  // " Matrix instance: " and one line per row.
  void DebugFields(int debug_subs, int debug_level) override;

  // A new identity engine matrix, wrapped.
  static Ref<TMatrix> NewMatrix();
  // Rows 0-2 := (a0, a1, a2, 0), (a3, a4, a5, 0), (a6, a7, a8, 0); row 3 := (0, 0, 0, 1).
  void SetIdentity(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                   float a7, float a8);
  // A new vector of the lengths of rows 0, 1 and 2 (first three elements).
  Ref<TVector> GetMatrixScale() const;
  void LoadIdentity();
  Ref<TMatrix> Copy() const;
  // this := other.
  void Overwrite(const Ref<TMatrix>& other);
  // `out` receives the rigid inverse of this matrix; answers `out`.
  Ref<TMatrix> GetInverse(const Ref<TMatrix>& out) const;
  // A new matrix: transposed 3x3 and the translation taken back through it
  // (the inverse of a rotation with translation; scale and shear are not inverted).
  Ref<TMatrix> Inverse() const;
  void Multiply(const Ref<TMatrix>& other);   // this := other x this
  void Multiply2(const Ref<TMatrix>& other);  // this := this x other
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  void Rotate(float pitch, float yaw, float roll);
  void RotatePitch(float angle);
  void RotateYaw(float angle);
  void RotateRoll(float angle);
  void FromQuaternion(float x, float y, float z, float w);
  // Transforms the point in place (with the translation when bit 0 of flag is set).
  void TransformVec(float& x, float& y, float& z, int flag) const;
  void Transpose();
  void SetTranslate(float x, float y, float z);
  // The inverse of this matrix's 3x3 part into out's 3x3 part.
  void GetInverse2(const Ref<TMatrix>& out) const;
  float GetPitch() const;
  float GetYaw() const;
  float GetRoll() const;
  void FromToRotation(float ax, float ay, float az, float bx, float by, float bz);
  void ToQuat(float& x, float& y, float& z, float& w) const;
  static float Magnitude(float x, float y, float z);
  static void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x,
                                       float& y, float& z, float& w);
  static void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2,
                                      float y2, float z2, float w2, float& x, float& y,
                                      float& z, float& w);
  static void InterpolateMatrix(const Ref<TMatrix>& a, const Ref<TMatrix>& b, float t);

 protected:
  void ReleaseFields() override;

 private:
  Matrix* mat() const { return LiveAs<Matrix>(); }
};

}  // namespace quarvel
