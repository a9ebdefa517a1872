/*
 * Hands the label's string and style to the draw list, with the font size converted from canvas
 * units to pixels.
 */
#include "platform/ui/widgets/Text.h"

#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(Text)

void Text::Describe(TypeInfo<Text>& t) {
  // Content uses the names "Text" and "RichText" for the members Value and Rich.
  t.Field("Text", &Text::Value);
  t.Field("FontSize", &Text::FontSize);
  t.Field("Alignment", &Text::Alignment);
  t.Field("RichText", &Text::Rich);
  t.Method("SetText", &Text::SetText);
  t.Method("GetText", &Text::GetText);
}

Text::Text() { Color = {0.2f, 0.2f, 0.2f}; }

void Text::Paint(UiPaintContext& context) const {
  // Size 14 at 2 pixels per unit is drawn at 28.
  context.list.AddText(context.rect, Value, FontSize * context.pixelsPerUnit, Tinted(Color, context.alpha),
                       Alignment, Rich);
}

}  // namespace platform
