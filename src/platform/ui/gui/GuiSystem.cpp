/*
 * Keeps immediate-mode controls consistent over the passes of a frame. Draw clears the draw list
 * and the per-frame flags; then calls to Event spot each new pass and reset the groups, names,
 * skin and colour; AfterGui last drops a press or keyboard focus that no longer holds. PushGroup
 * and PopGroup must pair up, because coordinates, hit tests and clipping read the top of one group
 * stack.
 */
#include "platform/ui/gui/GuiSystem.h"

#include <functional>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace platform {

GuiSystem::GuiSystem(World& world) : world_(world) { Input::Of(world); }

GuiSystem& GuiSystem::Of(World& world) {
  if (auto* gui = world.FindService<GuiSystem>()) return *gui;
  return world.AddService<GuiSystem>(world);
}

GuiEvent& GuiSystem::Event() {
  GuiEvent& event = world_.Gui().Current();
  // A pass is recognised by the contents of its event: going from MouseUp to Repaint within a
  // frame changes the type and resets the state, while another call with the event unchanged
  // leaves it alone.
  PassKey key{world_.Time().frameCount,
              static_cast<int>(event.type),
              event.mousePosition.x,
              event.mousePosition.y,
              event.button,
              event.keyCode,
              event.text};
  if (!(key == pass_)) {
    pass_ = std::move(key);
    groups_.clear();
    named_.clear();
    skin = GuiSkin{};
    color = Color::White();
    // Only noted here. hotControl is cleared in AfterGui, so the control holding the press can
    // still recognise itself during this pass.
    if (event.type == GuiEventType::MouseUp) mouseUpSeen_ = true;
  }
  return event;
}

bool GuiSystem::IsRepaint() { return Event().type == GuiEventType::Repaint; }

// The rectangle is part of the id, so a control that moves or resizes no longer matches a press or
// focus stored under its old id.
uint64_t GuiSystem::ControlId(std::string_view kind, const Rect& r, std::string_view name) const {
  const std::string key = Cat(kind, "|", FormatFloat(r.x), ",", FormatFloat(r.y), ",", FormatFloat(r.width),
                              ",", FormatFloat(r.height), "|", name);
  const uint64_t id = std::hash<std::string>{}(key);
  // Zero stands for no control in hotControl, keyboardControl and NamedControl, so a hash of 0
  // becomes 1.
  return id ? id : 1;
}

void GuiSystem::NoteNamedControl(std::string_view name, uint64_t id) {
  if (!name.empty()) named_.emplace_back(std::string(name), id);
}

uint64_t GuiSystem::NamedControl(std::string_view name) const {
  for (const auto& [controlName, id] : named_)
    if (controlName == name) return id;
  return 0;
}

Rect GuiSystem::ToAbsolute(const Rect& rect) const {
  if (groups_.empty()) return rect;
  const Vector2 origin = groups_.back().origin;
  return {rect.x + origin.x, rect.y + origin.y, rect.width, rect.height};
}

bool GuiSystem::PointerInside(const Rect& absolute, const GuiEvent& event) const {
  if (!absolute.Contains(event.mousePosition)) return false;
  return groups_.empty() || groups_.back().clip.Contains(event.mousePosition);
}

void GuiSystem::PushGroup(const Rect& absolute, Vector2 contentOffset) {
  Rect clip = absolute;
  if (!groups_.empty()) {
    const Rect& outer = groups_.back().clip;
    const float x0 = std::max(outer.XMin(), clip.XMin()), y0 = std::max(outer.YMin(), clip.YMin());
    const float x1 = std::min(outer.XMax(), clip.XMax()), y1 = std::min(outer.YMax(), clip.YMax());
    // If the new group lies outside the outer one, say 120 to 150 against 0 to 100, x0 is 120 and
    // x1 is 100; the max gives an empty clip at 120 instead of a negative width.
    clip = Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
  }
  // The origin comes from the uncut rectangle, so clipping a group doesn't shift its contents.
  groups_.push_back({clip, Vector2(absolute.x, absolute.y) + contentOffset});
  if (world_.Gui().Current().type == GuiEventType::Repaint) drawList_.PushClip(clip);
}

void GuiSystem::PopGroup() {
  if (groups_.empty()) return;
  groups_.pop_back();
  if (world_.Gui().Current().type == GuiEventType::Repaint) drawList_.PopClip();
}

void GuiSystem::Draw() {
  drawList_.Clear();
  keyboardSeen_ = false;
  mouseUpSeen_ = false;
}

void GuiSystem::AfterGui() {
  // A release that no control took still ends the press.
  for (const InputAction& action : Input::Of(world_).FrameActions())
    if (action.kind == InputActionKind::PointerUp &&
        (action.pointerId == kMousePointer || action.pointerId == 0))
      mouseUpSeen_ = true;
  if (mouseUpSeen_) hotControl = 0;
  // The flag is set through NoteKeyboardControlDrawn, so focus ends in a frame where nothing
  // reported the focused control.
  if (!keyboardSeen_) {
    keyboardControl = 0;
    keyboardName.clear();
  }
  groups_.clear();
  Input::Of(world_).RequestTextInput(Input::TextRequester::ImmediateGui, keyboardControl != 0);
}

void GuiSystem::LevelUnloading() {
  hotControl = keyboardControl = 0;
  keyboardName.clear();
  focusRequest.clear();
  focusRequested = false;
}

}  // namespace platform
