#pragma once
// A flat floor with the level's AI registry, players that can be hurt, and a zombie-like character
// driven by either controller, all off the network (the World runs its own rules).
#include <string>

#include "game/ai/AIManager.h"
#include "game/characters/CharacterSystem.h"
#include "platform/math/Vector3.h"
#include "support/TestWorld.h"

namespace platform {
class SceneObject;
}

namespace ai_testing {

class AIWorld : public testing_support::TestWorld {
 public:
  AIWorld();

  quellan::AIManager& manager() { return *manager_; }
  // A "Player"-tagged object with health, standing at `at`.
  quellan::DamageManager& AddPlayer(const std::string& name, const platform::Vector3& at);
  // A character with a capsule, motor, counting hit finder and the controller T, standing at `at`.
  template <class T>
  T& AddHunter(const platform::Vector3& at);

 private:
  platform::SceneObject& AddCharacterBody(const platform::Vector3& at);
  quellan::AIManager* manager_ = nullptr;
};

template <class T>
T& AIWorld::AddHunter(const platform::Vector3& at) {
  return AddCharacterBody(at).Add<T>();
}

}  // namespace ai_testing
