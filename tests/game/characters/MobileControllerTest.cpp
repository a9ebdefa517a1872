// The touch front-end: the on-screen stick walks, the look area turns, the buttons fire and reload,
// the keyboard front-end is switched off, and the controls hide without a playing character.
#include <gtest/gtest.h>

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSController.h"
#include "game/characters/FPSInputController.h"
#include "game/characters/FirstPersonFixture.h"
#include "game/characters/MobileController.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerManager.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Presentation.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/widgets/UiSystem.h"

namespace quellan {
namespace {

TEST(MobileController, TouchControlsDriveTheCharacterInsteadOfTheKeyboard) {
  character_testing::FirstPerson player;
  platform::AttachPresentation(player.world, {});
  platform::SceneObject& panel =
      *player.world.Instantiate("ui/mobile_controls", {}, platform::Quaternion::Identity());
  player.world.Frames(2);
  player.Land();
  auto& ui = platform::UiSystem::Of(player.world);
  auto center = [&](const char* name) { return ui.ScreenCenterOf(panel.Transform().Find(name)->Object()); };

  EXPECT_TRUE(MouseLock::IsMobile());
  EXPECT_FALSE(MouseLock::MouseLocked());
  EXPECT_FALSE(player.character->Object().Get<FPSInputController>()->Enabled());

  // The stick pushed fully up for a second walks forward.
  const platform::Vector3 start = player.Position();
  const platform::Vector2 stick = center("Joystick");
  player.Script().TouchDown(0, stick);
  player.Script().NextFrame();
  player.Script().TouchMove(0, stick + platform::Vector2(0, 70));
  player.world.Frames(50);
  player.Script().TouchUp(0, stick + platform::Vector2(0, 70));
  player.world.Frames(20);
  EXPECT_GT(player.Position().z - start.z, 3);

  // A drag over the look area turns; the buttons fire and reload.
  const platform::Vector2 look = center("Look");
  player.Script().Drag(look, look + platform::Vector2(100, 0), 5);
  player.world.Frames(8);
  EXPECT_GT(player.fps->rotationX, 5);
  player.Script().TouchDown(1, center("Fire"));
  player.world.Frames(2);
  player.Script().TouchUp(1, center("Fire"));
  player.Script().TouchDown(2, center("Reload"));
  player.world.Frames(2);
  player.Script().TouchUp(2, center("Reload"));
  player.world.Frames(2);
  EXPECT_GE(player.item->triggers, 1);
  EXPECT_EQ(player.item->reloads, 1);

  // Without a playing character the controls hide.
  player.world.Destroy(player.character->Object());
  player.world.Frames(2);
  EXPECT_FALSE(panel.Transform().Find("Joystick")->Object().ActiveSelf());
}

}  // namespace
}  // namespace quellan
