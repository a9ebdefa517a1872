/*
 * Immediate-mode controls whose lasting state lives in the current world's GuiSystem, not in the
 * controls. A call turns its rectangle into absolute pixels, then acts on the current event: on a
 * repaint it adds to the draw list, on input it may change hotControl or the keyboard focus and
 * mark the event used. Controls called earlier in a pass get the first chance at an event. Text
 * and scroll offsets belong to the caller, who must pass the returned value back in the next pass.
 */
#include "platform/ui/gui/Gui.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/input/KeyCode.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureLibrary.h"
#include "platform/ui/gui/GuiSkin.h"
#include "platform/ui/gui/GuiSystem.h"

namespace platform {
namespace {

GuiSystem& State() { return GuiSystem::Of(World::Current()); }

Color Tint(const Color& base, const GuiSystem& gui) { return base * gui.color; }

// Picks the active colour, then hover, then the plain one, passing over a state colour with zero
// alpha. A held control whose active colour is transparent thus still shows its hover colour under
// the pointer.
void PaintBackground(GuiSystem& gui, const Rect& r, const GuiStyle& style, bool hover, bool active) {
  Color background = active && style.ActiveBackgroundColor.a > 0 ? style.ActiveBackgroundColor
                     : hover && style.HoverBackgroundColor.a > 0 ? style.HoverBackgroundColor
                                                                 : style.BackgroundColor;
  if (!style.Background.Empty()) {
    gui.DrawList().AddPicture(r, style.Background.path,
                              Tint(background.a > 0 ? background : Color::White(), gui));
  } else {
    gui.DrawList().AddRect(r, Tint(background, gui));
  }
}

void PaintText(GuiSystem& gui, const Rect& r, std::string_view text, const GuiStyle& style) {
  // Padding comes off both sides: 200 by 24 with padding 4 leaves 192 by 16.
  const Rect inner(r.x + style.Padding, r.y + style.Padding, r.width - 2 * style.Padding,
                   r.height - 2 * style.Padding);
  gui.DrawList().AddText(inner, text, style.FontSize, Tint(style.TextColor, gui), style.Alignment,
                         style.RichText);
}

// The press-and-release logic every clickable control shares.
bool Clickable(GuiSystem& gui, uint64_t id, const Rect& r, GuiEvent& event) {
  // A click spans several passes, tied together by hotControl, so a control needs the same id at
  // press and release.
  switch (event.type) {
    case GuiEventType::MouseDown:
      if (!event.used && event.button == 0 && gui.PointerInside(r, event)) {
        gui.hotControl = id;
        event.used = true;
      }
      return false;
    case GuiEventType::MouseDrag:
      // The control that was pressed keeps the drag even when the pointer has left it.
      if (gui.hotControl == id) event.used = true;
      return false;
    case GuiEventType::MouseUp:
      if (gui.hotControl != id) return false;
      // Cleared before the position test, so a release outside ends the press without a click.
      gui.hotControl = 0;
      event.used = true;
      return gui.PointerInside(r, event);
    default:
      return false;
  }
}

// Pops UTF-8 continuation bytes up to and including the lead byte: for C3 A9 both bytes go. Empty
// text stays empty.
void RemoveLastCodePoint(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

size_t CodePoints(std::string_view text) {
  size_t count = 0;
  // Counts the bytes that start a code point, so "a" followed by C3 A9 counts as 2.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

bool Gui::Button(const Rect& rect, std::string_view text) { return Button(rect, text, State().skin.Button); }

bool Gui::Button(const Rect& rect, std::string_view text, const GuiStyle& style) {
  GuiSystem& gui = State();
  GuiEvent& event = gui.Event();
  const Rect r = gui.ToAbsolute(rect);
  const uint64_t id = gui.ControlId("button", r, {});
  if (event.type == GuiEventType::Repaint) {
    PaintBackground(gui, r, style, gui.PointerInside(r, event), gui.hotControl == id);
    PaintText(gui, r, text, style);
    return false;
  }
  // Reached only for input events; the repaint returned false above, so code behind the button
  // doesn't run while drawing.
  return Clickable(gui, id, r, event);
}

bool Gui::Button(const Rect& rect, const PictureAsset& picture) {
  return Button(rect, picture, State().skin.Button);
}

bool Gui::Button(const Rect& rect, const PictureAsset& picture, const GuiStyle& style) {
  GuiSystem& gui = State();
  GuiEvent& event = gui.Event();
  const Rect r = gui.ToAbsolute(rect);
  // The picture path goes into the id, where a text button passes an empty name.
  const uint64_t id = gui.ControlId("button", r, picture.path);
  if (event.type == GuiEventType::Repaint) {
    PaintBackground(gui, r, style, gui.PointerInside(r, event), gui.hotControl == id);
    // An empty picture still leaves a background and a clickable area.
    if (!picture.Empty()) {
      const Rect inner(r.x + style.Padding, r.y + style.Padding, r.width - 2 * style.Padding,
                       r.height - 2 * style.Padding);
      gui.DrawList().AddPicture(inner, picture.path, Tint(Color::White(), gui));
    }
    return false;
  }
  return Clickable(gui, id, r, event);
}

void Gui::Label(const Rect& rect, std::string_view text) { Label(rect, text, State().skin.Label); }

void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
  GuiSystem& gui = State();
  // Labels take no id and use no events, so they don't block controls beneath them.
  if (!gui.IsRepaint()) return;
  const Rect r = gui.ToAbsolute(rect);
  PaintBackground(gui, r, style, false, false);
  PaintText(gui, r, text, style);
}

void Gui::Label(const Rect& rect, const PictureAsset& picture) { DrawTexture(rect, picture); }

void Gui::Box(const Rect& rect, std::string_view text) { Box(rect, text, State().skin.Box); }

void Gui::Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
  GuiSystem& gui = State();
  if (!gui.IsRepaint()) return;
  const Rect r = gui.ToAbsolute(rect);
  PaintBackground(gui, r, style, false, false);
  PaintText(gui, r, text, style);
}

std::string Gui::TextField(const Rect& rect, const std::string& text, std::string_view controlName,
                           int maxLength) {
  return TextField(rect, text, controlName, maxLength, State().skin.TextField);
}

// Works on a copy of the text and returns it, edited only in the passes where this field has focus
// and gets a key or typed text.
std::string Gui::TextField(const Rect& rect, const std::string& text, std::string_view controlName,
                           int maxLength, const GuiStyle& style) {
  GuiSystem& gui = State();
  GuiEvent& event = gui.Event();
  const Rect r = gui.ToAbsolute(rect);
  const uint64_t id = gui.ControlId("textfield", r, controlName);
  gui.NoteNamedControl(controlName, id);
  // Fulfils a request FocusControl left because the field wasn't known yet. It comes before
  // focused is computed, so the field reacts in this same pass.
  if (gui.focusRequested && !controlName.empty() && gui.focusRequest == controlName) {
    gui.keyboardControl = id;
    gui.keyboardName = std::string(controlName);
    gui.focusRequested = false;
  }
  const bool focused = gui.keyboardControl == id;
  std::string edited = text;
  switch (event.type) {
    case GuiEventType::MouseDown:
      if (!event.used && gui.PointerInside(r, event)) {
        gui.keyboardControl = id;
        gui.keyboardName = std::string(controlName);
        // Marked used so a control called later doesn't take the same press.
        event.used = true;
      } else if (focused) {
        // Also reached when an earlier control used the press. If that was another text field, it
        // already holds the focus, so focused is false here and its focus survives.
        gui.keyboardControl = 0;
        gui.keyboardName.clear();
      }
      break;
    case GuiEventType::KeyDown:
      // Return and Enter stay unused: the code around the field acts on them.
      if (focused && event.keyCode == static_cast<int>(KeyCode::Backspace)) {
        RemoveLastCodePoint(edited);
        event.used = true;
      }
      break;
    case GuiEventType::TextInput:
      if (focused && !event.used) {
        for (char c : event.text) {
          // Drops control characters, including line breaks, so the field stays on one line.
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
          // The limit counts code points, and 0 means none. Only a byte that starts a new code
          // point is refused: with limit 2 and "a" present, C3 A9 both go in, though the count
          // reaches 2 after C3, and a following "b" stops the loop.
          if (maxLength > 0 && CodePoints(edited) >= static_cast<size_t>(maxLength) && (c & 0xC0) != 0x80)
            break;
          edited += c;
        }
        event.used = true;
      }
      break;
    case GuiEventType::Repaint: {
      if (focused) gui.NoteKeyboardControlDrawn();
      PaintBackground(gui, r, style, gui.PointerInside(r, event), focused);
      // On for half a second, off for the next. The caret is added only to the painted text, not
      // to the returned one.
      const bool caret = focused && static_cast<int>(gui.OwnerWorld().Time().realTime * 2) % 2 == 0;
      PaintText(gui, r, edited + (caret ? "|" : ""), style);
      break;
    }
    default:
      break;
  }
  return edited;
}

void Gui::FocusControl(std::string_view controlName) {
  GuiSystem& gui = State();
  gui.Event();
  if (controlName.empty()) {
    gui.keyboardControl = 0;
    gui.keyboardName.clear();
    gui.focusRequested = false;
    return;
  }
  // Already focused, so calling this in every pass is harmless.
  if (gui.keyboardName == controlName && gui.keyboardControl != 0) return;
  if (const uint64_t id = gui.NamedControl(controlName)) {
    gui.keyboardControl = id;
    gui.keyboardName = std::string(controlName);
    gui.focusRequested = false;
    if (gui.IsRepaint()) gui.NoteKeyboardControlDrawn();
    return;
  }
  // Holds one name at a time; a later request replaces an earlier one that is still waiting.
  gui.focusRequest = std::string(controlName);
  gui.focusRequested = true;
}

// Empty also when the focused field was given no name, and a waiting request doesn't show here.
std::string Gui::FocusedControlName() { return State().keyboardName; }

void Gui::DrawTexture(const Rect& rect, const PictureAsset& picture) {
  GuiSystem& gui = State();
  if (!gui.IsRepaint() || picture.Empty()) return;
  // White times the GUI colour, so SetColor tints pictures too.
  gui.DrawList().AddPicture(gui.ToAbsolute(rect), picture.path, Tint(Color::White(), gui));
}

void Gui::BeginGroup(const Rect& rect) {
  GuiSystem& gui = State();
  gui.Event();
  // The rectangle is converted before the push, so it is placed relative to the enclosing group.
  // Each push needs its EndGroup, or later controls stay inside this group.
  gui.PushGroup(gui.ToAbsolute(rect), Vector2::Zero());
}

void Gui::EndGroup() {
  GuiSystem& gui = State();
  gui.Event();
  gui.PopGroup();
}

Vector2 Gui::BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view) {
  GuiSystem& gui = State();
  GuiEvent& event = gui.Event();
  const Rect r = gui.ToAbsolute(rect);
  // The furthest scroll: a view 300 high in a 100 high area allows 0 to 200, and a view that fits
  // allows 0.
  const Vector2 max(std::max(view.width - rect.width, 0.0f), std::max(view.height - rect.height, 0.0f));
  if (event.type == GuiEventType::ScrollWheel && !event.used && gui.PointerInside(r, event)) {
    scroll.y += event.delta.y * 20;
    // Used even at the end of the range. An outer view is begun first, so it takes the wheel
    // before a view nested in it.
    event.used = true;
  }
  // Clamped in every pass, which also corrects an offset left too large when the view shrinks.
  scroll = {std::clamp(scroll.x, 0.0f, max.x), std::clamp(scroll.y, 0.0f, max.y)};
  gui.PushGroup(r, Vector2(view.x, view.y) - scroll);
  return scroll;
}

void Gui::EndScrollView() { EndGroup(); }

void Gui::SetSkin(const GuiSkin& skin) {
  GuiSystem& gui = State();
  gui.Event();
  gui.skin = skin;
}

// Refers to the live skin, so copy a style before changing it for one control.
const GuiSkin& Gui::Skin() {
  GuiSystem& gui = State();
  gui.Event();
  return gui.skin;
}

void Gui::SetColor(const Color& color) {
  GuiSystem& gui = State();
  gui.Event();
  gui.color = color;
}

Color Gui::GetColor() {
  GuiSystem& gui = State();
  gui.Event();
  return gui.color;
}

const GuiEvent& Gui::CurrentEvent() { return State().Event(); }
void Gui::UseEvent() { State().Event().used = true; }
float Gui::ScreenWidth() { return World::Current().Gui().ScreenSize().x; }
float Gui::ScreenHeight() { return World::Current().Gui().ScreenSize().y; }

Vector2 Gui::PictureSize(const PictureAsset& picture) {
  auto loaded = PictureLibrary::Of(World::Current()).Get(picture);
  return loaded ? Vector2(static_cast<float>(loaded->Width()), static_cast<float>(loaded->Height()))
                : Vector2::Zero();
}

}  // namespace platform
