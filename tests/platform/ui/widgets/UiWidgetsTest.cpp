/*
 * Checks the input field, toggle, slider and canvas drawing from scripted input through to their
 * visible results. Input is scripted first and takes effect when the world is stepped, so keys and
 * text that must be handled one after another get a step each. Value changes reach a probe on an
 * object named Menu through bound calls, and the fixture's log records them in order. The last
 * test reads the canvas's draw commands instead, where position in the list is drawing order.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/widgets/CanvasGroup.h"
#include "platform/ui/widgets/Image.h"
#include "platform/ui/widgets/InputField.h"
#include "platform/ui/widgets/ProgressBar.h"
#include "platform/ui/widgets/Slider.h"
#include "platform/ui/widgets/Text.h"
#include "platform/ui/widgets/Toggle.h"

namespace {

using platform::Input;
using platform::InputField;
using platform::KeyCode;
using platform::UiCall;
using platform::Vector2;

class UiWidgets : public ui_test::UiFixture {};

// The target is fixed to Menu, so a test using this must create that object and give it a probe
// before the widget fires.
UiCall CallProbe(std::string method, std::string argument = {}) {
  UiCall call;
  call.TargetName = "Menu";
  call.MethodName = std::move(method);
  call.Argument = std::move(argument);
  return call;
}

TEST_F(UiWidgets, AnInputFieldTakesFocusAndTypedTextAndEndsTheEditOnReturn) {
  Probe(world.CreateObject("Menu"));
  auto& object = Rect("Name", {0, 0}, {200, 30}, nullptr, false);
  auto& field = object.Add<InputField>();
  field.OnValueChanged = {CallProbe("Choose")};  // no constant argument: the text is passed
  // A constant argument replaces the field's text for this bound call, so the probe logs "done"
  // while the listener added below still receives "Zo".
  field.OnEndEdit = {CallProbe("Choose", "done")};
  std::string ended;
  field.AddEndEditListener([&](const std::string& text) { ended = text; });

  // The first logged value is "Zoë" with nothing in front of it, which shows that this text was
  // dropped and not kept for later.
  Script().Type("ignored");  // nothing has focus yet
  Click(object);
  EXPECT_TRUE(field.IsFocused());
  EXPECT_TRUE(Input::Of(world).TextInputRequested()) << "the on-screen keyboard is asked for";
  Script().Type("Zoë");
  world.Step(0.02f);
  // The "ë" takes two bytes in UTF-8, so removing a single byte would leave a broken character
  // behind.
  Script().TapKey(KeyCode::Backspace);
  world.Step(0.02f);
  EXPECT_EQ(field.Value, "Zo") << "backspace removes a whole character";
  Script().TapKey(KeyCode::Return);
  world.Step(0.02f);
  EXPECT_FALSE(field.IsFocused());
  EXPECT_FALSE(Input::Of(world).TextInputRequested());
  EXPECT_EQ(ended, "Zo");
  EXPECT_EQ(log, (std::vector<std::string>{"choose:Zoë", "choose:Zo", "choose:done"}));

  Click(object);
  Script().Click({5, 5});  // a press elsewhere ends the edit too
  world.Step(0.02f);
  EXPECT_FALSE(field.IsFocused());
}

TEST_F(UiWidgets, InputFieldsMaskPasswordsAndRefuseWhatTheirContentTypeForbids) {
  auto& object = Rect("Field", {0, 0}, {200, 30}, nullptr, false);
  auto& field = object.Add<InputField>();
  struct Case {
    const char* type;
    int limit;
    std::vector<std::string> typed;
    const char* value;
    const char* shown;
  };
  // Typed text is taken or refused a piece at a time. "3.5" is refused whole for an integer, since
  // keeping its digits would give -1235. "1.4" would add a second point to "3.", and "cde" would
  // make five characters where four are allowed, yet the shorter "d" still fits afterwards. A
  // limit of 0 means no limit, as the seven characters of the password show.
  const Case cases[] = {
      {"Password", 0, {"hunter2"}, "hunter2", "*******"},
      {"IntegerNumber", 0, {"-", "12", "a", "3.5"}, "-12", "-12"},
      {"DecimalNumber", 0, {"3.", "1.4", "15"}, "3.15", "3.15"},
      {"Standard", 4, {"ab", "cde", "d"}, "abd", "abd"},
  };
  for (const auto& c : cases) {
    field.ContentType = c.type;
    field.CharacterLimit = c.limit;
    // One field serves all cases, so the text left by the previous one has to go before typing
    // starts.
    field.SetTextWithoutNotify("");
    field.Focus();
    for (const auto& text : c.typed) {
      // Each piece gets its own step, so it is judged against the text accepted so far.
      Script().Type(text);
      world.Step(0.02f);
    }
    EXPECT_EQ(field.Value, c.value) << c.type;
    EXPECT_EQ(field.DisplayText(), c.shown) << c.type;
  }
}

TEST_F(UiWidgets, TogglesFlipOnClickAndSlidersFollowThePointer) {
  Probe(world.CreateObject("Menu"));
  auto& box = Rect("Sound", {0, 200}, {30, 30});
  auto& toggle = box.Add<platform::Toggle>();
  // With no constant argument the probe receives the new state as the text "True" or "False".
  toggle.OnValueChanged = {CallProbe("Choose")};
  Click(box);
  EXPECT_TRUE(toggle.IsOn);
  Click(box);
  EXPECT_FALSE(toggle.IsOn);
  EXPECT_EQ(log, (std::vector<std::string>{"choose:True", "choose:False"}));

  auto& track = Rect("Volume", {0, 0}, {400, 20}, nullptr, false);
  auto& slider = track.Add<platform::Slider>();
  slider.Max = 10;
  slider.WholeNumbers = true;
  // This is the left edge of the 400 wide track, so an offset of 300 pixels means 300 / 400 of the
  // maximum 10, or 7.5 before rounding.
  const Vector2 left = Center(track) - Vector2(200, 0);
  Script().Drag(left + Vector2(40, 0), left + Vector2(300, 0), 3);  // 10 %, then 75 %
  world.Frames(5);
  EXPECT_FLOAT_EQ(slider.Value, 8) << "7.5 rounds to a whole 8";
}

TEST_F(UiWidgets, TheCanvasDrawsItsTreeInOrderWithGroupAlphaAndScaledFonts) {
  auto& panel = Rect("Panel", {0, 0}, {300, 100});
  panel.Get<platform::Image>()->Picture = {"ui/panel"};
  auto& label = Rect("Label", {0, 0}, {300, 100}, &panel, false);
  auto& text = label.Add<platform::Text>();
  text.SetText("<color=red>HP</color> 80");
  text.FontSize = 20;
  auto& bar = Rect("Bar", {0, -40}, {200, 10}, &panel, false);
  bar.Add<platform::ProgressBar>().Value = 0.25f;
  auto& hidden = Rect("Hidden", {0, 0}, {10, 10}, &panel, false);
  hidden.Add<platform::Text>().SetText("secret");
  hidden.SetActive(false);
  auto& group = panel.Add<platform::CanvasGroup>();
  group.FadeTo(0.5f, 0.1f);
  // The frames must outlast the fade, because the checks below expect the final alpha and no fade
  // in progress.
  world.Frames(6);
  EXPECT_FLOAT_EQ(group.Alpha, 0.5f);
  EXPECT_FALSE(group.IsFading());

  const auto& commands = ui().DrawList().Commands();
  // Parents come before their children and siblings follow in creation order. The inactive object
  // adds no command, and the indices used below rely on this count.
  ASSERT_EQ(commands.size(), 4u);  // panel picture, label, bar back and fill
  EXPECT_EQ(commands[0].kind, platform::UiDrawKind::Picture);
  EXPECT_EQ(commands[0].picture, "ui/panel");
  const platform::Rect panelRect = commands[0].rect;
  EXPECT_EQ(Vector2(panelRect.x, panelRect.y), Vector2(490, 310)) << "GUI space: from the top-left";
  EXPECT_EQ(Vector2(panelRect.width, panelRect.height), Vector2(300, 100));
  // The group sits on the panel, and its alpha reaches the colour of the panel's own picture.
  EXPECT_FLOAT_EQ(commands[0].color.a, 0.5f);
  // The colour tags stay in the command's text, so they are not resolved at this stage.
  EXPECT_EQ(commands[1].text, "<color=red>HP</color> 80");
  EXPECT_FLOAT_EQ(commands[1].fontSize, 20);
  EXPECT_FLOAT_EQ(commands[3].rect.width, 50) << "a quarter of the bar";
  EXPECT_EQ(ui().DrawList().FindText("secret"), nullptr);
}

}  // namespace
