#pragma once
// The real Farmer template standing on flat ground in a headless World, played by this device, with
// a held-item stand-in under its camera rig that counts what the controls ask of it.
#include <string>

#include "game/characters/FPSItemControls.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"
#include "support/TestWorld.h"

namespace quellan {
class CharacterMotor;
class CharacterSystem;
class FPSCamera;
class FPSController;
class PlayerManager;
class PlayerView;
}  // namespace quellan

namespace platform {
class Camera;
class ScriptedInput;
}  // namespace platform

namespace character_testing {

class CountingHeldItem : public platform::Component, public quellan::FPSItemControls {
  QUELLAN_COMPONENT(CountingHeldItem, platform::Component)
  static void Describe(platform::TypeInfo<CountingHeldItem>&) {}

  int triggers = 0, releases = 0, triggers2 = 0, reloads = 0;
  std::string ammo = "12 / 30";
  void Trigger() override { ++triggers; }
  void OnTriggerRelease() override { ++releases; }
  void Trigger2() override { ++triggers2; }
  void OnTrigger2Release() override {}
  void Reload() override { ++reloads; }
  std::string Info() const override { return ammo; }
};

struct FirstPerson {
  testing_support::TestWorld world;
  quellan::PlayerManager* manager = nullptr;
  quellan::CharacterSystem* character = nullptr;
  quellan::CharacterMotor* motor = nullptr;
  quellan::FPSController* fps = nullptr;
  quellan::PlayerView* view = nullptr;
  quellan::FPSCamera* rig = nullptr;
  platform::Camera* camera = nullptr;
  CountingHeldItem* item = nullptr;

  explicit FirstPerson(platform::Vector3 feet = {0, 0.02f, 0});
  platform::ScriptedInput& Script();
  platform::Vector3 Position() const;
  // Steps until the character stands on the ground (a few frames after spawning).
  void Land();
};

}  // namespace character_testing
