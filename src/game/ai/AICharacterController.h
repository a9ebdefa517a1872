#pragma once
// AICharacterController: the host-side brain of a character that walks by its own motor, without
// the navigation mesh: it steers the character toward its goal point with MoveToPosition every
// host frame and jumps when something stands right in front of it. It thinks every frame while a
// player is near, FarThinkRate times a second otherwise. On every peer (idle sounds play
// everywhere); no messages, no synchronised values. Designer-set: the shared fields and JumpRate.
#include <cstdint>

#include "game/ai/AIControllerBase.h"

namespace quellan {

class AICharacterController : public AIControllerBase {
  QUELLAN_COMPONENT(AICharacterController, AIControllerBase)
  static void Describe(platform::net::NetTypeInfo<AICharacterController>& t);

  int32_t JumpRate = 20;  // the jump interval is a random whole number of tenths below this
  float jumpTemp = 0;
  float jumpTime = 0;

  void OnFirstRun() override;
  void OnFrame() override;

 private:
  void Think(CharacterSystem& body, float now, float elapsed) override;
  void JumpObstacle(CharacterSystem& body, float now);

  bool playerNear_ = true;  // thinks every frame until the first step says otherwise
};

}  // namespace quellan
