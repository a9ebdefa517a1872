#pragma once
// ScrollList: a window onto a taller (or wider) Content rectangle. Dragging on it or the wheel
// over it scrolls; the content is clipped to this rectangle for drawing and for hits. The content
// is anchored to the top-left of the list and moved through its AnchoredPosition.
#include "platform/math/Vector2.h"
#include "platform/scene/Ref.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

class RectTransform;
struct PointerEventData;

class ScrollList : public UiGraphic {
  QUELLAN_COMPONENT(ScrollList, UiGraphic)
  static void Describe(TypeInfo<ScrollList>& t);

  ScrollList();

  Ref<RectTransform> Content;
  bool Vertical = true;
  bool Horizontal = false;
  float ScrollSensitivity = 30;  // canvas units per wheel notch

  // Scrolled distance from the top-left, in canvas units, kept within the content.
  Vector2 Offset() const { return offset_; }
  void SetOffset(Vector2 offset);
  void ScrollToTop() { SetOffset({offset_.x, 0}); }
  void ScrollToBottom();
  Vector2 MaxOffset() const;

  void OnScroll(PointerEventData& data);
  void OnBeginDrag(PointerEventData& data);
  void OnDrag(PointerEventData& data);
  void OnEndDrag(PointerEventData& data);
  void Paint(UiPaintContext& context) const override;

  // Places the content; the UI calls it before hit tests and drawing.
  void Apply();

 private:
  Vector2 offset_;
};

}  // namespace platform
