/*
 * Draws a square and, while the nearest toggle is on, a smaller square in it, reading the state at
 * each paint.
 */
#include "platform/ui/widgets/ToggleBox.h"

#include <algorithm>

#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/Toggle.h"

namespace platform {

QUELLAN_REGISTER(ToggleBox)

void ToggleBox::Describe(TypeInfo<ToggleBox>& t) { t.Field("CheckColor", &ToggleBox::CheckColor); }

void ToggleBox::Paint(UiPaintContext& context) const {
  const float side = std::min(context.rect.width, context.rect.height);
  // Left-aligned and centred vertically: a 20 by 30 rect gives a side of 20, raised by 5.
  const Rect box(context.rect.x, context.rect.y + (context.rect.height - side) * 0.5f, side, side);
  context.list.AddRect(box, Tinted(Color, context.alpha));
  const Toggle* toggle = Object().GetInParent<Toggle>();
  if (toggle && toggle->IsOn) {
    const float inset = side * 0.22f;
    // Takes the alpha but not StateTint, so hover and press leave the check's colour alone.
    platform::Color check = CheckColor;
    check.a *= context.alpha;
    context.list.AddRect(Rect(box.x + inset, box.y + inset, side - 2 * inset, side - 2 * inset), check);
  }
}

}  // namespace platform
