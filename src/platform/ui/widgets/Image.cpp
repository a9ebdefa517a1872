/*
 * Paints a tinted picture, or a flat rectangle when no picture is set, with its width scaled by
 * the fill amount.
 */
#include "platform/ui/widgets/Image.h"

#include "platform/math/Mathf.h"
#include "platform/scene/Registration.h"
#include "platform/ui/UiDrawList.h"

namespace platform {

QUELLAN_REGISTER(Image)

void Image::Describe(TypeInfo<Image>& t) {
  t.Field("Picture", &Image::Picture);
  t.Field("FillAmount", &Image::FillAmount);
}

void Image::Paint(UiPaintContext& context) const {
  Rect rect = context.rect;
  // The left edge stays put: 200 pixels at 0.25 become 50, and amounts above 1 don't widen it.
  rect.width *= Mathf::Clamp01(FillAmount);
  if (rect.width <= 0) return;
  const platform::Color tint = Tinted(Color, context.alpha);
  if (Picture.Empty())
    context.list.AddRect(rect, tint);
  else
    context.list.AddPicture(rect, Picture.path, tint);
}

}  // namespace platform
