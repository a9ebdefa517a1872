/*
 * Lists the style's fields by name so that styles can be given as data, and builds the starting
 * looks of four kinds of control. Each factory begins with the member defaults of the struct and
 * overrides just what differs, so a changed default also reaches the styles here that leave that
 * field alone.
 */
#include "platform/ui/gui/GuiStyle.h"

namespace platform {

void GuiStyle::Describe(RecordInfo<GuiStyle>& r) {
  r.Field("FontSize", &GuiStyle::FontSize);
  r.Field("Alignment", &GuiStyle::Alignment);
  r.Field("TextColor", &GuiStyle::TextColor);
  r.Field("Background", &GuiStyle::Background);
  r.Field("BackgroundColor", &GuiStyle::BackgroundColor);
  r.Field("HoverBackgroundColor", &GuiStyle::HoverBackgroundColor);
  r.Field("ActiveBackgroundColor", &GuiStyle::ActiveBackgroundColor);
  r.Field("Padding", &GuiStyle::Padding);
  r.Field("RichText", &GuiStyle::RichText);
}

GuiStyle GuiStyle::DefaultLabel() {
  GuiStyle style;
  // Half the struct's default of 4, so label text sits closer to its edge.
  style.Padding = 2;
  return style;
}

GuiStyle GuiStyle::DefaultButton() {
  GuiStyle style;
  style.Alignment = TextAnchor::MiddleCenter;
  style.BackgroundColor = {0.25f, 0.25f, 0.27f, 0.9f};
  style.HoverBackgroundColor = {0.33f, 0.33f, 0.36f, 0.95f};
  style.ActiveBackgroundColor = {0.18f, 0.18f, 0.2f, 1};
  return style;
}

GuiStyle GuiStyle::DefaultBox() {
  GuiStyle style;
  style.Alignment = TextAnchor::UpperCenter;
  style.BackgroundColor = {0.1f, 0.1f, 0.12f, 0.7f};
  return style;
}

GuiStyle GuiStyle::DefaultTextField() {
  GuiStyle style;
  style.Alignment = TextAnchor::MiddleLeft;
  style.BackgroundColor = {0.08f, 0.08f, 0.1f, 0.85f};
  style.HoverBackgroundColor = {0.12f, 0.12f, 0.14f, 0.9f};
  // With rich text off, markup that a user types stays plain characters.
  style.RichText = false;
  return style;
}

}  // namespace platform
