// ParticleEmitter: an entity that, once per world update, spawns copies of a
// template entity at its own position, starts each along its own z axis with
// a random spread, changes every live particle's velocity by a constant
// vector, moves it, offers it to an application callback and frees it when
// its life runs out.
//
// Particles are ordinary top-level entities owned by their emitter. Whatever
// frees one (its emitter, the application, clearing the world), it leaves its
// emitter's list; a freed template leaves every emitter that uses it, which
// then spawns nothing. The callback may free particles, emitters or the
// template: an emitter freed during its own update is not touched again.
//
// Random numbers come from the engine's own generator of the C standard's
// example (15-bit results, 0-32767), so a run is repeatable whatever the C
// library does; tests reseed it.
//
// Members are declared in binding order.
#pragma once

#include <list>

#include "engine/core/entity.h"
#include "engine/core/keyed_lists.h"
#include "engine/core/tracked_list.h"

// One live particle of an emitter.
struct Particle {
  Entity* ent = nullptr;  // the copy; owned by the emitter (null once freed)
  int life = 0;           // updates left
  float vx = 0.0f, vy = 0.0f, vz = 0.0f;  // velocity, public axes, units per update
};

class ParticleEmitter : public Entity {
 public:
  using ParticleFunction = int (*)(Entity* particle, int life);

  int rate_counter = 0;                 // updates since the last spawn (saturates)
  std::list<Particle> particle_list;    // live particles, oldest first
  Entity* particle = nullptr;           // template copied at each spawn; not owned
  int rate = 1;                         // the counter must exceed this to spawn
  int particle_life = 0;                // life of new particles, in updates
  float vector_x = 0.0f;                // velocity change per update
  float vector_y = 0.0f;
  float vector_z = 0.0f;
  float variance = 0.0f;                // width of the random spread of start velocities
  float particle_speed = 1.0f;          // start speed along the emitter's z axis
  ParticleFunction particle_function = nullptr;  // called per live particle and update
  static TrackedList<ParticleEmitter*> emitter_list;  // every emitter, in creation order

  // ---- Virtual operations (slot 3 is the entity's empty one) ----------------
  Entity* CopyEntity(Entity* parent) override;  // 0: same settings and template, no particles
  void FreeEntity() override;                   // 1: frees the particles too
  void Update() override;                       // 2: one spawn-and-move step

  // A new emitter of copies of `templ` under parent (the root entity when
  // null).
  static ParticleEmitter* CreateParticleEmitter(Entity* templ, Entity* parent = nullptr);
  void EmitterVector(float x, float y, float z);
  // rate := 1 / r truncated toward zero; a reciprocal an int cannot hold
  // (r = 0 among them) stores INT_MAX: no spawns.
  void EmitterRate(float r);
  void EmitterVariance(float v);
  void EmitterParticleLife(int life);
  void EmitterParticleSpeed(float speed);
  void EmitterParticleFunction(ParticleFunction fn);

  // The world-update step: every emitter's Update in list order. Emitters
  // made during the step wait for the next one.
  static void UpdateEmitters();
  // Told of every entity that is being freed: a particle leaves its
  // emitter, a template every emitter that copies it.
  static void ForgetEntity(Entity* entity);

  // The engine's random numbers: 0-32767; Seed restarts the sequence (the
  // start seed is 1).
  static int Random();
  static void SeedRandom(unsigned int seed);

 protected:
  ParticleEmitter() = default;
  ~ParticleEmitter() override;

 private:
  void Spawn();
  // Drops the records whose particle is gone.
  void DropDeadRecords();

  bool in_update_ = false;       // its Update is running
  bool freed_in_update_ = false; // freed meanwhile: Update releases it at its end
  friend struct EmitterTemplates;
  KeyedLink<ParticleEmitter> by_template_;  // in the list of the emitters of its template
};
