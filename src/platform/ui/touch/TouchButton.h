#pragma once
// TouchButton: an on-screen button holding a virtual button ("Touch Fire1", "Fire2", "Fire3",
// "Submit", "Jump") while a finger or the pointer presses it; the press and the release read as
// GetButtonDown and GetButtonUp in that frame. Draws a disc with its label.
#include <string>

#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

struct PointerEventData;

class TouchButton : public UiGraphic {
  QUELLAN_COMPONENT(TouchButton, UiGraphic)
  static void Describe(TypeInfo<TouchButton>& t);

  TouchButton();

  std::string ButtonName = "Touch Fire1";
  std::string Label;
  float FontSize = 18;
  platform::Color PressedColor = {1, 1, 1, 0.6f};

  bool IsHeld() const { return held_; }

  void OnPointerDown(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnDisabled() override;
  void Paint(UiPaintContext& context) const override;

 private:
  void SetHeld(bool held);
  bool held_ = false;
};

}  // namespace platform
