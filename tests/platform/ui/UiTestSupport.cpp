/*
 * Implements a probe component that writes UI events into a log, and the fixture that places
 * probes on a canvas. The fixture attaches the presentation and creates the canvas first; tests
 * then add rectangles and probes, drive the scripted pointer and compare the log.
 */
#include "platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include "platform/render/Presentation.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/Image.h"
#include "platform/ui/widgets/PointerEventData.h"

namespace ui_test {

QUELLAN_REGISTER(UiProbe)

void UiProbe::Describe(platform::TypeInfo<UiProbe>& t) {
  // Methods and handlers are found by these strings, so they must match the names callers use.
  t.Method("Choose", &UiProbe::Choose);
  t.Method("Ping", &UiProbe::Ping);
  t.Handler("OnBeginDrag", &UiProbe::OnBeginDrag);
  t.Handler("OnDrag", &UiProbe::OnDrag);
  t.Handler("OnEndDrag", &UiProbe::OnEndDrag);
  t.Handler("OnDrop", &UiProbe::OnDrop);
  t.Handler("OnPointerEnter", &UiProbe::OnPointerEnter);
  t.Handler("OnPointerExit", &UiProbe::OnPointerExit);
}

void UiProbe::OnBeginDrag(platform::PointerEventData& data) { Write("begin:" + Object().Name()); }
void UiProbe::OnDrag(platform::PointerEventData&) {
  // A drag can report many moves, so consecutive ones are logged once: begin, drag, drag, end
  // becomes begin, drag, end.
  if (log && (log->empty() || log->back() != "drag")) Write("drag");
}
void UiProbe::OnEndDrag(platform::PointerEventData&) { Write("end:" + Object().Name()); }
void UiProbe::OnDrop(platform::PointerEventData& data) {
  Write("drop:" + (data.pointerDrag ? data.pointerDrag->Name() : std::string("none")) + " on " +
        Object().Name());
}

UiFixture::UiFixture() {
  platform::AttachPresentation(world, {});
  canvas = &world.CreateObject("Canvas");
  canvas->Add<platform::Canvas>();
}

platform::SceneObject& UiFixture::Rect(const std::string& name, platform::Vector2 position,
                                       platform::Vector2 size, platform::SceneObject* parent, bool image) {
  auto& object = world.CreateObject(name, &(parent ? parent : canvas)->Transform());
  auto& rect = object.Add<platform::RectTransform>();
  rect.AnchoredPosition = position;
  rect.SizeDelta = size;
  if (image) object.Add<platform::Image>();
  return object;
}

UiProbe& UiFixture::Probe(platform::SceneObject& object) {
  auto& probe = object.Add<UiProbe>();
  // Every probe writes to the fixture's one log, which preserves the order of events across
  // objects.
  probe.log = &log;
  return probe;
}

void UiFixture::Click(const platform::SceneObject& object) {
  // The centre is computed now, but the click arrives with the step.
  Script().Click(Center(object));
  world.Step(0.02f);
}

}  // namespace ui_test
