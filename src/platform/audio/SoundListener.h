#pragma once
// SoundListener: where the World hears from, usually on the main camera. The first enabled one
// hears; more than one is reported once.
#include "platform/scene/Component.h"

namespace platform {

class SoundListener : public Component {
  QUELLAN_COMPONENT(SoundListener, Component)
  static void Describe(TypeInfo<SoundListener>& t);

  float Volume = 1;

  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace platform
