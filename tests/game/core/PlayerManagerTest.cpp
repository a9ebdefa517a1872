// Choosing spawn points and creating player characters on the host, and the spawn markers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/PlayerManager.h"
#include "game/core/PlayerSpawner.h"
#include "game/core/Quellan.h"
#include "game/core/QuellanManager.h"
#include "game/net/GamePeers.h"
#include "game/persistence/CharacterManager.h"
#include "platform/physics/BoxCollider.h"
#include "support/TestWorld.h"

namespace {

using platform::Vector3;

// Places spawn markers in a bare world and checks which one a player gets, where exactly the
// player stands, and what character is built there. Requests go through the player manager, which
// picks a marker by Index, by list place or at random and passes over markers with a character
// near them when the choice is free. Random choices are tested by drawing many times and comparing
// the set of distinct coordinates, so a forbidden place and a place never drawn both fail.
quellan::PlayerSpawner& AddSpawner(platform::World& world, const Vector3& position, int32_t index) {
  platform::SceneObject& object = world.CreateObject("Spawn");
  object.Transform().SetPosition(position);
  auto& spawner = object.Add<quellan::PlayerSpawner>();
  spawner.Index = index;
  return spawner;
}

TEST(PlayerManager, FindASpawnPointPrefersAMatchingIndexOverTheListPlace) {
  const Vector3 a{1, 0, 0}, b{2, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::pair<Vector3, int32_t>> spawners;  // position and Index, in scene order
    int32_t spawner;
    std::set<float> allowedX;  // x of every position the choice may give
  };
  // The requested number is settled first and compared with Index afterwards. With Indexes {-1,
  // 7}, a request for 7 lies outside the two-entry list and becomes a random 0 or 1, so Index 7 is
  // never compared and both places turn up. With {-1, 0}, a random 0 matches the second marker's
  // Index and a random 1 is that marker's list place, so x is 2 either way.
  const Case cases[] = {
      {"Index 0 is the second in the list", {{a, 1}, {b, 0}}, 0, {2}},
      {"Index 1 is the first in the list", {{a, 1}, {b, 0}}, 1, {1}},
      {"no Index matches: the list place", {{a, -1}, {b, -1}}, 1, {2}},
      {"any: a random list place", {{a, -1}, {b, -1}}, -1, {1, 2}},
      {"outside the list: a random place, Index never reached", {{a, -1}, {b, 7}}, 7, {1, 2}},
      {"a random place 0 still meets Index 0", {{a, -1}, {b, 0}}, -1, {2}},
      {"no spawn points", {}, 3, {0}},
      {"no spawn points, any", {}, -1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestWorld world;
    for (const auto& [position, index] : c.spawners) AddSpawner(world, position, index);
    auto& players = world.CreateObject("Players").Add<quellan::PlayerManager>();
    std::set<float> seen;
    for (int draw = 0; draw < 40; ++draw) {
      const Vector3 point = players.FindASpawnPoint(c.spawner);
      EXPECT_EQ(point.y, 0);
      EXPECT_EQ(point.z, 0);
      seen.insert(point.x);
    }
    EXPECT_EQ(seen, c.allowedX);
  }
}

TEST(PlayerManager, InstantiatePlayerCopiesThePresetAtTheSpawnPointWithThePlayersIdentity) {
  testing_support::TestWorld world(game_testing::GameContent());
  auto& roster = world.CreateObject("Roster").Add<quellan::CharacterManager>();
  roster.CharacterPresets.resize(2);
  roster.CharacterPresets[0].CharacterTemplate = platform::TemplateRef("characters/Farmer");
  roster.CharacterPresets[1].CharacterTemplate = platform::TemplateRef("characters/nobody");
  auto& players = world.CreateObject("Players").Add<quellan::PlayerManager>();
  AddSpawner(world, {3, 0, 4}, 0);
  // Created after the roster, because adding this component fills the hub from what the world
  // holds at that moment.
  world.CreateObject("Hub").Add<quellan::QuellanManager>();

  platform::SceneObject* copy = players.InstantiatePlayer(12, "user-1", "Ann", "key-1", 0, 2, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Transform().Position(), Vector3(3, 0, 4));
  EXPECT_EQ(copy->TemplateName(), "characters/Farmer");
  const auto& character = *copy->Get<quellan::CharacterSystem>();
  EXPECT_EQ(character.NetID.Get(), 12);
  EXPECT_EQ(character.Team.Get(), 2);
  EXPECT_EQ(character.CharacterKey.Get(), "key-1");
  EXPECT_EQ(character.UserName.Get(), "Ann");
  EXPECT_EQ(character.UserID.Get(), "user-1");

  // Preset 1 names a template that yields no character, 2 is one past the two presets, and -1 lies
  // before the first.
  for (int32_t index : {1, 2, -1})
    EXPECT_EQ(players.InstantiatePlayer(13, "u", "Bo", "k", index, 0, 0), nullptr) << index;
  // The roster component still exists; only the hub's entry is emptied, which is enough to make
  // the creation fail.
  quellan::Quellan::Of(world).characterManager.Reset();
  EXPECT_EQ(players.InstantiatePlayer(13, "u", "Bo", "k", 0, 0, 0), nullptr) << "no roster";
  // Only the first copy exists, so the failed calls left no half-made character behind.
  EXPECT_EQ(world.FindAll<quellan::CharacterSystem>().size(), 1u);
}

TEST(PlayerSpawner, SpawnPointStaysInTheMarkersAreaAndStandsOnTheGround) {
  testing_support::TestWorld world;
  platform::SceneObject& ground = world.CreateObject("Ground");
  // The box is 1 high and centred at -0.5, so its top is at 0; the expected height of 1 is one
  // unit above it.
  ground.Transform().SetPosition({0, -0.5f, 0});
  ground.SetActive(false);  // the body is built with its size when it becomes active
  ground.Add<platform::BoxCollider>().Size = {100, 1, 100};
  ground.SetActive(true);
  quellan::PlayerSpawner& small = AddSpawner(world, {10, 5, 20}, -1);
  quellan::PlayerSpawner& wide = AddSpawner(world, {-10, 5, -20}, -1);
  // Offsets are whole numbers from minus half the scale up to, but not including, plus half: 4
  // gives -2 to 1, so x runs from -12 to -9, and 6 gives -3 to 2, so z runs from -23 to -18.
  wide.Transform().SetLocalScale({4, 1, 6});

  std::set<float> xs, zs;
  for (int draw = 0; draw < 60; ++draw) {
    EXPECT_EQ(small.SpawnPoint(), Vector3(10, 1, 20)) << "scale 1: the marker's own x and z";
    const Vector3 point = wide.SpawnPoint();
    EXPECT_EQ(point.y, 1);
    xs.insert(point.x);
    zs.insert(point.z);
  }
  EXPECT_EQ(xs, (std::set<float>{-12, -11, -10, -9}));
  EXPECT_EQ(zs, (std::set<float>{-23, -22, -21, -20, -19, -18}));
  // The ground reaches only 50 from the centre, so nothing lies below x 500 and the point comes
  // back unchanged.
  const Vector3 offGround{500, 5, 0};
  EXPECT_EQ(small.DetectGround(offGround), offGround);
}

TEST(PlayerSpawner, AnyPlaceGoesToAFreeMarkerAndToAnyWhenAllAreTaken) {
  testing_support::TestWorld world;
  const Vector3 a{0, 0, 0}, b{10, 0, 0}, c{20, 0, 0};
  for (const Vector3& position : {a, b, c}) AddSpawner(world, position, -1);
  auto& players = world.CreateObject("Players").Add<quellan::PlayerManager>();
  auto stand = [&](const Vector3& position) {
    platform::SceneObject& character = world.CreateObject("Character");
    character.Transform().SetPosition(position);
    character.Add<quellan::CharacterSystem>();
  };
  struct Step {
    const char* name;
    Vector3 standing;  // a character is placed here before the draws
    std::set<float> allowedX;
  };
  const Step steps[] = {
      {"within the clearance of a", {1.4f, 0, -0.3f}, {10, 20}},
      {"on b as well", {10, 0, 0}, {20}},
      {"all taken: any", {20.5f, 0, 0.5f}, {0, 10, 20}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Characters stay in the world from step to step, so each step takes one more marker out of
    // the free ones.
    stand(step.standing);
    std::set<float> seen;
    for (int draw = 0; draw < 60; ++draw) seen.insert(players.FindASpawnPoint(-1).x);
    EXPECT_EQ(seen, step.allowedX);
  }
  EXPECT_EQ(players.FindASpawnPoint(0).x, 0) << "a marker asked for is given, taken or not";
}

}  // namespace
