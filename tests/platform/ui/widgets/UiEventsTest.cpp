/*
 * Checks how pointer input turns into button clicks, drag events and calls bound by name. A test
 * lays out rectangles, scripts the pointer and steps the world so that the input is played. Probes
 * write what reaches them to the fixture's log, and comparing the whole log checks order and count
 * as well as content. Bound calls give their object, component and method as text, so a name that
 * matches nothing shows up as a logged message.
 */
#include <gtest/gtest.h>

#include "platform/ui/UiTestSupport.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/Image.h"

namespace {

using platform::Button;
using platform::UiCall;
using platform::Vector2;

class UiEvents : public ui_test::UiFixture {};

UiCall Call(std::string object, std::string component, std::string method, std::string argument = {}) {
  UiCall call;
  call.TargetName = std::move(object);
  call.ComponentType = std::move(component);
  call.MethodName = std::move(method);
  call.Argument = std::move(argument);
  return call;
}

TEST_F(UiEvents, AClickRunsTheButtonsBoundMethodOnceWithItsArgument) {
  auto& menu = world.CreateObject("Menu");
  Probe(menu);
  auto& button = Rect("Play", {0, 0}, {120, 40});
  // The calls run in list order, which the expected log fixes, and the listener added below runs
  // in addition to them.
  button.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Choose", "FindGame"), Call("Menu", "", "Ping")};
  int listened = 0;
  button.Get<Button>()->AddListener([&] { ++listened; });

  Click(button);
  EXPECT_EQ(log, (std::vector<std::string>{"choose:FindGame", "ping"}));
  EXPECT_EQ(listened, 1);
  world.Frames(3);
  EXPECT_EQ(log.size(), 2u) << "one click, one run";
}

TEST_F(UiEvents, OnlyAPressAndReleaseOnTheSameButtonWithoutDraggingClicks) {
  auto& menu = world.CreateObject("Menu");
  Probe(menu);
  auto& button = Rect("Play", {0, 0}, {120, 40});
  button.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Ping")};
  const Vector2 inside = Center(button);

  // The button reaches 60 pixels to either side of its centre, so an offset of 200 is well
  // outside.
  Script().Click(inside + Vector2(200, 0));  // beside it
  world.Step(0.02f);
  Script().MovePointer(inside);
  Script().PressPointer();
  // Ends the scripted frame, so the press lands on the button and the release comes a frame later,
  // 100 pixels up, where the button's half height is only 20.
  Script().NextFrame();
  Script().MovePointer(inside + Vector2(0, 100));
  Script().ReleasePointer();  // released elsewhere
  world.Frames(3);
  Script().Click(inside, 1);  // the right button
  world.Step(0.02f);
  EXPECT_TRUE(log.empty());

  // The click that follows has the right place and mouse button, so only Interactable can keep the
  // log empty.
  button.Get<Button>()->Interactable = false;
  Click(button);
  EXPECT_TRUE(log.empty());
}

TEST_F(UiEvents, ADropReachesThePanelUnderThePointerBeforeTheDraggedEntryHearsTheEnd) {
  auto& inventory = Rect("Inventory", {-300, 0}, {300, 300});
  auto& item = Rect("Rifle", {0, 0}, {64, 64}, &inventory);
  auto& stock = Rect("Stock", {300, 0}, {300, 300});
  Probe(item);
  Probe(stock);
  item.Add<Button>().OnClick = {Call("", "UiProbe", "Ping")};  // a drag is no click

  // The pointer travels 600 pixels from an item 64 wide, so it has left Rifle before the drag
  // begins. The frames stepped next must cover the whole drag, because the drop and the end are
  // logged at its release.
  Script().Drag(Center(item), Center(stock), 5);
  world.Frames(8);
  EXPECT_EQ(log, (std::vector<std::string>{"enter:Rifle", "exit:Rifle", "begin:Rifle", "drag", "enter:Stock",
                                           "drag", "drop:Rifle on Stock", "end:Rifle"}));
}

// Each click is aimed at Above, with the settings changed in between, so the log tells which
// object took the pointer under each of them.
TEST_F(UiEvents, TheTopmostRaycastTargetTakesThePointer) {
  auto& menu = world.CreateObject("Menu");
  Probe(menu);
  auto& below = Rect("Below", {0, 0}, {200, 200});
  below.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Choose", "below")};
  auto& above = Rect("Above", {0, 0}, {100, 100});  // a later sibling draws over the first
  above.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Choose", "above")};

  Click(above);
  above.Get<platform::Image>()->RaycastTarget = false;
  Click(above);
  // Restored so that the next click depends on the canvas group alone.
  above.Get<platform::Image>()->RaycastTarget = true;
  above.Add<platform::CanvasGroup>().BlocksRaycasts = false;
  Click(above);
  above.Get<platform::CanvasGroup>()->BlocksRaycasts = true;
  above.Transform().SetSiblingIndex(0);  // now under the big one
  Click(above);

  auto& overlay = world.CreateObject("Overlay");
  // The overlay is a canvas of its own, and its sort order puts Blocker ahead of both buttons
  // although the click is still aimed at Above.
  overlay.Add<platform::Canvas>().SortOrder = 5;
  auto& blocker = Rect("Blocker", {0, 0}, {400, 400}, &overlay);
  blocker.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Choose", "overlay")};
  Click(above);
  EXPECT_EQ(log, (std::vector<std::string>{"choose:above", "choose:below", "choose:below", "choose:below",
                                           "choose:overlay"}));
}

TEST_F(UiEvents, ACallToAMissingTargetIsReportedAndHarmless) {
  auto& button = Rect("Play", {0, 0}, {120, 40});
  // The first call fails on its object. The other two are looked up on Play itself, which has a
  // Button but was given no probe, and fail on the method. One click must yield all three
  // messages, so a failed call does not stop those after it.
  button.Add<Button>().OnClick = {Call("Nobody", "", "Ping"), Call("", "UiProbe", "Ping"),
                                  Call("", "Button", "Fly")};
  Click(button);
  EXPECT_TRUE(world.Logs().Contains("object 'Nobody' not found"));
  EXPECT_TRUE(world.Logs().Contains("no method 'Ping' on UiProbe of 'Play'"));
  EXPECT_TRUE(world.Logs().Contains("no method 'Fly' on Button of 'Play'"));
}

TEST_F(UiEvents, ALockedCursorBelongsToTheGameViewNotTheUi) {
  auto& menu = world.CreateObject("Menu");
  Probe(menu);
  auto& button = Rect("Play", {0, 0}, {120, 40});
  button.Add<Button>().OnClick = {Call("Menu", "UiProbe", "Ping")};
  platform::Input::SetCursorLocked(true);
  // The click is on an interactable button with a valid call, so the lock alone keeps it from the
  // UI.
  Click(button);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(ui().IsPointerOverUi());
}

}  // namespace
