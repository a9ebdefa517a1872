#pragma once
// AICharacterControllerNav: the host-side brain of a character that walks the navigation mesh.
// AIUpdateRate times a second while a player is near (FarThinkRate otherwise) it chooses a goal
// point and hands it to the NavigationAgent on its object, which finds the path and moves the body
// on the host; every other peer follows the character's synchronised pose, so the agent runs on
// the host only (the template keeps it disabled; the host enables it). Within reach the agent
// stands and the character swings at its cadence; out of reach the agent walks again.
// On every peer (idle sounds play everywhere); no messages, no synchronised values.
// Designer-set: the shared fields and AIUpdateRate.
#include "game/ai/AIControllerBase.h"
#include "platform/scene/Ref.h"

namespace platform {
class NavigationAgent;
}

namespace quellan {

class AICharacterControllerNav : public AIControllerBase {
  QUELLAN_COMPONENT(AICharacterControllerNav, AIControllerBase)
  static void Describe(platform::net::NetTypeInfo<AICharacterControllerNav>& t);

  float AIUpdateRate = 8;
  platform::Ref<platform::NavigationAgent> navAgent;
  float timeTmp = 0;  // time of the last AI step

  void OnFirstRun() override;
  void OnFrame() override;

 private:
  void Think(CharacterSystem& body, float now, float elapsed) override;
  void Steer(CharacterSystem& body);
  void FollowGround(CharacterSystem& body, platform::NavigationAgent& agent);

  bool playerNear_ = true;
  bool inReach_ = false;
};

}  // namespace quellan
