#pragma once
// Selectable: the base of widgets the pointer presses (Button, Toggle): interactable state, the
// hover and press tints it gives the graphics of its object, and the canvas-group check.
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace platform {

struct PointerEventData;

class Selectable : public Component {
  QUELLAN_COMPONENT(Selectable, Component)
  static void Describe(TypeInfo<Selectable>& t);

  bool Interactable = true;
  platform::Color NormalColor = platform::Color::White();
  platform::Color HighlightedColor = {0.96f, 0.96f, 0.96f};
  platform::Color PressedColor = {0.78f, 0.78f, 0.78f};
  platform::Color DisabledColor = {0.78f, 0.78f, 0.78f, 0.5f};

  // Interactable here and in every canvas group above.
  bool IsInteractable() const;
  bool IsHovered() const { return hovered_; }
  bool IsPressed() const { return pressed_; }

  void OnPointerEnter(PointerEventData& data);
  void OnPointerExit(PointerEventData& data);
  void OnPointerDown(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnFrame() override;

 protected:
  void ApplyTint();

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace platform
