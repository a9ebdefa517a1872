/*
 * Sends text commands to the developer console and compares its exact replies, as well as the
 * component fields the commands change. Every test shares a fixture with one world, a console
 * registered as its service and a health component to act on. Immediate commands return their
 * output lines directly, whereas queued ones run as the world is stepped and so depend on frame
 * counts. Checking both the reply and the field catches a command that answers correctly but
 * changes nothing.
 */
#include <gtest/gtest.h>

#include "platform/console/DevConsole.h"
#include "support/SampleComponents.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::TestHealth;
using testing_support::TestPlayerHealth;

class DevConsoleTest : public ::testing::Test {
 protected:
  testing_support::TestWorld world;
  // The initializers run in declaration order: the console needs the world, and health needs it to
  // create its object, so world must stay first.
  DevConsole& console = world.AddService<DevConsole>(world);
  // The space in the name is why commands have to quote it to keep it one argument.
  TestHealth& health = world.CreateObject("Player One").Add<TestHealth>();

  // Keeps only the last line of output, or an empty string when there is none; use Execute
  // directly when earlier lines matter.
  std::string Run(std::string_view command) {
    auto lines = console.Execute(command);
    return lines.empty() ? "" : lines.back();
  }
};

TEST_F(DevConsoleTest, GetsSetsAndCallsDescribedMembersByName) {
  EXPECT_EQ(Run("set \"Player One\" TestHealth.HP 42"), "TestHealth.HP = 42");
  EXPECT_EQ(health.HP, 42);
  EXPECT_EQ(Run("get \"Player One\" TestHealth.Speed"), "TestHealth.Speed = 1.5");
  EXPECT_EQ(Run("set \"Player One\" TestHealth.Offset 1,2,3"), "TestHealth.Offset = (1.0, 2.0, 3.0)");
  // HP is 42 from the set above, so healing 8 returns 50. A call with a result prints it after an
  // arrow, while Rename below prints only the object and method.
  EXPECT_EQ(Run("call \"Player One\" TestHealth.Heal 8"), "Player One TestHealth.Heal -> 50");
  auto& hero = world.CreateObject("Hero").Add<TestPlayerHealth>();
  EXPECT_EQ(Run("call Hero TestPlayerHealth.Rename \"Ann Lee\""), "Hero TestPlayerHealth.Rename");
  EXPECT_EQ(hero.UserName, "Ann Lee");
  EXPECT_EQ(Run("call \"Player One\" TestHealth.Summary"), "Player One TestHealth.Summary -> none:50");
  EXPECT_TRUE(world.Logs().Contains("TestHealth.HP = 42")) << "output goes to the log";
}

TEST_F(DevConsoleTest, BadNamesAndValuesAnswerClearly) {
  struct Case {
    const char* command;
    const char* answer;
  };
  // Covers each stage at which a command can fail: finding the object, its type, its member,
  // parsing the value and counting arguments. Armor tops out at 255, so 256 is the first value
  // refused.
  const Case cases[] = {
      {"get Nobody TestHealth.HP", "No object named 'Nobody'"},
      {"get \"Player One\" NoType.HP", "No component type 'NoType'"},
      {"get \"Player One\" TestFloatListener.x", "'Player One' has no TestFloatListener"},
      {"get \"Player One\" TestHealth.Nope", "TestHealth has no field 'Nope'"},
      {"set \"Player One\" TestHealth.HP many", "TestHealth.HP: 'many' is not an integer in range"},
      {"set \"Player One\" TestHealth.Armor 256", "TestHealth.Armor: '256' is not an integer in range"},
      {"call \"Player One\" TestHealth.Fly", "TestHealth has no callable method 'Fly'"},
      {"call \"Player One\" TestHealth.Heal", "TestHealth.Heal: expects 1 argument(s), got 0"},
      {"call \"Player One\" TestHealth.Heal x", "TestHealth.Heal: 'x' is not an integer in range"},
      {"get \"Player One[TestHealth.HP=7]\" TestHealth.HP",
       "No object matches 'Player One[TestHealth.HP=7]'"},
      {"get \"Player One[TestHealth.HP]\" TestHealth.HP",
       "Object selector 'Player One[TestHealth.HP]' is not <name>[<Type>.<field>=<value>]"},
      {"get \"Player One[TestHealth.Nope=1]\" TestHealth.HP", "TestHealth has no field 'Nope'"},
      {"get \"Player One\" Transform.scale", "Transform has no field 'scale' (position, euler)"},
      {"set \"Player One\" Transform.position up", "Transform.position: 'up' is not a vector of 3 numbers"},
      {"fly away", "Unknown command 'fly' (try help)"},
      {"set", "usage: set <object> <Type>.<field> <value>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.command), c.answer) << c.command;
  // The refused set and Heal commands must leave the starting value as it was.
  EXPECT_EQ(health.HP, 100);
}

TEST_F(DevConsoleTest, QueuedCommandsWaitForSecondsAndFramesThenQuit) {
  // Semicolons and newlines both separate commands, and a wait holds back everything queued behind
  // it.
  console.Queue(
      "set \"Player One\" TestHealth.HP 1; wait 0.1; set \"Player One\" TestHealth.HP 2\nwaitframes 3; quit");
  world.Step(0.02f);
  EXPECT_EQ(health.HP, 1);
  // The first step ran the set and started the wait, so these four frames count only 0.08 s of the
  // 0.1 s. Two more frames take it past the end.
  world.Frames(4);
  EXPECT_EQ(health.HP, 1);
  world.Frames(2);
  EXPECT_EQ(health.HP, 2);
  EXPECT_FALSE(world.QuitRequested());
  // Four frames outlast waitframes 3, so quit has run and the queue is empty.
  world.Frames(4);
  EXPECT_TRUE(world.QuitRequested());
  EXPECT_TRUE(console.Idle());
}

TEST_F(DevConsoleTest, TellsApartObjectsOfOneNameByAFieldAndPlacesThem) {
  auto& second = world.CreateObject("Player One").Add<TestHealth>();
  second.HP = 7;
  // Both objects are called Player One; the bracketed field picks the one with HP 7, since the
  // other has 100.
  EXPECT_EQ(Run("set \"Player One[TestHealth.HP=7]\" TestHealth.Speed 3"), "TestHealth.Speed = 3.0");
  EXPECT_EQ(second.Speed, 3);
  EXPECT_EQ(health.Speed, 1.5f);
  EXPECT_EQ(Run("set \"Player One[TestHealth.HP=7]\" Transform.position 1,2,3"),
            "Transform.position = (1.0, 2.0, 3.0)");
  EXPECT_EQ(Run("set \"Player One[TestHealth.HP=7]\" Transform.euler 0,90,0"),
            "Transform.euler = (0.0, 90.0, 0.0)");
  // A yaw of 90 degrees turns forward from +z to +x, which shows that euler angles are taken in
  // degrees.
  EXPECT_NEAR(second.Transform().Forward().x, 1, 1e-5);
  EXPECT_EQ(second.Transform().Position(), Vector3(1, 2, 3));
  EXPECT_EQ(health.Transform().Position(), Vector3(0, 0, 0));
}

TEST_F(DevConsoleTest, ListsObjectsWithTheirComponents) {
  world.CreateObject("Crate").Add<TestHealth>();
  // Reads the first line, as Crate is the only match. The transform is not listed among the
  // components.
  EXPECT_EQ(console.Execute("list Crate").front(), "Crate: TestHealth");
}

}  // namespace
}  // namespace platform
