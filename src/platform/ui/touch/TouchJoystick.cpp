/*
 * Turns a drag on a disc into two virtual axes. Pressing and dragging both run Follow, which
 * stores the deflection in value_ and publishes it; release and disabling publish zero. Paint
 * places the knob from the same value_, so it shows what the input service was given.
 */
#include "platform/ui/touch/TouchJoystick.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/PointerEventData.h"
#include "platform/ui/widgets/RectTransform.h"

namespace platform {

QUELLAN_REGISTER(TouchJoystick)

void TouchJoystick::Describe(TypeInfo<TouchJoystick>& t) {
  t.Field("HorizontalAxis", &TouchJoystick::HorizontalAxis);
  t.Field("VerticalAxis", &TouchJoystick::VerticalAxis);
  t.Field("Radius", &TouchJoystick::Radius);
  t.Field("KnobColor", &TouchJoystick::KnobColor);
  t.Handler("OnPointerDown", &TouchJoystick::OnPointerDown);
  t.Handler("OnDrag", &TouchJoystick::OnDrag);
  t.Handler("OnPointerUp", &TouchJoystick::OnPointerUp);
}

TouchJoystick::TouchJoystick() { Color = {1, 1, 1, 0.25f}; }

void TouchJoystick::Follow(const PointerEventData& data) {
  const RectTransform* rect = Get<RectTransform>();
  Vector2 local;
  // Without a rectangle, a positive Radius to divide by, or a usable local point, the last value
  // stays in force.
  if (!rect || Radius <= 0 || !rect->ScreenPointToLocal(data.position, local)) return;
  const Rect r = rect->LocalRect();
  // With Radius 60, an offset of (30, 0) gives (0.5, 0) and (120, 0) is cut to (1, 0). The length
  // is limited rather than each axis, so a diagonal can't exceed full deflection.
  value_ = Vector2::ClampMagnitude((local - r.Center()) / Radius, 1);
  Publish();
}

void TouchJoystick::Publish() {
  Input& input = Input::Of(Object().OwnerWorld());
  input.SetVirtual(HorizontalAxis, value_.x);
  input.SetVirtual(VerticalAxis, value_.y);
}

void TouchJoystick::OnPointerDown(PointerEventData& data) { Follow(data); }
void TouchJoystick::OnDrag(PointerEventData& data) { Follow(data); }

void TouchJoystick::OnPointerUp(PointerEventData&) {
  value_ = Vector2::Zero();
  Publish();
}

void TouchJoystick::OnDisabled() {
  // A stick at rest publishes nothing, so disabling it doesn't overwrite the axes.
  if (value_ == Vector2::Zero()) return;
  value_ = Vector2::Zero();
  Publish();
}

void TouchJoystick::Paint(UiPaintContext& context) const {
  const Rect& r = context.rect;
  context.list.AddCircle(r, Tinted(Color, context.alpha));
  // The knob's diameter is 40% of the shorter side: 60 pixels for a disc of 200 by 150.
  const float knob = std::min(r.width, r.height) * 0.4f;
  const float reach = Radius * context.pixelsPerUnit;
  // GUI space runs down, the stick's value up.
  const Vector2 centre = r.Center() + Vector2(value_.x * reach, -value_.y * reach);
  context.list.AddCircle(Rect(centre.x - knob * 0.5f, centre.y - knob * 0.5f, knob, knob),
                         Tinted(KnobColor, context.alpha));
}

}  // namespace platform
