#pragma once
// InputField: a one-line text the user edits. A press on it gives it the keyboard focus (and asks
// for the on-screen keyboard); typed text appends, Backspace removes a character, Return or a
// press elsewhere ends the edit. OnValueChanged runs on every change, OnEndEdit when the edit
// ends, both with the text as the value. ContentType: "Standard", "Password" (drawn as '*'),
// "IntegerNumber", "DecimalNumber" (other characters are refused).
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/widgets/UiCall.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

struct InputAction;
struct PointerEventData;

class InputField : public UiGraphic {
  QUELLAN_COMPONENT(InputField, UiGraphic)
  static void Describe(TypeInfo<InputField>& t);

  std::string Value;
  std::string Placeholder;
  std::string ContentType = "Standard";
  int CharacterLimit = 0;  // 0: none
  float FontSize = 14;
  platform::Color TextColor = {0.1f, 0.1f, 0.1f};
  platform::Color PlaceholderColor = {0.5f, 0.5f, 0.5f};
  bool Interactable = true;
  std::vector<UiCall> OnValueChanged;
  std::vector<UiCall> OnEndEdit;

  const std::string& GetText() const { return Value; }
  void SetText(const std::string& text);  // runs OnValueChanged when the text changes
  void SetTextWithoutNotify(const std::string& text) { Value = text; }
  void AddValueChangedListener(std::function<void(const std::string&)> listener);
  void AddEndEditListener(std::function<void(const std::string&)> listener);

  bool IsFocused() const;
  void Focus();
  void EndEdit();        // drops the focus and runs OnEndEdit
  void NotifyEndEdit();  // the UI calls it when the focus leaves this field

  // The text as drawn: masked for passwords.
  std::string DisplayText() const;

  void OnPointerDown(PointerEventData& data);
  void Paint(UiPaintContext& context) const override;
  void OnDisabled() override;

  // Called by the UI while focused, with each of the frame's key and text actions in order.
  void HandleAction(const InputAction& action);

 private:
  bool Accepts(const std::string& text, const std::string& added) const;
  void Changed();
  std::vector<std::function<void(const std::string&)>> valueListeners_, endListeners_;
};

}  // namespace platform
