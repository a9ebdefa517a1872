/*
 * Checks how JSON templates and levels become live objects: field values, references between
 * objects, error reports, and the timing of level changes. A template is read into a prototype
 * kept outside the scene, and instantiating it clones that prototype with references redirected
 * into the clone. Levels replace the scene except for objects marked to survive, either at once,
 * at the end of the frame or in the background. Two small components defined midway record what
 * they see during creation and first run, so that the order of those hooks can be checked
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/content/ContentLibrary.h"
#include "platform/content/LevelLoader.h"
#include "platform/scene/Registration.h"
#include "support/SampleComponents.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::TestHealth;
using testing_support::TestKind;
using testing_support::TestPlayerHealth;

TEST(Content, TemplateFieldsOfEveryKindLoad) {
  testing_support::TestWorld world;
  SceneObject* prototype = world.Content().Find("test/soldier");
  ASSERT_NE(prototype, nullptr);
  EXPECT_TRUE(prototype->IsPrototype());
  // The second argument includes inactive objects, so the prototype is not merely hidden; the
  // scene search cannot reach it at all.
  EXPECT_EQ(world.FindByName("Soldier", true), nullptr) << "prototypes live outside the scene";
  auto* record = prototype->Get<TestPlayerHealth>();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->HP, 80);
  // 255 is the top of Armor's range, so the largest legal value has to load unchanged.
  EXPECT_EQ(record->Armor, 255);
  EXPECT_FLOAT_EQ(record->Speed, 2.25f);
  EXPECT_EQ(record->Kind, TestKind::Ranged);
  EXPECT_EQ(record->Offset, Vector3(0, 1.5f, 0));
  EXPECT_EQ(record->Tint, Color(1, 0.6f, 0, 1));
  EXPECT_EQ(record->Drop.Name(), "test/crate");
  EXPECT_EQ(record->Presets.size(), 1u);
  EXPECT_EQ(record->Presets[0].SceneName, "blightmoor");
  EXPECT_EQ(record->UserName, "template");
  EXPECT_EQ(prototype->Layer(), 8);
  EXPECT_EQ(world.Logs().Count("error"), 0u);
}

TEST(Content, InstantiateCopiesFieldsAndRemapsReferencesIntoTheClone) {
  testing_support::TestWorld world;
  SceneObject* copy = world.Instantiate("test/soldier", {1, 2, 3}, Quaternion::AngleAxis(90, Vector3::Up()));
  ASSERT_NE(copy, nullptr);
  SceneObject* prototype = world.Content().Find("test/soldier");
  auto* health = copy->Get<TestPlayerHealth>();
  SceneObject& head = copy->Transform().Find("Body/Head")->Object();
  EXPECT_EQ(health->Head.Get(), &head) << "object reference remapped to the clone";
  EXPECT_EQ(health->Partner.Get(), head.Get<TestHealth>()) << "component reference remapped";
  ASSERT_EQ(health->Parts.size(), 2u);
  EXPECT_EQ(health->Parts[0].Get(), copy->Transform().Find("Body")->Object().Get<TestHealth>());
  EXPECT_EQ(head.Get<TestHealth>()->Partner.Get(), health) << "an empty path is the template's root";
  // Without remapping, the clone would point into the shared prototype, and a change made through
  // the reference would reach every later copy.
  EXPECT_NE(health->Head.Get(), &prototype->Transform().Find("Body/Head")->Object());
  EXPECT_EQ(copy->Transform().Position(), Vector3(1, 2, 3));
  // The head is 1.7 above the root, so 2 + 1.7 = 3.7. It lies on the up axis, and the 90 degree
  // turn therefore leaves x and z alone.
  EXPECT_EQ(head.Transform().Position(), Vector3(1, 3.7f, 3));
  EXPECT_EQ(copy->TemplateName(), "test/soldier");

  // Changed before the second copy is made, so a clone taken from the first one would show 1
  // instead of the template's 80.
  health->HP = 1;
  SceneObject* second = world.Instantiate("test/soldier", {}, Quaternion::Identity());
  EXPECT_EQ(second->Get<TestPlayerHealth>()->HP, 80) << "clones copy the prototype, not each other";
  EXPECT_EQ(world.FindAll<TestPlayerHealth>().size(), 2u);
}

TEST(Content, BrokenContentIsReportedWithFileAndPathAndNeverCrashes) {
  testing_support::TempDirectory content;
  // Each mistake is independent of the others; a loader that stopped at the first would miss the
  // rest of the expected list.
  content.Write("templates/bad/broken.json", R"({
    "name": "Broken", "colour": 3,
    "components": [
      {"type": "NoSuchType"},
      {"type": "TestHealth", "HP": "lots", "Armor": 300, "Missing": 1, "Drop": {"template": "bad/none"},
       "Partner": {"path": "Nowhere"}, "Tint": "#XYZ"}
    ],
    "children": [{"name": "Child", "transform": {"position": [1, 2]}}]
  })");
  content.Write("templates/bad/notjson.json", "{ \"name\": ");
  content.Write("levels/bad_level.json",
                R"({"objects": [{"components": 5}, {"template": "bad/none"}], "extra": true})");
  // Opened only after all the files are written, so the check finds the complete folder.
  testing_support::TestWorld world(content.Path());
  auto errors = world.Content().CheckAll();

  std::vector<std::string> texts;
  for (const auto& e : errors) texts.push_back(e.ToString());
  const std::string broken = (content.Path() / "templates/bad/broken.json").string();
  const std::string level = (content.Path() / "levels/bad_level.json").string();
  // Each line is the file, then a slash-separated path into the JSON with array indices from 0,
  // then the reason.
  const std::vector<std::string> expected = {
      broken + ": /colour: unknown key",
      broken + ": /components/0/type: unknown component type 'NoSuchType'",
      broken + ": /components/1/Armor: integer 300 out of range [0, 255]",
      broken + ": /components/1/Drop: template 'bad/none' does not exist",
      broken + ": /components/1/HP: expected an integer, found a text",
      broken + ": /components/1/Missing: unknown field of TestHealth",
      broken + ": /components/1/Tint: '#XYZ' is not a colour",
      broken + ": /children/0/transform/position: must be an array of 3 numbers",
      broken + ": /components/1/Partner: reference 'Nowhere' points at no object in this file",
      level + ": /extra: unknown key",
      level + ": /objects/0/components: must be an array",
      level + ": /objects/1/template: unknown template 'bad/none'",
  };
  // Tests membership only: the order of the errors is free, and additional ones would not fail
  // here.
  for (const auto& line : expected)
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << "missing: " << line;
  // The wording of a parse error is matched loosely, by file name and the word "parse", so that
  // the exact text can vary.
  const bool notJsonReported = std::any_of(errors.begin(), errors.end(), [](const ContentError& e) {
    return e.file.ends_with("notjson.json") && e.message.find("parse") != std::string::npos;
  });
  EXPECT_TRUE(notJsonReported);
  EXPECT_EQ(world.Instantiate("bad/notjson", {}, Quaternion::Identity()), nullptr);
  // A template name is joined to a folder path, so one that climbs out with ".." must give null
  // rather than open a file elsewhere.
  EXPECT_EQ(world.Instantiate("../../etc/passwd", {}, Quaternion::Identity()), nullptr)
      << "names stay inside";
}

TEST(Content, TheShippedContentChecksClean) {
  testing_support::TestWorld world(std::filesystem::path(QUELLAN_SOURCE_DIR) / "content");
  auto errors = world.Content().CheckAll();
  // One failure per error, so a single run lists every problem in the content.
  for (const auto& e : errors) ADD_FAILURE() << e.ToString();
}

TEST(Levels, LoadReplacesTheSceneAndKeepsSurvivors) {
  testing_support::TestWorld world;
  auto& keeper = world.CreateObject("GameManager");
  keeper.KeepAcrossLevels();
  auto& loose = world.CreateObject("Loose");
  // This reference turns false once its object is destroyed, so it can be tested after the load;
  // the plain reference above would dangle.
  Ref<SceneObject> looseRef = &loose;

  ASSERT_TRUE(world.Levels().LoadNow("test_level"));
  EXPECT_EQ(world.Levels().ActiveLevel(), "test_level");
  EXPECT_FALSE(looseRef);
  EXPECT_EQ(world.FindByName("GameManager"), &keeper);
  auto* managers = world.FindByName("Managers")->Get<TestHealth>();
  EXPECT_EQ(managers->Partner.Get(), world.FindByName("Spawn")->Get<TestHealth>())
      << "level paths start at a root";
  // Inactive objects are skipped by default and found only with the second argument, which shows
  // that Hidden was loaded but is inactive.
  EXPECT_EQ(world.FindByName("Hidden"), nullptr);
  EXPECT_NE(world.FindByName("Hidden", true), nullptr);

  world.Frames(10);
  // Ten frames of 0.02 s since the load give 0.2 s.
  EXPECT_NEAR(Clock::SinceLevelLoad(), 0.2f, 1e-4f);
  world.Levels().Load("other_level");
  EXPECT_NE(world.FindByName("Managers"), nullptr) << "a requested load completes at the end of the frame";
  world.Step(0.02f);
  EXPECT_EQ(world.FindByName("Managers"), nullptr);
  EXPECT_NE(world.FindByName("Other"), nullptr);
  // The load finished at the end of that step, so none of its 0.02 s counts towards the new level.
  EXPECT_NEAR(Clock::SinceLevelLoad(), 0.0f, 1e-6f);

  EXPECT_FALSE(world.Levels().LoadNow("no_such_level"));
  // A failed load must leave the current level active instead of clearing it.
  EXPECT_EQ(world.Levels().ActiveLevel(), "other_level");
}

TEST(Levels, BackgroundLoadReportsProgressAndCompletesBetweenFrames) {
  testing_support::TestWorld world;
  auto progress = world.Levels().LoadInBackground("test_level");
  EXPECT_TRUE(world.Levels().IsLoading());
  // Parsing runs on another thread: poll between frames, bounded.
  ASSERT_TRUE(world.StepUntil(
      [&] {
        // Gives the parsing thread real time to work, since stepping alone advances only simulated
        // time and could use up the limit first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return progress->IsDone();
      },
      5000));
  EXPECT_FLOAT_EQ(progress->Progress(), 1.0f);
  EXPECT_FALSE(progress->Failed());
  EXPECT_EQ(world.Levels().ActiveLevel(), "test_level");
  EXPECT_NE(world.FindByName("Spawn"), nullptr);
}

// Created early: its creation hook sees the rest of the level built but not yet created.
class TestHubFiller : public Component {
  QUELLAN_COMPONENT(TestHubFiller, Component)
  static void Describe(TypeInfo<TestHubFiller>& t) { t.CreatedEarly(); }
  bool sawUncreatedManager = false;
  // Counts creation calls, to catch a placed template being created once on its own and again with
  // the level.
  int creations = 0;
  void OnCreate() override;
};

class TestManager : public Component {
  QUELLAN_COMPONENT(TestManager, Component)
  static void Describe(TypeInfo<TestManager>&) {}
  bool created = false;
  bool firstRunSawFiller = false;
  void OnCreate() override { created = true; }
  // First runs come after all creations, so the filler has to be findable here whatever the order
  // of the two objects.
  void OnFirstRun() override { firstRunSawFiller = World::Current().FindFirst<TestHubFiller>() != nullptr; }
};

// Defined down here because it reads a TestManager field and needs that class complete. The null
// check keeps a missing manager from passing as an uncreated one.
void TestHubFiller::OnCreate() {
  auto* manager = World::Current().FindFirst<TestManager>();
  sawUncreatedManager = manager && !manager->created;
  ++creations;
}

}  // namespace
// The unnamed namespace is closed around these registrations and reopened after them. Levels name
// component types as text, so both must be registered before the hub level can load.
QUELLAN_REGISTER(TestHubFiller)
QUELLAN_REGISTER(TestManager)
namespace {

// The hub filler comes from a template placed in the level, so it also shows a placed template
// taking part in the level's creation order, once, under the level's name and pose.
TEST(Levels, EarlyTypesAreCreatedFirstAndEveryCreationPrecedesFirstRuns) {
  testing_support::TempDirectory content;
  content.Write("templates/managers/hub.json",
                R"({"name": "HubTemplate", "components": [{"type": "TestHubFiller"}]})");
  // Manager is listed first on purpose: if creation followed file order it would already be
  // created when the filler looks, and sawUncreatedManager would be false.
  content.Write("levels/hub.json", R"({"objects": [
    {"name": "Manager", "components": [{"type": "TestManager"}]},
    {"template": "managers/hub", "name": "Hub", "transform": {"position": [1, 2, 3]}}]})");
  testing_support::TestWorld world(content.Path());
  ASSERT_TRUE(world.Levels().LoadNow("hub"));
  auto* filler = world.FindFirst<TestHubFiller>();
  ASSERT_NE(filler, nullptr);
  EXPECT_TRUE(filler->sawUncreatedManager);
  EXPECT_EQ(filler->creations, 1);
  // The level's name replaces the template's own "HubTemplate", just as its position does.
  EXPECT_EQ(filler->Object().Name(), "Hub");
  EXPECT_EQ(filler->Object().Transform().Position(), Vector3(1, 2, 3));
  // LoadNow has created the objects, but first runs wait for a frame, so one step is needed before
  // the flag is read.
  world.Step(0.02f);
  EXPECT_TRUE(world.FindFirst<TestManager>()->firstRunSawFiller);
}

}  // namespace
}  // namespace platform
