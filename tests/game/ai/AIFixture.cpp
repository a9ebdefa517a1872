/*
 * Builds the scene the AI tests run in: the constructor lays the floor and registers the AI
 * manager, then tests add players and hunters. A hunter's body is completed here before the
 * header's template adds its controller, so the controller joins an object that already has its
 * motor, hit finder and character.
 */
#include "game/ai/AIFixture.h"

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterTestParts.h"
#include "game/core/Quellan.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/SceneObject.h"

namespace ai_testing {

AIWorld::AIWorld() {
  auto& floor = CreateObject("Floor");
  floor.SetLayer(8);
  // The box is 1 high, so a centre at -0.5 puts its top at y = 0.
  floor.Transform().SetPosition({0, -0.5f, 0});
  auto& box = floor.Add<platform::BoxCollider>();
  box.Size = {200, 1, 200};
  box.RefreshShape();
  manager_ = &CreateObject("AIManager").Add<quellan::AIManager>();
  quellan::Quellan::Of(*this).aiManager = manager_;
}

quellan::DamageManager& AIWorld::AddPlayer(const std::string& name, const platform::Vector3& at) {
  auto& player = CreateObject(name);
  player.SetTag("Player");
  player.Transform().SetPosition(at);
  return player.Add<quellan::DamageManager>();
}

platform::SceneObject& AIWorld::AddCharacterBody(const platform::Vector3& at) {
  auto& body = CreateObject("Zombie");
  body.SetTag("Enemy");
  body.Transform().SetPosition(at);
  auto& capsule = body.Add<platform::CharacterController>();
  // Half of the 1.8 height, so the capsule's bottom is at the object's position.
  capsule.Center = {0, 0.9f, 0};
  capsule.Height = 1.8f;
  capsule.Radius = 0.3f;
  body.Add<quellan::CharacterMotor>();
  body.Add<character_testing::CountingHitFinder>();
  auto& character = body.Add<quellan::CharacterSystem>();
  character.PrimaryWeaponDistance = 1.5f;
  return body;
}

}  // namespace ai_testing
