// Particle emitters: spawning by rate, start velocities and their spread, the
// move and life of particles, the callback, copies, and freeing in every
// order (particles, templates and emitters freed by any route).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/global.h"
#include "engine/core/pivot.h"
#include "engine/special/particle_emitter.h"

namespace {

class EmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Global::ClearWorld(1, 0, 0);
    ParticleEmitter::SeedRandom(1);
    templ = Pivot::CreatePivot();
    templ->NameEntity("spark");
    Calls().clear();
  }
  void TearDown() override { Global::ClearWorld(1, 0, 0); }

  // Live particles of an emitter, in order.
  static std::vector<Entity*> Particles(ParticleEmitter* e) {
    std::vector<Entity*> out;
    for (const Particle& p : e->particle_list) out.push_back(p.ent);
    return out;
  }
  // Entities named like the template's copies.
  static int Sparks() {
    int n = 0;
    for (Entity* e : Entity::entity_list) n += e->name == "spark" ? 1 : 0;
    return n - 1;  // the template itself
  }

  struct Call {
    Entity* ent;
    int life;
  };
  static std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
  }
  static int Record(Entity* e, int life) {
    Calls().push_back({e, life});
    return 0;
  }

  Pivot* templ = nullptr;
};

TEST_F(EmitterTest, NewEmitterStandsUnderTheRootWithDefaults) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  EXPECT_EQ(e->class_name, "Emitter");
  EXPECT_EQ(e->parent, Global::root_ent);
  EXPECT_TRUE(Entity::entity_list.Contains(e));
  EXPECT_EQ(ParticleEmitter::emitter_list.back(), e);
  EXPECT_EQ(e->particle, templ);
  EXPECT_EQ(e->rate, 1);
  EXPECT_EQ(e->particle_life, 0);
  EXPECT_EQ(e->particle_speed, 1.0f);
  EXPECT_EQ(e->rate_counter, 0);
}

// Spawns per update for each rate: with rate R a shown emitter spawns on
// every (R + 1)-th update.
TEST_F(EmitterTest, SpawnsFollowTheRate) {
  struct Case {
    float rate;
    int stored;
    std::vector<int> spawn_updates;  // of updates 1..6
  };
  const Case cases[] = {
      {1.0f, 1, {2, 4, 6}},
      {0.5f, 2, {3, 6}},
      {2.0f, 0, {1, 2, 3, 4, 5, 6}},
      {0.3f, 3, {4}},
      {0.0f, INT_MAX, {}},
      {1e-12f, INT_MAX, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
    e->EmitterRate(c.rate);
    EXPECT_EQ(e->rate, c.stored);
    e->EmitterParticleLife(1);  // a spawn lives into the next update
    std::vector<int> spawns;
    for (int u = 1; u <= 6; ++u) {
      // The particle of the update before is freed in this one: whatever the
      // list holds now was spawned now.
      e->Update();
      if (!e->particle_list.empty()) spawns.push_back(u);
    }
    EXPECT_EQ(spawns, c.spawn_updates);
    e->FreeEntity();
  }
  EXPECT_EQ(Sparks(), 0);
}

TEST_F(EmitterTest, DefaultLifeFreesTheCopyInTheUpdateThatMadeIt) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  const size_t entities = Entity::entity_list.size();
  e->Update();
  e->Update();  // spawns and frees at once
  EXPECT_TRUE(e->particle_list.empty());
  EXPECT_EQ(Entity::entity_list.size(), entities);
  EXPECT_EQ(e->rate_counter, 0);
}

TEST_F(EmitterTest, CounterSaturatesWithoutSpawning) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(0.0f);
  e->rate_counter = INT_MAX - 1;
  e->Update();
  e->Update();
  EXPECT_EQ(e->rate_counter, INT_MAX);
  EXPECT_EQ(Sparks(), 0);
}

TEST_F(EmitterTest, HiddenEmitterCountsAndSpawnsWhenShown) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterParticleLife(5);
  e->HideEntity();
  for (int u = 0; u < 4; ++u) e->Update();
  EXPECT_EQ(e->rate_counter, 4);
  EXPECT_TRUE(e->particle_list.empty());
  e->ShowEntity();
  e->Update();
  EXPECT_EQ(e->particle_list.size(), 1u);
  EXPECT_EQ(e->rate_counter, 0);
}

TEST_F(EmitterTest, GeneratorIsTheStandardsExample) {
  const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  for (int v : first) EXPECT_EQ(ParticleEmitter::Random(), v);
  ParticleEmitter::SeedRandom(1);
  EXPECT_EQ(ParticleEmitter::Random(), 16838);
}

TEST_F(EmitterTest, NoVarianceStartsAlongTheEmitterAxisAndDrawsNoNumbers) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(2);
  e->EmitterParticleSpeed(3.0f);
  e->PositionEntity(1, 2, 3);
  e->Update();
  ASSERT_EQ(e->particle_list.size(), 1u);
  const Particle& p = e->particle_list.front();
  EXPECT_FLOAT_EQ(p.vx, 0.0f);
  EXPECT_FLOAT_EQ(p.vy, 0.0f);
  EXPECT_FLOAT_EQ(p.vz, 3.0f);
  // Placed at the emitter and moved once.
  EXPECT_FLOAT_EQ(p.ent->px, 1.0f);
  EXPECT_FLOAT_EQ(p.ent->pz, 6.0f);
  EXPECT_FLOAT_EQ(p.ent->mat.grid[3][2], -6.0f);
  EXPECT_TRUE(Global::root_ent->child_list.Contains(p.ent));  // top level
  EXPECT_EQ(ParticleEmitter::Random(), 16838);  // untouched sequence
}

TEST_F(EmitterTest, VarianceSpreadsWithThreeDrawsInOrder) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(1);
  e->EmitterVariance(2.0f);
  e->Update();
  ASSERT_EQ(e->particle_list.size(), 1u);
  const Particle& p = e->particle_list.front();
  EXPECT_NEAR(p.vx, 16838.0f * 2.0f / 32767.0f - 1.0f, 1e-5f);
  EXPECT_NEAR(p.vy, 5758.0f * 2.0f / 32767.0f - 1.0f, 1e-5f);
  EXPECT_NEAR(p.vz, 1.0f - 1.0f + 10113.0f * 2.0f / 32767.0f, 1e-5f);
}

// The spread turns by the emitter's own rotation, not by its parent's.
TEST_F(EmitterTest, StartVelocityTurnsByTheLocalRotationOnly) {
  Pivot* turned = Pivot::CreatePivot();
  turned->TurnEntity(0, 90, 0);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ, turned);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(1);
  e->Update();
  EXPECT_NEAR(e->particle_list.front().vx, 0.0f, 1e-6f);
  EXPECT_NEAR(e->particle_list.front().vz, 1.0f, 1e-6f);
  e->TurnEntity(0, 90, 0);  // its own yaw 90: z turns toward -x
  e->Update();
  EXPECT_NEAR(e->particle_list.back().vx, -1.0f, 1e-6f);
  EXPECT_NEAR(e->particle_list.back().vz, 0.0f, 1e-6f);
}

TEST_F(EmitterTest, LifeThreeMovesThriceAndTheCallbackSeesThreeTwoOne) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(0.0f);
  e->rate = 0;  // one spawn, then none
  e->EmitterParticleLife(3);
  e->EmitterVector(0, 1, 0);
  e->EmitterParticleFunction(&EmitterTest::Record);
  e->Update();
  e->rate = INT_MAX;
  Entity* p = e->particle_list.front().ent;
  e->Update();
  e->Update();
  EXPECT_FLOAT_EQ(p->py, 1.0f + 2.0f + 3.0f);  // velocity grows by the vector each move
  EXPECT_FLOAT_EQ(p->pz, 3.0f);
  ASSERT_EQ(Calls().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Calls()[i].ent, p);
    EXPECT_EQ(Calls()[i].life, 3 - i);
  }
  EXPECT_EQ(Sparks(), 1);
  e->Update();  // the third update after the spawning one frees it
  EXPECT_EQ(Sparks(), 0);
  EXPECT_TRUE(e->particle_list.empty());
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(EmitterTest, CopyKeepsTheSettingsButNoParticles) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(0.5f);
  e->EmitterParticleLife(9);
  e->EmitterVector(1, 2, 3);
  e->EmitterVariance(0.25f);
  e->EmitterParticleSpeed(4.0f);
  e->EmitterParticleFunction(&EmitterTest::Record);
  for (int u = 0; u < 3; ++u) e->Update();
  ASSERT_EQ(e->particle_list.size(), 1u);
  e->HideEntity();
  auto* c = dynamic_cast<ParticleEmitter*>(e->CopyEntity(nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent, Global::root_ent);
  EXPECT_EQ(c->class_name, "Emitter");
  EXPECT_EQ(c->hide, 0);
  EXPECT_EQ(ParticleEmitter::emitter_list.back(), c);
  EXPECT_EQ(c->particle, templ);
  EXPECT_EQ(c->rate, 2);
  EXPECT_EQ(c->particle_life, 9);
  EXPECT_EQ(c->vector_z, 3.0f);
  EXPECT_EQ(c->variance, 0.25f);
  EXPECT_EQ(c->particle_speed, 4.0f);
  EXPECT_EQ(c->particle_function, &EmitterTest::Record);
  EXPECT_EQ(c->rate_counter, 0);
  EXPECT_TRUE(c->particle_list.empty());
}

// ---- Freeing in every order ----------------------------------------------------

TEST_F(EmitterTest, FreeingTheEmitterFreesItsParticlesNotTheTemplate) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(10);
  for (int u = 0; u < 4; ++u) e->Update();
  EXPECT_EQ(Sparks(), 4);
  e->FreeEntity();
  EXPECT_EQ(Sparks(), 0);
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  EXPECT_TRUE(Entity::entity_list.Contains(templ));
}

TEST_F(EmitterTest, ParticleFreedFromOutsideLeavesItsEmitter) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(10);
  for (int u = 0; u < 3; ++u) e->Update();
  std::vector<Entity*> p = Particles(e);
  p[1]->FreeEntity();
  EXPECT_EQ(Particles(e), (std::vector<Entity*>{p[0], p[2]}));
  e->Update();
  EXPECT_EQ(e->particle_list.size(), 3u);
}

TEST_F(EmitterTest, FreedTemplateLeavesEveryEmitter) {
  ParticleEmitter* a = ParticleEmitter::CreateParticleEmitter(templ);
  ParticleEmitter* b = ParticleEmitter::CreateParticleEmitter(templ);
  a->EmitterRate(2.0f);
  b->EmitterRate(2.0f);
  a->EmitterParticleLife(10);
  a->Update();
  templ->FreeEntity();
  EXPECT_EQ(a->particle, nullptr);
  EXPECT_EQ(b->particle, nullptr);
  a->Update();
  b->Update();
  EXPECT_EQ(a->particle_list.size(), 1u);  // the earlier particle lives on
  EXPECT_TRUE(b->particle_list.empty());
  templ = nullptr;
}

// What the callback may free: the particle it is given, another one, the
// emitter itself or the template.
ParticleEmitter* g_emitter = nullptr;
Entity* g_victim = nullptr;
int FreeTheParticle(Entity* p, int) {
  p->FreeEntity();
  return 0;
}
int FreeTheEmitter(Entity*, int) {
  if (g_emitter != nullptr) {
    ParticleEmitter* e = g_emitter;
    g_emitter = nullptr;
    e->FreeEntity();
  }
  return 0;
}
int FreeTheVictim(Entity*, int) {
  if (g_victim != nullptr) {
    Entity* v = g_victim;
    g_victim = nullptr;
    v->FreeEntity();
  }
  return 0;
}

TEST_F(EmitterTest, CallbackMayFreeItsParticle) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(5);
  e->EmitterParticleFunction(&FreeTheParticle);
  for (int u = 0; u < 3; ++u) e->Update();
  EXPECT_TRUE(e->particle_list.empty());
  EXPECT_EQ(Sparks(), 0);
}

TEST_F(EmitterTest, CallbackMayFreeItsEmitterMidUpdate) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
  ParticleEmitter* after = ParticleEmitter::CreateParticleEmitter(templ);
  e->EmitterRate(2.0f);
  e->EmitterParticleLife(5);
  after->EmitterRate(2.0f);
  after->EmitterParticleLife(5);
  e->Update();
  e->Update();
  g_emitter = e;
  e->EmitterParticleFunction(&FreeTheEmitter);
  ParticleEmitter::UpdateEmitters();  // e goes during its update; `after` still runs
  EXPECT_EQ(ParticleEmitter::emitter_list.items(), std::list<ParticleEmitter*>{after});
  EXPECT_EQ(after->particle_list.size(), 1u);
  EXPECT_EQ(Sparks(), 1);
}

TEST_F(EmitterTest, CallbackMayFreeAnotherEmitterOrTheTemplate) {
  ParticleEmitter* first = ParticleEmitter::CreateParticleEmitter(templ);
  ParticleEmitter* second = ParticleEmitter::CreateParticleEmitter(templ);
  first->EmitterRate(2.0f);
  first->EmitterParticleLife(5);
  second->EmitterRate(2.0f);
  first->Update();
  g_victim = second;
  first->EmitterParticleFunction(&FreeTheVictim);
  ParticleEmitter::UpdateEmitters();  // second is freed before its turn: skipped
  EXPECT_EQ(ParticleEmitter::emitter_list.items(), std::list<ParticleEmitter*>{first});
  g_victim = templ;
  ParticleEmitter::UpdateEmitters();
  EXPECT_EQ(first->particle, nullptr);
  templ = nullptr;
}

TEST_F(EmitterTest, ClearWorldFreesEmittersAndParticlesOnce) {
  for (int k = 0; k < 3; ++k) {
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ);
    e->EmitterRate(2.0f);
    e->EmitterParticleLife(10);
    for (int u = 0; u < 3; ++u) e->Update();
  }
  // A particle with a child, and an emitter under another emitter's particle.
  ParticleEmitter* e0 = ParticleEmitter::emitter_list.front();
  Entity* p0 = e0->particle_list.front().ent;
  Pivot::CreatePivot(p0);
  ParticleEmitter* nested = ParticleEmitter::CreateParticleEmitter(templ, p0);
  nested->EmitterRate(2.0f);
  nested->EmitterParticleLife(10);
  nested->Update();
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  templ = nullptr;
}

// Templates shared by several emitters (among them a copy, and an emitter
// that is another's template), freed in turn alone or with their subtrees:
// after every free each live emitter keeps its template if that lives and
// has none if it does not, as a walk over every emitter would leave it.
TEST_F(EmitterTest, FreedTemplatesLeaveExactlyTheEmittersThatCopyThem) {
  struct Case {
    const char* name;
    std::vector<int> frees;  // entity numbers, freed in this order
  };
  // 0 the fixture's template, 1 under 0, 2 another; 3 to 8 emitters.
  const std::vector<Case> cases = {
      {"a child template", {1}},
      {"a template with a child template", {0}},
      {"an emitter that is a template", {3}},
      {"emitters and templates", {4, 2, 0}},
      {"a copy first", {6, 3, 1, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (templ == nullptr) templ = Pivot::CreatePivot();
    std::vector<Entity*> ents{templ, Pivot::CreatePivot(templ), Pivot::CreatePivot()};
    auto emit = [&](Entity* t) {
      ents.push_back(ParticleEmitter::CreateParticleEmitter(t));
      return static_cast<ParticleEmitter*>(ents.back());
    };
    ParticleEmitter* a = emit(ents[0]);
    emit(ents[0]);
    emit(ents[1]);
    ents.push_back(a->CopyEntity(nullptr));
    emit(ents[2]);
    emit(a);
    ParticleEmitter::CreateParticleEmitter(ents[1])->FreeEntity();  // leaves its template's list

    std::vector<Entity*> used;
    for (std::size_t i = 3; i < ents.size(); ++i) used.push_back(static_cast<ParticleEmitter*>(ents[i])->particle);
    ASSERT_EQ(used, (std::vector<Entity*>{ents[0], ents[0], ents[1], ents[0], ents[2], a}));

    std::set<Entity*> gone;
    for (int f : k.frees) {
      Entity* e = ents[static_cast<std::size_t>(f)];
      e->ForSelfAndDescendants([&](Entity* x) { gone.insert(x); });
      e->FreeEntity();
      for (std::size_t i = 3; i < ents.size(); ++i) {
        if (gone.count(ents[i]) != 0) continue;
        Entity* was = used[i - 3];
        EXPECT_EQ(static_cast<ParticleEmitter*>(ents[i])->particle, gone.count(was) != 0 ? nullptr : was)
            << "emitter " << i << " after freeing " << f;
      }
    }
    templ = nullptr;
    Global::ClearWorld(1, 0, 0);
    EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  }
}

}  // namespace
