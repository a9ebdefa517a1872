/*
 * Feeds drags to two virtual axes as scaled deltas. It keeps no deflection between events, so
 * unlike a stick it has nothing to return to zero on release.
 */
#include "platform/ui/touch/TouchLookArea.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace platform {

QUELLAN_REGISTER(TouchLookArea)

void TouchLookArea::Describe(TypeInfo<TouchLookArea>& t) {
  t.Field("HorizontalAxis", &TouchLookArea::HorizontalAxis);
  t.Field("VerticalAxis", &TouchLookArea::VerticalAxis);
  t.Field("Sensitivity", &TouchLookArea::Sensitivity);
  t.Handler("OnDrag", &TouchLookArea::OnDrag);
}

TouchLookArea::TouchLookArea() { Color = Color::Clear(); }

void TouchLookArea::OnDrag(PointerEventData& data) {
  Input& input = Input::Of(Object().OwnerWorld());
  // At the default Sensitivity of 0.1, a drag of 30 pixels passes on 3.
  input.AddVirtualDelta(HorizontalAxis, data.delta.x * Sensitivity);
  input.AddVirtualDelta(VerticalAxis, data.delta.y * Sensitivity);
}

}  // namespace platform
