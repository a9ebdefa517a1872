#pragma once
// TouchLookArea: a region (usually the right half of the screen, invisible) where dragging a
// finger looks around: each frame's drag, in pixels times Sensitivity, is the virtual "Touch X" and
// "Touch Y" for that frame.
#include <string>

#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

struct PointerEventData;

class TouchLookArea : public UiGraphic {
  QUELLAN_COMPONENT(TouchLookArea, UiGraphic)
  static void Describe(TypeInfo<TouchLookArea>& t);

  TouchLookArea();

  std::string HorizontalAxis = "Touch X";
  std::string VerticalAxis = "Touch Y";
  float Sensitivity = 0.1f;

  void OnDrag(PointerEventData& data);
};

}  // namespace platform
