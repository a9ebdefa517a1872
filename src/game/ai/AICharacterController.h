#pragma once
// AICharacterController: the host-side brain of a zombie or animal without navigation mesh. On
// every peer so that other components find it; only the host runs it. No messages, no
// synchronised values. Designer-set: the target tags, distances, moods and timings below.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class AICharacterController : public platform::net::NetComponent {
  QUELLAN_COMPONENT(AICharacterController, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<AICharacterController>& t);

  std::vector<std::string> TargetTag{"Player"};
  float DistanceAttack = 2;
  float DistanceMoveTo = 20;
  float TurnSpeed = 10;
  bool BrutalMode = false;
  bool RushMode = false;
  float PatrolRange = 10;
  float AttackDelay = 0.5f;
  float IdleSoundDelay = 10;
  int32_t JumpRate = 20;  // tenths of a second
};

}  // namespace quellan
