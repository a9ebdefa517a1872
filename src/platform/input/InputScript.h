#pragma once
// InputScript: timed input from a text file, played through the World's scripted input so the game
// reads it exactly as a person's keys and mouse. One event a line, at a game time in seconds:
//
//   # seconds  action   arguments
//   1.0        press    W            (hold a key; names as in content/input.json)
//   4.0        release  W
//   4.2        tap      Space        (pressed and released within one frame)
//   4.5        mouse    60 0         (move the pointer by pixels, y up)
//   5.0        click    640 300      (left click at screen pixels from the bottom-left)
//   5.5        axis     Horizontal 1 (hold a named axis; "axis Horizontal clear" lets go)
//   6.0        button   Fire1 press  (press, release or tap a named button)
//
// Blank lines and lines starting with '#' are skipped. Parse refuses the whole file at its first bad
// line, naming it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace platform {

class World;

class InputScript : public WorldService {
 public:
  enum class Action {
    Press,
    Release,
    Tap,
    Mouse,
    Click,
    Axis,
    ClearAxis,
    ButtonPress,
    ButtonRelease,
    ButtonTap
  };
  struct Event {
    float at = 0;
    Action action = Action::Tap;
    KeyCode key = KeyCode::None;
    std::string name;  // axis or button
    Vector2 value;     // pointer delta or position; axis value in x
  };

  InputScript(World& world, std::vector<Event> events);

  // The events of a script, in time order (stable for equal times); false with `error` naming the
  // line when one is not understood.
  static bool Parse(std::string_view text, std::vector<Event>& events, std::string& error);
  static bool LoadFile(const std::string& file, std::vector<Event>& events, std::string& error);

  bool Finished() const { return next_ >= events_.size(); }
  void PollInput() override;

 private:
  void Apply(const Event& event);
  World& world_;
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace platform
