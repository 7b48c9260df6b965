// The swept-sphere tests and the response of a move: spheres (and steps that
// start inside one), triangles with their rounded edges and corners, boxes in
// a rotated frame, ellipsoids, stop and slide responses, and the ends of a
// move (10th contact, parallel planes).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/col_functions.h"
#include "tests/geometry/collision_fixtures.h"

using coltest::Dest;
using coltest::Move;
using coltest::MoveResult;

namespace {

constexpr float kTol = 1e-5f;

void ExpectVecNear(const Vector& got, const Vector& want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

Line LineFrom(Vector a, Vector b) { return {a, {b.x - a.x, b.y - a.y, b.z - a.z}}; }

}  // namespace

TEST(SphereCollide, TableOfSteps) {
  struct Case {
    const char* what;
    Vector from, to;
    int hit;
    float t;
    Vector n;
  };
  // A sphere of radius 1 moving against a sphere of radius 1 at the origin.
  const Case cases[] = {
      {"ends exactly on the surface", {0, 0, -5}, {0, 0, -2}, 1, 1.0f, {0, 0, -1}},
      {"starts touching", {0, 0, -2}, {0, 0, 0}, 1, 0.0f, {0, 0, -1}},
      {"starts 0.0005 inside", {0, 0, -1.9995f}, {0, 0, 0}, 1, -0.00025f, {0, 0, -1}},
      {"starts 0.01 inside", {0, 0, -1.99f}, {0, 0, 0}, 0, 0, {}},
      {"fractional time", {0, 0, -3}, {0, 0, 1}, 1, 0.25f, {0, 0, -1}},
      {"from the side", {-4, 0, 0}, {0, 0, 0}, 1, 0.5f, {-1, 0, 0}},
      {"passes beside", {3, 0, -5}, {3, 0, 5}, 0, 0, {}},
      {"leaves while touching", {0, 0, -2}, {0, 0, -5}, 0, 0, {}},
      {"zero-length step", {0, 0, -2}, {0, 0, -2}, 0, 0, {}},
      {"stops short", {0, 0, -5}, {0, 0, -2.5f}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Collision col;
    const int got = col.SphereCollide(LineFrom(c.from, c.to), 1.0f, {0, 0, 0}, 1.0f);
    EXPECT_EQ(got, c.hit) << c.what;
    if (got != 0 && c.hit != 0) {
      EXPECT_NEAR(col.time, c.t, kTol) << c.what;
      ExpectVecNear({col.nx, col.ny, col.nz}, c.n, kTol, c.what);
    } else {
      EXPECT_EQ(col.time, 1.0f) << c.what << ": a refused candidate leaves the collision alone";
    }
  }
}

TEST(SphereCollide, KeepsAnEarlierHitAndTakesAnEqualOne) {
  const Line line = LineFrom({0, 0, -5}, {0, 0, 5});
  Collision col;
  ASSERT_EQ(col.SphereCollide(line, 1.0f, {0, 0, 0}, 1.0f), 1);  // t = 0.3
  EXPECT_NEAR(col.time, 0.3f, kTol);
  EXPECT_EQ(col.SphereCollide(line, 1.0f, {0, 0, 3}, 1.0f), 0) << "later sphere";
  EXPECT_NEAR(col.time, 0.3f, kTol);
  EXPECT_EQ(col.SphereCollide(line, 1.0f, {0, 0, 0}, 1.0f), 1) << "an equal time is taken";
}

TEST(SphereCollide, AGrazedSphereFarBehindTheStartIsNotHit) {
  // The step's line passed the other sphere almost tangentially ten units
  // back; the start is only a hair behind the tangent plane at that old
  // contact, but nowhere near the sphere.
  Collision col;
  const float miss = 2.0f - 2e-6f;  // distance of the line from the centre
  const Line line{{10, miss, 0}, {1, 0, 0}};
  EXPECT_EQ(col.SphereCollide(line, 1.0f, {0, 0, 0}, 1.0f), 0);
  EXPECT_EQ(col.time, 1.0f);
}

TEST(SphereStartInside, HoldsOnlyAStepThatStartsInsideAndMovesFurtherIn) {
  struct Case {
    const char* what;
    Vector from, to;
    float best;  // the collision's time before the test
    int hit;
    Vector n;
  };
  // A sphere of radius 1 against a sphere of radius 1 at the origin.
  const Case cases[] = {
      {"0.8 inside, moving in", {0, 0, -1.2f}, {0, 0, 0}, 1.0f, 1, {0, 0, -1}},
      {"0.8 inside, moving in and across", {0, -1.2f, 0}, {3, -1.1f, 0}, 1.0f, 1, {0, -1, 0}},
      {"0.8 inside, moving out", {0, 0, -1.2f}, {0, 0, -3}, 1.0f, 0, {}},
      {"0.8 inside, moving across", {0, 0, -1.2f}, {2, 0, -1.2f}, 1.0f, 0, {}},
      {"0.8 inside, still", {0, 0, -1.2f}, {0, 0, -1.2f}, 1.0f, 0, {}},
      {"at the very centre", {0, 0, 0}, {0, 0, 1}, 1.0f, 0, {}},
      {"outside, moving in", {0, 0, -2.5f}, {0, 0, 0}, 1.0f, 0, {}},
      {"inside, an earlier hit stands", {0, 0, -1.2f}, {0, 0, 0}, -0.1f, 0, {}},
      {"inside, a later hit is replaced", {0, 0, -1.2f}, {0, 0, 0}, 0.5f, 1, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Collision col;
    col.time = c.best;
    const int got = col.SphereStartInside(LineFrom(c.from, c.to), 1.0f, {0, 0, 0}, 1.0f);
    EXPECT_EQ(got, c.hit) << c.what;
    if (got != 0 && c.hit != 0) {
      EXPECT_EQ(col.time, 0.0f) << c.what;
      ExpectVecNear({col.nx, col.ny, col.nz}, c.n, kTol, c.what);
    } else {
      EXPECT_EQ(col.time, c.best) << c.what << ": a refused candidate leaves the collision alone";
    }
  }

  // Through a sweep, in sweep space: an ellipsoid of radii (1, 2) whose
  // centre is 3.5 above a sphere of radius 1 starts inside it there (y 1.75
  // of a reach of 2), which Detect ignores.
  CollisionSweep sweep;
  sweep.Init({0, 0, 0}, {0, 3.5f, 0}, {1, 2, 1});
  sweep.SetTarget(1.0f, Box{});
  const Transform at = coltest::Translated(0, 0, 0);
  Collision col;
  EXPECT_EQ(sweep.Detect(col, at, nullptr, 1), 0);
  ASSERT_EQ(sweep.DetectStartInside(col, at), 1);
  EXPECT_EQ(col_result.time, 0.0f);
  EXPECT_NEAR(col_result.ny, 1.0f, kTol);
}

namespace {

// A triangle in the plane y = 0 facing up: corners (-1, 0, 1), (1, 0, 1), (1, 0, -1).
const Vector kT0{-1, 0, 1}, kT1{1, 0, 1}, kT2{1, 0, -1};
const Vector kInside{1.0f / 3, 0, 1.0f / 3};

}  // namespace

TEST(TriangleCollide, RaysAndSpheresAgainstFaceEdgeAndCorner) {
  struct Case {
    const char* what;
    Vector from, to;
    float radius;
    int hit;
    float t;
    Vector n;
  };
  const float s = std::sqrt(0.75f);
  const Case cases[] = {
      {"ray through the face", {kInside.x, 5, kInside.z}, {kInside.x, -5, kInside.z}, 0, 1, 0.5f, {0, 1, 0}},
      {"ray beside the face", {2, 5, 0}, {2, -5, 0}, 0, 0, 0, {}},
      {"ray just beside an edge", {0, 5, 1.001f}, {0, -5, 1.001f}, 0, 0, 0, {}},
      {"ray from behind", {kInside.x, -5, kInside.z}, {kInside.x, 5, kInside.z}, 0, 0, 0, {}},
      {"sphere onto the face", {kInside.x, 5, kInside.z}, {kInside.x, -5, kInside.z}, 1, 1, 0.4f, {0, 1, 0}},
      {"sphere from behind, however near", {kInside.x, -1.5f, kInside.z}, {kInside.x, 5, kInside.z}, 1, 0, 0, {}},
      // Outside the edge from (-1,0,1) to (1,0,1) by 0.5: the edge's cylinder.
      {"sphere grazing an edge", {0, 2, 1.5f}, {0, -2, 1.5f}, 1, 1, (2 - s) / 4, {0, s, 0.5f}},
      // Beyond the corner (1,0,-1) in x and z: the corner's sphere.
      {"sphere onto a corner", {1.3f, 2, -1.4f}, {1.3f, -2, -1.4f}, 1, 1, (2 - s) / 4, {0.3f, s, -0.4f}},
      {"sphere passing the corner", {2.3f, 2, -2.4f}, {2.3f, -2, -2.4f}, 1, 0, 0, {}},
      {"moving along the plane", {-5, 0.5f, 0}, {5, 0.5f, 0}, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Collision col;
    const int got = col.TriangleCollide(LineFrom(c.from, c.to), c.radius, kT0, kT1, kT2);
    EXPECT_EQ(got, c.hit) << c.what;
    if (got == 1 && c.hit == 1) {
      EXPECT_NEAR(col.time, c.t, kTol) << c.what;
      ExpectVecNear({col.nx, col.ny, col.nz}, c.n, kTol, c.what);
    }
  }
}

TEST(TriangleCollide, DegenerateTrianglesNeverHit) {
  Collision col;
  const Line down = LineFrom({0, 5, 0}, {0, -5, 0});
  EXPECT_EQ(col.TriangleCollide(down, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 0);
  EXPECT_EQ(col.TriangleCollide(down, 1, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}), 0);
  EXPECT_EQ(col.time, 1.0f);
}

TEST(TriangleCollide, FarPlaneOfATriangleBehindTheStartIsNotHit) {
  // A floor triangle far behind a sphere that starts a hair below the floor's
  // plane (raised by the radius) and moves almost parallel to it: the Part's
  // tolerance would take a contact 5 units back.
  const Vector a{-100, 0, 100}, b{0, 0, 100}, c{0, 0, -100};
  Collision col;
  const Line line{{3, 0.9995f, 0}, {1, -0.0001f, 0}};
  EXPECT_EQ(col.TriangleCollide(line, 1.0f, a, b, c), 0);
}

TEST(BoxCollide, FaceOfARotatedBoxReportsItsNormalInWorld) {
  // A box from (-1,-1,-1) to (3,1,1) turned 90 degrees about y: its local x
  // runs along world -z, so its x-max face lies at world z = -3.
  Transform frame;
  frame.m.i = {0, 0, -1};
  frame.m.j = {0, 1, 0};
  frame.m.k = {1, 0, 0};
  frame.v = {0, 0, 0};
  CollisionSweep sweep;
  sweep.Init({0, 0, 0}, {0, 0, -10}, {1, 1, 1});
  sweep.SetTarget(1.0f, Box{-1, -1, -1, 3, 1, 1});
  Collision col;
  ASSERT_EQ(sweep.Detect(col, frame, nullptr, 3), 1);
  EXPECT_NEAR(col.time, 0.6f, kTol);
  ExpectVecNear({col.nx, col.ny, col.nz}, {0, 0, -1}, kTol, "normal");
  EXPECT_NEAR(colHitNZ(), -1.0f, kTol);
  EXPECT_NEAR(colHitTime(), 0.6f, kTol);

  // Scale in the frame is dropped: the same box with axes of length 5.
  Transform scaled = frame;
  scaled.m.i = {0, 0, -5};
  scaled.m.j = {0, 5, 0};
  scaled.m.k = {5, 0, 0};
  Collision col2;
  ASSERT_EQ(sweep.Detect(col2, scaled, nullptr, 3), 1);
  EXPECT_NEAR(col2.time, 0.6f, kTol);
}

TEST(BoxCollide, EdgesCornersAndTheEarlyExit) {
  const Box box{-1, -1, -1, 1, 1, 1};
  {
    // Down onto the rounded edge along z at x = 1, y = 1, offset 0.5 outside in x.
    Collision col;
    ASSERT_EQ(col.BoxCollide(LineFrom({1.5f, 5, 0}, {1.5f, -5, 0}), 1.0f, box), 1);
    const float s = std::sqrt(0.75f);
    EXPECT_NEAR(col.time, (4 - s) / 10, kTol);
    ExpectVecNear({col.nx, col.ny, col.nz}, {0.5f, s, 0}, kTol, "edge normal");
  }
  {
    // Onto the corner (1, 1, 1) from beyond it in x and z.
    Collision col;
    ASSERT_EQ(col.BoxCollide(LineFrom({1.3f, 5, 1.4f}, {1.3f, -5, 1.4f}), 1.0f, box), 1);
    const float s = std::sqrt(0.75f);
    ExpectVecNear({col.nx, col.ny, col.nz}, {0.3f, s, 0.4f}, kTol, "corner normal");
  }
  {
    // The box is reached at t = 0.3; a best hit at 0.2 already ends the test.
    Collision col;
    col.time = 0.2f;
    EXPECT_EQ(col.BoxCollide(LineFrom({0, 0, -5}, {0, 0, 5}), 1.0f, box), 0);
    EXPECT_EQ(col.time, 0.2f);
    col.time = 0.5f;
    EXPECT_EQ(col.BoxCollide(LineFrom({0, 0, -5}, {0, 0, 5}), 1.0f, box), 1);
    EXPECT_NEAR(col.time, 0.3f, kTol);
  }
  {
    // Near the top edge at x = 1: the rounded edge of the x-max face is
    // accepted a hair before the top face's plane is reached (by rounding);
    // the top face then ends the test, and the edge's hit stays reported.
    Collision col;
    const Line line{{1.00008297f, 2.00134444f, -0.204280853f}, {-0.0994167328f, -0.977082491f, -0.940264702f}};
    EXPECT_EQ(col.BoxCollide(line, 1.0f, box), 1);
    EXPECT_NEAR(col.time, 0.001376f, 1e-6f);
    EXPECT_NEAR(col.ny, 1.0f, 1e-4f);
  }
  {
    Collision col;
    EXPECT_EQ(col.BoxCollide(LineFrom({3, 0, -5}, {3, 0, 5}), 1.0f, box), 0) << "beside";
    EXPECT_EQ(col.BoxCollide(LineFrom({0, 0, -5}, {0, 0, 5}), 0.0f, box), 1) << "a ray";
    EXPECT_NEAR(col.time, 0.4f, kTol);
  }
}

TEST(Detect, MethodsAndMissingTrees) {
  CollisionSweep sweep;
  sweep.Init({0, 0, 0}, {0, 0, -10}, {1, 1, 1});
  const Transform at = coltest::Translated(0, 0, 0);
  for (int method : {0, 4, -1, 2}) {
    Collision col;
    EXPECT_EQ(sweep.Detect(col, at, nullptr, method), 0) << method;
  }
  sweep.SetTarget(2.0f, Box{});
  Collision col;
  ASSERT_EQ(sweep.Detect(col, at, nullptr, 1), 1);
  EXPECT_NEAR(col.time, 0.7f, kTol);  // radii 1 + 2
}

TEST(Move, EllipsoidRestsOnAFloorItsYRadiusAbove) {
  auto floor = coltest::TreeOf(coltest::Floor(0, 50));
  const Dest d{coltest::Identity(), floor.get()};
  const MoveResult r = Move({0, 5, 0}, {0, -5, 0}, {1, 2, 1}, 2, {d});
  ASSERT_EQ(r.finished, 1);
  ExpectVecNear(r.final_pos, {0, 2.002f, 0}, kTol, "final");
  ASSERT_EQ(r.contacts, 1);
  ExpectVecNear(r.hits[0], {0, 0, 0}, kTol, "contact on the floor");
  ExpectVecNear(r.normals[0], {0, 1, 0}, kTol, "normal");
}

TEST(Move, StopEndsTheBackOffShortOfTheContact) {
  auto wall = coltest::TreeOf(coltest::WallFacingMinusZ(0, 50));
  const Dest d{coltest::Identity(), wall.get()};
  const MoveResult r = Move({0, 0, -5}, {0, 0, 5}, {1, 1, 1}, 1, {d});
  ASSERT_EQ(r.finished, 1);
  ExpectVecNear(r.final_pos, {0, 0, -1.001f}, kTol, "final");
  ASSERT_EQ(r.contacts, 1);
  ExpectVecNear(r.hits[0], {0, 0, 0}, kTol, "contact");
  EXPECT_NEAR(r.times[0], 0.4f, kTol);
}

TEST(Move, SlideAlongAWallNeverGoesFurtherThanTheMove) {
  auto wall = coltest::TreeOf(coltest::WallFacingMinusZ(0, 50));
  const Dest d{coltest::Identity(), wall.get()};
  const Vector start{0, 0, -3}, target{4, 0, 1};
  const MoveResult r = Move(start, target, {1, 1, 1}, 2, {d});
  ASSERT_EQ(r.finished, 1);
  ExpectVecNear(r.final_pos, {4, 0, -1.001f}, 1e-4f, "slid to the target's x");
  const float move = std::sqrt(32.0f);
  const Vector c{r.hits[0].x, r.hits[0].y, r.hits[0].z - 1.0f};  // centre at the contact
  const float path = std::hypot(c.x - start.x, c.z - start.z) +
                     std::hypot(r.final_pos.x - c.x, r.final_pos.z - c.z);
  EXPECT_LE(path, move + 1e-4f);
}

namespace {

// A slope rising towards -x at 45 degrees through the origin.
std::vector<std::array<Vector, 3>> Slope() {
  std::vector<std::array<Vector, 3>> tris;
  coltest::AddQuadFacing(tris, {-20, 20, -20}, {-20, 20, 20}, {20, -20, 20}, {20, -20, -20}, {1, 1, 0});
  return tris;
}

}  // namespace

TEST(Move, OnASlopeHorizontalLimitStopsWhileSlideGoesDown) {
  auto slope = coltest::TreeOf(Slope());
  const Dest d{coltest::Identity(), slope.get()};
  const MoveResult limited = Move({0, 5, 0}, {0, -5, 0}, {1, 1, 1}, 3, {d});
  ASSERT_EQ(limited.finished, 1);
  EXPECT_NEAR(limited.final_pos.x, 0.0f, kTol) << "no horizontal length: no slide";
  EXPECT_NEAR(limited.final_pos.y, std::sqrt(2.0f) * 1.001f, 1e-4f);

  const MoveResult slid = Move({0, 5, 0}, {0, -5, 0}, {1, 1, 1}, 2, {d});
  ASSERT_EQ(slid.finished, 1);
  EXPECT_GT(slid.final_pos.x, 1.0f) << "slides down the slope";
  EXPECT_LT(slid.final_pos.y, limited.final_pos.y);
  // On the back-off plane: 1.001 from the slope.
  EXPECT_NEAR((slid.final_pos.x + slid.final_pos.y) / std::sqrt(2.0f), 1.001f, 1e-4f);
}

TEST(Move, ACreaseBetweenTwoSlopesIsFollowed) {
  // A groove along z between the slopes y = -x and y = x.
  std::vector<std::array<Vector, 3>> tris;
  coltest::AddQuadFacing(tris, {-20, 20, -20}, {-20, 20, 20}, {0, 0, 20}, {0, 0, -20}, {1, 1, 0});
  coltest::AddQuadFacing(tris, {0, 0, -20}, {0, 0, 20}, {20, 20, 20}, {20, 20, -20}, {-1, 1, 0});
  auto groove = coltest::TreeOf(tris);
  const Dest d{coltest::Identity(), groove.get()};
  const Vector start{-0.5f, 5, 0}, target{-0.5f, -5, 3};
  const MoveResult r = Move(start, target, {1, 1, 1}, 2, {d});
  ASSERT_EQ(r.finished, 1);
  ASSERT_GE(r.contacts, 2);
  EXPECT_NEAR(r.final_pos.x, 0.0f, 1e-3f);
  EXPECT_NEAR(r.final_pos.y, std::sqrt(2.0f) * 1.001f, 1e-3f);
  EXPECT_GT(r.final_pos.z, 0.5f);
}

TEST(Move, ParallelPlanesEndTheMoveAtItsStart) {
  // A floor and a ceiling that comes down towards +x by less than 0.08
  // degrees: sliding along the floor runs into the ceiling, whose plane is
  // nearly parallel to the floor's.
  std::vector<std::array<Vector, 3>> tris = coltest::Floor(0, 50);
  coltest::AddQuadFacing(tris, {-50, 2.006f + 0.05f, -50}, {50, 2.006f - 0.05f, -50},
                         {50, 2.006f - 0.05f, 50}, {-50, 2.006f + 0.05f, 50}, {0, -1, 0});
  auto room = coltest::TreeOf(tris);
  const Dest d{coltest::Identity(), room.get()};
  const Vector start{0, 1.004f, 0};
  const MoveResult r = Move(start, {10, 0.804f, 0}, {1, 1, 1}, 2, {d});
  ASSERT_EQ(r.finished, 1);
  EXPECT_EQ(r.contacts, 2);
  ExpectVecNear(r.final_pos, start, 0.0f, "back at the start");
}

TEST(Move, TheTenthContactEndsTheMoveAtItsStart) {
  // The inside of a ring of 72 wall segments of radius 10: a sphere moving
  // along the wall meets one segment after another.
  std::vector<std::array<Vector, 3>> tris;
  const int n = 72;
  const float pi = 3.14159265f;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * pi * i / n, a1 = 2 * pi * (i + 1) / n, am = (a0 + a1) / 2;
    const Vector p0{10 * std::cos(a0), 0, 10 * std::sin(a0)}, p1{10 * std::cos(a1), 0, 10 * std::sin(a1)};
    coltest::AddQuadFacing(tris, {p0.x, 5, p0.z}, {p1.x, 5, p1.z}, {p1.x, -5, p1.z}, {p0.x, -5, p0.z},
                           {-std::cos(am), 0, -std::sin(am)});
  }
  auto ring = coltest::TreeOf(tris);
  const Dest d{coltest::Identity(), ring.get()};
  const Vector start{8.5f, 0, 0};
  const MoveResult r = Move(start, {10.5f, 0, 12}, {1, 1, 1}, 0, {d});
  ASSERT_EQ(r.finished, 1);
  EXPECT_EQ(r.contacts, 10);
  ExpectVecNear(r.final_pos, start, 0.0f, "back at the start");
}

TEST(Move, NoContactLeavesThePreviousFinalPosition) {
  auto wall = coltest::TreeOf(coltest::WallFacingMinusZ(0, 50));
  const Dest d{coltest::Identity(), wall.get()};
  ASSERT_EQ(Move({0, 0, -5}, {0, 0, 5}, {1, 1, 1}, 1, {d}).finished, 1);
  const MoveResult miss = Move({0, 0, -5}, {0, 0, -4}, {1, 1, 1}, 1, {d});
  EXPECT_EQ(miss.finished, 0);
  EXPECT_EQ(miss.contacts, 0);
  EXPECT_NEAR(colFinalZ(), -1.001f, kTol);
}

TEST(FlatInterface, ObjectsAndAMoveThroughTheFunctions) {
  Vector* target = colCreateVector(0, 0, 5);
  Vector* start = colCreateVector(0, 0, -5);
  Vector* radii = colCreateVector(1, 1, 1);
  EXPECT_EQ(colVectorZ(target), 5.0f);
  colSetVector(radii, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(colVectorX(radii), 0.5f);
  EXPECT_EQ(colVectorY(radii), 0.5f);

  Vector* i = colCreateVector(1, 0, 0);
  Vector* j = colCreateVector(0, 1, 0);
  Vector* k = colCreateVector(0, 0, 1);
  Matrix3* m = colCreateMatrix3(i, j, k);
  Vector* pos = colCreateVector(0, 0, 1);
  Transform* t = colCreateTransform(m, pos);
  CollisionSweep* sweep = colCreateSweep(target, start, radii);
  colSetSweepTarget(sweep, 0.5f, -1, -1, -1, 1, 1, 1);
  Collision* col = colCreateCollision();
  ASSERT_EQ(colDetect(sweep, col, t, nullptr, 1), 1);
  EXPECT_NEAR(colHitTime(), 0.5f, kTol);  // reaches z = 0 halfway
  EXPECT_EQ(colRespond(sweep, col, 1), 0);
  EXPECT_NEAR(colHitZ(), 0.5f, kTol);
  ASSERT_EQ(colFinish(sweep), 1);
  EXPECT_NEAR(colFinalZ(), -0.001f, kTol);

  Line* line = colCreateLine(0, 0, -5, 0, 0, 10);
  colSetLine(line, 0, 0, -5, 0, 0, 20);
  Collision* pick = colCreateCollision();
  ASSERT_EQ(colPick(sweep, line, 0.0f, pick, t, nullptr, 1), 1);
  EXPECT_NEAR(colHitTime(), 0.275f, kTol);
  EXPECT_NEAR(colHitZ(), 0.5f, kTol);  // a ray: the point on the sphere
  EXPECT_EQ(colHitSurface(), 0);
  EXPECT_EQ(colHitTriangle(), 0);

  colDeleteCollision(pick);
  colDeleteLine(line);
  colDeleteCollision(col);
  colDeleteSweep(sweep);
  colDeleteTransform(t);
  colDeleteMatrix3(m);
  for (Vector* v : {target, start, radii, i, j, k, pos}) colDeleteVector(v);
}
