#pragma once
// AICharacterControllerNav: the host-side brain of a zombie or animal that walks the navigation
// mesh, stepping AIUpdateRate times a second. On every peer so that other components find it;
// only the host runs it. No messages, no synchronised values.
#include <string>
#include <vector>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class AICharacterControllerNav : public platform::net::NetComponent {
  QUELLAN_COMPONENT(AICharacterControllerNav, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<AICharacterControllerNav>& t);

  std::vector<std::string> TargetTag{"Player"};
  float DistanceAttack = 2;
  float DistanceMoveTo = 20;
  float TurnSpeed = 10;
  bool BrutalMode = false;
  bool RushMode = false;
  float PatrolRange = 10;
  float AttackDelay = 0.5f;
  float IdleSoundDelay = 10;
  float AIUpdateRate = 8;
  float SyncDistance = 10;  // a player this near counts as seeing the character
};

}  // namespace quellan
