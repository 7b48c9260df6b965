#include "engine/collision/rigid_body.h"

#include <iterator>

#include "engine/core/entity.h"

std::list<RigidBody*> RigidBody::rigid_body_list;

LiveRegistry<const RigidBody>& RigidBody::Live() {
  static LiveRegistry<const RigidBody> live;
  return live;
}

bool RigidBody::IsLive(const RigidBody* rigid_body) {
  return rigid_body != nullptr && Live().Contains(rigid_body);
}

RigidBody::RigidBody(Entity* body_, Entity* p1_, Entity* p2_, Entity* p3_, Entity* p4_)
    : body(body_), p1(p1_), p2(p2_), p3(p3_), p4(p4_) {
  Entity* const named[5] = {body_, p1_, p2_, p3_, p4_};
  for (int i = 0; i < 5; ++i) holds_[i].Hold(named[i]);
  Live().Enter(this);
}

RigidBody::~RigidBody() { Live().Leave(this); }

RigidBody* RigidBody::CreateRigidBody(Entity* body, Entity* p1, Entity* p2, Entity* p3,
                                      Entity* p4) {
  RigidBody* rigid_body = new RigidBody(body, p1, p2, p3, p4);
  rigid_body_list.push_back(rigid_body);
  rigid_body->where_ = std::prev(rigid_body_list.end());
  return rigid_body;
}

void RigidBody::FreeRigidBody(RigidBody* rigid_body) {
  if (!IsLive(rigid_body)) return;
  rigid_body_list.erase(rigid_body->where_);
  delete rigid_body;
}

void RigidBody::FreeIdle(void (*freeing)(const void* address)) {
  for (auto it = rigid_body_list.begin(); it != rigid_body_list.end();) {
    RigidBody* r = *it++;
    if (r->body != nullptr && r->p1 != nullptr && r->p2 != nullptr && r->p3 != nullptr &&
        r->p4 != nullptr)
      continue;
    if (freeing != nullptr) freeing(r);
    FreeRigidBody(r);
  }
}

void RigidBody::UpdateRigidBodies() {
  for (RigidBody* rigid_body : rigid_body_list) rigid_body->SetFrame();
}

void RigidBody::SetFrame() {
  if (body == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) return;
  // In the stored form (z negated) the x and y rows are the stored axis
  // vectors, while the z row is the negated stored z axis: stored p1 - p4.
  // Copied first: the body may be one of its own points.
  float s[4][3];
  Entity* const points[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) s[i][j] = points[i]->mat.grid[3][j];
  float(&m)[4][4] = body->mat.grid;
  for (int j = 0; j < 3; ++j) {
    m[0][j] = s[1][j] - s[0][j];
    m[1][j] = s[2][j] - s[0][j];
    m[2][j] = s[0][j] - s[3][j];
    m[3][j] = s[0][j];
  }
  // Column 3 is left as it was.
  Entity::UpdateChildren(body);
}

void RigidBody::ForgetEntities() {
  for (EntityHold& hold : holds_) hold.Release();
  body = p1 = p2 = p3 = p4 = nullptr;
}
