// The character motor on the platform capsule: walking speeds, jumps and the jump buffer, falling,
// sliding, ladders, moving platforms, body-state capsules and the remote ground probe.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/characters/CharacterMotor.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace quellan {
namespace {

using platform::Vector3;

// Seconds in a step. Expected values such as a fall speed growing by 0.4 a step are worked out
// from it, and the tests that call Frames without a time count on that being the step used.
constexpr float kStep = 0.02f;

// Writes down the motor's named events in the order they arrive.
class CharacterMotorEventJournal : public platform::Component {
  QUELLAN_COMPONENT(CharacterMotorEventJournal, platform::Component)
  static void Describe(platform::TypeInfo<CharacterMotorEventJournal>& t) {
    // The motor's events arrive by these names. Tests compare the whole list, so an event that is
    // not registered here would be missing from it, and an extra one fails the comparison as
    // surely as a lost one.
    t.Handler("OnJump", &CharacterMotorEventJournal::OnJump);
    t.Handler("OnLand", &CharacterMotorEventJournal::OnLand);
    t.Handler("OnFall", &CharacterMotorEventJournal::OnFall);
    t.Handler("OnExternalVelocity", &CharacterMotorEventJournal::OnExternalVelocity);
  }
  void OnJump() { events.push_back("OnJump"); }
  void OnLand() { events.push_back("OnLand"); }
  void OnFall() { events.push_back("OnFall"); }
  void OnExternalVelocity() { events.push_back("OnExternalVelocity"); }
  std::vector<std::string> events;
};

QUELLAN_REGISTER(CharacterMotorEventJournal)

// A character with the default capsule standing with its feet at `feet`.
struct Character {
  // These point into objects held by the world, so they must not be used once the world or the
  // character's object is gone.
  CharacterMotor* motor = nullptr;
  platform::CharacterController* capsule = nullptr;
  CharacterMotorEventJournal* journal = nullptr;
  Vector3 Position() const { return motor->Transform().Position(); }
};

Character AddCharacter(platform::World& world, const Vector3& feet, int layer = 0) {
  auto& object = world.CreateObject("Character");
  object.SetLayer(layer);
  object.Transform().SetPosition(feet);
  Character c;
  c.capsule = &object.Add<platform::CharacterController>();
  // The centre is half the height of 1.8, which puts the bottom of the capsule at the object's own
  // position. Position().y can therefore be read as the height of the feet.
  c.capsule->Center = {0, 0.9f, 0};
  c.capsule->Height = 1.8f;
  c.capsule->Radius = 0.3f;
  c.motor = &object.Add<CharacterMotor>();
  c.journal = &object.Add<CharacterMotorEventJournal>();
  return c;
}

// A ramp rising toward +x at `degrees` from x = 0, 40 m wide in z.
void AddRamp(platform::World& world, float degrees, float length) {
  // The height gained over the horizontal length: 60 m at 30 degrees and 20 m at 60 degrees both
  // rise about 34.6 m.
  const float rise = length * std::tan(degrees * platform::Mathf::kDeg2Rad);
  auto& ramp = world.CreateObject("Ramp").Add<platform::MeshCollider>();
  // Both triangles are wound the same way, so that (b - a) x (c - a) points up and toward -x, the
  // side the characters stand on.
  ramp.SetMesh({{0, 0, -20}, {length, rise, -20}, {length, rise, 20}, {0, 0, 20}}, {0, 3, 1, 1, 3, 2});
}

// Speed over `frames` frames once the character has settled into its motion.
float MeasuredSpeed(testing_support::TestWorld& world, const Character& c, int frames, float frameSeconds) {
  // This is the straight line between start and end, with height included, so on a ramp it gives
  // the speed along the slope. For example, 3 m in 25 frames of 0.02 s is 6 m/s. A path that bends
  // would read too slow.
  const Vector3 start = c.Position();
  world.Frames(frames, frameSeconds);
  return (c.Position() - start).Magnitude() / (frames * frameSeconds);
}

class CharacterMotorScene : public ::testing::Test {
 protected:
  // The floor's top is at y = 0. Tests that need a ramp, or a fresh world for each case, use plain
  // TEST and build their own.
  CharacterMotorScene() { testing_support::AddFloor(world); }
  testing_support::TestWorld world;
};

using CharacterMotorWalking = CharacterMotorScene;
using CharacterMotorJump = CharacterMotorScene;
using CharacterMotorFall = CharacterMotorScene;
using CharacterMotorLadder = CharacterMotorScene;
using CharacterMotorPlatform = CharacterMotorScene;
using CharacterMotorBodyState = CharacterMotorScene;

TEST(CharacterMotorSpeed, TheEllipseBoundsSpeedByLocalDirectionAndBoostScalesItsAxesUnevenly) {
  testing_support::TestWorld world;
  CharacterMotor& motor = world.CreateObject("Motor").Add<CharacterMotor>();
  struct Case {
    float forward, sideways, backwards, boost;
    Vector3 direction;
    float expected;
  };
  // For the 45 degree case, x = z = t on the ellipse gives t² = 576 / 52, so t is about 3.33 and
  // the speed t√2 about 4.71, which is 24 / √26. With boost 2, a sideways 5 becomes 5 x 2 = 10 and
  // a forward 5 becomes 5 x 8 = 40.
  const Case cases[] = {
      {6, 4, 2, 1, {0, 0, 1}, 6},
      {6, 4, 2, 1, {0, 0, -0.5f}, 2},  // the direction's length does not matter
      {6, 4, 2, 1, {-1, 0, 0}, 4},
      {6, 4, 2, 1, {1, 0, 1}, 24 / std::sqrt(26.0f)},  // on the ellipse x²/16 + z²/36 = 1 at 45°
      {6, 4, 2, 1, {0, 1, 0}, 0},                      // straight up has no horizontal part
      {6, 4, 2, 1, {0, 0, 0}, 0},
      {5, 5, 5, 2, {1, 0, 0}, 10},  // boost b: sideways × b
      {5, 5, 5, 2, {0, 0, 1}, 40},  // forward and backward × b³
      {5, 5, 5, 2, {0, 0, -1}, 40},
  };
  for (const Case& c : cases) {
    // One motor serves all cases, so each case sets all four values and nothing carries over from
    // the one before.
    motor.maxForwardSpeed = c.forward;
    motor.maxSidewaysSpeed = c.sideways;
    motor.maxBackwardsSpeed = c.backwards;
    motor.boostMults = c.boost;
    EXPECT_NEAR(motor.MaxSpeedInDirection(c.direction), c.expected, 1e-4f)
        << c.direction.x << "," << c.direction.y << "," << c.direction.z << " boost " << c.boost;
  }
}

TEST(CharacterMotorWalkingSpeed, ReachesTheEllipseSpeedInTheCharactersOwnFrameAndSlowsUphill) {
  struct Case {
    const char* name;
    float yaw;          // degrees; 90 faces +x
    Vector3 input;      // world space
    float rampDegrees;  // 0: flat floor
    bool fixedUpdate;
    float frameSeconds;
    float expected;
  };
  // A motor outside any world, used just to read the default slope curve. The uphill expectation
  // follows that curve, and the check after the loop keeps it from passing with a curve that does
  // not slow the climb.
  CharacterMotor reference;
  const float uphill = 6 * reference.slopeSpeedMultiplier.Evaluate(30);
  const Case cases[] = {
      {"forward", 0, {0, 0, 1}, 0, true, kStep, 6},
      {"turned, world +x is forward", 90, {1, 0, 0}, 0, true, kStep, 6},
      {"turned, world +z is sideways", 90, {0, 0, 1}, 0, true, kStep, 3},
      {"backwards", 0, {0, 0, -1}, 0, true, kStep, 2},
      {"per frame, long frames", 0, {0, 0, 1}, 0, false, 0.05f, 6},
      {"up a 30 degree ramp", 90, {1, 0, 0}, 30, true, kStep, uphill},
  };
  for (const Case& c : cases) {
    testing_support::TestWorld world;
    testing_support::AddFloor(world);
    if (c.rampDegrees > 0) AddRamp(world, c.rampDegrees, 60);
    // The ramp begins at x = 0, so the ramp case starts half a metre before its foot and walks
    // onto it. The feet start 0.1 above the floor and settle during the five frames without input.
    Character character = AddCharacter(world, {c.rampDegrees > 0 ? -0.5f : 0.0f, 0.1f, 0});
    character.motor->Transform().SetEulerAngles({0, c.yaw, 0});
    character.motor->maxForwardSpeed = 6;
    character.motor->maxSidewaysSpeed = 3;
    character.motor->maxBackwardsSpeed = 2;
    character.motor->useFixedUpdate = c.fixedUpdate;
    world.Frames(5, c.frameSeconds);
    character.motor->inputMoveDirection = c.input;
    // One second to get up to speed, 50 frames of 0.02 s or 20 of 0.05 s, before half a second is
    // measured. On the ramp this takes the character at most about 6 m of the 60 m, so the
    // measurement is made on the slope.
    world.Frames(static_cast<int>(1.0f / c.frameSeconds), c.frameSeconds);
    EXPECT_NEAR(MeasuredSpeed(world, character, static_cast<int>(0.5f / c.frameSeconds), c.frameSeconds),
                c.expected, 0.1f)
        << c.name;
    // A character that had left the ground could still show the right speed, so the contact is
    // checked as well.
    EXPECT_TRUE(character.motor->IsGrounded()) << c.name;
  }
  EXPECT_LT(uphill, 5.0f) << "the default curve slows a 30 degree climb";
}

TEST_F(CharacterMotorJump, LeavesAtTheJumpSpeedAndHoldingHalvesAirGravityForTheExtraHeightTime) {
  Character held = AddCharacter(world, {0, 0.1f, 0});
  // Placed 5 m away so that the two capsules, each 0.3 in radius, do not touch while both jump in
  // the same frames.
  Character tapped = AddCharacter(world, {5, 0.1f, 0});
  world.Frames(10);
  ASSERT_TRUE(held.motor->IsGrounded());
  held.motor->inputJump = true;
  tapped.motor->inputJump = true;
  world.Frames(1);
  // Released after the step in which both took off, so they leave at the same speed and differ
  // just in how gravity acts on the way up.
  tapped.motor->inputJump = false;
  for (const Character* c : {&held, &tapped}) {
    EXPECT_TRUE(c->motor->IsJumping());
    EXPECT_FALSE(c->motor->IsGrounded());
    // The take-off speed is √(2 x 1.6 x 10) = √32, about 5.66 m/s.
    EXPECT_NEAR(c->motor->movement.velocity.y, std::sqrt(2 * 1.6f * 10), 1e-3f);
    EXPECT_EQ(c->journal->events, std::vector<std::string>{"OnJump"});
  }

  // Per step the airborne fall speed grows by 2 g dt = 0.4, or by g dt = 0.2 while the extra height lasts.
  int heldSteps = 0;
  float heldApex = 0, tappedApex = 0, previousHeld = held.motor->movement.velocity.y,
        previousTapped = tapped.motor->movement.velocity.y;
  // Follows the rise until the held jump stops climbing. The limit of 100 steps ends the loop if
  // it never does.
  for (int i = 0; i < 100 && held.motor->movement.velocity.y > 0; ++i) {
    world.Frames(1);
    const float heldChange = held.motor->movement.velocity.y - previousHeld;
    // Sorts each step by its change in speed: -0.2 counts toward the extra height time, and
    // whatever else occurs must be -0.4, so a third rate of fall cannot slip through.
    if (std::fabs(heldChange + 0.2f) < 1e-3f) {
      ++heldSteps;
    } else {
      EXPECT_NEAR(heldChange, -0.4f, 1e-3f) << "step " << i;
    }
    // The tapped jump loses 20 m/s each second and peaks after about 5.66 / 20 = 0.28 s, before
    // the held one at about 0.42 s. Its steps are compared only while it rises.
    if (tapped.motor->movement.velocity.y > 0) {
      EXPECT_NEAR(tapped.motor->movement.velocity.y - previousTapped, -0.4f, 1e-3f) << "step " << i;
    }
    previousHeld = held.motor->movement.velocity.y;
    previousTapped = tapped.motor->movement.velocity.y;
    heldApex = std::max(heldApex, held.Position().y);
    tappedApex = std::max(tappedApex, tapped.Position().y);
  }
  // 1.6 / √32 is about 0.283 s, roughly 14 steps, and the tolerance is one step because the time
  // is counted in whole steps.
  EXPECT_NEAR(heldSteps * kStep, 1.6f / std::sqrt(32.0f), kStep) << "about 0.28 s of extra height";
  // The tapped jump peaks near 32 / 40 = 0.8 m. The held one gains about 1.2 m during the extra
  // height time and 0.2 m after it, near 1.4 m in all.
  EXPECT_GT(heldApex, tappedApex + 0.5f);

  EXPECT_TRUE(world.StepUntil([&] { return held.motor->IsGrounded() && tapped.motor->IsGrounded(); }));
  EXPECT_FALSE(held.motor->IsJumping());
  // Leaving the ground by a jump reports OnJump alone. OnFall belongs to losing the ground without
  // one.
  EXPECT_EQ(held.journal->events, (std::vector<std::string>{"OnJump", "OnLand"}));
  // The held character's inputJump has stayed true since take-off, through the landing and these
  // frames.
  world.Frames(10);
  EXPECT_TRUE(held.motor->IsGrounded()) << "a button held since the last jump does not jump again";
}

TEST(CharacterMotorJumpBuffer, APressUpToTwoTenthsOfASecondBeforeLandingJumpsOnLanding) {
  // Dropped from 2 m; first find the frame it lands in, then replay pressing jump k frames earlier.
  auto drop = [](int pressFrame, int& landingFrame, std::vector<std::string>& events) {
    // Each replay gets its own world, so it matches the first drop up to the press and frame
    // numbers can be compared between runs.
    testing_support::TestWorld world;
    testing_support::AddFloor(world);
    Character c = AddCharacter(world, {0, 2, 0});
    landingFrame = -1;
    for (int frame = 0; frame < 150; ++frame) {
      // The button goes down here and stays down for the rest of the run. A pressFrame of -1
      // matches no frame, which gives the drop without a jump.
      if (frame == pressFrame) c.motor->inputJump = true;
      const bool wasGrounded = c.motor->IsGrounded();
      world.Frames(1);
      // The first frame is skipped because the state before it says nothing about a fall. Only the
      // first landing is kept, since a buffered jump lands a second time.
      if (frame > 0 && !wasGrounded && c.motor->IsGrounded() && landingFrame < 0) landingFrame = frame;
    }
    events = c.journal->events;
  };
  int landing = -1;
  std::vector<std::string> events;
  drop(-1, landing, events);
  // Leaves room in the fall for a press 11 frames before the landing.
  ASSERT_GT(landing, 20);
  ASSERT_EQ(events, (std::vector<std::string>{"OnFall", "OnLand"}));

  struct Case {
    int framesEarly;
    bool jumps;
  };
  // The buffer of 0.2 s is 10 steps: 8 frames early is 0.16 s and still counts, 11 frames early is
  // 0.22 s and does not. The button is still down at the landing in the late case too, so what
  // counts is when it was pressed, not that it is held.
  for (const Case& c : {Case{0, true}, Case{2, true}, Case{8, true}, Case{11, false}, Case{25, false}}) {
    int replayLanding = -1;
    drop(landing - c.framesEarly, replayLanding, events);
    // A press in the air must not alter the fall. The character is also still grounded at the end
    // of the landing frame, so the buffered jump leaves in a later step.
    EXPECT_EQ(replayLanding, landing) << c.framesEarly;
    const std::vector<std::string> expected =
        c.jumps ? std::vector<std::string>{"OnFall", "OnLand", "OnJump", "OnLand"}
                : std::vector<std::string>{"OnFall", "OnLand"};
    EXPECT_EQ(events, expected) << c.framesEarly << " frames early";
  }
}

TEST_F(CharacterMotorFall, LosingTheGroundUndoesThePushDownAndFallSpeedStopsAtTheMaximum) {
  Character c = AddCharacter(world, {0, 40, 0});
  world.Frames(1);
  EXPECT_EQ(c.journal->events, std::vector<std::string>{"OnFall"});
  // A first step of falling moves it at most 0.4 m/s x 0.02 s = 0.008 m, which fits in the
  // tolerance. A push-down left in place would not.
  EXPECT_NEAR(c.Position().y, 40, 0.01f) << "not pressed down by the step offset when nothing is below";
  float slowest = 0;
  EXPECT_TRUE(world.StepUntil([&] {
    // Downward speed is negative, so the minimum is the fastest fall. It is sampled inside the
    // condition because the landing would otherwise hide it.
    slowest = std::min(slowest, c.motor->movement.velocity.y);
    return c.motor->IsGrounded();
  }));
  // At 20 m/s² the limit of 20 m/s is reached after about 1 s and 10 m, so most of the 40 m drop
  // is spent at the limit.
  EXPECT_NEAR(slowest, -20, 1e-3f);
  EXPECT_NEAR(c.Position().y, c.capsule->SkinWidth, 0.02f);
  EXPECT_EQ(c.journal->events, (std::vector<std::string>{"OnFall", "OnLand"}));
}

TEST(CharacterMotorSliding, SteeperThanTheSlopeLimitSlidesAtSlidingSpeedWithPartialInputControl) {
  // A 60 degree ramp rising toward +x: the fall line points to -x.
  struct Case {
    const char* name;
    Vector3 input;
    Vector3 direction;  // expected horizontal direction of the slide
    float speed;        // expected speed along the slope
  };
  // Sideways input adds a full 15 m/s at right angles to the 15 m/s slide, which makes 15√2, about
  // 21.2. Along the fall line input counts for 40 %, giving 21 m/s down or 9 m/s when pushing up.
  const float across = 15 * std::sqrt(2.0f);
  const Case cases[] = {
      {"no input", {0, 0, 0}, {-1, 0, 0}, 15},
      {"down the fall line: 40 %", {-1, 0, 0}, {-1, 0, 0}, 15 * 1.4f},
      {"up the fall line: 40 %", {1, 0, 0}, {-1, 0, 0}, 15 * 0.6f},
      {"across: 100 %", {0, 0, 1}, Vector3(-1, 0, 1).Normalized(), across},
  };
  for (const Case& c : cases) {
    testing_support::TestWorld world;
    AddRamp(world, 60, 20);
    // The ramp is about 27.7 m high at x = 16. The fastest slide covers about 11 m of x in the 53
    // frames of the test, so the character is still on the ramp when measured; this world has no
    // floor to catch it.
    Character character = AddCharacter(world, {16, 16 * std::tan(60 * platform::Mathf::kDeg2Rad) + 0.1f, 0});
    world.Frames(3);
    character.motor->inputMoveDirection = c.input;
    world.Frames(40);
    EXPECT_TRUE(character.motor->IsSliding()) << c.name;
    const Vector3 start = character.Position();
    world.Frames(10);
    const Vector3 moved = character.Position() - start;
    // The distance includes the drop in height, so this is the speed along the slope. The
    // direction is compared on its horizontal part alone.
    EXPECT_NEAR(moved.Magnitude() / (10 * kStep), c.speed, 0.3f) << c.name;
    const Vector3 horizontal = Vector3(moved.x, 0, moved.z).Normalized();
    // A dot product of 0.999 allows about 2.6 degrees of difference.
    EXPECT_GT(Vector3::Dot(horizontal, c.direction), 0.999f) << c.name;
  }
}

TEST_F(CharacterMotorLadder, BackwardsInTheAirDoesNotMoveAndClimbingSuspendsGravity) {
  struct Case {
    Vector3 input;
    bool movesHorizontally;
  };
  // The second case adds a sideways part to the backward input, and that part has to be dropped
  // too. The forward case shows that horizontal movement on a ladder is otherwise possible.
  for (const Case& c : {Case{{0, 0, -1}, false}, Case{{0.3f, 0, -1}, false}, Case{{0, 0, 1}, true}}) {
    Character climber = AddCharacter(world, {0, 5, 0});
    // Setting a velocity from outside takes the motor off the ground at once and is reported as
    // OnExternalVelocity, with no OnFall.
    climber.motor->SetVelocitys(Vector3::Zero());
    EXPECT_FALSE(climber.motor->IsGrounded());
    EXPECT_EQ(climber.journal->events, std::vector<std::string>{"OnExternalVelocity"});
    climber.motor->inputMoveDirection = c.input;
    const Vector3 start = climber.Position();
    for (int i = 0; i < 20; ++i) {
      // Called before every step because it lasts for one. Speed 0 still holds the height, which
      // is what the check on moved.y relies on.
      climber.motor->Climb(0);
      world.Frames(1);
    }
    const Vector3 moved = climber.Position() - start;
    EXPECT_NEAR(moved.y, 0, 1e-4f) << "no gravity on a ladder";
    if (c.movesHorizontally) {
      EXPECT_GT(moved.z, 0.5f);
    } else {
      EXPECT_NEAR(Vector3(moved.x, 0, moved.z).Magnitude(), 0, 1e-4f) << c.input.x;
    }
    // The next case starts at the same point, so this climber is removed first, and the frame lets
    // the removal take effect.
    world.Destroy(climber.motor->Object());
    world.Frames(1);
  }
}

TEST_F(CharacterMotorLadder, ClimbMovesStraightUpByTheSpeedAndOnlyForTheStepItWasCalled) {
  Character climber = AddCharacter(world, {0, 5, 0});
  climber.motor->SetVelocitys(Vector3::Zero());
  world.Frames(1);  // one frame of falling sets the frame time the ladder uses
  // Read after the falling frame, so its small drop is not counted against the climb.
  const float y = climber.Position().y;
  for (int i = 0; i < 10; ++i) {
    climber.motor->Climb(2);
    world.Frames(1);
  }
  // Ten steps at 2 m/s for 0.02 s each make 0.4 m.
  EXPECT_NEAR(climber.Position().y - y, 10 * 2 * kStep, 1e-3f);
  world.Frames(5);
  EXPECT_LT(climber.Position().y, y + 10 * 2 * kStep - 0.01f)
      << "gravity is back once the ladder stops calling";
}

TEST_F(CharacterMotorPlatform, RidesAMovingTurningPlatformAndKeepsItsVelocityOnJumping) {
  auto& platformBox = testing_support::AddBox(world, "Platform", {0, 1, 0}, {6, 0.5f, 6});
  platform::Transform& ridden = platformBox.Transform();
  // The platform is 0.5 thick and centred at y = 1, so its top is at 1.25 and the rider starts
  // just above it.
  Character rider = AddCharacter(world, {0, 1.3f, 0});
  world.Frames(5);
  ASSERT_TRUE(rider.motor->IsGrounded());
  const Vector3 start = rider.Position();
  for (int i = 0; i < 50; ++i) {  // 2 m/s toward +x while turning 45 degrees per second
    // The platform moves before each step, so the motor finds it displaced and has to carry the
    // rider along. Fifty steps of 0.04 m make 2 m, and fifty turns of 0.9 degrees make 45.
    ridden.SetPosition(ridden.Position() + Vector3(2 * kStep, 0, 0));
    ridden.Rotate({0, 45 * kStep, 0}, platform::Space::World);
    world.Frames(1);
    ASSERT_TRUE(rider.motor->IsGrounded()) << i;
  }
  EXPECT_NEAR(rider.Position().x - start.x, 2, 0.1f);
  // The rider stands over the platform's axis, so the turning changes its heading but does not
  // swing it sideways.
  EXPECT_NEAR(rider.Position().z - start.z, 0, 0.1f);
  EXPECT_NEAR(rider.motor->Transform().EulerAngles().y, 45, 2);

  rider.motor->inputJump = true;
  // The platform also moves in the frame of the jump: 0.04 m in 0.02 s is the 2 m/s that the rider
  // must take along.
  ridden.SetPosition(ridden.Position() + Vector3(2 * kStep, 0, 0));
  world.Frames(1);
  ASSERT_TRUE(rider.motor->IsJumping());
  EXPECT_NEAR(rider.motor->movement.frameVelocity.x, 2, 0.05f) << "the platform's motion goes with the jump";
  EXPECT_NEAR(rider.motor->movement.frameVelocity.z, 0, 0.3f);
}

TEST_F(CharacterMotorBodyState, TheCapsuleTakesThePresetOfTheBodyStateAtTheNextStep) {
  Character c = AddCharacter(world, {0, 0.1f, 0});
  MotorPreset crouching;
  // Half of the crouching height, so the bottom of the capsule stays at the object's position when
  // the shape changes.
  crouching.Center = {0, 0.6f, 0};
  crouching.Height = 1.2f;
  crouching.Redius = 0.35f;
  // Selected below as index 1, while index 0 gives back the standing capsule of height 1.8.
  c.motor->MotorPreset.push_back(crouching);
  world.Frames(2);
  EXPECT_FLOAT_EQ(c.capsule->Height, 1.8f);

  c.motor->MovementIndex = 1;
  EXPECT_FLOAT_EQ(c.capsule->Height, 1.8f) << "not before the step";
  world.Frames(1);
  EXPECT_FLOAT_EQ(c.capsule->Height, 1.2f);
  EXPECT_FLOAT_EQ(c.capsule->Radius, 0.35f);
  EXPECT_FLOAT_EQ(c.capsule->Center.y, 0.6f);

  c.motor->MovementIndex = 2;  // no preset: the shape stays
  world.Frames(1);
  EXPECT_FLOAT_EQ(c.capsule->Height, 1.2f);

  c.motor->MovementIndex = 0;
  world.Frames(3);
  EXPECT_FLOAT_EQ(c.capsule->Height, 1.8f);
  EXPECT_TRUE(c.motor->IsGrounded());
  EXPECT_NEAR(c.Position().y, c.capsule->SkinWidth, 0.02f) << "standing up again keeps the feet on the floor";
}

TEST(CharacterMotorRemoteProbe, GroundedOnlyByColliderOnTheProbedLayerOutsideItsOwnTree) {
  constexpr int kGroundLayer = 8;
  struct Case {
    const char* name;
    int floorLayer;  // -1: no floor
    bool ownHitBox;  // a collider of its own on the probed layer, below the capsule centre
    bool grounded;
  };
  const Case cases[] = {
      {"floor on the probed layer", kGroundLayer, false, true},
      {"floor on another layer", 0, false, false},
      {"only its own hit box", -1, true, false},
      {"own hit box above the floor", kGroundLayer, true, true},
  };
  for (const Case& c : cases) {
    testing_support::TestWorld world;
    // A floorLayer of -1 leaves the world without a floor, so there a grounded result could come
    // only from the character's own colliders.
    if (c.floorLayer >= 0)
      testing_support::AddBox(world, "Floor", {0, -0.5f, 0}, {100, 1, 100}, c.floorLayer);
    // The character's own object is on the probed layer as well, so its capsule must not pass for
    // ground. Its feet are 0.08 above the floor, near enough to count as standing.
    Character remote = AddCharacter(world, {0, 0.08f, 0}, kGroundLayer);
    if (c.ownHitBox) {
      auto& hitBox = world.CreateObject("HitBox", &remote.motor->Transform());
      hitBox.SetLayer(kGroundLayer);
      // The box spans heights 0.25 to 0.55 above the feet, between the capsule centre at 0.9 and
      // the floor. A probe going down from the centre meets it first and has to look past it to
      // find the floor.
      hitBox.Transform().SetLocalPosition({0, 0.4f, 0});
      auto& box = hitBox.Add<platform::BoxCollider>();
      box.Size = {0.3f, 0.3f, 0.3f};
      box.RefreshShape();
    }
    // A disabled motor still updates its grounded state but must not move the character. The input
    // is set to show that it is ignored, and the unchanged height shows that gravity is not
    // applied, even in the cases with no floor.
    remote.motor->isEnabled = false;
    remote.motor->inputMoveDirection = {0, 0, 1};
    world.Frames(3);
    EXPECT_EQ(remote.motor->IsGrounded(), c.grounded) << c.name;
    EXPECT_NEAR(remote.Position().y, 0.08f, 1e-5f) << c.name << ": a remote character is not moved";
    EXPECT_NEAR(remote.Position().z, 0, 1e-5f) << c.name;
  }
}

}  // namespace
}  // namespace quellan
