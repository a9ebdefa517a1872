#pragma once
// ProgressBar: a bar filled from the left to Value (0..1) in FillColor over its Color background.
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

class ProgressBar : public UiGraphic {
  QUELLAN_COMPONENT(ProgressBar, UiGraphic)
  static void Describe(TypeInfo<ProgressBar>& t);

  ProgressBar();

  float Value = 0;
  platform::Color FillColor = {0.3f, 0.75f, 0.35f};

  void SetValue(float value);
  void Paint(UiPaintContext& context) const override;
};

}  // namespace platform
