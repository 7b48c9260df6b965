// Entity transforms: local values, world matrices and their propagation,
// setters and readers in parent or world space, point/vector/normal
// transforms between entities, re-parenting and aligning.
//
// The world matrix is mat = S x rotmat x T(px, py, -pz) x parent.mat (the
// local matrix alone without a parent). Every setter recomputes the world
// matrices of the entity and of its whole subtree, parents first.
//
// The global flag: some operations treat it as on only when it is exactly 1
// (the angle and scale readers, PositionEntity, TranslateEntity), the others
// whenever it is not 0.
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/maths.h"

namespace {

// The product of the scales on each axis of e and of every ancestor.
void ChainScale(const Entity* e, float* x, float* y, float* z) {
  float px = 1.0f, py = 1.0f, pz = 1.0f;
  for (; e != nullptr; e = e->parent) {
    px *= e->sx;
    py *= e->sy;
    pz *= e->sz;
  }
  *x = px;
  *y = py;
  *z = pz;
}

// The entity's inverse local matrix (rotmat taken as orthonormal): the
// inverse of S x R x T(px, py, -pz).
void InverseLocal(const Entity* e, Matrix* out) {
  const auto& R = e->rotmat.grid;
  float inv[3];
  if (e->sx == 0.0f || e->sy == 0.0f || e->sz == 0.0f) {
    inv[0] = inv[1] = inv[2] = 1.0f;
  } else {
    inv[0] = 1.0f / e->sx;
    inv[1] = 1.0f / e->sy;
    inv[2] = 1.0f / e->sz;
  }
  auto& N = out->grid;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) N[k][j] = R[j][k] * inv[j];
  for (int k = 0; k < 3; ++k) N[k][3] = R[3][k];
  for (int j = 0; j < 3; ++j)
    N[3][j] = inv[j] * (R[j][2] * e->pz + R[j][3] - R[j][1] * e->py - R[j][0] * e->px);
  N[3][3] = R[3][3] - R[3][0] * e->px - R[3][1] * e->py + R[3][2] * e->pz;
}

// The world position in public form (row 3 of mat, z negated).
void WorldPosition(const Entity* e, float* x, float* y, float* z) {
  *x = e->mat.grid[3][0];
  *y = e->mat.grid[3][1];
  *z = -e->mat.grid[3][2];
}

}  // namespace

// ---- World matrix maintenance ----------------------------------------------

void Entity::LocalMatrix(Matrix* out) const {
  const auto& R = rotmat.grid;
  auto& L = out->grid;
  const float s[3] = {sx, sy, sz};
  const float t[3] = {px, py, -pz};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) L[i][j] = s[i] * (R[i][j] + R[i][3] * t[j]);
    L[i][3] = s[i] * R[i][3];
  }
  for (int j = 0; j < 3; ++j) L[3][j] = R[3][j] + R[3][3] * t[j];
  L[3][3] = R[3][3];
}

void Entity::MQ_GetMatrix(Matrix* out) {
  LocalMatrix(out);
  if (parent != nullptr) out->Multiply2(parent->mat);
}

void Entity::RefreshMat() {
  Matrix m;
  MQ_GetMatrix(&m);
  mat = m;
}

void Entity::MQ_Update() {
  RefreshMat();
  UpdateChildren(this);
}

void Entity::UpdateMat(bool load_identity) {
  if (load_identity) mat.LoadIdentity();
  MQ_Update();
}

void Entity::UpdateChildren(Entity* entity) {
  entity->ForDescendants([](Entity* e) { e->RefreshMat(); });
}

void Entity::MQ_GetInvMatrix(Matrix* out) {
  // inverse = N(top) x ... x N(parent) x N(this): built from this entity
  // upwards, each ancestor's inverse local matrix multiplied on the left.
  InverseLocal(this, out);
  Matrix n;
  for (const Entity* a = parent; a != nullptr; a = a->parent) {
    InverseLocal(a, &n);
    out->Multiply(n);
  }
}

void Entity::MQ_GetScaleXYZ(float* x, float* y, float* z) {
  Matrix w;
  MQ_GetMatrix(&w);
  const auto& W = w.grid;
  const float k = 1.0f / (W[0][3] + W[1][3] + W[2][3] + W[3][3]);
  *x = k * std::sqrt(W[0][0] * W[0][0] + W[0][1] * W[0][1] + W[0][2] * W[0][2]);
  *y = k * std::sqrt(W[1][0] * W[1][0] + W[1][1] * W[1][1] + W[1][2] * W[1][2]);
  *z = k * std::sqrt(W[2][0] * W[2][0] + W[2][1] * W[2][1] + W[2][2] * W[2][2]);
}

void Entity::WorldPointToParent(float* x, float* y, float* z) const {
  if (parent == nullptr) return;
  TFormPoint(*x, *y, *z, nullptr, parent);
  *x = tformed_x;
  *y = tformed_y;
  *z = tformed_z;
}

void Entity::SetMatrix(const Matrix* m) {
  mat = *m;
  float x = mat.grid[3][0], y = mat.grid[3][1], z = -mat.grid[3][2];
  WorldPointToParent(&x, &y, &z);
  px = x;
  py = y;
  pz = z;
}

float* Entity::EntityMatrixPtr() { return &mat.grid[0][0]; }

// ---- Setting the transform ---------------------------------------------------

void Entity::PositionEntity(float x, float y, float z, int global) {
  if (global == 1) WorldPointToParent(&x, &y, &z);
  px = x;
  py = y;
  pz = z;
  MQ_Update();
}

void Entity::MoveEntity(float x, float y, float z) {
  const auto& R = rotmat.grid;
  const float k = 1.0f / (R[0][3] + R[1][3] + R[2][3] + R[3][3]);
  const float in[3] = {x, y, -z};
  float v[3];
  for (int j = 0; j < 3; ++j) v[j] = (in[0] * R[0][j] + in[1] * R[1][j] + in[2] * R[2][j]) * k;
  px += v[0];
  py += v[1];
  pz -= v[2];
  MQ_Update();
}

void Entity::TranslateEntity(float x, float y, float z, int global) {
  if (global == 1 && parent != nullptr) {
    TFormVector(x, y, z, nullptr, parent);
    x = tformed_x;
    y = tformed_y;
    z = tformed_z;
  }
  px += x;
  py += y;
  pz += z;
  MQ_Update();
}

void Entity::ScaleEntity(float x, float y, float z, int global) {
  if (global != 0 && parent != nullptr) {
    float cx, cy, cz;
    ChainScale(parent, &cx, &cy, &cz);
    if (cx != 0.0f) x /= cx;
    if (cy != 0.0f) y /= cy;
    if (cz != 0.0f) z /= cz;
  }
  sx = x;
  sy = y;
  sz = z;
  MQ_Update();
}

void Entity::RotateEntity(float pitch, float yaw, float roll, int global) {
  rotmat.LoadIdentity();
  rotmat.Rotate(pitch, yaw, roll);
  if (global != 0 && parent != nullptr) {
    // Turn the wanted world rotation into the local one that gives it under
    // the parent: the parent's inverse world rotation with the ancestors'
    // scales taken back out of it.
    Matrix n;
    parent->MQ_GetInvMatrix(&n);
    float cx, cy, cz;
    ChainScale(parent, &cx, &cy, &cz);
    const float c[3] = {cx, cy, cz};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) n.grid[i][j] *= c[i];
    n.grid[3][0] = n.grid[3][1] = n.grid[3][2] = 0.0f;
    rotmat.Multiply2(n);
  }
  MQ_Update();
}

void Entity::TurnEntity(float pitch, float yaw, float roll, int global) {
  if (pitch != 0.0f) MQ_Turn(pitch, 1.0f, 0.0f, 0.0f, global);
  if (yaw != 0.0f) MQ_Turn(yaw, 0.0f, 1.0f, 0.0f, global);
  if (roll != 0.0f) MQ_Turn(roll, 0.0f, 0.0f, 1.0f, global);
  MQ_Update();
}

void Entity::MQ_Turn(float angle, float ax, float ay, float az, int global) {
  float x, y, z, w;
  Matrix::Quaternion_FromAngleAxis(angle, ax, ay, az, x, y, z, w);
  Matrix q;
  q.FromQuaternion(x, y, z, w);
  if (global != 0)
    rotmat.Multiply2(q);  // rotmat := rotmat x Q
  else
    rotmat.Multiply(q);  // rotmat := Q x rotmat
}

void Entity::PointEntity(Entity* target, float roll) {
  float x0, y0, z0, x1, y1, z1;
  WorldPosition(this, &x0, &y0, &z0);
  WorldPosition(target, &x1, &y1, &z1);
  const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  const float pitch = static_cast<float>(atan2deg(dy, std::sqrt(dx * dx + dz * dz)));
  const float yaw = static_cast<float>(atan2deg(-dx, dz));
  RotateEntity(pitch, yaw, roll, 1);
}

void Entity::AlignToVector(float x, float y, float z, int axis, float rate) {
  if (axis < 1 || axis > 3) return;
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len < 0.000001f) return;
  const float nx = x / len, ny = y / len, nz = z / len;

  TFormVector(axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f, this,
              nullptr);
  const float alen =
      std::sqrt(tformed_x * tformed_x + tformed_y * tformed_y + tformed_z * tformed_z);
  tformed_x /= alen;
  tformed_y /= alen;
  tformed_z /= alen;

  // The rotation between the two directions in the stored form.
  Matrix r;
  r.FromToRotation(tformed_x, tformed_y, -tformed_z, nx, ny, -nz);
  r.grid[3][0] = r.grid[3][1] = r.grid[3][2] = 0.0f;
  r.grid[3][3] = 1.0f;
  if (rate < 1.0f) Matrix::InterpolateMatrix(r, r, rate);
  rotmat.Multiply2(r);
  MQ_Update();
}

void Entity::EntityParent(Entity* parent_ent, int global) {
  // The root entity stays at the top, and an entity cannot go below itself:
  // either would cut a piece out of the tree or close a loop in it.
  if (this == Global::root_ent) return;
  if (parent_ent != nullptr && parent_ent->IsSelfOrDescendantOf(this)) return;

  const bool keep_world = global != 0;
  float wx = 0.0f, wy = 0.0f, wz = 0.0f;
  float gx = 1.0f, gy = 1.0f, gz = 1.0f;
  Matrix world_rot;
  if (keep_world) {
    TFormPoint(0.0f, 0.0f, 0.0f, this, nullptr);
    wx = tformed_x;
    wy = tformed_y;
    wz = tformed_z;
    MQ_GetMatrix(&world_rot);
    world_rot.grid[3][0] = world_rot.grid[3][1] = world_rot.grid[3][2] = 0.0f;
    MQ_GetScaleXYZ(&gx, &gy, &gz);
  }

  LeaveParent();
  parent = nullptr;

  if (keep_world) {
    Matrix v;
    if (parent_ent != nullptr) {
      TFormPoint(wx, wy, wz, nullptr, parent_ent);
      px = tformed_x;
      py = tformed_y;
      pz = tformed_z;
      parent_ent->MQ_GetInvMatrix(&v);
      v.grid[3][0] = v.grid[3][1] = v.grid[3][2] = 0.0f;
    } else {
      px = wx;
      py = wy;
      pz = wz;
    }
    world_rot.Multiply2(v);
    rotmat = world_rot;
  }

  parent = parent_ent;
  if (parent_ent != nullptr)
    parent_ent->child_list.push_back(this);
  else if (Global::root_ent != nullptr)
    Global::root_ent->child_list.push_back(this);

  if (keep_world) {
    float hx, hy, hz;
    MQ_GetScaleXYZ(&hx, &hy, &hz);
    if (hx != 0.0f) sx = sx * gx / hx;
    if (hy != 0.0f) sy = sy * gy / hy;
    if (hz != 0.0f) sz = sz * gz / hz;
  }
  MQ_Update();
}

// ---- Reading the transform -----------------------------------------------------

float Entity::EntityX(int global) { return global != 0 ? mat.grid[3][0] : px; }
float Entity::EntityY(int global) { return global != 0 ? mat.grid[3][1] : py; }
float Entity::EntityZ(int global) { return global != 0 ? -mat.grid[3][2] : pz; }

namespace {

// The rotation the angle readers use: rotmat alone, or with global exactly 1
// and a parent, rotmat x every ancestor's rotmat (scales left out).
Matrix AngleMatrix(const Entity* e, int global) {
  Matrix g = e->rotmat;
  if (global == 1 && e->parent != nullptr)
    for (const Entity* a = e->parent; a != nullptr; a = a->parent) g.Multiply2(a->rotmat);
  return g;
}

}  // namespace

float Entity::EntityPitch(int global) { return AngleMatrix(this, global).GetPitch(); }
float Entity::EntityYaw(int global) { return AngleMatrix(this, global).GetYaw(); }
float Entity::EntityRoll(int global) { return AngleMatrix(this, global).GetRoll(); }

float Entity::EntityScaleX(int global) {
  if (global != 1) return sx;
  float x, y, z;
  ChainScale(this, &x, &y, &z);
  return x;
}

float Entity::EntityScaleY(int global) {
  if (global != 1) return sy;
  float x, y, z;
  ChainScale(this, &x, &y, &z);
  return y;
}

float Entity::EntityScaleZ(int global) {
  if (global != 1) return sz;
  float x, y, z;
  ChainScale(this, &x, &y, &z);
  return z;
}

float Entity::EntityDistanceSquared(Entity* other) {
  const float dx = other->mat.grid[3][0] - mat.grid[3][0];
  const float dy = other->mat.grid[3][1] - mat.grid[3][1];
  const float dz = other->mat.grid[3][2] - mat.grid[3][2];
  return dx * dx + dy * dy + dz * dz;
}

float Entity::EntityDistance(Entity* other) { return std::sqrt(EntityDistanceSquared(other)); }

float Entity::DeltaYaw(Entity* other) {
  float x0, y0, z0, x1, y1, z1;
  WorldPosition(this, &x0, &y0, &z0);
  WorldPosition(other, &x1, &y1, &z1);
  return static_cast<float>(-(EntityYaw(1) + atan2deg(x1 - x0, z1 - z0)));
}

float Entity::DeltaPitch(Entity* other) {
  float x0, y0, z0, x1, y1, z1;
  WorldPosition(this, &x0, &y0, &z0);
  WorldPosition(other, &x1, &y1, &z1);
  const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  return static_cast<float>(-(EntityPitch(1) + atan2deg(-dy, std::sqrt(dx * dx + dz * dz))));
}

namespace {

// The point or direction (flag 1 or 0) from source's space to world space
// and on into dest's space.
void TForm(float x, float y, float z, Entity* source, Entity* dest, int flag) {
  if (source != nullptr) source->mat.TransformVec(x, y, z, flag);
  if (dest != nullptr) {
    Matrix inv;
    dest->MQ_GetInvMatrix(&inv);
    inv.TransformVec(x, y, z, flag);
  }
  Entity::tformed_x = x;
  Entity::tformed_y = y;
  Entity::tformed_z = z;
}

}  // namespace

void Entity::TFormPoint(float x, float y, float z, Entity* source, Entity* dest) {
  TForm(x, y, z, source, dest, 1);
}

void Entity::TFormVector(float x, float y, float z, Entity* source, Entity* dest) {
  TForm(x, y, z, source, dest, 0);
}

void Entity::TFormNormal(float x, float y, float z, Entity* source, Entity* dest) {
  TForm(x, y, z, source, dest, 0);
  const float k =
      1.0f / std::sqrt(tformed_x * tformed_x + tformed_y * tformed_y + tformed_z * tformed_z);
  tformed_x *= k;
  tformed_y *= k;
  tformed_z *= k;
}

float Entity::TFormedX() { return tformed_x; }
float Entity::TFormedY() { return tformed_y; }
float Entity::TFormedZ() { return tformed_z; }
