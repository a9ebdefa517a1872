// Character rules that need no network: body-state presets and the velocity estimate.
#include <gtest/gtest.h>

#include "game/characters/CharacterSystem.h"
#include "support/TestWorld.h"

namespace {

using quellan::BodyStatePreset;
using quellan::CharacterSystem;

TEST(Character, BodyStateIndexWrapsAndChoosesTheSpeed) {
  testing_support::TestWorld world;
  CharacterSystem& character = world.CreateObject("Walker").Add<CharacterSystem>();
  // Each preset holds the normal speed first and the sprint speed second.
  character.MovementPreset = {BodyStatePreset{1, 2}, BodyStatePreset{0.5f, 0.8f},
                              BodyStatePreset{0.2f, 0.3f}};
  struct Case {
    uint8_t requested;
    bool sprint;
    uint8_t index;
    float speed;
  };
  const Case cases[] = {
      {1, false, 1, 0.5f}, {1, true, 1, 0.8f}, {2, false, 2, 0.2f},
      {3, false, 0, 1},    {255, true, 0, 2},  // beyond the presets: the first one
  };
  // One character goes through all the cases in order, so each case also starts from the index and
  // sprint state left by the one before.
  for (const Case& c : cases) {
    character.Sit(c.requested);
    character.Sprint = c.sprint;
    // Cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(character.MovementIndex.Get(), c.index) << int(c.requested);
    EXPECT_FLOAT_EQ(character.GetCurrentMoveSpeed(), c.speed) << int(c.requested);
  }
  // An index that got past the presets some other way wraps at the next speed query.
  character.MovementIndex = 7;
  character.Sprint = false;
  // With three presets, 7 falls back to the first one and not to 7 % 3 = 1, so the speed is 1.
  EXPECT_FLOAT_EQ(character.GetCurrentMoveSpeed(), 1);
  // The query also writes the corrected index back.
  EXPECT_EQ(character.MovementIndex.Get(), 0);
  // The maximum is the first preset's sprint speed, even though Sprint is off.
  EXPECT_FLOAT_EQ(character.CurrentMoveSpeedMax, 2);
}

TEST(Character, VelocityIsEstimatedFromMovesAndZeroWhileSeated) {
  testing_support::TestWorld world;
  platform::SceneObject& object = world.CreateObject("Walker");
  CharacterSystem& character = object.Add<CharacterSystem>();
  for (int i = 1; i <= 20; ++i) {
    object.Transform().SetPosition({0.02f * i, 0.5f * i, 0});  // 1 m/s sideways, climbing
    world.Frames(1);
  }
  EXPECT_NEAR(character.MoveVelocity.x, 1, 0.01f);
  // The climb of 0.5 a frame is 25 m/s, yet the estimate leaves vertical movement out.
  EXPECT_FLOAT_EQ(character.MoveVelocity.y, 0);

  platform::SceneObject& seat = world.CreateObject("Seat");
  object.Transform().SetParent(&seat.Transform());
  for (int i = 1; i <= 5; ++i) {
    // The seat carries the character at 5 m/s, but a character with a parent reports zero from the
    // first frame on.
    seat.Transform().SetPosition({0.1f * i, 0, 0});
    world.Frames(1);
    EXPECT_TRUE(character.MoveVelocity.IsZero());
  }
}

TEST(Character, MovingTowardTheCurrentPositionDoesNotTurn) {
  testing_support::TestWorld world;
  platform::SceneObject& object = world.CreateObject("Walker");
  object.Transform().SetEulerAngles({0, 30, 0});
  CharacterSystem& character = object.Add<CharacterSystem>();
  // The target is straight above, so the horizontal offset is zero and gives no direction to face.
  // The yaw must stay at 30.
  character.MoveToPosition(object.Transform().Position() + platform::Vector3(0, 2, 0));
  EXPECT_NEAR(object.Transform().EulerAngles().y, 30, 1e-3f);
  world.Frames(1);
  character.MoveToPosition({5, 0, 0});
  // Facing along x means a yaw of 90. Only a turn in that direction is required, not that it
  // finishes in one call.
  EXPECT_GT(object.Transform().EulerAngles().y, 30.0f);
}

}  // namespace
