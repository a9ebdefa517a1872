// The loading indicator while a client joins a session.
#include <gtest/gtest.h>

#include "game/core/LevelManager.h"
#include "game/core/Quellan.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetworkSession.h"

namespace {

using game_testing::GamePeers;

// A peer without a level manager or without an indicator counts as not showing one.
bool PreloaderShown(platform::World& peer) {
  quellan::LevelManager* levels = quellan::Quellan::Of(peer).levelManager.Get();
  return levels && levels->Preloader && levels->Preloader->ActiveSelf();
}

TEST(LevelManager, ThePreloaderShowsOnlyWhileTheClientLoadsTheSessionsLevel) {
  GamePeers peers(1);
  platform::World& client = peers.Client(0);
  peers.Step(3);
  EXPECT_FALSE(PreloaderShown(client)) << "no session";

  peers.HostOverLink();
  peers.JoinOverLink(0);
  // One step is enough to begin joining but not to finish loading, so the indicator must already
  // be up.
  peers.Step();
  EXPECT_TRUE(PreloaderShown(client)) << "joining, still in the menu";
  EXPECT_FALSE(PreloaderShown(peers.Host()));
  ASSERT_TRUE(peers.StepUntil([&] { return platform::net::NetworkSession::Of(client).ClientLevelLoaded(); }));
  // Switched on by hand, so that its disappearance after the next step proves that the manager
  // hides it once the level is loaded.
  quellan::Quellan::Of(client).levelManager->Preloader->SetActive(true);
  peers.Step();
  EXPECT_FALSE(PreloaderShown(client)) << "loaded";
}

}  // namespace
