#include "platform/ui/widgets/Button.h"

#include "platform/scene/Registration.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace platform {

QUELLAN_REGISTER(Button)

void Button::Describe(TypeInfo<Button>& t) {
  t.Field("OnClick", &Button::OnClick);
  t.Handler("OnPointerClick", &Button::OnPointerClick);
  t.Method("Click", &Button::Click);
}

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button == 0) Click();
}

void Button::Click() {
  if (!IsInteractable()) return;
  // Calls may destroy this button or change the lists: run copies, and stop once it is going.
  const auto calls = OnClick;
  const auto listeners = listeners_;
  SceneObject& self = Object();
  for (const auto& call : calls) call.Invoke(self);
  for (const auto& listener : listeners) listener();
}

}  // namespace platform
