#pragma once
// MotorPreset: the capsule shape and first-person camera offset of one body state (standing,
// crouching, lying), indexed by the motor's MovementIndex.
#include "platform/math/Vector3.h"
#include "platform/scene/ValueType.h"

namespace quellan {

struct MotorPreset {
  platform::Vector3 Center{0, 0.9f, 0};
  float Height = 1.8f;
  float Redius = 0.3f;
  platform::Vector3 FPSCamOffset{0, 1.5f, 0};

  static void Describe(platform::RecordInfo<MotorPreset>& r) {
    r.Field("Center", &MotorPreset::Center);
    r.Field("Height", &MotorPreset::Height);
    r.Field("Redius", &MotorPreset::Redius);
    r.Field("FPSCamOffset", &MotorPreset::FPSCamOffset);
  }
};

}  // namespace quellan
