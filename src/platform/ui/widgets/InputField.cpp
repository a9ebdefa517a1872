/*
 * Edits one line of UTF-8 text at its end, while UiSystem holds the focus. A press asks for the
 * focus, HandleAction turns keys and text into edits of Value, and Changed then passes the new
 * text to the calls and listeners. EndEdit just gives up the focus; the end-of-edit callbacks run
 * from NotifyEndEdit.
 */
#include "platform/ui/widgets/InputField.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/input/InputAction.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/PointerEventData.h"
#include "platform/ui/widgets/UiSystem.h"

namespace platform {

QUELLAN_REGISTER(InputField)

namespace {

size_t CodePoints(const std::string& text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts as one.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Pops bytes until a lead byte has gone: for "€" (E2 82 AC) that is AC, 82, then E2. Removing just
// one byte would leave broken UTF-8.
void RemoveLastCodePoint(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

}  // namespace

void InputField::Describe(TypeInfo<InputField>& t) {
  // The key in data is "Text", although the member is Value.
  t.Field("Text", &InputField::Value);
  t.Field("Placeholder", &InputField::Placeholder);
  t.Field("ContentType", &InputField::ContentType);
  t.Field("CharacterLimit", &InputField::CharacterLimit);
  t.Field("FontSize", &InputField::FontSize);
  t.Field("TextColor", &InputField::TextColor);
  t.Field("PlaceholderColor", &InputField::PlaceholderColor);
  t.Field("Interactable", &InputField::Interactable);
  t.Field("OnValueChanged", &InputField::OnValueChanged);
  t.Field("OnEndEdit", &InputField::OnEndEdit);
  t.Handler("OnPointerDown", &InputField::OnPointerDown);
  t.Method("SetText", &InputField::SetText);
  t.Method("GetText", &InputField::GetText);
}

void InputField::SetText(const std::string& text) {
  // Besides saving work, this ends the recursion when a change callback sets the same text again.
  if (text == Value) return;
  Value = text;
  Changed();
}

void InputField::AddValueChangedListener(std::function<void(const std::string&)> listener) {
  valueListeners_.push_back(std::move(listener));
}

void InputField::AddEndEditListener(std::function<void(const std::string&)> listener) {
  endListeners_.push_back(std::move(listener));
}

void InputField::Changed() {
  // Callbacks may edit the text or add listeners, so this round runs on copies, and each callback
  // gets the same text even if an earlier one changed Value.
  const std::string text = Value;
  const auto calls = OnValueChanged;
  const auto listeners = valueListeners_;
  for (const auto& call : calls) call.Invoke(Object(), &text);
  for (const auto& listener : listeners) listener(text);
}

bool InputField::IsFocused() const {
  // Asking about focus doesn't create the UI service; without one, no field is focused.
  auto* ui = Object().OwnerWorld().FindService<UiSystem>();
  return ui && ui->Focused() == this;
}

void InputField::Focus() {
  if (!Interactable || !IsActiveAndEnabled() || !CanvasGroup::AllowsInteraction(Object())) return;
  UiSystem::Of(Object().OwnerWorld()).SetFocus(this);
}

void InputField::EndEdit() {
  // The focus may belong to another field, which must not lose it through this call.
  if (!IsFocused()) return;
  UiSystem::Of(Object().OwnerWorld()).SetFocus(nullptr);
}

void InputField::NotifyEndEdit() {
  const std::string text = Value;
  const auto calls = OnEndEdit;
  const auto listeners = endListeners_;
  for (const auto& call : calls) call.Invoke(Object(), &text);
  for (const auto& listener : listeners) listener(text);
}

void InputField::OnPointerDown(PointerEventData&) { Focus(); }

void InputField::OnDisabled() {
  if (auto* ui = Object().OwnerWorld().FindService<UiSystem>(); ui && ui->Focused() == this)
    ui->SetFocus(nullptr);
}

bool InputField::Accepts(const std::string& text, const std::string& added) const {
  // An addition is taken whole or not at all: with a limit of 5, "abc" plus "def" makes 6 and is
  // refused, not cut to fit. SetText doesn't pass through this check.
  if (CharacterLimit > 0 && CodePoints(text) + CodePoints(added) > static_cast<size_t>(CharacterLimit))
    return false;
  if (ContentType == "IntegerNumber" || ContentType == "DecimalNumber") {
    bool point = text.find('.') != std::string::npos;
    for (size_t i = 0; i < added.size(); ++i) {
      const char c = added[i];
      // A minus sign counts only as the first character of an empty field: "-5" is accepted there,
      // but "-" after "5" is not.
      const bool first = text.empty() && i == 0;
      if (c >= '0' && c <= '9') continue;
      if (c == '-' && first) continue;
      // The flag covers the existing text and the addition together, so "." after "1.5" is
      // refused, and so is "1.2.3" in one go.
      if (c == '.' && ContentType == "DecimalNumber" && !point) {
        point = true;
        continue;
      }
      return false;
    }
  }
  return true;
}

void InputField::HandleAction(const InputAction& action) {
  const bool key = action.kind == InputActionKind::KeyDown || action.kind == InputActionKind::KeyRepeat;
  // Backspace in an empty field changes nothing, so no change is announced.
  if (key && action.key == KeyCode::Backspace && !Value.empty()) {
    RemoveLastCodePoint(Value);
    Changed();
  } else if (key && (action.key == KeyCode::Return || action.key == KeyCode::KeypadEnter ||
                     action.key == KeyCode::Escape)) {
    // Escape ends the edit just as Return does; the typed text is kept, not rolled back.
    EndEdit();
  } else if (action.kind == InputActionKind::Text) {
    // Control characters come as keys, not as text.
    std::string typed;
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and be dropped as control characters.
    for (char c : action.text)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) typed += c;
    if (!typed.empty() && Accepts(Value, typed)) {
      Value += typed;
      Changed();
    }
  }
}

std::string InputField::DisplayText() const {
  if (ContentType != "Password") return Value;
  // One star for each code point, not each byte, so "né" shows two stars although it takes three
  // bytes.
  return std::string(CodePoints(Value), '*');
}

void InputField::Paint(UiPaintContext& context) const {
  context.list.AddRect(context.rect, Tinted(Color, context.alpha));
  const float pad = 4 * context.pixelsPerUnit;
  const Rect inner(context.rect.x + pad, context.rect.y, context.rect.width - 2 * pad, context.rect.height);
  const bool focused = IsFocused();
  const std::string shown = DisplayText();
  platform::Color textColor = shown.empty() ? PlaceholderColor : TextColor;
  textColor.a *= context.alpha;
  // The caret blinks twice a second at the end of the text.
  const bool caret = focused && std::fmod(context.time, 1.0f) < 0.5f;
  // The placeholder gives way as soon as the field has focus, leaving an empty line with the
  // blinking caret.
  const std::string line = (shown.empty() && !focused ? Placeholder : shown) + (caret ? "|" : "");
  context.list.AddText(inner, line, FontSize * context.pixelsPerUnit, textColor, TextAnchor::MiddleLeft,
                       false);
}

}  // namespace platform
