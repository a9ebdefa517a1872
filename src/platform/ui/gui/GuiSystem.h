#pragma once
// GuiSystem: the state the immediate-mode GUI keeps between calls and passes of one World: which
// control holds the pointer press, which has the keyboard, the group stack, the current skin and
// colour, and the draw list the repaint pass records. Controls are told apart by kind, rectangle
// and name, so the same call in the event passes and the repaint is the same control.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/gui/GuiSkin.h"

namespace platform {

class World;
struct GuiEvent;

class GuiSystem : public WorldService {
 public:
  explicit GuiSystem(World& world);
  static GuiSystem& Of(World& world);

  // Every facade call starts here: it notices a new pass and resets the per-pass state.
  GuiEvent& Event();
  bool IsRepaint();
  uint64_t ControlId(std::string_view kind, const Rect& absolute, std::string_view name) const;

  Rect ToAbsolute(const Rect& rect) const;  // group offsets applied
  bool PointerInside(const Rect& absolute, const GuiEvent& event) const;
  void PushGroup(const Rect& absolute, Vector2 contentOffset);
  void PopGroup();

  uint64_t hotControl = 0;
  uint64_t keyboardControl = 0;
  std::string keyboardName;
  std::string focusRequest;
  bool focusRequested = false;
  GuiSkin skin;
  Color color = Color::White();

  // Named controls met in this pass, so FocusControl can act at once on one already drawn.
  void NoteNamedControl(std::string_view name, uint64_t id);
  uint64_t NamedControl(std::string_view name) const;

  UiDrawList& DrawList() { return drawList_; }
  void NoteKeyboardControlDrawn() { keyboardSeen_ = true; }
  World& OwnerWorld() const { return world_; }

  void Draw() override;      // before the passes: a new draw list
  void AfterGui() override;  // after them: drop stale presses and focus
  void LevelUnloading() override;

 private:
  struct Group {
    Rect clip;
    Vector2 origin;
  };
  struct PassKey {
    int frame = -1;
    int type = -1;
    float x = 0, y = 0;
    int button = 0, key = 0;
    std::string text;
    bool operator==(const PassKey&) const = default;
  };
  World& world_;
  std::vector<Group> groups_;
  PassKey pass_;
  UiDrawList drawList_;
  std::vector<std::pair<std::string, uint64_t>> named_;
  bool keyboardSeen_ = false;
  bool mouseUpSeen_ = false;
};

}  // namespace platform
