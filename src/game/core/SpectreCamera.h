#pragma once
// SpectreCamera: the camera that watches the local player's body after death. While looking at
// an object it follows it from PositionOffset and turns toward it; without a target it stays.
// The player manager switches it on while the playing character is dead.
// State: presentation only.
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Camera;
class SoundListener;
}  // namespace platform

namespace quellan {

class SpectreCamera : public platform::Component {
  QUELLAN_COMPONENT(SpectreCamera, platform::Component)
  static void Describe(platform::TypeInfo<SpectreCamera>& t);

  platform::Vector3 LookAtPosition;
  platform::Vector3 PositionOffset{0, 2, 3};
  platform::Ref<platform::SceneObject> LookAtObject;
  bool looking = false;
  platform::Ref<platform::Camera> camera;
  platform::Ref<platform::SoundListener> listener;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnFrame() override;

  void Active(bool active);
  void LookingAt(platform::Vector3 position) { LookAtPosition = position; }
  void LookingAtObject(platform::SceneObject* obj) { LookAtObject = obj; }
};

}  // namespace quellan
