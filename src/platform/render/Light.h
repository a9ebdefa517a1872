#pragma once
// Light: the directional light (the sun). It shines along its object's forward; the renderer uses
// the first enabled one.
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace platform {

class Light : public Component {
  QUELLAN_COMPONENT(Light, Component)
  static void Describe(TypeInfo<Light>& t);

  platform::Color Color = platform::Color::White();
  float Intensity = 1;

  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace platform
