#pragma once
// CharacterMotorMovingPlatform: riding whatever the character stands on, and what of the platform's
// motion a jump or a fall keeps.
#include <cstdint>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "platform/scene/ValueType.h"

namespace platform {
class SceneObject;
}

namespace quellan {

enum class MovementTransferOnJump : int32_t {
  None = 0,
  InitTransfer = 1,
  PermaTransfer = 2,
  PermaLocked = 3
};

struct CharacterMotorMovingPlatform {
  bool enabled = true;
  MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;

  platform::Ref<platform::SceneObject> hitPlatform;     // ground touched by the last move
  platform::Ref<platform::SceneObject> activePlatform;  // ground being ridden
  platform::Vector3 activeLocalPoint;
  platform::Vector3 activeGlobalPoint;
  platform::Quaternion activeLocalRotation;
  platform::Quaternion activeGlobalRotation;
  platform::Matrix4x4 lastMatrix;  // the platform's local-to-world at the last physics step
  platform::Vector3 platformVelocity;
  bool newPlatform = false;

  static void Describe(platform::RecordInfo<CharacterMotorMovingPlatform>& r) {
    r.Field("enabled", &CharacterMotorMovingPlatform::enabled);
    r.Field("movementTransfer", &CharacterMotorMovingPlatform::movementTransfer);
  }
};

}  // namespace quellan
