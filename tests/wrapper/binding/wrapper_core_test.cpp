// The wrapper contract: the three wrapping forms over a family map, address
// keys, member binding by number, text members, the construction log, and
// freeing through the per-address registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/wrapper/node_kinds.h"
#include "toolkit/runtime.h"
#include "wrapper/binding/address_registry.h"
#include "wrapper/maths/quaternion.h"

namespace {

using namespace quarvel;
using nodes::TMeshNode;
using nodes::TNode;
using nodes::TPivotNode;

class WrapperCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { nodes::ResetWorld(); }
  void TearDown() override {
    toolkit::SetDebugLogSink(nullptr);
    log_new = log_del = 0;
    for (Mesh* m : bare_) {
      MarkFreed(m);
      qvFreeEntity(m);
    }
    nodes::ResetWorld();
  }
  // A mesh in no engine list and under no parent: its wrappers are held by
  // the family map alone.
  Mesh* Bare() {
    bare_.push_back(qvNewMesh());
    return bare_.back();
  }
  // Collects the debug log from here on.
  std::vector<std::string>& Capture() {
    toolkit::SetDebugLogSink([this](const std::string& line) { log_.push_back(line); });
    return log_;
  }
  std::vector<std::string> log_;
  std::vector<Mesh*> bare_;
};

TEST_F(WrapperCoreTest, TwoWrappersOfOneAddressShareEngineMemoryAndTheLastWins) {
  Pivot* p = qvCreatePivot(nullptr);
  Ref<TPivotNode> first = TPivotNode::CreateObject(p);
  Ref<TPivotNode> second = TPivotNode::CreateObject(p);
  ASSERT_NE(first, second);
  EXPECT_EQ(TNode::GetObject(p), second);
  EXPECT_EQ(first->instance, second->instance);
  EXPECT_EQ(first->exists, 1);
  // Both fields address the one engine member.
  EXPECT_EQ(first->px, second->px);
  *first->px = 4.5f;
  EXPECT_FLOAT_EQ(*second->px, 4.5f);
  EXPECT_FLOAT_EQ(qvEntityX(p, 0), 4.5f);
  qvPositionEntity(p, -2.0f, 0.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(*first->px, -2.0f);
  EXPECT_EQ(AddressRegistry::Get().WrappersAt(p).size(), 2u);

  // FreeObject takes the entry out; the wrapper keeps its instance.
  TNode::FreeObject(p);
  EXPECT_EQ(TNode::GetObject(p), nullptr);
  EXPECT_EQ(second->instance, static_cast<void*>(static_cast<Entity*>(p)));
  // On demand: a new wrapper now, then that one again.
  Ref<TPivotNode> third = WrapperFor<TPivotNode>(p);
  EXPECT_NE(third, second);
  EXPECT_EQ(WrapperFor<TPivotNode>(p), third);
}

TEST_F(WrapperCoreTest, ExistingWrapperIsTakenAsTheTypeAsked) {
  Pivot* p = qvCreatePivot(nullptr);
  Ref<TPivotNode> pivot = TPivotNode::CreateObject(p);
  // As the declaring type the kind's wrapper is found; as another kind it is Null.
  EXPECT_EQ(ExistingWrapper<TNode>(p), pivot);
  EXPECT_EQ(ExistingWrapper<TMeshNode>(p), nullptr);
  EXPECT_EQ(ExistingWrapper<TPivotNode>(p), pivot);
  // On demand as the other kind makes a new wrapper, which replaces the entry.
  Ref<TMeshNode> as_mesh = WrapperFor<TMeshNode>(p);
  ASSERT_NE(as_mesh, nullptr);
  EXPECT_EQ(TNode::GetObject(p), as_mesh);
  EXPECT_EQ(ExistingWrapper<TPivotNode>(p), nullptr);
  // Null addresses give Null in every form and enter nothing.
  const std::size_t entries = TNode::Family().size();
  EXPECT_EQ(TPivotNode::CreateObject(nullptr), nullptr);
  EXPECT_EQ(WrapperFor<TPivotNode>(nullptr), nullptr);
  EXPECT_EQ(ExistingWrapper<TNode>(nullptr), nullptr);
  EXPECT_EQ(TNode::Family().size(), entries);
  EXPECT_EQ(TNode::GetInstance(nullptr), nullptr);
  EXPECT_EQ(TNode::GetInstance(pivot), static_cast<Entity*>(p));
}

TEST_F(WrapperCoreTest, AddressesAreKeyedAndWrittenAtFullWidth) {
  struct Case {
    std::uintptr_t address;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {0x7fffffffu, "2147483647"},
      {0x80000000u, "2147483648"},  // no longer negative: the full value is written
      {0x180000000u, "6442450944"},
      {0x00007f1234567890u, "139716164221072"},
      {~std::uintptr_t{0}, "-1"},  // signed decimal of the full value
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddressText(reinterpret_cast<const void*>(c.address)), c.text) << c.text;

  // Two addresses with the same low 32 bits are two keys.
  FamilyMap map("probe_map");
  auto a = std::make_shared<TPivotNode>();
  auto b = std::make_shared<TPivotNode>();
  const void* low = reinterpret_cast<const void*>(std::uintptr_t{0x80001000u});
  const void* high = reinterpret_cast<const void*>(std::uintptr_t{0x180001000u});
  map.Insert(low, a);
  map.Insert(high, b);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.Find(low), a);
  EXPECT_EQ(map.Find(high), b);
  // Last insert wins; EraseIf leaves an entry that is another wrapper.
  map.Insert(low, b);
  EXPECT_EQ(map.Find(low), b);
  EXPECT_FALSE(map.EraseIf(low, a.get()));
  EXPECT_TRUE(map.EraseIf(low, b.get()));
  EXPECT_EQ(map.Find(low), nullptr);
}

TEST_F(WrapperCoreTest, FamilyMapLogAnswersTheChangesSinceAnEpoch) {
  // The log keeps the last 4096 changes. Asked from an epoch, it finds a
  // change by its address and the wrapper it took out, also once the log has
  // run round its end; from an epoch whose changes are no longer all kept,
  // or past the limit, it answers that something changed.
  FamilyMap map("log_probe_map");
  auto w = std::make_shared<TPivotNode>();
  const auto at = [](std::uintptr_t n) { return reinterpret_cast<const void*>(0x10000 + 16 * n); };
  const auto changed = [&map](std::uint64_t since, std::uintptr_t key, const Wrapper* old) {
    return map.ChangedSince(
        since, [&](const FamilyMap::Change& c) { return c.address == key && c.old == old; }, ~std::uint64_t{0});
  };
  const auto key = [&at](std::uintptr_t n) { return reinterpret_cast<std::uintptr_t>(at(n)); };
  EXPECT_FALSE(changed(0, key(1), nullptr));
  for (std::uintptr_t n = 0; n < 3000; ++n) map.Insert(at(n), w);  // changes 1-3000: new entries
  const std::uint64_t mark = map.epoch();
  EXPECT_TRUE(changed(0, key(0), nullptr));
  EXPECT_TRUE(changed(2999, key(2999), nullptr));
  EXPECT_FALSE(changed(3000, key(2999), nullptr));
  for (std::uintptr_t n = 0; n < 2000; ++n) map.Erase(at(n));  // changes 3001-5000 take w out
  EXPECT_EQ(map.epoch(), 5000u);
  EXPECT_TRUE(changed(mark, key(1999), w.get()));   // change 5000 stands where change 904 stood
  EXPECT_TRUE(changed(mark, key(0), w.get()));      // change 3001, before the wrap
  EXPECT_FALSE(changed(mark, key(2500), w.get()));  // never erased
  EXPECT_FALSE(changed(mark, key(0), nullptr));     // its new entry came before the mark
  EXPECT_FALSE(changed(4999, key(1998), w.get()));
  EXPECT_TRUE(changed(4999, key(1999), w.get()));
  // Changes 1-903 are forgotten: asking from before them answers true.
  EXPECT_TRUE(map.ChangedSince(100, [](const FamilyMap::Change&) { return false; }, ~std::uint64_t{0}));
  EXPECT_FALSE(map.ChangedSince(904, [](const FamilyMap::Change&) { return false; }, ~std::uint64_t{0}));
  // More changes than the limit: true without looking.
  EXPECT_TRUE(map.ChangedSince(4000, [](const FamilyMap::Change&) { return false; }, 10));
  // Clearing forgets every change before it.
  map.Clear();
  EXPECT_TRUE(map.ChangedSince(map.epoch() - 1, [](const FamilyMap::Change&) { return false; }, ~std::uint64_t{0}));
  EXPECT_FALSE(map.ChangedSince(map.epoch(), [](const FamilyMap::Change&) { return true; }, ~std::uint64_t{0}));
}

TEST_F(WrapperCoreTest, MembersBindByNumberAndTextPassesBytesUnchanged) {
  Pivot* p = qvCreatePivot(nullptr);
  qvNameEntity(p, "first");
  Ref<TPivotNode> w = TPivotNode::CreateObject(p);
  EXPECT_EQ(w->px, qvEntityFloatPtr(p, 6));
  EXPECT_EQ(w->order, qvEntityIntPtr(p, 20));
  EXPECT_EQ(w->pick_mode, qvEntityIntPtr(p, 69));
  EXPECT_EQ(w->GetString(w->name), "first");
  EXPECT_EQ(w->GetString(w->class_name), "Pivot");
  // Pointers that are not text members of the type answer "".
  const std::string copy = "first";
  EXPECT_EQ(w->GetString(copy.c_str()), "");
  EXPECT_EQ(w->GetString(nullptr), "");

  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xFF";
  w->SetString(w->name, utf8);
  EXPECT_EQ(std::string(qvEntityName(p)), utf8);
  EXPECT_EQ(w->name, qvEntityString(p, 24));  // fetched anew after the change
  EXPECT_EQ(w->GetString(w->name), utf8);
  w->SetString(copy.c_str(), "ignored");
  EXPECT_EQ(std::string(qvEntityName(p)), utf8);

  // An accessor that does not know a number leaves the field unbound.
  struct Probe {
    std::int32_t* field = reinterpret_cast<std::int32_t*>(1);
  };
  const MemberTable<Probe, Entity> unknown = {{&Probe::field, qvEntityIntPtr, 1}};
  Probe probe;
  unknown.Bind(probe, p);
  EXPECT_EQ(probe.field, nullptr);

  // Bound by the members' places or by accessor calls, every field answers
  // the same: members inside the object, one whose storage is a growable
  // array, and a number that is not served. The object is a mesh reached
  // as an entity.
  struct Fields {
    std::int32_t* order = nullptr;
    float* px = nullptr;
    float* qz = nullptr;
    std::int32_t* seqs_first = nullptr;
    std::int32_t* unknown = reinterpret_cast<std::int32_t*>(1);
  };
  const MemberTable<Fields, Entity> by_call = {{&Fields::order, qvEntityIntPtr, qv::Entity::order},
                                               {&Fields::px, qvEntityFloatPtr, qv::Entity::px},
                                               {&Fields::qz, qvEntityFloatPtr, qv::Entity::qz},
                                               {&Fields::seqs_first, qvEntityIntPtr, qv::Entity::anim_seqs_first},
                                               {&Fields::unknown, qvEntityIntPtr, 1}};
  const MemberTable<Fields, Entity> by_place(qvEntityMemberPlace,
                                             {{&Fields::order, qvEntityIntPtr, qv::Entity::order},
                                              {&Fields::px, qvEntityFloatPtr, qv::Entity::px},
                                              {&Fields::qz, qvEntityFloatPtr, qv::Entity::qz},
                                              {&Fields::seqs_first, qvEntityIntPtr, qv::Entity::anim_seqs_first},
                                              {&Fields::unknown, qvEntityIntPtr, 1}});
  Mesh* cube = qvCreateCube(nullptr);
  Entity* e = cube;
  Fields called, placed;
  by_call.Bind(called, e);
  by_place.Bind(placed, e);
  EXPECT_EQ(placed.order, qvEntityIntPtr(e, qv::Entity::order));
  EXPECT_EQ(placed.px, qvEntityFloatPtr(e, qv::Entity::px));
  EXPECT_EQ(placed.qz, qvEntityFloatPtr(e, qv::Entity::qz));
  EXPECT_EQ(placed.seqs_first, qvEntityIntPtr(e, qv::Entity::anim_seqs_first));
  EXPECT_EQ(placed.unknown, nullptr);
  EXPECT_EQ(std::vector<const void*>({called.order, called.px, called.qz, called.seqs_first, called.unknown}),
            std::vector<const void*>({placed.order, placed.px, placed.qz, placed.seqs_first, placed.unknown}));
  by_place.Bind(placed, nullptr);
  EXPECT_EQ(placed.px, nullptr);
}

TEST_F(WrapperCoreTest, ConstructionAndDestructionAreLoggedBaseFirstAndLast) {
  std::vector<std::string>& log = Capture();
  Mesh* m1 = Bare();
  {
    Ref<TPivotNode> quiet = TPivotNode::CreateObject(m1);
    TNode::FreeObject(m1);
  }
  EXPECT_TRUE(log.empty());
  log_new = log_del = 1;
  Mesh* m2 = Bare();
  {
    Ref<TPivotNode> w = TPivotNode::CreateObject(m2);
    EXPECT_EQ(log, (std::vector<std::string>{" New TNode", " New TPivotNode", " New TMatrix"}));
    log.clear();
    TNode::FreeObject(m2);
  }
  EXPECT_EQ(log, (std::vector<std::string>{" Del TPivotNode", " Del TNode"}));
  log.clear();
  { Ref<TVector> v = TVector::NewVector(); }
  { Ref<TQuaternion> q = TQuaternion::NewQuaternion(); }
  Ref<TMatrix> m = TMatrix::NewMatrix();
  TMatrix::FreeObject(InstanceAs<Matrix>(m));
  m.reset();
  EXPECT_EQ(log, (std::vector<std::string>{" New TVector", " New TQuaternion", " New TMatrix",
                                           " Del TMatrix"}));
}

// A free marks every wrapper of the address: exists 0, out of the map, member
// pointers null; later calls do nothing or answer the failure result.
TEST_F(WrapperCoreTest, FreeMarksEveryWrapperOfTheAddressAndLaterCallsAreSafe) {
  Pivot* p = qvCreatePivot(nullptr);
  Pivot* child = qvCreatePivot(p);
  Ref<TPivotNode> a = TPivotNode::CreateObject(p);
  Ref<TPivotNode> b = TPivotNode::CreateObject(p);
  Ref<TPivotNode> kid = TPivotNode::CreateObject(child);
  Ref<TPivotNode> kid2 = TPivotNode::CreateObject(child);
  Ref<TMatrix> world = a->mat;
  Ref<TMatrix> world2 = TMatrix::CreateObject(qvEntityMatrixObj(p, 4));
  ASSERT_NE(world, nullptr);

  a->FreeEntity();  // frees the child with it

  for (const Ref<TPivotNode>& w : {a, b, kid, kid2}) {
    EXPECT_EQ(w->exists, 0);
    EXPECT_TRUE(w->freed());
    EXPECT_EQ(w->px, nullptr);
    EXPECT_EQ(w->order, nullptr);
    EXPECT_EQ(w->name, nullptr);
    EXPECT_EQ(w->mat, nullptr);
    EXPECT_EQ(w->Live(), nullptr);
    EXPECT_EQ(TNode::GetInstance(w), nullptr);
  }
  EXPECT_EQ(TNode::GetObject(p), nullptr);
  EXPECT_EQ(TNode::GetObject(child), nullptr);
  EXPECT_TRUE(AddressRegistry::Get().WrappersAt(p).empty());
  for (const Ref<TMatrix>& m : {world, world2}) {
    EXPECT_TRUE(m->freed());
    EXPECT_EQ(m->grid, nullptr);
    EXPECT_EQ(m->Copy(), nullptr);
    EXPECT_EQ(m->Inverse(), nullptr);
    EXPECT_EQ(m->GetMatrixScale(), nullptr);
    EXPECT_EQ(m->GetYaw(), 0.0f);
    m->Translate(1, 2, 3);
    float x = 1, y = 2, z = 3;
    m->TransformVec(x, y, z, 1);
    EXPECT_EQ(x, 1.0f);
  }

  // Later calls reach no engine memory (AddressSanitizer watches).
  EXPECT_EQ(b->GetString(b->name), "");
  b->SetString(b->name, "x");
  b->EntityPickMode(1);
  b->FreeEntity();
  b->InitFields();
  EXPECT_EQ(b->px, nullptr);
  b->CopyList(b->child_list);
  EXPECT_TRUE(b->child_list.empty());
  b->AddList(b->child_list);
  kid2->FreeEntity();
  // A live wrapper handed a freed one as argument passes null to the engine.
  Ref<TPivotNode> other = TPivotNode::CreateObject(qvCreatePivot(nullptr));
  other->AddParent(a);
  EXPECT_EQ(other->parent.lock(), nullptr);
  EXPECT_EQ(qvGetParent(other->entity()), nullptr);
  std::vector<std::string>& log = Capture();
  b->TNode::DebugFields(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{
                     " Entity instance: " + AddressText(p), " order: Null", " pick_mode: Null",
                     " low_order_byte: Null", " px: Null", " name: Null", " class_name: Null",
                     " parent: 0", " mat: 0", ""}));
  log.clear();
  world->DebugFields(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{" Matrix instance: " + AddressText(world->instance),
                                           " grid: Null", ""}));
}

TEST_F(WrapperCoreTest, TheRegistryForgetsWrappersThatDie) {
  Mesh* p = Bare();
  {
    Ref<TPivotNode> w = TPivotNode::CreateObject(p);
    EXPECT_EQ(AddressRegistry::Get().WrappersAt(p).size(), 1u);
    TNode::FreeObject(p);
  }
  EXPECT_TRUE(AddressRegistry::Get().WrappersAt(p).empty());
  // Marking an address nobody wrapped, or null, does nothing.
  MarkFreed(p);
  MarkFreed(nullptr);
  Ref<TPivotNode> fresh = TPivotNode::CreateObject(p);
  EXPECT_FALSE(fresh->freed());
  EXPECT_EQ(fresh->exists, 1);
}

}  // namespace
