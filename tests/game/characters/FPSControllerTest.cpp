// The first-person controls on the real Farmer: the move response, look, zoom, recoil, body-state
// pitch limits, the pointer-lock rules of the keyboard front-end, the camera rig and the ladder.
#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSController.h"
#include "game/characters/FirstPersonFixture.h"
#include "game/characters/Ladder.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerView.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace quellan {
namespace {

using character_testing::FirstPerson;
using platform::KeyCode;
using platform::Vector3;

TEST(FPSController, MoveInputIsQuadraticWithoutDeadZoneAndCutAtOne) {
  struct Case {
    Vector3 input;
    Vector3 shaped;
  };
  const Case cases[] = {
      {{0, 0, 0.5f}, {0, 0, 0.25f}}, {{0.3f, 0, 0.4f}, {0.15f, 0, 0.2f}},  // length 0.5 keeps its direction
      {{0, 0, 2}, {0, 0, 1}},        {{-3, 0, 4}, {-0.6f, 0, 0.8f}},      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 shaped = FPSController::ShapeMoveInput(c.input);
    EXPECT_NEAR((shaped - c.shaped).Magnitude(), 0, 1e-5f) << c.input.x << " " << c.input.z;
  }

  // Through the character: the direction turns with the camera's yaw only, scaled by the walk speed.
  FirstPerson player;
  player.fps->rotationX = player.fps->rotationXtemp = 90;
  player.fps->rotationYtemp = 40;  // looking up must not tilt the move
  player.world.Frames(1);
  player.fps->Move({0, 0, 0.5f});
  const float walk = player.character->GetCurrentMoveSpeed();
  EXPECT_NEAR((player.motor->inputMoveDirection - Vector3(0.25f * walk, 0, 0)).Magnitude(), 0, 1e-4f);
}

TEST(FPSController, HoldingForwardForThreeSecondsWalksFifteenMetresLessTheKeyRamps) {
  // 5 m/s for 3 s; the "Vertical" key axis takes 1/3 s up and down and the response is quadratic:
  // 15 - 5 x 2/9 + 5 x 1/9 = 14.44 m, less a little acceleration lag.
  FirstPerson player;
  player.Land();
  const Vector3 start = player.Position();
  player.Script().PressKey(KeyCode::W);
  player.world.Frames(180, 1 / 60.0f);
  player.Script().ReleaseKey(KeyCode::W);
  player.world.Frames(60, 1 / 60.0f);
  const Vector3 walked = player.Position() - start;
  EXPECT_NEAR(walked.z, 14.4f, 0.15f);
  EXPECT_NEAR(walked.x, 0, 1e-3f);
}

TEST(FPSController, LooksWithTheMouseZoomHalvesSensitivityAndKicksDecay) {
  FirstPerson player;
  player.Script().MovePointerBy({10, 0});  // one unit of "Mouse X": 15 degrees
  player.world.Frames(1);
  EXPECT_NEAR(player.fps->rotationX, 15, 1e-3f);
  EXPECT_NEAR(player.character->Transform().EulerAngles().y, 15, 1e-3f);

  player.fps->Zoom(player.fps->fovTemp / 2);
  ASSERT_TRUE(player.fps->zooming);
  player.Script().MovePointerBy({10, 0});
  player.world.Frames(1);
  EXPECT_FLOAT_EQ(player.fps->sensitivityXMult, 0.5f);
  EXPECT_NEAR(player.fps->rotationX, 22.5f, 1e-3f);
  player.world.Frames(10);
  EXPECT_NEAR(player.camera->FieldOfView, player.fps->fovTemp / 2, 0.1f);
  player.fps->Zoom(player.fps->fovTemp / 2);  // a second zoom toggles back
  player.world.Frames(10);
  EXPECT_FLOAT_EQ(player.fps->sensitivityXMult, 1);
  EXPECT_NEAR(player.camera->FieldOfView, player.fps->fovTemp, 0.1f);

  player.fps->Kick({0, 10});
  player.world.Frames(20);
  EXPECT_NEAR(player.fps->kickPower.y, 10 * std::pow(0.95f, 20), 1e-3f);
  EXPECT_NEAR(player.fps->kickPower.y, 3.6f, 0.05f);
}

TEST(FPSController, PitchIsLimitedByTheBodyStatePreset) {
  FirstPerson player;
  player.Land();
  player.Script().MovePointerBy({0, 1000});  // far above any limit
  player.world.Frames(1);
  EXPECT_FLOAT_EQ(player.fps->rotationY, 80);  // standing: the Farmer's preset allows 80
  player.Script().MovePointerBy({0, -2000});
  player.world.Frames(1);
  EXPECT_FLOAT_EQ(player.fps->rotationY, -80);

  // C twice: lying down, whose preset allows -20 .. 50.
  for (int press = 0; press < 2; ++press) {
    player.Script().TapKey(KeyCode::C);
    player.world.Frames(1);
    player.Land();
  }
  ASSERT_EQ(player.character->MovementIndex.Get(), 2);
  player.world.Frames(1);
  EXPECT_FLOAT_EQ(player.fps->rotationY, -20);
  player.Script().MovePointerBy({0, 2000});
  player.world.Frames(1);
  EXPECT_FLOAT_EQ(player.fps->rotationY, 50);
  EXPECT_FLOAT_EQ(player.fps->maximumY, 50);
}

TEST(FPSController, WithThePointerUnlockedLookingAndFiringStopButTheRestWorks) {
  FirstPerson player;
  player.Land();
  player.Script().PressButton("Fire1");
  player.world.Frames(1);
  EXPECT_EQ(player.item->triggers, 1);

  MouseLock::SetMouseLocked(false);
  const int triggers = player.item->triggers;
  const Vector3 start = player.Position();
  player.Script().MovePointerBy({30, 0});
  player.Script().PressKey(KeyCode::W);
  player.Script().TapKey(KeyCode::R);
  player.Script().TapKey(KeyCode::V);
  player.world.Frames(50);
  EXPECT_EQ(player.item->triggers, triggers);
  EXPECT_FLOAT_EQ(player.fps->rotationX, 0);
  EXPECT_GT(player.Position().z - start.z, 2);
  EXPECT_EQ(player.item->reloads, 1);
  EXPECT_TRUE(player.view->ThirdView);

  MouseLock::SetMouseLocked(true);
  player.world.Frames(1);
  EXPECT_GT(player.item->triggers, triggers);
}

TEST(FPSController, GamepadButtonsReachTheSameControlsAsTheKeys) {
  FirstPerson player;
  player.Land();
  player.Script().TapKey(KeyCode::JoystickButton1);    // B: body state
  player.Script().TapKey(KeyCode::JoystickButton2);    // X: reload
  player.Script().TapKey(KeyCode::JoystickButton9);    // right stick: third person
  player.Script().PressKey(KeyCode::JoystickButton5);  // right shoulder: fire
  player.Script().PressKey(KeyCode::JoystickButton8);  // left stick: sprint
  player.world.Frames(2);
  EXPECT_EQ(player.character->MovementIndex.Get(), 1);
  EXPECT_EQ(player.item->reloads, 1);
  EXPECT_TRUE(player.view->ThirdView);
  EXPECT_GE(player.item->triggers, 1);
  EXPECT_TRUE(player.character->Sprint);
}

TEST(FPSController, TheRigFollowsTheBodyStateAndAWallPullsTheThirdPersonCameraIn) {
  FirstPerson player;
  player.Land();
  EXPECT_FALSE(player.rig->Object().Get<FPSCamera>() == nullptr);
  EXPECT_TRUE(player.rig->Object().ActiveInHierarchy());
  EXPECT_FALSE(player.view->PlayerObjects.front()->ActiveSelf());  // the own body is hidden
  EXPECT_NEAR(player.rig->Transform().LocalPosition().y, 1.6f, 1e-4f);

  player.view->SwithView();
  player.world.Frames(30);
  const Vector3 open = player.camera->Transform().LocalPosition();
  EXPECT_NEAR(open.x, 1, 0.05f);
  EXPECT_NEAR(open.z, -2, 0.05f);
  EXPECT_TRUE(player.view->PlayerObjects.front()->ActiveSelf());

  // A wall 1 m behind the shoulder.
  platform::SceneObject& wall =
      testing_support::AddBox(player.world, "Wall", player.Position() + Vector3(0, 1.5f, -1.1f), {4, 4, 0.2f})
          .Object();
  player.world.Frames(2);
  const Vector3 pulled = player.camera->Transform().Position();
  EXPECT_NEAR(pulled.z, player.Position().z - 1.0f, 0.05f);

  player.view->SwithViewSide();
  player.world.Destroy(wall);
  player.world.Frames(30);
  EXPECT_NEAR(player.camera->Transform().LocalPosition().x, -1, 0.05f);
}

TEST(FPSController, ForwardInputClimbsTheLadderAndBackwardClimbsDown) {
  FirstPerson player({0, 0.02f, 0});
  player.Land();
  // A tower whose face is 0.9 m ahead, and the ladder's volume in front of it.
  testing_support::AddBox(player.world, "Tower", {0, 3, 1.2f}, {2, 6, 0.6f});
  platform::BoxCollider& volume = testing_support::AddBox(player.world, "Ladder", {0, 3, 0.2f}, {1, 6, 1});
  volume.IsTrigger = true;
  volume.RefreshShape();
  volume.Object().Add<Ladder>();
  const float ground = player.Position().y;
  player.Script().PressKey(KeyCode::W);
  player.world.Frames(60);
  EXPECT_GT(player.Position().y, ground + 0.4f);
  const float high = player.Position().y;
  player.Script().ReleaseKey(KeyCode::W);
  player.Script().PressKey(KeyCode::S);
  player.world.Frames(20);
  EXPECT_LT(player.Position().y, high);
}

}  // namespace
}  // namespace quellan
