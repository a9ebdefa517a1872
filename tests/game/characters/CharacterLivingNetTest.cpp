// What a client's eat, drink and heal commands may do on a host of the real game, through the real
// encoder and decoder: at most one consumed item's worth each, at the needs' cadence, and nothing
// for a dead character; the host's values reach the owner.
#include <gtest/gtest.h>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/ApplyFood.h"
#include "game/net/GamePeers.h"

namespace {

using game_testing::GamePeers;
using quellan::CharacterLiving;
using quellan::CharacterSystem;
using quellan::Quellan;

class LivingRequests : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    id_ = GamePeers::OwnCharacter(Client())->Get<CharacterSystem>()->NetID.Get();
    peers_.Step(50);  // the owner's record has come back and been applied
    platform::WorldScope scope(Host());
    // The needs hold still while the commands are counted.
    for (const char* timer : {"stomachUpdate", "hungryUpdate", "thirstilyUpdate"})
      NeedsOnHost().StopTimer(timer);
    largest_ = quellan::ApplyFood::LargestAmounts(Quellan::Of(Host()).itemManager.Get());
    Set(20, 20, 50);
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& Client() { return peers_.Client(0); }
  CharacterSystem& OnHost() { return GamePeers::CopyOf(Host(), id_); }
  CharacterLiving& NeedsOnHost() { return *OnHost().Object().Get<CharacterLiving>(); }
  CharacterLiving& OwnNeeds() { return *GamePeers::OwnCharacter(Client())->Get<CharacterLiving>(); }
  void Set(uint8_t hungry, uint8_t water, uint8_t hp) {
    platform::WorldScope scope(Host());
    NeedsOnHost().Hungry = hungry;
    NeedsOnHost().Water = water;
    OnHost().SetHP(hp);
  }
  // Sends from the owner's copy, as a modified client would.
  void Forge(void (CharacterLiving::*command)(uint8_t), uint8_t num, int times = 1) {
    platform::WorldScope scope(Client());
    for (int i = 0; i < times; ++i) OwnNeeds().SendCommand(command, num);
  }

  GamePeers peers_{1};
  int32_t id_ = 0;
  quellan::NeedAmounts largest_;
};

TEST_F(LivingRequests, EachCommandGivesAtMostTheLargestItemAndKeepsItsCadence) {
  ASSERT_LT(largest_.food, 200);
  ASSERT_LT(largest_.drink, 200);
  ASSERT_LT(largest_.health, 150);
  Forge(&CharacterLiving::CmdEatUpdate, 200);
  Forge(&CharacterLiving::CmdDrinkUpdate, 200);
  Forge(&CharacterLiving::CmdHealthUpdate, 200);
  peers_.Step(2);
  EXPECT_EQ(NeedsOnHost().Hungry.Get(), 20 + largest_.food);
  EXPECT_EQ(NeedsOnHost().Water.Get(), 20 + largest_.drink);
  EXPECT_EQ(OnHost().HP.Get(), 50 + largest_.health);
  ASSERT_TRUE(peers_.StepUntil([&] { return OwnNeeds().Hungry.Get() == NeedsOnHost().Hungry.Get(); }, 20));

  // A flood in one frame: the burst passes, the rest is refused until the bucket refills.
  peers_.Step(int(quellan::PlayRules::kNeedsBurst * quellan::PlayRules::kNeedsInterval / 0.02f) + 1);
  Set(20, 20, 50);
  Forge(&CharacterLiving::CmdEatUpdate, 1, 10);
  peers_.Step(2);
  EXPECT_EQ(NeedsOnHost().Hungry.Get(), 20 + int(quellan::PlayRules::kNeedsBurst));
  EXPECT_TRUE(
      Host().Logs().Contains("CmdEatUpdate for Farmer from connection 1 refused: faster than its cadence"));
}

TEST_F(LivingRequests, ADeadCharacterTakesNothing) {
  Quellan::Of(Client()).playerManager->AutoRespawn = false;
  {
    platform::WorldScope scope(Host());
    OnHost().ApplyDamage(255, {}, -1, 0);
  }
  peers_.Step(2);
  ASSERT_FALSE(OnHost().IsAlive);
  Forge(&CharacterLiving::CmdEatUpdate, 5);
  Forge(&CharacterLiving::CmdHealthUpdate, 5);
  peers_.Step(2);
  EXPECT_EQ(NeedsOnHost().Hungry.Get(), 20);
  EXPECT_EQ(OnHost().HP.Get(), 0);
  EXPECT_FALSE(OnHost().IsAlive);
  EXPECT_TRUE(Host().Logs().Contains("CmdEatUpdate for Farmer from connection 1 refused: it is dead"));
}

}  // namespace
