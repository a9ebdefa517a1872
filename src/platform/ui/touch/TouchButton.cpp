/*
 * Turns presses on a disc into a virtual button of the input service. Press, release and disabling
 * all go through SetHeld, which keeps the flag that Paint reads in step with what the input
 * service was told.
 */
#include "platform/ui/touch/TouchButton.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace platform {

QUELLAN_REGISTER(TouchButton)

void TouchButton::Describe(TypeInfo<TouchButton>& t) {
  t.Field("ButtonName", &TouchButton::ButtonName);
  t.Field("Label", &TouchButton::Label);
  t.Field("FontSize", &TouchButton::FontSize);
  t.Field("PressedColor", &TouchButton::PressedColor);
  t.Handler("OnPointerDown", &TouchButton::OnPointerDown);
  t.Handler("OnPointerUp", &TouchButton::OnPointerUp);
}

TouchButton::TouchButton() { Color = {1, 1, 1, 0.3f}; }

void TouchButton::SetHeld(bool held) {
  held_ = held;
  Input::Of(Object().OwnerWorld()).SetVirtualHeld(ButtonName, held);
}

void TouchButton::OnPointerDown(PointerEventData&) { SetHeld(true); }
void TouchButton::OnPointerUp(PointerEventData&) { SetHeld(false); }

// A button disabled in mid-press would otherwise leave its virtual button held. One that isn't
// held sends nothing.
void TouchButton::OnDisabled() {
  if (held_) SetHeld(false);
}

void TouchButton::Paint(UiPaintContext& context) const {
  context.list.AddCircle(context.rect, Tinted(held_ ? PressedColor : Color, context.alpha));
  // The member Color hides the type of the same name here, hence the qualified name.
  platform::Color text = {1, 1, 1, 0.9f * context.alpha};
  context.list.AddText(context.rect, Label, FontSize * context.pixelsPerUnit, text, TextAnchor::MiddleCenter,
                       false);
}

}  // namespace platform
