// The hub: filled entry by entry by each QuellanManager, one per World, and the session object's
// search and caching.
#include <gtest/gtest.h>

#include "game/core/BuildInfo.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/core/QuellanManager.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/PlayersManager.h"
#include "game/persistence/CharacterManager.h"
#include "support/TestWorld.h"

namespace {

using quellan::Quellan;

// Checks how a world's hub gets its references to the managers and the session object, and when
// they are looked up again. Adding a QuellanManager refills the manager entries at once from what
// the world holds, clearing those with nothing to find. The session object registers itself on
// creation instead, and NetworkObject falls back to a search when that entry is not live. Each
// test therefore changes the world first and then looks at what the hub kept.
TEST(Quellan, EachFillingReplacesEveryEntryAlsoWithAnEmptyOne) {
  testing_support::TestWorld world;
  Quellan& hub = Quellan::Of(world);
  EXPECT_EQ(hub.GameKeyVersion, "");
  platform::SceneObject& managers = world.CreateObject("Managers");
  auto& game = managers.Add<quellan::GameManager>();
  auto& roster = managers.Add<quellan::CharacterManager>();
  auto& items = managers.Add<quellan::ItemManager>();
  auto& levels = world.CreateObject("Levels").Add<quellan::LevelManager>();
  world.CreateObject("First hub").Add<quellan::QuellanManager>();
  EXPECT_EQ(hub.gameManager.Get(), &game);
  EXPECT_EQ(hub.characterManager.Get(), &roster);
  EXPECT_EQ(hub.itemManager.Get(), &items);
  EXPECT_EQ(hub.levelManager.Get(), &levels);
  EXPECT_FALSE(hub.gameNetwork);
  EXPECT_FALSE(hub.playerManager);
  EXPECT_EQ(hub.GameKeyVersion, quellan::ApplicationVersion());
  EXPECT_EQ(hub.GameKeyVersion, QUELLAN_VERSION);

  // The step lets the destruction take effect before the second filling, which must then leave
  // this entry empty rather than keep the old one.
  world.Destroy(levels.Object());
  world.Step(0.02f);
  auto& players = world.CreateObject("Players").Add<quellan::PlayerManager>();
  auto& network = world.CreateObject("Network").Add<quellan::GameNetwork>();
  world.CreateObject("Second hub").Add<quellan::QuellanManager>();
  EXPECT_FALSE(hub.levelManager);
  EXPECT_EQ(hub.playerManager.Get(), &players);
  EXPECT_EQ(hub.gameNetwork.Get(), &network);
  EXPECT_EQ(hub.gameManager.Get(), &game);

  testing_support::TestWorld other;
  EXPECT_FALSE(Quellan::Of(other).gameManager) << "each World has its own hub";
}

TEST(Quellan, NetworkObjectSearchesOnlyWhenItsEntryIsNotLive) {
  testing_support::TestWorld world;
  Quellan& hub = Quellan::Of(world);
  EXPECT_EQ(hub.NetworkObject(), nullptr);
  EXPECT_FALSE(hub.NetworkGameplay);

  platform::SceneObject& session = world.CreateObject("Session");
  auto& players = session.Add<quellan::PlayersManager>();
  auto& sync = session.Add<quellan::NetworkSyncObject>();
  EXPECT_EQ(hub.NetworkGameplay.Get(), &sync) << "registered when created";
  EXPECT_EQ(sync.playersManager.Get(), &players);
  // A search passes over inactive objects, so getting the session back here proves that the live
  // entry was returned without one.
  session.SetActive(false);  // out of reach of a search
  EXPECT_EQ(hub.NetworkObject(), &sync);

  world.Destroy(session);
  world.Step(0.02f);
  EXPECT_EQ(hub.NetworkObject(), nullptr);
  auto& unregistered = world.CreateObject("Other").Add<quellan::NetworkSyncObject>();
  // Creation has just registered the object, so the entry is emptied to force a search; the last
  // check shows that the result was stored again.
  hub.NetworkGameplay.Reset();
  EXPECT_EQ(hub.NetworkObject(), &unregistered);
  EXPECT_EQ(hub.NetworkGameplay.Get(), &unregistered);
}

}  // namespace
