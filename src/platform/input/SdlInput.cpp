/*
 * Converts SDL events into the engine's input actions. Poll empties SDL's event queue and appends
 * one action for each event it understands, using the helpers above it to translate key, mouse and
 * controller button codes. Positions and movements are flipped from SDL's y-down window space to y
 * up. Controllers must be opened before they send input, so they are opened at construction and
 * whenever one is plugged in, and closed before the controller subsystem shuts down.
 */
#include "platform/input/SdlInput.h"

#include <SDL.h>

#include <vector>

#include "platform/core/World.h"

namespace platform {
namespace {

// Letters and digits share their character codes with KeyCode and are cast directly. Function and
// keypad keys are offset within a consecutive run, so SDLK_F5 becomes F1 + 4. Anything unlisted
// becomes None, which Poll drops.
KeyCode FromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(key);
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(key);
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  // SDL places keypad 0 after keypad 9, so it lies outside this run and has its own case in the
  // switch.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_QUOTE:
      return KeyCode::Quote;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_SEMICOLON:
      return KeyCode::Semicolon;
    case SDLK_EQUALS:
      return KeyCode::Equals;
    case SDLK_LEFTBRACKET:
      return KeyCode::LeftBracket;
    case SDLK_BACKSLASH:
      return KeyCode::Backslash;
    case SDLK_RIGHTBRACKET:
      return KeyCode::RightBracket;
    case SDLK_BACKQUOTE:
      return KeyCode::BackQuote;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_KP_PERIOD:
      return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE:
      return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY:
      return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS:
      return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS:
      return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_CAPSLOCK:
      return KeyCode::CapsLock;
    default:
      return KeyCode::None;
  }
}

// SDL numbers the middle button before the right one, while the engine uses 0 left, 1 right, 2
// middle, so the value cannot just be shifted. Every button past X1 shares number 4.
int MouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    default:
      return 4;
  }
}

// Gamepad buttons in the order the input map names them JoystickButton0..15.
KeyCode ControllerButton(Uint8 button) {
  static constexpr SDL_GameControllerButton kOrder[] = {
      SDL_CONTROLLER_BUTTON_A,
      SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_X,
      SDL_CONTROLLER_BUTTON_Y,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
      SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_BACK,
      SDL_CONTROLLER_BUTTON_START,
      SDL_CONTROLLER_BUTTON_LEFTSTICK,
      SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_DPAD_UP,
      SDL_CONTROLLER_BUTTON_DPAD_DOWN,
      SDL_CONTROLLER_BUTTON_DPAD_LEFT,
      SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
      SDL_CONTROLLER_BUTTON_GUIDE,
  };
  // The position in kOrder is the joystick button number: Start is the eighth entry and so becomes
  // JoystickButton7. Reordering the table would change what existing bindings mean. Buttons not in
  // it give None.
  for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i)
    if (kOrder[i] == button) return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + i);
  return KeyCode::None;
}

}  // namespace

// Owns the opened controller handles. It is defined here so that the header needs no SDL types.
struct SdlInput::Controllers {
  std::vector<SDL_GameController*> open;
  ~Controllers() {
    for (auto* controller : open) SDL_GameControllerClose(controller);
  }
};

SdlInput::SdlInput(World& world) : world_(world), controllers_(std::make_unique<Controllers>()) {
  // Touches arrive as touches only; the UI treats every finger as its own pointer.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The reverse direction: without this, a mouse click could also arrive as a finger and be
  // counted as a second pointer.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // Joystick indices also cover devices without a controller mapping; those are skipped, as is a
  // controller that fails to open.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (auto* controller = SDL_GameControllerOpen(i)) controllers_->open.push_back(controller);
}

SdlInput::~SdlInput() {
  // Members are destroyed only after this body has run, so without the explicit reset the handles
  // would be closed after their subsystem had quit.
  controllers_.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::Poll(std::vector<InputAction>& out) {
  const Vector2 screen = world_.Gui().ScreenSize();
  // SDL measures y down from the top edge. With a screen 720 high, a window y of 20 becomes 700.
  auto windowPoint = [&](float x, float y) { return Vector2(x, screen.y - y); };
  SDL_Event event;
  // Takes every pending event, including kinds not handled below, so code that polls SDL
  // afterwards won't see them.
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        out.push_back(InputAction::Of(InputActionKind::Quit));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const KeyCode key = FromSdl(event.key.keysym.sym);
        if (key == KeyCode::None) break;
        // The release is tested first; the repeat flag then separates the system's auto-repeat
        // from the first press, so a held key gives one KeyDown followed by KeyRepeat actions.
        InputActionKind kind = event.type == SDL_KEYUP ? InputActionKind::KeyUp
                               : event.key.repeat      ? InputActionKind::KeyRepeat
                                                       : InputActionKind::KeyDown;
        out.push_back(InputAction::Of(kind).Key(key));
        break;
      }
      case SDL_TEXTINPUT:
        // Typed text arrives separately from key events, with layout and shift already applied, so
        // typing a letter can produce both a KeyDown and a Text action.
        out.push_back(InputAction::Of(InputActionKind::Text).Text(event.text.text));
        break;
      case SDL_MOUSEMOTION:
        // The delta comes from SDL's relative motion rather than from successive positions,
        // because a locked cursor keeps its position while relative motion continues.
        out.push_back(
            InputAction::Of(InputActionKind::PointerMove)
                .At(windowPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)))
                .Delta({static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)}));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.push_back(
            InputAction::Of(event.type == SDL_MOUSEBUTTONDOWN ? InputActionKind::PointerDown
                                                              : InputActionKind::PointerUp)
                .Button(MouseButton(event.button.button))
                .At(windowPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y))));
        break;
      case SDL_MOUSEWHEEL:
        out.push_back(InputAction::Of(InputActionKind::Wheel).Value(static_cast<float>(event.wheel.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const InputActionKind kind = event.type == SDL_FINGERDOWN ? InputActionKind::PointerDown
                                     : event.type == SDL_FINGERUP ? InputActionKind::PointerUp
                                                                  : InputActionKind::PointerMove;
        // SDL gives finger coordinates as fractions of the window, so they are scaled before the
        // flip: y 0.25 on a screen 800 high is 200 from the top, hence 600 from the bottom.
        const Vector2 position = windowPoint(event.tfinger.x * screen.x, event.tfinger.y * screen.y);
        // Finger ids are arbitrary 64-bit numbers; keep them small and non-negative.
        out.push_back(InputAction::Of(kind)
                          .Pointer(static_cast<int>(event.tfinger.fingerId & 0x7fffffff))
                          .At(position)
                          .Delta({event.tfinger.dx * screen.x, -event.tfinger.dy * screen.y}));
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // For this event, which is a device index, as SDL_GameControllerOpen expects. SDL counts
        // repeated opens of one device, so a controller listed twice is correctly closed twice.
        if (auto* controller = SDL_GameControllerOpen(event.cdevice.which))
          controllers_->open.push_back(controller);
        break;
      case SDL_CONTROLLERAXISMOTION: {
        // The raw range is -32768 to 32767. Full positive becomes exactly 1, while -32768 on an
        // unflipped axis gives slightly less than -1 and is raised to -1 below.
        float value = event.caxis.value / 32767.0f;
        const int axis = event.caxis.axis;
        // Sticks report down as positive; the engine's axes point up.
        if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) value = -value;
        // The axis index travels in the Button field, so readers of GamepadAxis must not take it
        // for a pressed button.
        out.push_back(
            InputAction::Of(InputActionKind::GamepadAxis).Button(axis).Value(value < -1 ? -1 : value));
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        // Controller buttons are sent as ordinary key actions, so bindings treat them like
        // keyboard keys.
        const KeyCode key = ControllerButton(event.cbutton.button);
        if (key != KeyCode::None)
          out.push_back(InputAction::Of(event.type == SDL_CONTROLLERBUTTONDOWN ? InputActionKind::KeyDown
                                                                               : InputActionKind::KeyUp)
                            .Key(key));
        break;
      }
      default:
        break;
    }
  }
}

// Relative mode hides the cursor and keeps reporting motion even where the pointer would have hit
// the screen edge.
void SdlInput::SetCursorLocked(bool locked) { SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE); }

// SDL sends text events only while text input is started. Key events arrive either way.
void SdlInput::SetTextInputActive(bool active) {
  if (active)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace platform
