#pragma once
// BodyStatePreset: speed and camera limits of one body state (standing, crouching, lying), indexed
// by the character's MovementIndex.
#include "platform/scene/ValueType.h"

namespace quellan {

struct BodyStatePreset {
  float MoveSpeed = 0.7f;
  float MoveSpeedMax = 1.5f;
  float FPSCameraMinY = -90;
  float FPSCameraMaxY = 90;
  float UpperChestOffset = -90;  // added to the camera pitch before it bends the upper body

  static void Describe(platform::RecordInfo<BodyStatePreset>& r) {
    r.Field("MoveSpeed", &BodyStatePreset::MoveSpeed);
    r.Field("MoveSpeedMax", &BodyStatePreset::MoveSpeedMax);
    r.Field("FPSCameraMinY", &BodyStatePreset::FPSCameraMinY);
    r.Field("FPSCameraMaxY", &BodyStatePreset::FPSCameraMaxY);
    r.Field("UpperChestOffset", &BodyStatePreset::UpperChestOffset);
  }
};

}  // namespace quellan
