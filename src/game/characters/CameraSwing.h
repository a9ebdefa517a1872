#pragma once
// CameraSwing: rocks its object back and forth, Speed x sin(game time) degrees per frame.
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CameraSwing : public platform::Component {
  QUELLAN_COMPONENT(CameraSwing, platform::Component)
  static void Describe(platform::TypeInfo<CameraSwing>& t);

  platform::Vector3 Speed{0, 0.01f, 0};

  void OnFrame() override;
};

}  // namespace quellan
