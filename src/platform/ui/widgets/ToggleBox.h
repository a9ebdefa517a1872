#pragma once
// ToggleBox: the box of a Toggle, with the check drawn inside while the toggle (on this object or
// above) is on.
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

class ToggleBox : public UiGraphic {
  QUELLAN_COMPONENT(ToggleBox, UiGraphic)
  static void Describe(TypeInfo<ToggleBox>& t);

  platform::Color CheckColor = {0.15f, 0.15f, 0.15f};

  void Paint(UiPaintContext& context) const override;
};

}  // namespace platform
