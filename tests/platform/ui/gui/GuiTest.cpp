#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Presentation.h"
#include "platform/scene/Registration.h"
#include "platform/ui/gui/Gui.h"
#include "platform/ui/gui/GuiSkin.h"
#include "platform/ui/gui/GuiSystem.h"
#include "support/TestWorld.h"

namespace gui_test {

// An immediate-mode screen: a button inside a group, a chat-like text field kept focused, and a
// label drawn with a skin of its own.
class GuiProbe : public platform::Component {
  QUELLAN_COMPONENT(GuiProbe, platform::Component)
  static void Describe(platform::TypeInfo<GuiProbe>& t) {}
  int presses = 0;
  int guiCalls = 0;
  bool showField = false;
  bool keepFocus = false;
  std::string chat;
  std::vector<std::string> sent;
  platform::GuiSkin skin;

  void OnGui() override {
    ++guiCalls;
    platform::Gui::BeginGroup({100, 100, 400, 300});
    if (platform::Gui::Button({10, 10, 120, 40}, "Resume")) ++presses;
    platform::Gui::EndGroup();
    if (showField) {
      chat = platform::Gui::TextField({10, 210, 200, 20}, chat, "Chattext");
      const auto& event = platform::Gui::CurrentEvent();
      if (event.type == platform::GuiEventType::KeyDown &&
          event.keyCode == static_cast<int>(platform::KeyCode::KeypadEnter) && !chat.empty()) {
        sent.push_back(chat);
        chat.clear();
      }
      if (keepFocus) platform::Gui::FocusControl("Chattext");
    }
    platform::Gui::SetSkin(skin);
    platform::Gui::Label({0, 0, platform::Gui::ScreenWidth(), 40}, "Main menu");
  }
};
QUELLAN_REGISTER(GuiProbe)

}  // namespace gui_test

namespace {

using gui_test::GuiProbe;
using platform::Input;
using platform::KeyCode;
using platform::Vector2;

struct GuiFixture : ::testing::Test {
  GuiFixture() {
    platform::AttachPresentation(world, {});
    probe = &world.CreateObject("Menu").Add<GuiProbe>();
  }
  // GUI points are from the top-left; the pointer's from the bottom-left of the 720 high screen.
  static Vector2 Screen(Vector2 gui) { return {gui.x, 720 - gui.y}; }
  platform::ScriptedInput& Script() { return Input::Of(world).Script(); }
  testing_support::TestWorld world;
  GuiProbe* probe = nullptr;
};

TEST_F(GuiFixture, AButtonReturnsTrueExactlyOncePerClickAcrossTheEventPasses) {
  const Vector2 button = Screen({100 + 10 + 60, 100 + 10 + 20});
  world.Step(0.02f);
  EXPECT_EQ(probe->guiCalls, 1) << "no events: the repaint only";

  Script().Click(button);  // press and release in one frame: three passes
  world.Step(0.02f);
  EXPECT_EQ(probe->guiCalls, 4);
  EXPECT_EQ(probe->presses, 1);

  Script().MovePointer(button);
  Script().PressPointer();
  Script().NextFrame();
  Script().ReleasePointer();  // the next frame
  world.Frames(3);
  EXPECT_EQ(probe->presses, 2);

  Script().MovePointer(button);
  Script().PressPointer();
  Script().MovePointer(button + Vector2(300, 0));
  Script().ReleasePointer();                 // let go beside it
  Script().Click(button + Vector2(0, 200));  // a click that starts elsewhere
  world.Frames(2);
  Script().Click(button - Vector2(100, 0));  // outside the group, where the button is not
  world.Frames(2);
  EXPECT_EQ(probe->presses, 2);
}

TEST_F(GuiFixture, ATextFieldTakesTypedTextWhileFocusedByName) {
  probe->showField = true;
  world.Step(0.02f);
  Script().Type("lost");  // no focus yet
  world.Step(0.02f);
  EXPECT_EQ(probe->chat, "");

  probe->keepFocus = true;
  world.Step(0.02f);
  EXPECT_EQ(platform::Gui::FocusedControlName(), "Chattext");
  Script().Type("hi");
  Script().Type(" all");
  Script().TapKey(KeyCode::Backspace);
  world.Step(0.02f);
  EXPECT_EQ(probe->chat, "hi al");
  EXPECT_TRUE(Input::Of(world).TextInputRequested());
  Script().TapKey(KeyCode::KeypadEnter);  // the field leaves Enter to the code around it
  world.Step(0.02f);
  EXPECT_EQ(probe->sent, (std::vector<std::string>{"hi al"}));
  EXPECT_EQ(probe->chat, "");

  probe->keepFocus = false;
  Script().Click(Screen({600, 600}));  // a press elsewhere drops the focus
  Script().Type("x");
  world.Frames(2);
  EXPECT_EQ(probe->chat, "");
  EXPECT_EQ(platform::Gui::FocusedControlName(), "");
  EXPECT_FALSE(Input::Of(world).TextInputRequested());
}

TEST_F(GuiFixture, TheRepaintRecordsWhatIsDrawnInGuiSpaceWithTheCurrentSkin) {
  probe->skin.Label.FontSize = 50;
  probe->skin.Label.TextColor = platform::Color::Yellow();
  Script().Click({5, 5});  // event passes draw nothing
  world.Step(0.02f);
  const auto& list = platform::GuiSystem::Of(world).DrawList();
  int labels = 0;
  for (const auto& c : list.Commands())
    labels += c.kind == platform::UiDrawKind::Text && c.text == "Main menu";
  EXPECT_EQ(labels, 1);
  const auto* label = list.FindText("Main menu");
  ASSERT_NE(label, nullptr);
  EXPECT_FLOAT_EQ(label->fontSize, 50);
  EXPECT_EQ(label->color, platform::Color::Yellow());
  const auto* resume = list.FindText("Resume");
  ASSERT_NE(resume, nullptr);
  EXPECT_FLOAT_EQ(resume->fontSize, 14) << "the skin a component sets lasts only for that pass";
  EXPECT_GE(resume->rect.x, 110) << "inside the group";
  EXPECT_GE(resume->rect.y, 110);
}

}  // namespace
