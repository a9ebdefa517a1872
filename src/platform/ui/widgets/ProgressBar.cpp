/*
 * Draws a bar as two rectangles, the background and then the filled part over it, with the
 * fraction clamped both when it is set and when it is painted.
 */
#include "platform/ui/widgets/ProgressBar.h"

#include "platform/math/Mathf.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"

namespace platform {

QUELLAN_REGISTER(ProgressBar)

void ProgressBar::Describe(TypeInfo<ProgressBar>& t) {
  t.Field("Value", &ProgressBar::Value);
  t.Field("FillColor", &ProgressBar::FillColor);
  t.Method("SetValue", &ProgressBar::SetValue);
}

ProgressBar::ProgressBar() { Color = {0.1f, 0.1f, 0.1f, 0.6f}; }

void ProgressBar::SetValue(float value) { Value = Mathf::Clamp01(value); }

void ProgressBar::Paint(UiPaintContext& context) const {
  context.list.AddRect(context.rect, Tinted(Color, context.alpha));
  Rect fill = context.rect;
  // Value is a public field that can be written without SetValue, hence the second clamp; 0.25 on
  // a rect 200 pixels wide fills 50.
  fill.width *= Mathf::Clamp01(Value);
  if (fill.width > 0) context.list.AddRect(fill, Tinted(FillColor, context.alpha));
}

}  // namespace platform
