// A four-wheel test car on suspension wheels: it settles, drives, brakes, steers and skids.
#include <gtest/gtest.h>

#include <array>

#include "PhysicsTestSupport.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;

// Builds a 1200 kg car on four sprung wheels over flat ground and lets it settle, so a test starts
// at rest on loaded springs. Drive then sets the wheel controls and steps the world, and the tests
// read the outcome from the body and the wheels.
class PhysicsWheel : public ::testing::Test {
 protected:
  PhysicsWheel() {
    AddBox(world, "Ground", {0, -0.5f, 0}, {400, 1, 400});
    auto& box = AddBox(world, "Car", {0, 1, 0}, {1.8f, 0.6f, 4});
    body = &box.Object().Add<RigidBody>();
    body->Mass = 1200;
    body->SetCenterOfMass({0, -0.3f, 0});  // low, as cars are built
    // The order matters: Drive treats indices 0 and 1 as the front (+Z) pair and 2 and 3 as the
    // rear pair, and FrontLeft and RearRight pick 0 and 3.
    const std::array<Vector3, 4> corners = {Vector3(-0.85f, -0.2f, 1.4f), Vector3(0.85f, -0.2f, 1.4f),
                                            Vector3(-0.85f, -0.2f, -1.4f), Vector3(0.85f, -0.2f, -1.4f)};
    for (size_t i = 0; i < 4; ++i) {
      auto& wheel = world.CreateObject("Wheel", &box.Transform());
      wheel.Transform().SetLocalPosition(corners[i]);
      wheels[i] = &wheel.Add<WheelCollider>();
      wheels[i]->Radius = 0.35f;
    }
    world.Frames(100);  // settle on the suspension
  }
  float ForwardSpeed() const { return Vector3::Dot(body->Velocity(), body->Transform().Forward()); }
  // Torque goes to the rear pair, steering to the front pair and the brake to all four. The
  // controls are rewritten before each 0.02 s step, so none carries over from an earlier call; 150
  // frames make 3 s.
  void Drive(float rearTorque, float brake, float steer, int frames) {
    for (int i = 0; i < frames; ++i) {
      for (int w = 0; w < 4; ++w) {
        wheels[w]->MotorTorque = w >= 2 ? rearTorque : 0;
        wheels[w]->BrakeTorque = brake;
        wheels[w]->SteerAngle = w < 2 ? steer : 0;
      }
      world.Step(0.02f);
    }
  }
  testing_support::TestWorld world;
  RigidBody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};
  WheelCollider& FrontLeft() { return *wheels[0]; }
  WheelCollider& RearRight() { return *wheels[3]; }
};

// The expected body height adds up from the ground: 0.35 radius, 0.3 - 0.084 of compressed spring,
// and 0.2 from wheel mount to body centre, about 0.77.
TEST_F(PhysicsWheel, RestsOnItsSuspensionWithEveryWheelOnTheGround) {
  // Load per wheel 1200 * 9.81 / 4 N compresses a 35000 N/m spring by about 8 cm.
  EXPECT_NEAR(body->Transform().Position().y, 0.2f + (0.3f - 0.084f) + 0.35f, 0.03f);
  EXPECT_LT(body->Velocity().Magnitude(), 0.05f);
  for (WheelCollider* wheel : wheels) {
    WheelHit hit;
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 200);
    Vector3 position;
    Quaternion rotation;
    wheel->GetWorldPose(position, rotation);
    EXPECT_NEAR(position.y, 0.35f, 0.01f) << "the visible wheel touches the ground";
  }
}

TEST_F(PhysicsWheel, AcceleratesUnderTorqueAndReportsRpm) {
  Drive(600, 0, 0, 150);
  const float speed = ForwardSpeed();
  EXPECT_GT(speed, 3);
  EXPECT_NEAR(body->Transform().Position().x, 0, 0.05f) << "straight ahead";
  // Rolling without slip, speed / radius gives rad/s, then turns per minute: 3.5 m/s / 0.35 m is
  // 10 rad/s, about 95.5 rpm.
  const float rolling = speed / 0.35f * 60 / (2 * Mathf::kPi);
  EXPECT_NEAR(FrontLeft().Rpm(), rolling, rolling * 0.05f) << "a free wheel rolls with the ground";
  Vector3 p0, p1;
  Quaternion r0, r1;
  FrontLeft().GetWorldPose(p0, r0);
  world.Step(0.02f);
  FrontLeft().GetWorldPose(p1, r1);
  EXPECT_GT(Quaternion::Angle(r0, r1), 1) << "the visible wheel spins";
}

TEST_F(PhysicsWheel, StopsUnderTheBrakeWithoutRollingBack) {
  Drive(600, 0, 0, 150);
  ASSERT_GT(ForwardSpeed(), 3);
  Drive(0, 2000, 0, 200);
  EXPECT_NEAR(ForwardSpeed(), 0, 0.05f);
  // Taken after 4 s of braking. One more second under the same brake must leave z alone, which
  // tells a held car from a slowly creeping one.
  const float z = body->Transform().Position().z;
  Drive(0, 2000, 0, 50);
  EXPECT_NEAR(body->Transform().Position().z, z, 0.02f) << "held by the brake";
  EXPECT_NEAR(FrontLeft().Rpm(), 0, 1);
}

TEST_F(PhysicsWheel, TurnsTowardTheSteeringAngle) {
  Drive(600, 0, 0, 100);
  // The first 2 s built up speed straight ahead along +Z, so a forward.x above 0.3 after this
  // means a swing of at least 17 degrees toward +X.
  Drive(300, 0, 20, 150);
  const Vector3 forward = body->Transform().Forward();
  EXPECT_GT(forward.x, 0.3f) << "positive steering turns right";
  EXPECT_GT(body->Transform().Position().x, 1);
  EXPECT_GT(std::abs(body->Transform().Up().y), 0.95f) << "still on its wheels";
}

TEST_F(PhysicsWheel, SlidingSidewaysShowsSidewaysSlipUntilTheTyresGrip) {
  // Setting the velocity directly starts a pure sideways slide at 8 m/s. After one step friction
  // has had little time to act, hence the slip limit of 5; its sign is left open.
  body->SetVelocity(body->Transform().Right() * 8);
  world.Step(0.02f);
  WheelHit hit;
  ASSERT_TRUE(RearRight().GetGroundHit(hit));
  EXPECT_GT(std::abs(hit.sidewaysSlip), 5);
  EXPECT_NEAR(std::abs(Vector3::Dot(hit.sidewaysDir, body->Transform().Right())), 1, 1e-3f);
  world.Frames(150);
  ASSERT_TRUE(RearRight().GetGroundHit(hit));
  EXPECT_LT(std::abs(hit.sidewaysSlip), 0.1f);
  EXPECT_LT(body->Velocity().Magnitude(), 0.1f);
}

}  // namespace
}  // namespace platform
