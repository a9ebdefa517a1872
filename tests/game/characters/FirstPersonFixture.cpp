/*
 * Builds a headless world with a floor, registers the game and player managers in the hub, then
 * spawns the farmer and caches pointers to its parts for tests to drive and inspect. Script feeds
 * input to that same world, and Land steps it until the motor reports ground contact.
 */
#include "game/characters/FirstPersonFixture.h"

#include <filesystem>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerManager.h"
#include "game/core/PlayerView.h"
#include "game/core/Quellan.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace character_testing {

QUELLAN_REGISTER(CountingHeldItem)

FirstPerson::FirstPerson(platform::Vector3 feet)
    : world(std::filesystem::path(QUELLAN_SOURCE_DIR) / "content") {
  testing_support::AddFloor(world);
  auto& hub = quellan::Quellan::Of(world);
  // Both managers are in the hub before the farmer exists, so nothing it runs while spawning can
  // find those pointers unset.
  hub.gameManager = &world.CreateObject("Game").Add<quellan::GameManager>();
  manager = &world.CreateObject("PlayerManager").Add<quellan::PlayerManager>();
  hub.playerManager = manager;

  platform::SceneObject* farmer =
      world.Instantiate("characters/Farmer", feet, platform::Quaternion::Identity());
  character = farmer->Get<quellan::CharacterSystem>();
  character->NetID = 1;  // a player's, so this device (user id "" like the game manager's) plays it
  motor = farmer->Get<quellan::CharacterMotor>();
  fps = farmer->Get<quellan::FPSController>();
  view = farmer->Get<quellan::PlayerView>();
  // Each lookup goes through the previous one, from view to rig to camera, and the held item needs
  // the rig as its parent.
  rig = view->FPSCamera.Get();
  camera = rig->MainCamera.Get();
  platform::SceneObject& held = world.CreateObject("HeldItem", &rig->FPSItemView->Transform());
  item = &held.Add<CountingHeldItem>();
  // These frames do not promise a landing, so tests that need ground contact call Land first.
  world.Frames(2);
}

platform::ScriptedInput& FirstPerson::Script() { return platform::Input::Of(world).Script(); }

platform::Vector3 FirstPerson::Position() const { return character->Transform().Position(); }

void FirstPerson::Land() {
  world.StepUntil([this] { return motor->IsGrounded(); }, 100);
}

}  // namespace character_testing
