/*
 * Records hover and press from pointer events and, each frame, writes one resulting tint into the
 * graphics of the same object, which multiply it in when they paint. The flags are updated even
 * while interaction is off, so the fitting tint returns as soon as it is allowed again. Polling
 * each frame also picks up changes in the canvas groups above without any notification.
 */
#include "platform/ui/widgets/Selectable.h"

#include "platform/scene/Registration.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/PointerEventData.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

QUELLAN_REGISTER(Selectable)

void Selectable::Describe(TypeInfo<Selectable>& t) {
  t.Field("Interactable", &Selectable::Interactable);
  t.Field("NormalColor", &Selectable::NormalColor);
  t.Field("HighlightedColor", &Selectable::HighlightedColor);
  t.Field("PressedColor", &Selectable::PressedColor);
  t.Field("DisabledColor", &Selectable::DisabledColor);
  t.Handler("OnPointerEnter", &Selectable::OnPointerEnter);
  t.Handler("OnPointerExit", &Selectable::OnPointerExit);
  t.Handler("OnPointerDown", &Selectable::OnPointerDown);
  t.Handler("OnPointerUp", &Selectable::OnPointerUp);
}

bool Selectable::IsInteractable() const {
  if (!Interactable || !IsActiveAndEnabled()) return false;
  return CanvasGroup::AllowsInteraction(Object());
}

void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button == 0) pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData& data) {
  // The release goes to the object that took the press even if the pointer has left it, so the
  // flag does not stay set.
  if (data.button == 0) pressed_ = false;
}

void Selectable::OnFrame() { ApplyTint(); }

void Selectable::ApplyTint() {
  // The order is the priority: disabled hides pressed, and pressed hides hovered.
  const platform::Color tint = !IsInteractable() ? DisabledColor
                               : pressed_        ? PressedColor
                               : hovered_        ? HighlightedColor
                                                 : NormalColor;
  for (UiGraphic* graphic : Object().GetAll<UiGraphic>()) graphic->StateTint = tint;
}

}  // namespace platform
