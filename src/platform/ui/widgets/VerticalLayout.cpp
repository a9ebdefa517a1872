/*
 * Stacks the child rectangles by walking the children in order with a running distance y, measured
 * down from this rectangle's top edge. Apply rewrites each child's anchors, pivot and position
 * from y, then adds the child's height, so the child order sets the stacking order.
 */
#include "platform/ui/widgets/VerticalLayout.h"

#include "platform/scene/Registration.h"
#include "platform/ui/widgets/RectTransform.h"

namespace platform {

QUELLAN_REGISTER(VerticalLayout)

void VerticalLayout::Describe(TypeInfo<VerticalLayout>& t) {
  t.Field("Spacing", &VerticalLayout::Spacing);
  t.Field("PaddingLeft", &VerticalLayout::PaddingLeft);
  t.Field("PaddingRight", &VerticalLayout::PaddingRight);
  t.Field("PaddingTop", &VerticalLayout::PaddingTop);
  t.Field("PaddingBottom", &VerticalLayout::PaddingBottom);
  t.Field("ChildControlWidth", &VerticalLayout::ChildControlWidth);
  t.Field("FitHeight", &VerticalLayout::FitHeight);
}

void VerticalLayout::Apply() {
  float y = PaddingTop;
  bool first = true;
  for (platform::Transform* child : Transform().Children()) {
    if (!child->Object().ActiveSelf()) continue;
    RectTransform* rect = child->Object().Get<RectTransform>();
    if (!rect) continue;
    if (!first) y += Spacing;
    first = false;
    // A child stretched vertically keeps the height it has now.
    const float height = rect->AnchorMin.y == rect->AnchorMax.y ? rect->SizeDelta.y : rect->Size().y;
    // The height is read before this, because the test above compares the two anchors that this
    // line makes equal.
    rect->AnchorMin.y = rect->AnchorMax.y = 1;
    rect->Pivot.y = 1;
    if (ChildControlWidth) {
      rect->AnchorMin.x = 0;
      rect->AnchorMax.x = 1;
      rect->Pivot.x = 0.5f;
      // With the anchors at both sides, SizeDelta is relative to the parent's width: paddings of
      // 10 and 30 give -40, and the centred pivot moves by (10 - 30) * 0.5 = -10.
      rect->SizeDelta.x = -(PaddingLeft + PaddingRight);
      rect->AnchoredPosition = {(PaddingLeft - PaddingRight) * 0.5f, -y};
    } else {
      rect->AnchorMin.x = rect->AnchorMax.x = 0;
      rect->Pivot.x = 0;
      rect->AnchoredPosition = {PaddingLeft, -y};
    }
    rect->SizeDelta.y = height;
    // Scale counts in the stack: a height of 50 at scale 2 moves the next child down by 100.
    y += height * rect->Scale().y;
  }
  if (FitHeight)
    if (RectTransform* own = Get<RectTransform>()) own->SetHeight(y + PaddingBottom);
}

}  // namespace platform
