#pragma once
// CharacterMotorJumping: jump settings (designer-set) and the state of the current jump.
#include "platform/math/Vector3.h"
#include "platform/scene/ValueType.h"

namespace quellan {

struct CharacterMotorJumping {
  bool enabled = true;
  float baseHeight = 1.6f;   // reached with a tap
  float extraHeight = 1.6f;  // added while the button stays held
  float perpAmount = 2.0f;   // how much the jump leans toward the ground normal
  float steepPerpAmount = 1.5f;

  bool jumping = false;
  bool holdingJumpButton = false;
  float lastStartTime = 0;
  float lastButtonDownTime = -100;  // -100: not pressed
  platform::Vector3 jumpDir = platform::Vector3::Up();

  static void Describe(platform::RecordInfo<CharacterMotorJumping>& r) {
    r.Field("enabled", &CharacterMotorJumping::enabled);
    r.Field("baseHeight", &CharacterMotorJumping::baseHeight);
    r.Field("extraHeight", &CharacterMotorJumping::extraHeight);
    r.Field("perpAmount", &CharacterMotorJumping::perpAmount);
    r.Field("steepPerpAmount", &CharacterMotorJumping::steepPerpAmount);
  }
};

}  // namespace quellan
