#pragma once
// Text: a label in its rectangle with colour tags (see RichText), line breaks, a font size in
// canvas units and an alignment (TextAnchor 0..8: upper left .. lower right).
#include <string>

#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

class Text : public UiGraphic {
  QUELLAN_COMPONENT(Text, UiGraphic)
  static void Describe(TypeInfo<Text>& t);

  Text();

  std::string Value;
  float FontSize = 14;
  TextAnchor Alignment = TextAnchor::UpperLeft;
  bool Rich = true;  // "RichText" in content

  const std::string& GetText() const { return Value; }
  void SetText(std::string text) { Value = std::move(text); }

  void Paint(UiPaintContext& context) const override;
};

}  // namespace platform
