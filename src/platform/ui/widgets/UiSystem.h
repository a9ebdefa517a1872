#pragma once
// UiSystem: the retained-mode UI of a World. Each frame, after input is polled, it lays the
// canvases out, hit-tests the pointers (the mouse while the cursor is free, every finger) and
// delivers the pointer events (see PointerEventData); then it feeds the focused input field.
// In the drawing phase it records every canvas into its draw list. Works the same headless.
#include <map>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Ref.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace platform {

class Canvas;
class InputField;
class SceneObject;
class World;
struct RectFrame;

class UiSystem : public WorldService {
 public:
  explicit UiSystem(World& world);
  static UiSystem& Of(World& world);

  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  std::vector<Canvas*> CanvasesInOrder() const;  // drawing order: bottom first

  // Every raycast target under a screen point (pixels from the bottom-left), topmost first.
  std::vector<SceneObject*> RaycastAll(Vector2 screen);
  SceneObject* Raycast(Vector2 screen);
  // Where to click an object: the centre of its rectangle in screen pixels.
  Vector2 ScreenCenterOf(const SceneObject& object) const;
  bool IsPointerOverUi(int pointerId = -1) const;

  InputField* Focused() const { return focused_.Get(); }
  void SetFocus(InputField* field);  // ends the previous field's edit

  // Lays out layout groups and scroll lists (also done before every hit test and drawing).
  void Layout();
  const UiDrawList& DrawList() const { return drawList_; }

  void PollInput() override;
  void Draw() override;
  void LevelUnloading() override;

 private:
  struct PointerState {
    PointerEventData data;
    bool pressed = false;
    Ref<SceneObject> clickTarget;
    std::vector<Ref<SceneObject>> hovered;  // the object under the pointer and its ancestors
  };
  struct Candidate;
  template <class Visitor>
  void Visit(SceneObject& object, const RectFrame& parent, float alpha, bool blocks, const Rect* clip,
             float scale, Visitor& visitor);
  void Hover(PointerState& pointer, SceneObject* hit);
  void Press(PointerState& pointer, SceneObject* hit);
  void Release(PointerState& pointer, SceneObject* hit);
  void Move(PointerState& pointer);

  World& world_;
  std::vector<Canvas*> canvases_;
  std::map<int, PointerState> pointers_;
  Ref<InputField> focused_;
  UiDrawList drawList_;
};

}  // namespace platform
