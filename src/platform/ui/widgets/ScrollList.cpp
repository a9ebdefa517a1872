/*
 * Keeps a scroll offset and turns it into the anchored position of the content. Wheel and drag
 * both end in SetOffset, which clamps against the current sizes and then places the content.
 * Layout calls Apply again before hit tests and drawing, so the offset shrinks back when the
 * content or the window has changed size.
 */
#include "platform/ui/widgets/ScrollList.h"

#include <algorithm>

#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/Canvas.h"
#include "platform/ui/widgets/PointerEventData.h"
#include "platform/ui/widgets/RectTransform.h"

namespace platform {

QUELLAN_REGISTER(ScrollList)

void ScrollList::Describe(TypeInfo<ScrollList>& t) {
  t.Field("Content", &ScrollList::Content);
  t.Field("Vertical", &ScrollList::Vertical);
  t.Field("Horizontal", &ScrollList::Horizontal);
  t.Field("ScrollSensitivity", &ScrollList::ScrollSensitivity);
  t.Handler("OnScroll", &ScrollList::OnScroll);
  t.Handler("OnBeginDrag", &ScrollList::OnBeginDrag);
  t.Handler("OnDrag", &ScrollList::OnDrag);
  t.Handler("OnEndDrag", &ScrollList::OnEndDrag);
  t.Method("ScrollToTop", &ScrollList::ScrollToTop);
  t.Method("ScrollToBottom", &ScrollList::ScrollToBottom);
}

// Invisible by default, yet still hit by the pointer, since hit tests look at RaycastTarget and
// not at the colour.
ScrollList::ScrollList() { Color = Color::Clear(); }

// A view 300 high over content 1000 high can scroll 700. Shorter content or a switched-off axis
// gives 0, which pins that axis in the clamps.
Vector2 ScrollList::MaxOffset() const {
  const RectTransform* own = Get<RectTransform>();
  const RectTransform* content = Content.Get();
  if (!own || !content) return Vector2::Zero();
  const Vector2 view = own->Size(), inner = content->Size();
  return {Horizontal ? std::max(inner.x - view.x, 0.0f) : 0.0f,
          Vertical ? std::max(inner.y - view.y, 0.0f) : 0.0f};
}

void ScrollList::SetOffset(Vector2 offset) {
  const Vector2 max = MaxOffset();
  offset_ = {std::clamp(offset.x, 0.0f, max.x), std::clamp(offset.y, 0.0f, max.y)};
  Apply();
}

void ScrollList::ScrollToBottom() { SetOffset({offset_.x, MaxOffset().y}); }

void ScrollList::Apply() {
  RectTransform* content = Content.Get();
  if (!content) return;
  const Vector2 max = MaxOffset();
  offset_ = {std::clamp(offset_.x, 0.0f, max.x), std::clamp(offset_.y, 0.0f, max.y)};
  // With anchors and pivot all at the top-left corner, offset 0 lines up the two corners; y points
  // up, so a positive y moves the content up.
  content->AnchorMin = content->AnchorMax = {0, 1};
  content->Pivot = {0, 1};
  content->AnchoredPosition = {-offset_.x, offset_.y};
}

void ScrollList::OnScroll(PointerEventData& data) {
  // A notch towards the user has y -1, so the sign is turned: at the default sensitivity it adds
  // 30 to the offset.
  SetOffset(offset_ + Vector2(-data.scrollDelta.x, -data.scrollDelta.y) * ScrollSensitivity);
}

void ScrollList::OnBeginDrag(PointerEventData&) {}

void ScrollList::OnDrag(PointerEventData& data) {
  const RectTransform* own = Get<RectTransform>();
  const Canvas* canvas = own ? own->RootCanvas() : nullptr;
  // The pointer reports pixels while the offset is in canvas units.
  const Vector2 delta = canvas ? canvas->ScreenToCanvas(data.delta) : data.delta;
  // Dragging the content up reveals what is below.
  SetOffset({offset_.x - delta.x, offset_.y + delta.y});
}

void ScrollList::OnEndDrag(PointerEventData&) {}

void ScrollList::Paint(UiPaintContext& context) const {
  context.list.AddRect(context.rect, Tinted(Color, context.alpha));
}

}  // namespace platform
