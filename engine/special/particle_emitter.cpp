// ParticleEmitter: making, copying and freeing emitters, the spawn-and-move
// step, and the bookkeeping that lets particles and templates be freed by any
// route.
#include "engine/special/particle_emitter.h"

#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/global.h"

TrackedList<ParticleEmitter*> ParticleEmitter::emitter_list;

// The emitters of each template, so that a freed template is taken from
// those that copy it without a walk over the others.
struct EmitterTemplates {
  using Lists = KeyedLists<ParticleEmitter, &ParticleEmitter::by_template_>;
  static Lists& ByTemplate() {
    static auto* lists = new Lists();  // never destroyed: emitters may outlive it at exit
    return *lists;
  }
  // e->particle := templ, entering e in its template's list.
  static void Use(ParticleEmitter* e, Entity* templ) {
    e->particle = templ;
    ByTemplate().Enter(templ, e);
  }
};

namespace {

// Where each live particle stands: its emitter and its record.
struct Owner {
  ParticleEmitter* emitter;
  std::list<Particle>::iterator record;
};

std::unordered_map<Entity*, Owner>& Owners() {
  static std::unordered_map<Entity*, Owner> owners;
  return owners;
}

// The emitters alive now, to tell them from freed ones by address alone.
std::unordered_set<ParticleEmitter*>& LiveEmitters() {
  static std::unordered_set<ParticleEmitter*> live;
  return live;
}

unsigned int random_next = 1;

}  // namespace

// ---- Random numbers ------------------------------------------------------------------

int ParticleEmitter::Random() {
  random_next = random_next * 1103515245u + 12345u;
  return static_cast<int>((random_next / 65536u) % 32768u);
}

void ParticleEmitter::SeedRandom(unsigned int seed) { random_next = seed; }

// ---- Making, copying, freeing --------------------------------------------------------

ParticleEmitter* ParticleEmitter::CreateParticleEmitter(Entity* templ, Entity* parent) {
  ParticleEmitter* e = new ParticleEmitter();
  EmitterTemplates::Use(e, templ);
  e->class_name = "Emitter";
  e->EnterScene(parent != nullptr ? parent : Global::root_ent);
  emitter_list.push_back(e);
  LiveEmitters().insert(e);
  return e;
}

ParticleEmitter::~ParticleEmitter() { EmitterTemplates::ByTemplate().Leave(this); }

Entity* ParticleEmitter::CopyEntity(Entity* new_parent) {
  ParticleEmitter* e = new ParticleEmitter();
  CopyBaseInto(e, new_parent != nullptr ? new_parent : Global::root_ent);
  e->brush = brush;
  emitter_list.push_back(e);
  LiveEmitters().insert(e);
  EmitterTemplates::Use(e, particle);
  e->rate = rate;
  e->particle_life = particle_life;
  e->vector_x = vector_x;
  e->vector_y = vector_y;
  e->vector_z = vector_z;
  e->variance = variance;
  e->particle_speed = particle_speed;
  e->particle_function = particle_function;
  return e;
}

void ParticleEmitter::FreeEntity() {
  emitter_list.remove(this);
  LiveEmitters().erase(this);
  EmitterTemplates::Use(this, nullptr);
  // The particles go, each through its own FreeEntity. Their records are
  // emptied first, so the news of their freeing finds nothing to change; the
  // list itself stays while an update of this emitter walks it.
  std::vector<Entity*> particles;
  for (Particle& p : particle_list) {
    if (p.ent == nullptr) continue;
    Owners().erase(p.ent);
    particles.push_back(p.ent);
    p.ent = nullptr;
  }
  if (!in_update_) particle_list.clear();
  for (Entity* p : particles) p->FreeEntity();
  Entity::FreeEntity();
  if (in_update_) {
    freed_in_update_ = true;  // Update lets go of it when it returns
    return;
  }
  delete this;
}

void ParticleEmitter::ForgetEntity(Entity* entity) {
  EmitterTemplates::ByTemplate().TakeAll(entity, [entity](ParticleEmitter* e) {
    if (e->particle == entity) e->particle = nullptr;
  });
  auto& owners = Owners();
  if (owners.empty()) return;
  auto o = owners.find(entity);
  if (o == owners.end()) return;
  ParticleEmitter* e = o->second.emitter;
  // While the emitter's update walks its records, a record is only emptied;
  // the walk drops it.
  if (e->in_update_) {
    o->second.record->ent = nullptr;
  } else {
    e->particle_list.erase(o->second.record);
  }
  owners.erase(o);
}

// ---- Settings -------------------------------------------------------------------------

void ParticleEmitter::EmitterVector(float x, float y, float z) {
  vector_x = x;
  vector_y = y;
  vector_z = z;
}

void ParticleEmitter::EmitterRate(float r) {
  const float q = 1.0f / r;
  // In range (NaN fails both tests): the quotient truncated toward zero.
  if (q > -2147483648.0f && q < 2147483648.0f) {
    rate = static_cast<int>(q);
  } else {
    rate = INT_MAX;
  }
}

void ParticleEmitter::EmitterVariance(float v) { variance = v; }
void ParticleEmitter::EmitterParticleLife(int life) { particle_life = life; }
void ParticleEmitter::EmitterParticleSpeed(float speed) { particle_speed = speed; }
void ParticleEmitter::EmitterParticleFunction(ParticleFunction fn) { particle_function = fn; }

// ---- The update ----------------------------------------------------------------------

void ParticleEmitter::Spawn() {
  Entity* copy = particle->CopyEntity(nullptr);
  if (copy == nullptr) return;  // a kind that makes no copies
  copy->px = EntityX(1);
  copy->py = EntityY(1);
  copy->pz = EntityZ(1);
  copy->hide = 0;

  // Start direction in the emitter's own axes.
  float dx = 0.0f, dy = 0.0f, dz = particle_speed;
  if (variance > 1e-9f) {
    const float r1 = static_cast<float>(Random());
    const float r2 = static_cast<float>(Random());
    const float r3 = static_cast<float>(Random());
    dx = r1 * variance / 32767.0f - variance / 2.0f;
    dy = r2 * variance / 32767.0f - variance / 2.0f;
    dz = particle_speed - variance / 2.0f + r3 * variance / 32767.0f;
  }
  // Turned by the local rotation (stored form: z negated on the way in and out).
  const auto& m = rotmat.grid;
  const float in[3] = {dx, dy, -dz};
  float out[3];
  for (int k = 0; k < 3; ++k) out[k] = in[0] * m[0][k] + in[1] * m[1][k] + in[2] * m[2][k];
  const float w = m[0][3] + m[1][3] + m[2][3] + m[3][3];
  Particle rec;
  rec.ent = copy;
  rec.life = particle_life;
  rec.vx = out[0] / w;
  rec.vy = out[1] / w;
  rec.vz = -(out[2] / w);
  particle_list.push_back(rec);
  Owners()[copy] = Owner{this, std::prev(particle_list.end())};
}

void ParticleEmitter::DropDeadRecords() {
  particle_list.remove_if([](const Particle& p) { return p.ent == nullptr; });
}

void ParticleEmitter::Update() {
  // An update that the callback starts again for the same emitter does nothing.
  if (in_update_) return;
  in_update_ = true;
  if (rate_counter < INT_MAX) rate_counter += 1;
  if (hide == 0 && rate_counter > rate && particle != nullptr) {
    rate_counter = 0;
    Spawn();
  }

  for (Particle& p : particle_list) {
    if (p.ent == nullptr) continue;
    Entity* ent = p.ent;
    if (p.life <= 0) {
      Owners().erase(ent);
      p.ent = nullptr;
      ent->FreeEntity();
      if (freed_in_update_) break;
      continue;
    }
    if (particle_function != nullptr) {
      particle_function(ent, p.life);
      // The callback may have freed the emitter or this particle.
      if (freed_in_update_) break;
      if (p.ent == nullptr) continue;
    }
    p.vx += vector_x;
    p.vy += vector_y;
    p.vz += vector_z;
    ent->px += p.vx;
    ent->py += p.vy;
    ent->pz += p.vz;
    ent->mat.grid[3][0] = ent->px;
    ent->mat.grid[3][1] = ent->py;
    ent->mat.grid[3][2] = -ent->pz;
    p.life -= 1;
  }

  in_update_ = false;
  if (freed_in_update_) {
    delete this;
    return;
  }
  DropDeadRecords();
}

void ParticleEmitter::UpdateEmitters() {
  // By copy: an update may free emitters or make new ones. A freed emitter
  // is recognised by its address and skipped.
  const std::vector<ParticleEmitter*> emitters(emitter_list.begin(), emitter_list.end());
  for (ParticleEmitter* e : emitters)
    if (LiveEmitters().count(e) != 0) e->Update();
}
