#pragma once
// Toggle: a check box; a click flips IsOn and runs OnValueChanged with "True" or "False" as the
// value, then the code listeners. A ToggleBox draws it; a label is a Text child.
#include <functional>
#include <vector>

#include "platform/ui/widgets/Selectable.h"
#include "platform/ui/widgets/UiCall.h"

namespace platform {

class Toggle : public Selectable {
  QUELLAN_COMPONENT(Toggle, Selectable)
  static void Describe(TypeInfo<Toggle>& t);

  bool IsOn = false;
  std::vector<UiCall> OnValueChanged;

  void SetIsOn(bool on);  // runs the calls when the value changes
  void SetIsOnWithoutNotify(bool on) { IsOn = on; }
  void AddListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }

  void OnPointerClick(PointerEventData& data);

 private:
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace platform
