/*
 * Turns the raw actions of one frame into state that game code can query by key or by name.
 * PollInput wipes what lasts a single frame, collects actions from the backend and then the
 * script, applies them in order and finally moves the smoothed axes. Held keys, touches, stick
 * values and scripted or virtual settings carry over from poll to poll. Axis and button queries
 * merge the map's bindings with whatever scripts and on-screen controls have set under the same
 * name. The static functions look up the current World's service on each call and forward to it.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/content/ContentLibrary.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/InputBackend.h"
#include "platform/input/ScriptedInput.h"

namespace platform {
namespace {

float LargerMagnitude(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// An empty list gives false, so an axis without keys rests at a target of 0.
bool AnyHeld(const std::vector<KeyCode>& keys, const Input& input) {
  return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return input.KeyHeld(k); });
}

}  // namespace

Input::Input(World& world) : world_(world), script_(std::make_unique<ScriptedInput>()) {
  // The defaults go in first because a failed load leaves the map as it was, so a bad file still
  // ends with usable names.
  map_ = InputMap::Defaults();
  const auto file = world.Content().Root() / "input.json";
  // With an error code, exists reports trouble as false instead of throwing, and the defaults then
  // stay without a message.
  std::error_code missing;
  if (std::filesystem::exists(file, missing)) {
    std::string error;
    if (!map_.LoadFile(file, error)) Log::Error(Cat("Input map not loaded, using the defaults: ", error));
  }
}

Input::~Input() = default;

// The service is added to the World on the first request and found again on later ones.
Input& Input::Of(World& world) {
  if (auto* input = world.FindService<Input>()) return *input;
  return world.AddService<Input>(world);
}

void Input::SetBackend(std::unique_ptr<InputBackend> backend) {
  backend_ = std::move(backend);
  // The lock state is kept here and not in the backend, so a lock requested before this backend
  // was attached still reaches it.
  if (backend_ && cursorLocked_) backend_->SetCursorLocked(true);
}

void Input::SetMap(InputMap map) {
  map_ = std::move(map);
  // Smoothed values belong to the old bindings. Without this, a name found in both maps would
  // start from its old value.
  axes_.clear();
}

// Each requester owns one bit, and the backend hears only about changes between none and some.
// With both active the mask is 3; dropping RetainedUi leaves 2 and sends nothing, and dropping
// ImmediateGui leaves 0 and sends false.
void Input::RequestTextInput(TextRequester requester, bool active) {
  const bool before = textRequests_ != 0;
  const unsigned bit = static_cast<unsigned>(requester);
  textRequests_ = active ? (textRequests_ | bit) : (textRequests_ & ~bit);
  if (backend_ && before != (textRequests_ != 0)) backend_->SetTextInputActive(textRequests_ != 0);
}

void Input::LockCursor(bool locked) {
  if (locked == cursorLocked_) return;
  cursorLocked_ = locked;
  if (backend_) backend_->SetCursorLocked(locked);
}

void Input::PollInput() {
  // Only the edge flags are cleared. The held flag stays, so a key kept down reads as held but not
  // as pressed again.
  for (auto& key : keys_) key.down = key.up = false;
  for (auto* buttons : {&scriptedButtons_, &virtualButtons_})
    for (auto& [name, state] : *buttons) state.down = state.up = false;
  virtualDeltas_.clear();
  pointerDelta_ = Vector2::Zero();
  wheel_ = 0;
  typed_.clear();
  // An ended touch stays in the list until the poll after it lifted, so readers get to see the
  // Ended phase. This has to come before the loop below, which would turn Ended into Stationary
  // and keep the touch.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (auto& touch : touches_) {
    touch.phase = TouchPhase::Stationary;
    touch.delta = Vector2::Zero();
  }

  frameActions_.clear();
  if (backend_) backend_->Poll(frameActions_);
  // The script comes after the backend, so where both change the same key in one frame, the
  // script's action is applied last.
  script_->Poll(frameActions_);
  for (const auto& action : frameActions_) Apply(action);
  // Axes read the held keys, so they move only after every action of the frame is in.
  UpdateAxes();
  const Vector2 screen = world_.Gui().ScreenSize();
  // GUI space counts y from the top: on a screen 720 high, a pointer at y 100 becomes 620.
  world_.Gui().SetMousePosition({pointer_.x, screen.y - pointer_.y});
}

void Input::Shutdown() { LockCursor(false); }

// Codes that Index rejects are dropped. Edges are set only when the held state changes, so a
// second down for a held key is not a new press.
void Input::SetKey(KeyCode key, bool held) {
  const int i = Index(key);
  if (i >= 0) keys_[i].Set(held);
}

// Folds one action into the polled state and, for keys, text, pointer and wheel, queues a matching
// GUI event. Later actions see the effect of earlier ones in the same frame.
void Input::Apply(const InputAction& action) {
  const float screenHeight = world_.Gui().ScreenSize().y;
  auto guiEvent = [&](GuiEventType type) {
    GuiEvent event;
    event.type = type;
    event.mousePosition = {action.position.x, screenHeight - action.position.y};
    event.button = action.button;
    event.keyCode = static_cast<int>(action.key);
    return event;
  };
  // The GUI sees the mouse and the first finger as its pointer.
  const bool guiPointer = action.pointerId == kMousePointer || action.pointerId == 0;
  auto findTouch = [&](int finger) {
    return std::find_if(touches_.begin(), touches_.end(),
                        [&](const Touch& t) { return t.fingerId == finger; });
  };

  switch (action.kind) {
    case InputActionKind::KeyDown:
      SetKey(action.key, true);
      world_.Gui().Queue(guiEvent(GuiEventType::KeyDown));
      break;
    case InputActionKind::KeyUp:
      SetKey(action.key, false);
      world_.Gui().Queue(guiEvent(GuiEventType::KeyUp));
      break;
    case InputActionKind::KeyRepeat:
      world_.Gui().Queue(guiEvent(GuiEventType::KeyDown));
      break;
    case InputActionKind::Text: {
      typed_ += action.text;
      GuiEvent event = guiEvent(GuiEventType::TextInput);
      event.text = action.text;
      world_.Gui().Queue(std::move(event));
      break;
    }
    case InputActionKind::PointerMove: {
      bool dragging = false;
      if (action.pointerId == kMousePointer) {
        // While the cursor is locked the position stands still and only the motion is summed.
        if (!cursorLocked_) pointer_ = action.position;
        pointerDelta_ += action.delta;
        // Relies on the five mouse key codes being consecutive from Mouse0. A button pressed
        // earlier in the same frame already counts as a drag.
        for (int b = 0; b < 5; ++b)
          dragging = dragging || KeyHeld(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
      } else if (auto touch = findTouch(action.pointerId); touch != touches_.end()) {
        // The delta sums all moves of the frame and must be taken before the position is
        // overwritten: 10 to 14 to 20 gives 4 + 6 = 10.
        touch->delta += action.position - touch->position;
        touch->position = action.position;
        // A touch that began in this frame keeps Began even if it also moved.
        if (touch->phase == TouchPhase::Stationary) touch->phase = TouchPhase::Moved;
        dragging = true;
      }
      if (dragging && guiPointer) {
        GuiEvent event = guiEvent(GuiEventType::MouseDrag);
        event.delta = {action.delta.x, -action.delta.y};
        world_.Gui().Queue(std::move(event));
      }
      break;
    }
    case InputActionKind::PointerDown:
    case InputActionKind::PointerUp: {
      const bool down = action.kind == InputActionKind::PointerDown;
      if (action.pointerId == kMousePointer) {
        if (!cursorLocked_) pointer_ = action.position;
        // The clamp keeps the code within the five mouse keys, so button 7 acts as button 4.
        SetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + std::clamp(action.button, 0, 4)),
               down);
      } else if (auto touch = findTouch(action.pointerId); touch != touches_.end()) {
        touch->delta += action.position - touch->position;
        touch->position = action.position;
        touch->phase = down ? TouchPhase::Began : TouchPhase::Ended;
      } else if (down) {
        // Only a press adds a touch; a release from a finger that is not in the list adds nothing.
        touches_.push_back({action.pointerId, action.position, Vector2::Zero(), TouchPhase::Began});
      }
      if (guiPointer) world_.Gui().Queue(guiEvent(down ? GuiEventType::MouseDown : GuiEventType::MouseUp));
      break;
    }
    case InputActionKind::Wheel: {
      wheel_ += action.value;
      GuiEvent event = guiEvent(GuiEventType::ScrollWheel);
      // Uses the position the GUI already holds, which PollInput refreshes after all actions are
      // applied, and not the one in the action.
      event.mousePosition = world_.Gui().MousePosition();
      event.delta = {0, -action.value};
      world_.Gui().Queue(std::move(event));
      break;
    }
    case InputActionKind::GamepadAxis:
      // The index comes from the backend, so it is checked before it reaches the array. The value
      // holds until the next report for that axis.
      if (action.button >= 0 && action.button < kGamepadAxisCount) gamepad_[action.button] = action.value;
      break;
    case InputActionKind::ButtonDown:
    case InputActionKind::ButtonUp:
      // The first use creates the entry, and from then on the button queries know the name.
      scriptedButtons_[action.text].Set(action.kind == InputActionKind::ButtonDown);
      break;
    case InputActionKind::SetAxis:
      scriptedAxes_[action.text] = action.value;
      break;
    case InputActionKind::ClearAxis:
      // Removing the entry, unlike setting it to 0, hands the axis back to its keys, pointer,
      // stick and virtual value.
      if (auto it = scriptedAxes_.find(action.text); it != scriptedAxes_.end()) scriptedAxes_.erase(it);
      break;
    case InputActionKind::Quit:
      world_.Quit();
      break;
    case InputActionKind::FrameEnd:
      break;
  }
}

// Moves each mapped axis toward its key target at a rate per second. With sensitivity 3 and a
// frame of 0.1 seconds, a held key takes the value through 0.3, 0.6 and 0.9 to 1.
void Input::UpdateAxes() {
  const float dt = world_.Time().frameTime;
  for (const auto& binding : map_.Axes()) {
    AxisState& state = axes_[binding.name];
    // Holding both directions gives 1 - 1 = 0, so the axis falls back by gravity as if nothing
    // were held.
    const float target =
        (AnyHeld(binding.positive, *this) ? 1.0f : 0.0f) - (AnyHeld(binding.negative, *this) ? 1.0f : 0.0f);
    if (target != 0) {
      // A negative product means the value is on the far side of 0. From 0.8 toward -1 with a step
      // of 0.3, snap gives -0.3 where it would otherwise be 0.5.
      if (binding.snap && state.value * target < 0) state.value = 0;
      state.value = Mathf::MoveTowards(state.value, target, binding.sensitivity * dt);
    } else {
      state.value = Mathf::MoveTowards(state.value, 0, binding.gravity * dt);
    }
    state.raw = target;
  }
}

// Starts from the key value and lets pointer motion or the stick replace it when larger. Pointer
// motion is not clamped: 12 pixels at sensitivity 0.1 give 1.2.
float Input::BindingValue(const InputAxisBinding& binding, AxisState& state, bool raw) const {
  float value = raw ? state.raw : state.value;
  switch (binding.pointer) {
    case PointerAxis::X:
      value = LargerMagnitude(value, pointerDelta_.x * binding.sensitivity);
      break;
    case PointerAxis::Y:
      value = LargerMagnitude(value, pointerDelta_.y * binding.sensitivity);
      break;
    case PointerAxis::Wheel:
      value = LargerMagnitude(value, wheel_ * binding.sensitivity);
      break;
    case PointerAxis::None:
      break;
  }
  if (binding.gamepad != GamepadAxis::None) {
    float stick = gamepad_[static_cast<int>(binding.gamepad)];
    // Values inside the dead zone become 0 and the rest pass unscaled, so with 0.19 a stick at
    // 0.25 still reads 0.25.
    if (std::fabs(stick) < binding.deadZone) stick = 0;
    value = LargerMagnitude(value, stick * binding.gamepadScale);
  }
  return binding.invert ? -value : value;
}

float Input::Axis(std::string_view name, bool raw) {
  // A scripted value replaces all other sources, and inversion and the raw flag do not touch it.
  if (auto scripted = scriptedAxes_.find(name); scripted != scriptedAxes_.end()) return scripted->second;
  float value = 0;
  bool known = false;
  if (const InputAxisBinding* binding = map_.FindAxis(name)) {
    value = BindingValue(*binding, axes_[binding->name], raw);
    known = true;
  }
  if (auto v = virtualAxes_.find(name); v != virtualAxes_.end()) {
    value = LargerMagnitude(value, v->second);
    known = true;
  }
  // A pending delta can win on size but does not make the name known, so a name that only receives
  // deltas is still reported.
  if (auto d = virtualDeltas_.find(name); d != virtualDeltas_.end())
    value = LargerMagnitude(value, d->second);
  if (!known) ReportUnknown("axis", name);
  return value;
}

// Held if a bound key, a script or an on-screen control holds it. A mapped button with no keys
// still counts as known.
bool Input::ButtonHeld(std::string_view name) {
  bool known = false, held = false;
  if (const InputButtonBinding* binding = map_.FindButton(name)) {
    known = true;
    held = AnyHeld(binding->keys, *this);
  }
  for (auto* buttons : {&scriptedButtons_, &virtualButtons_})
    if (auto it = buttons->find(name); it != buttons->end()) {
      known = true;
      held = held || it->second.held;
    }
  if (!known) ReportUnknown("button", name);
  return held;
}

// The edge of any single source counts. With LeftControl already holding Fire1, pressing Mouse0
// reads as a press again.
bool Input::ButtonPressed(std::string_view name) {
  bool pressed = false;
  if (const InputButtonBinding* binding = map_.FindButton(name))
    pressed =
        std::any_of(binding->keys.begin(), binding->keys.end(), [&](KeyCode k) { return KeyPressed(k); });
  else if (!scriptedButtons_.contains(name) && !virtualButtons_.contains(name))
    ReportUnknown("button", name);
  for (auto* buttons : {&scriptedButtons_, &virtualButtons_})
    if (auto it = buttons->find(name); it != buttons->end()) pressed = pressed || it->second.down;
  return pressed;
}

// Mirrors ButtonPressed: letting go of one key reads as a release even while another key still
// holds the button.
bool Input::ButtonReleased(std::string_view name) {
  bool released = false;
  if (const InputButtonBinding* binding = map_.FindButton(name))
    released =
        std::any_of(binding->keys.begin(), binding->keys.end(), [&](KeyCode k) { return KeyReleased(k); });
  else if (!scriptedButtons_.contains(name) && !virtualButtons_.contains(name))
    ReportUnknown("button", name);
  for (auto* buttons : {&scriptedButtons_, &virtualButtons_})
    if (auto it = buttons->find(name); it != buttons->end()) released = released || it->second.up;
  return released;
}

// The entry stays after release, so the name remains known. Repeating the same state makes no new
// edge.
void Input::SetVirtualHeld(std::string_view name, bool held) {
  auto it = virtualButtons_.find(name);
  if (it == virtualButtons_.end()) it = virtualButtons_.emplace(std::string(name), ButtonState{}).first;
  it->second.Set(held);
}

void Input::ReportUnknown(std::string_view kind, std::string_view name) {
  std::string key = Cat(kind, ":", name);
  // Queries tend to run every frame, so each kind and name is logged once; the set remembers keys
  // such as axis:Fly.
  if (reported_.insert(key).second) Log::Error(Cat("Input ", kind, " '", name, "' is not set up"));
}

// The facade.
float Input::GetAxis(std::string_view name) { return Of(World::Current()).Axis(name, false); }
float Input::GetAxisRaw(std::string_view name) { return Of(World::Current()).Axis(name, true); }
bool Input::GetButton(std::string_view name) { return Of(World::Current()).ButtonHeld(name); }
bool Input::GetButtonDown(std::string_view name) { return Of(World::Current()).ButtonPressed(name); }
bool Input::GetButtonUp(std::string_view name) { return Of(World::Current()).ButtonReleased(name); }
bool Input::GetKey(KeyCode key) { return Of(World::Current()).KeyHeld(key); }
bool Input::GetKeyDown(KeyCode key) { return Of(World::Current()).KeyPressed(key); }
bool Input::GetKeyUp(KeyCode key) { return Of(World::Current()).KeyReleased(key); }
bool Input::GetMouseButton(int button) {
  return GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + std::clamp(button, 0, 4)));
}
bool Input::GetMouseButtonDown(int button) {
  return GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + std::clamp(button, 0, 4)));
}
bool Input::GetMouseButtonUp(int button) {
  return GetKeyUp(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + std::clamp(button, 0, 4)));
}
Vector2 Input::MousePosition() { return Of(World::Current()).PointerPosition(); }
Vector2 Input::MouseDelta() { return Of(World::Current()).PointerDelta(); }
float Input::MouseScroll() { return Of(World::Current()).Wheel(); }
// Refers to the live string, which the next PollInput clears, so copy it to keep it longer.
const std::string& Input::TypedText() { return Of(World::Current()).Typed(); }
const std::vector<Touch>& Input::Touches() { return Of(World::Current()).TouchList(); }
void Input::SetCursorLocked(bool locked) { Of(World::Current()).LockCursor(locked); }
bool Input::IsCursorLocked() { return Of(World::Current()).CursorLocked(); }
void Input::SetVirtualAxis(std::string_view name, float value) {
  Of(World::Current()).SetVirtual(name, value);
}
void Input::AddVirtualAxisDelta(std::string_view name, float value) {
  Of(World::Current()).AddVirtualDelta(name, value);
}
void Input::SetVirtualButton(std::string_view name, bool held) {
  Of(World::Current()).SetVirtualHeld(name, held);
}

}  // namespace platform
