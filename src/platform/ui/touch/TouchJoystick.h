#pragma once
// TouchJoystick: an on-screen stick. A finger pressed on it and dragged sets the virtual axes
// (default "Horizontal" and "Vertical") to its offset from the centre over Radius, at most 1 long;
// lifting it returns them to 0. Draws a ring and a knob.
#include <string>

#include "platform/math/Vector2.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

struct PointerEventData;

class TouchJoystick : public UiGraphic {
  QUELLAN_COMPONENT(TouchJoystick, UiGraphic)
  static void Describe(TypeInfo<TouchJoystick>& t);

  TouchJoystick();

  std::string HorizontalAxis = "Horizontal";
  std::string VerticalAxis = "Vertical";
  float Radius = 60;  // canvas units of full deflection
  platform::Color KnobColor = {1, 1, 1, 0.7f};

  Vector2 Value() const { return value_; }

  void OnPointerDown(PointerEventData& data);
  void OnDrag(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnDisabled() override;
  void Paint(UiPaintContext& context) const override;

 private:
  void Follow(const PointerEventData& data);
  void Publish();
  Vector2 value_;
};

}  // namespace platform
