/*
 * Adds a two-state value to the hover, press and tint behaviour it inherits, notifying only on a
 * real change.
 */
#include "platform/ui/widgets/Toggle.h"

#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace platform {

QUELLAN_REGISTER(Toggle)

void Toggle::Describe(TypeInfo<Toggle>& t) {
  t.Field("IsOn", &Toggle::IsOn);
  t.Field("OnValueChanged", &Toggle::OnValueChanged);
  t.Handler("OnPointerClick", &Toggle::OnPointerClick);
  t.Method("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOn(bool on) {
  if (on == IsOn) return;
  // Set first, so the calls below read the new state.
  IsOn = on;
  const std::string value = FormatBool(on);
  // Copies, because a call may alter either list during the loops.
  const auto calls = OnValueChanged;
  const auto listeners = listeners_;
  for (const auto& call : calls) call.Invoke(Object(), &value);
  for (const auto& listener : listeners) listener(on);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  // Clicks are delivered whether or not interaction is allowed, so it is checked here.
  if (data.button == 0 && IsInteractable()) SetIsOn(!IsOn);
}

}  // namespace platform
