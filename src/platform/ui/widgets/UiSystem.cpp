/*
 * Runs the retained UI of a world: it turns the frame's input actions into events for scene
 * objects and fills a draw list from the canvases. Layout, hit testing and painting all go through
 * one recursive Visit with different visitors, so they agree on frames, clips and order. PollInput
 * and Draw both lay out first, because hits and drawing depend on current sizes and scroll
 * offsets. Pointer state lasts across frames and holds references, which are read again after
 * handlers have run, since a handler may destroy objects.
 */
#include "platform/ui/widgets/UiSystem.h"

#include <algorithm>
#include <string_view>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/widgets/Canvas.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/InputField.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/ScrollList.h"
#include "platform/ui/widgets/UiGraphic.h"
#include "platform/ui/widgets/VerticalLayout.h"

namespace platform {
namespace {

constexpr float kDragThreshold = 5;  // pixels a press must move before it becomes a drag

// A handler counts only if it takes PointerEventData; one of the same name with another argument
// does not stop the climb in HandlerAbove.
bool Answers(const SceneObject& object, std::string_view handler) {
  for (const auto& c : object.Components())
    if (const HandlerInfo* h = c->Type().FindHandler(handler);
        h && h->argument && *h->argument == typeid(PointerEventData))
      return true;
  return false;
}

// The nearest object at or above `start` that answers the handler.
SceneObject* HandlerAbove(SceneObject* start, std::string_view handler) {
  for (platform::Transform* t = start ? &start->Transform() : nullptr; t; t = t->Parent())
    if (t->Object().ActiveInHierarchy() && Answers(t->Object(), handler)) return &t->Object();
  return nullptr;
}

// Targets are often chosen before other handlers run, so one may be gone or on its way out by the
// time its event is due.
void Deliver(SceneObject* target, std::string_view handler, PointerEventData& data) {
  if (target && !target->IsDestroying()) target->Send(handler, data);
}

Rect Intersect(const Rect* clip, const Rect& r) {
  if (!clip) return r;
  const float x0 = std::max(clip->XMin(), r.XMin()), y0 = std::max(clip->YMin(), r.YMin());
  const float x1 = std::min(clip->XMax(), r.XMax()), y1 = std::min(clip->YMax(), r.YMax());
  // For rectangles that do not overlap, the far edge is held at the near one: 0..10 with 20..30
  // gives an empty span at 20 instead of a negative width.
  return Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// Flips y from bottom-up to top-down: y 10 and height 20 at scale 2 on a screen 600 high give a
// top of 540 and a height of 40.
Rect ToGui(const Rect& canvasRect, float scale, float screenHeight) {
  return {canvasRect.x * scale, screenHeight - (canvasRect.y + canvasRect.height) * scale,
          canvasRect.width * scale, canvasRect.height * scale};
}

// The outermost enabled canvas; unlike RectTransform::RootCanvas, disabled ones are passed over.
Canvas* CanvasAbove(const SceneObject& object) {
  Canvas* root = nullptr;
  for (const platform::Transform* t = &object.Transform(); t; t = t->Parent())
    if (Canvas* canvas = t->Object().Get<Canvas>(); canvas && canvas->Enabled()) root = canvas;
  return root;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  // Pointer events need this frame's input, so Input must be polled first.
  Input::Of(world);
}

UiSystem& UiSystem::Of(World& world) {
  if (auto* ui = world.FindService<UiSystem>()) return *ui;
  return world.AddService<UiSystem>(world);
}

void UiSystem::AddCanvas(Canvas& canvas) {
  // A canvas listed twice would be visited, and so drawn, twice.
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

std::vector<Canvas*> UiSystem::CanvasesInOrder() const {
  std::vector<Canvas*> roots;
  // Nested canvases are left out because Visit reaches them through their root.
  for (Canvas* canvas : canvases_)
    if (canvas->IsRoot() && canvas->Object().ActiveInHierarchy()) roots.push_back(canvas);
  // The stable sort keeps canvases of equal SortOrder in the order they were added, so overlapping
  // ones do not swap places.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
  return roots;
}

// Walks depth first, calling Node on a parent before its children and on siblings in child order,
// which is the drawing order. Frame, alpha, blocks and clip are passed down by value or pointer,
// so a change made for one subtree does not leak into its siblings.
template <class Visitor>
void UiSystem::Visit(SceneObject& object, const RectFrame& parent, float alpha, bool blocks, const Rect* clip,
                     float scale, Visitor& visitor) {
  // ActiveSelf is enough, since an inactive parent has already ended the descent and the roots
  // were filtered by ActiveInHierarchy.
  if (!object.ActiveSelf()) return;
  RectFrame frame = parent;
  const Canvas* canvas = object.Get<Canvas>();
  // For a root canvas, the frame passed in is already its own; placing it again as a child would
  // apply its rectangle twice.
  if (!(canvas && canvas->IsRoot()))
    if (const RectTransform* rect = object.Get<RectTransform>()) frame = rect->ChildFrame(parent);
  if (const CanvasGroup* group = object.Get<CanvasGroup>(); group && group->Enabled()) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Once a group stops blocking raycasts, no
    // group below it can turn that back on.
    alpha *= group->Alpha;
    blocks = blocks && group->BlocksRaycasts;
  }
  // The node gets the clip of its ancestors; a scroll list's own clip applies only to its
  // children.
  visitor.Node(object, frame, alpha, blocks, clip);
  const ScrollList* scroll = object.Get<ScrollList>();
  const bool clips = scroll && scroll->Enabled();
  Rect childClip;
  if (clips) {
    // A list inside a list shows only what both windows leave visible.
    childClip = Intersect(clip, frame.CanvasRect());
    visitor.PushClip(childClip);
  }
  // Index loop over a copy: drawing must not see children added meanwhile half-built.
  const std::vector<platform::Transform*> children = object.Transform().Children();
  for (platform::Transform* child : children)
    Visit(child->Object(), frame, alpha, blocks, clips ? &childClip : clip, scale, visitor);
  if (clips) visitor.PopClip();
}

void UiSystem::Layout() {
  // Children first, so a parent stacks children whose own layouts already fit them.
  struct Collect {
    std::vector<VerticalLayout*> layouts;
    std::vector<ScrollList*> scrolls;
    void Node(SceneObject& object, const RectFrame&, float, bool, const Rect*) {
      for (VerticalLayout* layout : object.GetAll<VerticalLayout>())
        if (layout->Enabled()) layouts.push_back(layout);
      for (ScrollList* scroll : object.GetAll<ScrollList>())
        if (scroll->Enabled()) scrolls.push_back(scroll);
    }
    void PushClip(const Rect&) {}
    void PopClip() {}
  } collect;
  for (Canvas* canvas : CanvasesInOrder())
    Visit(canvas->Object(), canvas->RootFrame(), 1, true, nullptr, canvas->PixelsPerUnit(), collect);
  // Visit records parents before children, so the reverse order handles the deepest layouts first.
  for (auto it = collect.layouts.rbegin(); it != collect.layouts.rend(); ++it) (*it)->Apply();
  // Scroll lists come last, because they clamp their offsets against content sizes that the
  // layouts may just have changed.
  for (ScrollList* scroll : collect.scrolls) scroll->Apply();
}

std::vector<SceneObject*> UiSystem::RaycastAll(Vector2 screen) {
  struct Hits {
    Vector2 point;
    std::vector<SceneObject*> found;  // drawing order
    void Node(SceneObject& object, const RectFrame& frame, float, bool blocks, const Rect* clip) {
      if (!blocks) return;
      if (clip && !clip->Contains(point)) return;
      // A miss skips only this object; its children are still tested and may be hit outside their
      // parent's rectangle.
      if (!frame.CanvasRect().Contains(point)) return;
      for (UiGraphic* graphic : object.GetAll<UiGraphic>())
        if (graphic->Enabled() && graphic->RaycastTarget) {
          // One entry per object, however many of its graphics could be hit.
          found.push_back(&object);
          return;
        }
    }
    void PushClip(const Rect&) {}
    void PopClip() {}
  };
  std::vector<SceneObject*> topmostFirst;
  const auto canvases = CanvasesInOrder();
  // Canvases and the hits within each are both reversed, turning drawing order into topmost first.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    // Each canvas has its own scale, so the point is converted for each one.
    Hits hits{(*it)->ScreenToCanvas(screen), {}};
    Visit((*it)->Object(), (*it)->RootFrame(), 1, true, nullptr, (*it)->PixelsPerUnit(), hits);
    topmostFirst.insert(topmostFirst.end(), hits.found.rbegin(), hits.found.rend());
  }
  return topmostFirst;
}

SceneObject* UiSystem::Raycast(Vector2 screen) {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front();
}

Vector2 UiSystem::ScreenCenterOf(const SceneObject& object) const {
  const Canvas* canvas = CanvasAbove(object);
  const float scale = canvas ? canvas->PixelsPerUnit() : 1.0f;
  return RectTransform::FrameOf(object).CanvasRect().Center() * scale;
}

bool UiSystem::IsPointerOverUi(int pointerId) const {
  auto it = pointers_.find(pointerId);
  // Reports the last hit test made for this pointer, not a new one; an unknown pointer counts as
  // not over the UI.
  return it != pointers_.end() && it->second.data.hitObject;
}

void UiSystem::SetFocus(InputField* field) {
  InputField* previous = focused_.Get();
  if (previous == field) return;
  // Focus changes before the old field is told, so an end-edit handler sees the new state, and a
  // repeated call with the same field returns at once.
  focused_ = field;
  Input::Of(world_).RequestTextInput(Input::TextRequester::RetainedUi, field != nullptr);
  if (previous) previous->NotifyEndEdit();
}

// Compares the chain from the hit object up to its root with the previous chain and notifies only
// the differences. Moving between two buttons in one panel sends an exit and an enter to the
// buttons and nothing to the panel.
void UiSystem::Hover(PointerState& pointer, SceneObject* hit) {
  std::vector<Ref<SceneObject>> chain;
  for (platform::Transform* t = hit ? &hit->Transform() : nullptr; t; t = t->Parent())
    chain.emplace_back(&t->Object());
  auto contains = [](const std::vector<Ref<SceneObject>>& list, SceneObject* object) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Ref<SceneObject>& r) { return r.Get() == object; });
  };
  // The new chain is stored before any event goes out; the loops use local copies of references,
  // which read as null once an object is destroyed.
  const auto previous = std::exchange(pointer.hovered, chain);
  pointer.data.pointerEnter = hit;
  for (const auto& old : previous)
    if (SceneObject* object = old.Get(); object && !contains(chain, object))
      Deliver(object, "OnPointerExit", pointer.data);
  // Chains start at the hit object, so walking backwards enters the outermost object first, while
  // exits run from the innermost outwards.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (SceneObject* object = it->Get(); object && !contains(previous, object))
      Deliver(object, "OnPointerEnter", pointer.data);
}

void UiSystem::Press(PointerState& pointer, SceneObject* hit) {
  PointerEventData& data = pointer.data;
  pointer.pressed = true;
  data.pressPosition = data.position;
  // A press may come far from the last recorded position; that jump is not to be taken for
  // movement.
  data.delta = Vector2::Zero();
  data.dragging = false;
  // A press anywhere but on the focused field ends its edit.
  if (InputField* field = focused_.Get()) {
    bool inside = false;
    // The field's own object and anything below it count as inside.
    for (platform::Transform* t = hit ? &hit->Transform() : nullptr; t && !inside; t = t->Parent())
      inside = &t->Object() == &field->Object();
    if (!inside) SetFocus(nullptr);
  }
  SceneObject* down = HandlerAbove(hit, "OnPointerDown");
  pointer.clickTarget = HandlerAbove(hit, "OnPointerClick");
  // Without a down handler, the click target counts as pressed and is the one sent OnPointerUp.
  data.pointerPress = down ? down : pointer.clickTarget.Get();
  // Drag and click targets are fixed before OnPointerDown runs, so changes that handler makes to
  // the hierarchy do not alter the choice.
  data.pointerDrag = HandlerAbove(hit, "OnDrag");
  Deliver(down, "OnPointerDown", data);
}

void UiSystem::Move(PointerState& pointer) {
  PointerEventData& data = pointer.data;
  if (!pointer.pressed) return;
  SceneObject* drag = data.pointerDrag.Get();
  if (!drag) return;
  // Measured from the press and not from the last move, so slow movement adds up: 3 pixels across
  // and 4 up make exactly 5 and start the drag.
  if (!data.dragging && Vector2::Distance(data.position, data.pressPosition) >= kDragThreshold) {
    data.dragging = true;
    Deliver(drag, "OnBeginDrag", data);
  }
  // The move that starts a drag also delivers OnDrag. The reference is read again because
  // OnBeginDrag may have destroyed the object.
  if (data.dragging) Deliver(data.pointerDrag.Get(), "OnDrag", data);
}

void UiSystem::Release(PointerState& pointer, SceneObject* hit) {
  PointerEventData& data = pointer.data;
  pointer.pressed = false;
  Deliver(data.pointerPress.Get(), "OnPointerUp", data);
  if (data.dragging) {
    Deliver(HandlerAbove(hit, "OnDrop"), "OnDrop", data);
    Deliver(data.pointerDrag.Get(), "OnEndDrag", data);
  } else if (SceneObject* click = pointer.clickTarget.Get();
             click && HandlerAbove(hit, "OnPointerClick") == click) {
    // Press and release must lead to the same click handler, not the same hit object: pressing a
    // button's label and releasing on its icon still clicks the button.
    Deliver(click, "OnPointerClick", data);
  }
  // Cleared only after the last event, so handlers can still read what was pressed and dragged.
  data.dragging = false;
  data.pointerPress.Reset();
  data.pointerDrag.Reset();
  pointer.clickTarget.Reset();
}

void UiSystem::PollInput() {
  Layout();
  Input& input = Input::Of(world_);
  if (input.CursorLocked()) {
    // The pointer belongs to the game view now: let go of whatever the UI had.
    if (auto it = pointers_.find(kMousePointer); it != pointers_.end()) {
      // With nothing hit, a running drag ends without a drop and a plain press ends without a
      // click.
      if (it->second.pressed) Release(it->second, nullptr);
      Hover(it->second, nullptr);
      it->second.data.hitObject.Reset();
    }
  }
  for (const InputAction& action : input.FrameActions()) {
    // Focus is read anew for each action, since an earlier one in the same frame may have moved
    // it.
    if (InputField* field = focused_.Get(); field && action.kind != InputActionKind::FrameEnd) {
      // Typing reaches the focused field in the order it happened, between the presses.
      if (field->IsActiveAndEnabled())
        field->HandleAction(action);
      else
        SetFocus(nullptr);
    }
    const bool pointerAction =
        action.kind == InputActionKind::PointerMove || action.kind == InputActionKind::PointerDown ||
        action.kind == InputActionKind::PointerUp || action.kind == InputActionKind::Wheel;
    if (!pointerAction || (action.pointerId == kMousePointer && input.CursorLocked())) continue;
    PointerState& pointer = pointers_[action.pointerId];
    PointerEventData& data = pointer.data;
    data.pointerId = action.pointerId;
    // A wheel action keeps the pointer's last position and scrolls whatever lies there.
    if (action.kind != InputActionKind::Wheel) {
      data.delta = action.position - data.position;
      data.position = action.position;
    }
    // Tested again for each action, because the handlers of the previous one may have shown,
    // hidden or moved objects.
    SceneObject* hit = Raycast(data.position);
    data.hitObject = hit;
    switch (action.kind) {
      case InputActionKind::PointerMove:
        Hover(pointer, hit);
        Move(pointer);
        break;
      case InputActionKind::PointerDown:
        data.button = action.button;
        Hover(pointer, hit);
        Press(pointer, hit);
        break;
      case InputActionKind::PointerUp:
        data.button = action.button;
        // A release without a recorded press is ignored, as happens when the cursor lock has
        // already let go of the button.
        if (pointer.pressed) Release(pointer, hit);
        if (action.pointerId != kMousePointer) {
          Hover(pointer, nullptr);
          // A lifted finger has no position to keep. Erasing the entry invalidates pointer and
          // data, so neither may be used after this.
          pointers_.erase(action.pointerId);
        }
        break;
      case InputActionKind::Wheel:
        data.scrollDelta = {0, action.value};
        Deliver(HandlerAbove(hit, "OnScroll"), "OnScroll", data);
        break;
      default:
        break;
    }
  }
  // The last action's handlers may have disabled the field, and the loop would notice only at the
  // next action.
  if (InputField* field = focused_.Get(); field && !field->IsActiveAndEnabled()) SetFocus(nullptr);
  // The reference can also empty without SetFocus, when the field is destroyed or the level
  // unloads; this withdraws the text input request then.
  if (!focused_) Input::Of(world_).RequestTextInput(Input::TextRequester::RetainedUi, false);
}

void UiSystem::Draw() {
  // Repeated here because objects may have changed since PollInput.
  Layout();
  drawList_.Clear();
  struct Painter {
    UiDrawList& list;
    float scale;
    float screenHeight;
    float time;
    void Node(SceneObject& object, const RectFrame& frame, float alpha, bool, const Rect*) {
      // Skips painting only. Hit testing does not look at alpha, so a fully faded object still
      // takes the pointer unless its group stops blocking raycasts.
      if (alpha <= 0) return;
      const Rect gui = ToGui(frame.CanvasRect(), scale, screenHeight);
      for (UiGraphic* graphic : object.GetAll<UiGraphic>()) {
        if (!graphic->Enabled()) continue;
        UiPaintContext context{list, gui, alpha, scale, time};
        graphic->Paint(context);
      }
    }
    void PushClip(const Rect& clip) { list.PushClip(ToGui(clip, scale, screenHeight)); }
    void PopClip() { list.PopClip(); }
  };
  const float screenHeight = world_.Gui().ScreenSize().y;
  for (Canvas* canvas : CanvasesInOrder()) {
    Painter painter{drawList_, canvas->PixelsPerUnit(), screenHeight, world_.Time().now};
    Visit(canvas->Object(), canvas->RootFrame(), 1, true, nullptr, painter.scale, painter);
  }
}

// Drops pointers and focus without sending exit, drag-end or end-edit events.
void UiSystem::LevelUnloading() {
  pointers_.clear();
  focused_.Reset();
}

}  // namespace platform
