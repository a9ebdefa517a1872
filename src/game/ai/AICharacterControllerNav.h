#pragma once
// AICharacterControllerNav: the host-side brain of a character that walks the navigation mesh.
// AIUpdateRate times a second while a player is near (FarThinkRate otherwise) it chooses a goal
// point and hands it to the NavigationAgent on its object, which finds the path and moves the body
// on the host; every other peer follows the character's synchronised pose, so the agent runs on
// the host only (the template keeps it disabled; the host enables it). Within reach the agent
// stands and the character swings at its cadence; out of reach the agent walks again.
// On every peer (idle sounds play everywhere); no messages, no synchronised values.
// While no player is near, it thinks, steps its agent and lets the motor probe the ground
// FarThinkRate times a second.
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
  void PaceMotor(CharacterSystem& body, float now);

  bool playerNear_ = true;
  bool inReach_ = false;
  float motorAt_ = -1000;  // when the ground probe last ran while nobody was near
};

}  // namespace quellan
