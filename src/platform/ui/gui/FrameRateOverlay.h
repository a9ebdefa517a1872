#pragma once
// FrameRateOverlay: an immediate-mode corner label with the frames per second averaged over the
// last half second, for developers and the benchmark's HUD.
#include "platform/scene/Component.h"

namespace platform {

class FrameRateOverlay : public Component {
  QUELLAN_COMPONENT(FrameRateOverlay, Component)
  static void Describe(TypeInfo<FrameRateOverlay>& t);

  float FontSize = 14;

  float FramesPerSecond() const { return shown_; }

  void OnFrame() override;
  void OnGui() override;

 private:
  int frames_ = 0;
  float elapsed_ = 0;
  float shown_ = 0;
};

}  // namespace platform
