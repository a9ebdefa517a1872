#pragma once
// Button: a click (pointer pressed and released over it without a drag, left button) runs its
// OnClick calls in order, then the code listeners. It needs a graphic (an Image) on its object or
// below to be hit.
#include <functional>
#include <vector>

#include "platform/ui/widgets/Selectable.h"
#include "platform/ui/widgets/UiCall.h"

namespace platform {

class Button : public Selectable {
  QUELLAN_COMPONENT(Button, Selectable)
  static void Describe(TypeInfo<Button>& t);

  std::vector<UiCall> OnClick;

  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // As a click would, when interactable.
  void Click();

  void OnPointerClick(PointerEventData& data);

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace platform
