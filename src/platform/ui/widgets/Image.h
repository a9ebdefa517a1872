#pragma once
// Image: a picture (or a plain rectangle of Color without one) filling its rectangle, tinted by
// Color. FillAmount below 1 shows only the left part, for bars.
#include "platform/content/AssetRef.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

class Image : public UiGraphic {
  QUELLAN_COMPONENT(Image, UiGraphic)
  static void Describe(TypeInfo<Image>& t);

  PictureAsset Picture;
  float FillAmount = 1;

  void Paint(UiPaintContext& context) const override;
};

}  // namespace platform
