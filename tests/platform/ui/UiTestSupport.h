#pragma once
// A headless World with the presentation attached and a screen-space canvas, plus helpers that
// build rectangles and click or drag them by object, as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/widgets/Canvas.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/UiSystem.h"
#include "support/TestWorld.h"

namespace ui_test {

// Answers UI calls and pointer handlers, writing what happened into `log`.
class UiProbe : public platform::Component {
  QUELLAN_COMPONENT(UiProbe, platform::Component)
  static void Describe(platform::TypeInfo<UiProbe>& t);
  std::vector<std::string>* log = nullptr;
  void Choose(const std::string& value) { Write("choose:" + value); }
  void Ping() { Write("ping"); }
  void OnBeginDrag(platform::PointerEventData& data);
  void OnDrag(platform::PointerEventData& data);
  void OnEndDrag(platform::PointerEventData& data);
  void OnDrop(platform::PointerEventData& data);
  void OnPointerEnter(platform::PointerEventData& data) { Write("enter:" + Object().Name()); }
  void OnPointerExit(platform::PointerEventData& data) { Write("exit:" + Object().Name()); }
  void Write(const std::string& line) {
    if (log) log->push_back(line);
  }
};

class UiFixture : public ::testing::Test {
 protected:
  UiFixture();
  // A rectangle under `parent` (the canvas when null) anchored at its parent's centre.
  platform::SceneObject& Rect(const std::string& name, platform::Vector2 position, platform::Vector2 size,
                              platform::SceneObject* parent = nullptr, bool image = true);
  UiProbe& Probe(platform::SceneObject& object);
  platform::Vector2 Center(const platform::SceneObject& object) const { return ui().ScreenCenterOf(object); }
  void Click(const platform::SceneObject& object);
  platform::ScriptedInput& Script() { return platform::Input::Of(world).Script(); }
  platform::UiSystem& ui() const {
    return platform::UiSystem::Of(const_cast<testing_support::TestWorld&>(world));
  }

  testing_support::TestWorld world;
  platform::SceneObject* canvas = nullptr;
  std::vector<std::string> log;
};

}  // namespace ui_test
