/*
 * Maps a pointer position to a value and the value back to a fill and handle along the same
 * left-to-right span. Press and drag share SetFromPointer, which ends in SetValue, where clamping,
 * rounding and notification happen. Writing the Value field directly changes the drawing but
 * notifies nobody.
 */
#include "platform/ui/widgets/Slider.h"

#include <cmath>

#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/PointerEventData.h"
#include "platform/ui/widgets/RectTransform.h"

namespace platform {

QUELLAN_REGISTER(Slider)

void Slider::Describe(TypeInfo<Slider>& t) {
  t.Field("Min", &Slider::Min);
  t.Field("Max", &Slider::Max);
  t.Field("Value", &Slider::Value);
  t.Field("WholeNumbers", &Slider::WholeNumbers);
  t.Field("Interactable", &Slider::Interactable);
  t.Field("FillColor", &Slider::FillColor);
  t.Field("HandleColor", &Slider::HandleColor);
  t.Field("OnValueChanged", &Slider::OnValueChanged);
  t.Handler("OnPointerDown", &Slider::OnPointerDown);
  t.Handler("OnDrag", &Slider::OnDrag);
  t.Method("SetValue", &Slider::SetValue);
}

void Slider::SetValue(float value) {
  // Min may be larger than Max, which reverses the slider; the clamp still needs its bounds in
  // order.
  const float low = std::fmin(Min, Max), high = std::fmax(Min, Max);
  value = Mathf::Clamp(value, low, high);
  if (WholeNumbers) value = std::round(value);
  // Repeated drag events that land on the same value stop here: with whole numbers, moving from
  // 2.1 to 2.4 stays at 2.
  if (value == Value) return;
  // Stored before the calls run, so they read the new value, and setting the same value from
  // inside one returns at once.
  Value = value;
  const std::string text = FormatFloat(value);
  // Both lists are copied because a call may add or remove entries, which would invalidate the
  // loops.
  const auto calls = OnValueChanged;
  const auto listeners = listeners_;
  for (const auto& call : calls) call.Invoke(Object(), &text);
  for (const auto& listener : listeners) listener(value);
}

float Slider::NormalizedValue() const { return Max != Min ? Mathf::InverseLerp(Min, Max, Value) : 0.0f; }

void Slider::SetFromPointer(const PointerEventData& data) {
  if (!Interactable || !CanvasGroup::AllowsInteraction(Object())) return;
  const RectTransform* rect = Get<RectTransform>();
  Vector2 local;
  if (!rect || !rect->ScreenPointToLocal(data.position, local)) return;
  const Rect r = rect->LocalRect();
  if (r.width <= 0) return;
  // Local x counts from the pivot, so the left edge is subtracted first: in a rectangle from -100
  // to 100, x 50 gives 0.75, and with bounds 0 and 10 the value 7.5.
  SetValue(Mathf::LerpUnclamped(Min, Max, Mathf::Clamp01((local.x - r.x) / r.width)));
}

void Slider::OnPointerDown(PointerEventData& data) { SetFromPointer(data); }
void Slider::OnDrag(PointerEventData& data) { SetFromPointer(data); }

void Slider::Paint(UiPaintContext& context) const {
  const Rect& r = context.rect;
  const Rect track(r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f);
  context.list.AddRect(track, Tinted(Color, context.alpha));
  const float t = NormalizedValue();
  context.list.AddRect(Rect(track.x, track.y, track.width * t, track.height),
                       Tinted(FillColor, context.alpha));
  const float handle = r.height;
  // The handle is centred on the value, so at either end half of it reaches beyond the rectangle.
  context.list.AddCircle(Rect(r.x + r.width * t - handle * 0.5f, r.y, handle, handle),
                         Tinted(HandleColor, context.alpha));
}

}  // namespace platform
