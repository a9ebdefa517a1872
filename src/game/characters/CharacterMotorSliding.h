#pragma once
// CharacterMotorSliding: how a character slides down ground steeper than its capsule's slope limit.
#include "platform/scene/ValueType.h"

namespace quellan {

struct CharacterMotorSliding {
  bool enabled = true;
  float slidingSpeed = 15;
  float sidewaysControl = 1.0f;  // share of input across the fall line
  float speedControl = 0.4f;     // share of input along the fall line

  static void Describe(platform::RecordInfo<CharacterMotorSliding>& r) {
    r.Field("enabled", &CharacterMotorSliding::enabled);
    r.Field("slidingSpeed", &CharacterMotorSliding::slidingSpeed);
    r.Field("sidewaysControl", &CharacterMotorSliding::sidewaysControl);
    r.Field("speedControl", &CharacterMotorSliding::speedControl);
  }
};

}  // namespace quellan
