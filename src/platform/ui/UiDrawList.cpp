/*
 * Records drawing calls as commands, kept in call order for whoever reads the list. Each Add
 * method fills one command and appends it, dropping shapes and texts whose alpha is zero or less.
 * Clip commands are recorded without such a check, so pushes and pops stay paired as the caller
 * made them.
 */
#include "platform/ui/UiDrawList.h"

namespace platform {

void UiDrawList::AddRect(const Rect& rect, const Color& color) {
  if (color.a <= 0) return;
  UiDrawCommand c;
  c.kind = UiDrawKind::Rect;
  c.rect = rect;
  c.color = color;
  commands_.push_back(std::move(c));
}

void UiDrawList::AddOutline(const Rect& rect, const Color& color, float thickness) {
  if (color.a <= 0) return;
  UiDrawCommand c;
  c.kind = UiDrawKind::Outline;
  c.rect = rect;
  c.color = color;
  c.thickness = thickness;
  commands_.push_back(std::move(c));
}

void UiDrawList::AddPicture(const Rect& rect, std::string_view picture, const Color& tint) {
  if (tint.a <= 0) return;
  UiDrawCommand c;
  c.kind = UiDrawKind::Picture;
  c.rect = rect;
  c.color = tint;
  // Copied, so the command doesn't depend on the caller's view.
  c.picture = std::string(picture);
  commands_.push_back(std::move(c));
}

void UiDrawList::AddText(const Rect& rect, std::string_view text, float fontSize, const Color& color,
                         TextAnchor alignment, bool richText) {
  // Empty text leaves no command, so FindText can't find it either.
  if (text.empty() || color.a <= 0) return;
  UiDrawCommand c;
  c.kind = UiDrawKind::Text;
  c.rect = rect;
  c.text = std::string(text);
  c.fontSize = fontSize;
  c.color = color;
  c.alignment = alignment;
  c.richText = richText;
  commands_.push_back(std::move(c));
}

void UiDrawList::AddCircle(const Rect& bounds, const Color& color) {
  if (color.a <= 0) return;
  UiDrawCommand c;
  c.kind = UiDrawKind::Circle;
  c.rect = bounds;
  c.color = color;
  commands_.push_back(std::move(c));
}

void UiDrawList::PushClip(const Rect& rect) {
  UiDrawCommand c;
  c.kind = UiDrawKind::PushClip;
  c.rect = rect;
  commands_.push_back(std::move(c));
}

void UiDrawList::PopClip() {
  UiDrawCommand c;
  c.kind = UiDrawKind::PopClip;
  commands_.push_back(std::move(c));
}

// Searches the raw text, tags included, so a fragment that spans a tag isn't found. The pointer is
// into commands_ and is good only until the list next changes.
const UiDrawCommand* UiDrawList::FindText(std::string_view fragment) const {
  for (const auto& c : commands_)
    if (c.kind == UiDrawKind::Text && c.text.find(fragment) != std::string::npos) return &c;
  return nullptr;
}

}  // namespace platform
