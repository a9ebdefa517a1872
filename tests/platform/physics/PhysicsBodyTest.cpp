// Rigid bodies: gravity, resting contact, forces in each mode, teleports, kinematic motion, the layer
// matrix, sleeping and continuous collision.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;
using testing_support::AddFloor;

class PhysicsBody : public ::testing::Test {
 protected:
  // The position is the centre of a cube with 1 m edges, so a crate at rest on the floor has y =
  // 0.5. The world's object owns the returned body.
  RigidBody& AddCrate(const Vector3& position, float mass = 1) {
    auto& box = AddBox(world, "Crate", position, {1, 1, 1});
    auto& body = box.Object().Add<RigidBody>();
    body.Mass = mass;
    return body;
  }
  testing_support::TestWorld world;
};

TEST_F(PhysicsBody, FallsUnderGravityAndComesToRestOnTheFloor) {
  AddFloor(world);
  RigidBody& body = AddCrate({0, 3, 0});
  world.Frames(10);
  // Ten steps of 0.02 s make 0.2 s, and 0.04 is that time squared: free fall covers 0.5 * 9.81 *
  // 0.04 = 0.196 m, so y must be below about 2.804.
  EXPECT_LT(body.Transform().Position().y, 3 - 0.5f * 9.81f * 0.04f) << "the transform follows the body";
  EXPECT_LT(body.Velocity().y, -1.0f);
  // Three more seconds; the 2.5 m drop itself takes about 0.7 s, and the rest is for settling.
  world.Frames(150);
  EXPECT_NEAR(body.Transform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(body.Velocity().Magnitude(), 0, 0.05f);
  EXPECT_TRUE(world.StepUntil([&] { return body.IsSleeping(); }, 300)) << "a resting body falls asleep";
  body.AddForce({0, 0, 50}, ForceMode::Impulse);
  EXPECT_FALSE(body.IsSleeping()) << "a push wakes it";
}

TEST_F(PhysicsBody, ForceModesChangeTheVelocityAsTheirNamesSay) {
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step of 0.02 s, mass 2, push 10
    RigidBody* body = nullptr;
  };
  // Force depends on mass and step length: 10 / 2 * 0.02 = 0.1 m/s. Acceleration ignores the mass
  // (0.2), Impulse ignores the step length (5), and VelocityChange ignores both (10).
  std::vector<Case> cases = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                             {ForceMode::Acceleration, 10 * 0.02f},
                             {ForceMode::Impulse, 10.0f / 2},
                             {ForceMode::VelocityChange, 10}};
  float z = 0;
  for (Case& c : cases) {
    // z grows before it is used, so the crates stand at 3, 6, 9 and 12 and slide along x without
    // touching. The stored pointers are read after the loop.
    c.body = &AddCrate({0, 0, z += 3}, 2);
    c.body->UseGravity = false;
  }
  world.Step(0.02f);
  // The push is given once and followed by one step, as the expected speeds assume; a second step
  // would let a lasting force add more.
  for (Case& c : cases) c.body->AddForce({10, 0, 0}, c.mode);
  world.Step(0.02f);
  for (const Case& c : cases) {
    EXPECT_NEAR(c.body->Velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
    EXPECT_NEAR(c.body->Velocity().y, 0, 1e-5f);
  }
}

TEST_F(PhysicsBody, PushesAwayFromTheCentreOfMassSpinAndFrozenRotationStopsThat) {
  RigidBody& body = AddCrate({0, 0, 0});
  body.UseGravity = false;
  world.Step(0.02f);
  body.AddForceAtPosition({0, 0, 5}, body.WorldCenterOfMass(), ForceMode::Impulse);
  world.Step(0.02f);
  EXPECT_NEAR(body.AngularVelocity().Magnitude(), 0, 1e-4f);
  // The 0.5 m arm turns the push of 5 into an angular impulse of 2.5 about the y axis, so the
  // limit of 1 rad/s below is a loose one.
  body.AddForceAtPosition({0, 0, 5}, body.WorldCenterOfMass() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
  world.Step(0.02f);
  EXPECT_GT(body.AngularVelocity().Magnitude(), 1.0f);

  // Clears the spin left by the push above, so that the frozen part starts from rest.
  body.SetAngularVelocity(Vector3::Zero());
  body.FreezeRotation = true;
  world.Step(0.02f);
  // Both ways of causing spin are tried: a pure torque and a push off the centre.
  body.AddTorque({0, 100, 0}, ForceMode::Impulse);
  body.AddForceAtPosition({0, 0, 5}, body.WorldCenterOfMass() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
  world.Step(0.02f);
  EXPECT_NEAR(body.AngularVelocity().Magnitude(), 0, 1e-4f);

  // A centre of mass set by hand moves the point where pushes do not spin the body.
  body.FreezeRotation = false;
  body.SetCenterOfMass({0.5f, 0, 0});
  world.Step(0.02f);
  // The centre of mass is given in the body's own space. The earlier spin has turned the crate
  // slightly, so the offset must be rotated before it is added to the position.
  const Vector3 expected = body.Transform().Position() + body.Transform().Rotation() * Vector3(0.5f, 0, 0);
  EXPECT_NEAR(Vector3::Distance(body.WorldCenterOfMass(), expected), 0, 1e-4f);
}

TEST_F(PhysicsBody, ExplosionsPushNearBodiesHarderUpwardAndMissBodiesOutOfReach) {
  RigidBody& near = AddCrate({2, 0, 0});
  RigidBody& far = AddCrate({6, 0, 0});
  RigidBody& outside = AddCrate({20, 0, 0});
  for (RigidBody* body : {&near, &far, &outside}) body->UseGravity = false;
  world.Step(0.02f);
  for (RigidBody* body : {&near, &far, &outside})
    body->AddExplosionForce(10, {0, 0, 0}, 10, 1, ForceMode::Impulse);
  world.Step(0.02f);
  EXPECT_GT(near.Velocity().x, far.Velocity().x);
  EXPECT_GT(far.Velocity().x, 0);
  EXPECT_GT(near.Velocity().y, 0) << "the upward modifier lifts the push";
  EXPECT_EQ(outside.Velocity(), Vector3::Zero());
}

TEST_F(PhysicsBody, SettingTheTransformTeleportsAndKeepsTheVelocity) {
  RigidBody& body = AddCrate({0, 0, 0});
  body.UseGravity = false;
  body.SetVelocity({1, 0, 0});
  world.Step(0.02f);
  body.Transform().SetPosition({50, 5, 0});
  world.Step(0.02f);
  // The step after the teleport still moves the body: 50 + 1 * 0.02 = 50.02.
  EXPECT_NEAR(body.Transform().Position().x, 50.02f, 1e-3f);
  EXPECT_NEAR(body.Transform().Position().y, 5, 1e-4f);
  EXPECT_NEAR(body.Velocity().x, 1, 1e-4f);
  RaycastHit hit;
  // Shows that the collider moved along with the transform, since the ray passes far from the old
  // place.
  ASSERT_TRUE(Physics::RayCast({50, 20, 0}, Vector3::Down(), hit, 100));
  EXPECT_EQ(hit.body, &body);
}

TEST_F(PhysicsBody, AKinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
  AddFloor(world);
  RigidBody& pusher = AddCrate({-3, 0.5f, 0});
  pusher.IsKinematic = true;
  RigidBody& crate = AddCrate({0, 0.5f, 0});
  world.Frames(5);
  // The pusher travels 50 * 0.05 = 2.5 m, from x = -3 to -0.5, which brings its front face to x =
  // 0. The crate's near face began at -0.5, so the crate is shoved about half a metre. The speed
  // is 0.05 / 0.02 = 2.5 m/s.
  for (int i = 0; i < 50; ++i) {
    pusher.Transform().Translate({0.05f, 0, 0}, Space::World);
    world.Step(0.02f);
  }
  EXPECT_NEAR(pusher.Transform().Position().y, 0.5f, 1e-4f) << "no gravity for kinematic bodies";
  EXPECT_NEAR(pusher.Velocity().x, 2.5f, 0.05f) << "its velocity is that of its motion";
  EXPECT_GT(crate.Transform().Position().x, 0.3f);

  pusher.IsKinematic = false;  // switching back to simulation takes effect at the next step
  world.Frames(30);
  EXPECT_LT(pusher.Velocity().x, 2.5f);
}

TEST_F(PhysicsBody, TheLayerMatrixDecidesWhatCollides) {
  AddFloor(world);
  RigidBody& body = AddCrate({0, 2, 0});
  body.Object().SetLayer(9);
  PhysicsWorld::Of(world).SetLayerCollision(9, 0, false);
  // The pair was set as (9, 0) and is read as (0, 9): the order of the layers does not matter. The
  // pair (9, 9) keeps its own setting.
  EXPECT_FALSE(Physics::LayersCollide(0, 9));
  EXPECT_TRUE(Physics::LayersCollide(9, 9));
  // 1.2 s of free fall is about 7 m, well past the limit of -1.
  world.Frames(60);
  EXPECT_LT(body.Transform().Position().y, -1) << "fell through the floor";

  // Set through the world object before and through the static function now; both must reach the
  // same matrix, or the crate would fall through again.
  Physics::SetLayerCollision(9, 0, true);
  body.Transform().SetPosition({0, 2, 0});
  // A teleport keeps the velocity, so without this the crate would start again at nearly 12 m/s
  // downward.
  body.SetVelocity(Vector3::Zero());
  world.Frames(100);
  EXPECT_NEAR(body.Transform().Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsBody, CollidersAddedToABodyTreeJoinItAndLeaveWhenTheBodyGoes) {
  auto& root = world.CreateObject("Cart");
  auto& body = root.Add<RigidBody>();
  body.UseGravity = false;
  auto& wheel = world.CreateObject("Wheel", &root.Transform());
  wheel.Transform().SetLocalPosition({2, 0, 0});
  auto& sphere = wheel.Add<SphereCollider>();
  // The link exists as soon as the collider is added; no step has run yet.
  EXPECT_EQ(sphere.AttachedRigidBody(), &body);
  body.SetVelocity({0, 0, 1});
  world.Frames(10);
  EXPECT_NEAR(wheel.Transform().Position().z, 0.2f, 1e-3f) << "the child moves with the body";
  // The root has no collider of its own, so the sphere at x = 2 alone decides the centre of mass.
  EXPECT_NEAR(body.WorldCenterOfMass().x, 2, 1e-3f) << "the centre of mass follows the colliders";

  body.SetEnabled(false);
  EXPECT_EQ(sphere.AttachedRigidBody(), nullptr);
  world.Frames(10);
  EXPECT_NEAR(wheel.Transform().Position().z, 0.2f, 1e-3f) << "static again";
  RaycastHit hit;
  // The ray still hits the sphere, but with no body in the hit: the collider stays in the scene
  // after its body is disabled.
  ASSERT_TRUE(Physics::RayCast({2, 10, 0.2f}, Vector3::Down(), hit, 20));
  EXPECT_EQ(hit.body, nullptr);
}

// A small ball at 40 m/s moves 0.8 m a step, past a 5 cm wall between two steps: only a body set
// to continuous collision stops at it.
TEST_F(PhysicsBody, OnlyAContinuousBodyStopsAtAWallItWouldCrossBetweenSteps) {
  AddBox(world, "Wall", {0, 0, 5}, {4, 4, 0.05f});
  // The return type has to be spelled out: a lambda without it would return a copy of the body
  // instead of a reference.
  const auto ball = [&](bool continuous, float x) -> RigidBody& {
    auto& object = world.CreateObject("Ball");
    object.Transform().SetPosition({x, 0, 0});
    object.Add<SphereCollider>().Radius = 0.06f;
    auto& body = object.Add<RigidBody>();
    body.Mass = 0.4f;
    body.UseGravity = false;
    body.ContinuousCollision = continuous;
    return body;
  };
  // Both balls, at x = -1 and 1, face the 4 m wide wall.
  RigidBody& plain = ball(false, -1);
  RigidBody& continuous = ball(true, 1);
  world.Frames(1);
  // From z = 0 the ball is at 4.8 after six steps and 5.6 after seven. With its 0.06 m radius it
  // touches the wall, 4.975 to 5.025, at neither; another speed, radius or start could put a step
  // inside it.
  plain.SetVelocity({0, 0, 40});
  continuous.SetVelocity({0, 0, 40});
  world.Frames(30);
  // Checks the setup: if the plain ball were stopped too, the continuous one stopping would prove
  // nothing.
  EXPECT_GT(plain.Transform().Position().z, 5) << "a plain body was expected to cross; the wall is too thick";
  EXPECT_LT(continuous.Transform().Position().z, 5);
}

}  // namespace
}  // namespace platform
