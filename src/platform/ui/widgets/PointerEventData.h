#pragma once
// What a pointer event handler receives. The UI delivers these as named handlers taking a
// PointerEventData&: "OnPointerEnter", "OnPointerExit", "OnPointerDown", "OnPointerUp",
// "OnPointerClick", "OnBeginDrag", "OnDrag", "OnEndDrag", "OnDrop" and "OnScroll". Enter and exit
// go to every object whose subtree the pointer enters or leaves; the others go to the nearest object
// at or above the one hit that answers them. On release after a drag, "OnDrop" reaches the object
// under the pointer before "OnEndDrag" reaches the dragged one; a drag cancels the click.
#include "platform/math/Vector2.h"
#include "platform/scene/Ref.h"

namespace platform {

class SceneObject;

struct PointerEventData {
  int pointerId = -1;  // -1 the mouse, otherwise the finger
  int button = 0;      // 0 left, 1 right, 2 middle
  Vector2 position;    // screen pixels from the bottom-left corner
  Vector2 delta;       // since the last event of this pointer
  Vector2 pressPosition;
  Vector2 scrollDelta;            // notches; y positive away from the user
  Ref<SceneObject> pointerEnter;  // the topmost object under the pointer
  Ref<SceneObject> pointerPress;  // the object that took the press
  Ref<SceneObject> pointerDrag;   // the object being dragged
  Ref<SceneObject> hitObject;     // what the last hit test found
  bool dragging = false;
  bool used = false;
  void Use() { used = true; }
};

}  // namespace platform
