// The backpack of a dead player in a session of the real game: the dead owner sends its inventory
// text, the host leaves one backpack per death where it holds the body, and another player who
// uses it from within reach receives the items. Forged drops are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/CharacterItemDroper.h"
#include "game/items/InventoryText.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetIdentity.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;
using quellan::ItemBackpack;

// Both helpers read the character in the peer's own world and dereference it unchecked, so they
// need the characters that SetUp waits for. OnHost gives the host's copy of the same character
// instead; a change to one copy shows on the other after the session has been stepped.
CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }
quellan::CharacterInventory& Bag(platform::World& peer) { return *Own(peer).inventory.Get(); }

// Objects already being destroyed are left out, so a backpack that was taken stops counting even
// while FindAll still returns it.
std::vector<ItemBackpack*> Backpacks(platform::World& peer) {
  std::vector<ItemBackpack*> live;
  for (ItemBackpack* backpack : peer.FindAll<ItemBackpack>())
    if (!backpack->Object().IsDestroying()) live.push_back(backpack);
  return live;
}

class BackpackNet : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp before the ids are read, and gtest then skips the test
    // body.
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    victimId_ = Own(Victim()).NetID.Get();
    pickerId_ = Own(Picker()).NetID.Get();
    // The first coordinates, 30 and 55, put the two players 25 m apart. The first test relies on
    // that gap for its refused use.
    Place(victimId_, GamePeers::GroundAt(Host(), 30, 30));
    Place(pickerId_, GamePeers::GroundAt(Host(), 55, 30));
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& Victim() { return peers_.Client(0); }
  platform::World& Picker() { return peers_.Client(1); }
  CharacterSystem& OnHost(int32_t id) { return GamePeers::CopyOf(Host(), id); }

  // The host places a character, as a spawn does; the owner follows.
  void Place(int32_t id, Vector3 at) {
    {
      // The inner block closes the host's scope before the session is stepped.
      platform::WorldScope scope(Host());
      OnHost(id).CmdOnSpawned(at);
    }
    peers_.Step(25);
  }
  void Kill() {
    {
      platform::WorldScope scope(Host());
      OnHost(victimId_).ApplyDamage(255, {0, 0, 1}, pickerId_, 0);
    }
    // Waits on the victim's own peer, not on the host where the damage was applied, because the
    // owner is the one that sends the inventory text. A failed assertion returns from this helper
    // and not from the calling test.
    ASSERT_TRUE(peers_.StepUntil([&] { return !Own(Victim()).IsAlive; }));
  }
  void Give(const char* itemid, int32_t num) {
    platform::WorldScope scope(Victim());
    quellan::ItemManager& items = *quellan::Quellan::Of(Victim()).itemManager;
    ASSERT_NE(Bag(Victim()).AddItemByItemData(items.GetItemDataByID(itemid), num, -1, -1), nullptr);
  }
  // The picker uses the backpack it sees, as its use ray would name it.
  void Use(ItemBackpack& seen) {
    platform::WorldScope scope(Picker());
    // The object handed over is the picker's own copy of the backpack; a pointer from the host's
    // world would not belong to this scope.
    Own(Picker()).Interactive(seen.Object());
  }
  // Null for no backpack and also for two or more, so a wait on it requires exactly one. Callers
  // dereference it after such a wait.
  ItemBackpack* SeenByPicker() {
    const std::vector<ItemBackpack*> seen = Backpacks(Picker());
    return seen.size() == 1 ? seen[0] : nullptr;
  }
  // Sends the drop command directly with a text of the test's choosing, whether or not the victim
  // is dead.
  void ForgeDrop(const std::string& text) {
    platform::WorldScope scope(Victim());
    GamePeers::OwnCharacter(Victim())->Get<quellan::CharacterItemDroper>()->SendCommand(
        &quellan::CharacterItemDroper::CmdDropItem, text);
  }

  GamePeers peers_{2};
  int32_t victimId_ = 0;
  int32_t pickerId_ = 0;
};

TEST_F(BackpackNet, ADeadPlayersItemsReachAnotherPlayerWhoUsesTheBackpackWithinReach) {
  Give("KV1", 1);
  Give("KV3", 25);
  // Taken before the death, as the reference for the text that the host's backpack must carry.
  const std::string carried = Bag(Victim()).GetItemDataText();
  const int32_t rifles = Bag(Picker()).GetItemNumByIndex(1);
  const int32_t cartridges = Bag(Picker()).GetItemNumByIndex(3);
  Kill();
  ASSERT_TRUE(peers_.StepUntil([&] { return Backpacks(Host()).size() == 1 && SeenByPicker(); }));
  const ItemBackpack& dropped = *Backpacks(Host())[0];
  EXPECT_EQ(dropped.SyncItemdata, carried);
  EXPECT_LT((dropped.Transform().Position() - OnHost(victimId_).Transform().Position()).Magnitude(), 1e-3f);

  Use(*SeenByPicker());  // 25 m away
  // A refused use changes nothing that could be waited for, so a fixed number of steps passes
  // before the checks.
  peers_.Step(20);
  EXPECT_TRUE(Host().Logs().Contains("is out of its reach"));
  ASSERT_EQ(Backpacks(Host()).size(), 1u);
  EXPECT_EQ(Bag(Picker()).GetItemNumByIndex(1), rifles);

  Place(pickerId_, GamePeers::GroundAt(Host(), 31, 30));
  Use(*SeenByPicker());
  ASSERT_TRUE(peers_.StepUntil([&] { return Bag(Picker()).GetItemNumByIndex(1) == rifles + 1; }));
  // Checked without another wait: rifle and cartridges have to arrive in the same update.
  EXPECT_EQ(Bag(Picker()).GetItemNumByIndex(3), cartridges + 25);
  EXPECT_TRUE(peers_.StepUntil([&] { return Backpacks(Host()).empty() && !SeenByPicker(); }));
}

TEST_F(BackpackNet, AnEmptyInventoryLeavesABackpackThatAddsNothing) {
  {
    platform::WorldScope scope(Victim());
    Bag(Victim()).RemoveAllItem();
  }
  Kill();
  ASSERT_TRUE(peers_.StepUntil([&] { return Backpacks(Host()).size() == 1 && SeenByPicker(); }));
  // Four empty sections leave just their three separators.
  EXPECT_EQ(Backpacks(Host())[0]->SyncItemdata, "|||");

  const std::string before = Bag(Picker()).GetItemDataText();
  Place(pickerId_, GamePeers::GroundAt(Host(), 31, 30));
  Use(*SeenByPicker());
  ASSERT_TRUE(peers_.StepUntil([&] { return Backpacks(Host()).empty() && !SeenByPicker(); }));
  // Further steps give items that arrive after the backpack has gone time to show up in the text.
  peers_.Step(10);
  EXPECT_EQ(Bag(Picker()).GetItemDataText(), before);
}

TEST_F(BackpackNet, TheHostLeavesOneBackpackPerDeathAndNoneForTheLivingOrForOversizedTexts) {
  const std::string honest = "KV1,|1,|-1,|-1,";
  struct Case {
    const char* name;
    bool dead;
    std::string text;
    size_t backpacks;  // on the host afterwards
    const char* hostLog;
  };
  // The rows share one victim and depend on their order. The first needs it alive, the second
  // kills it, and the rest belong to that same death. The expected number is the running total, so
  // the last row still expects 1. Refused texts do not use up the death: the honest drop in the
  // fourth row still leaves a backpack after two refusals.
  const Case cases[] = {
      {"from a living character", false, honest, 0, "refused: the character is alive"},
      {"a text past the inventory bound", true,
       std::string(quellan::InventoryText::kMaxInventoryLength + 1, 'x'), 0, "CmdDropItem: text too long"},
      {"a text of five sections", true, "a|b|c|d|e", 0, "a record past its declared length or entry count"},
      {"the first of a death", true, honest, 1, ""},
      {"a second one of the same death", true, honest, 1, "this death left its backpack already"},
  };
  // The owner's own drop is kept out, so each forged one is what the host sees.
  GamePeers::OwnCharacter(Victim())->Get<quellan::CharacterItemDroper>()->character.Reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dead && Own(Victim()).IsAlive) Kill();
    peers_.Step(60);  // the refusal log quiet again
    // Cleared for each row, so that a message from an earlier one cannot satisfy the check below.
    Host().Logs().Clear();
    ForgeDrop(c.text);
    peers_.Step(10);
    EXPECT_EQ(Backpacks(Host()).size(), c.backpacks);
    if (*c.hostLog) {
      EXPECT_TRUE(Host().Logs().Contains(c.hostLog));
    }
  }
  EXPECT_EQ(Backpacks(Host())[0]->SyncItemdata, honest);
  EXPECT_LT(
      (Backpacks(Host())[0]->Transform().Position() - OnHost(victimId_).Transform().Position()).Magnitude(),
      1e-3f);

  // Respawned and dead again: a new death, a new backpack.
  {
    platform::WorldScope scope(Victim());
    Own(Victim()).ReSpawn(0);
  }
  // Both copies must be alive again. Kill waits for the owner's copy to be dead, so with a stale
  // dead copy it would return at once, before the new death had arrived.
  ASSERT_TRUE(peers_.StepUntil([&] { return OnHost(victimId_).IsAlive && Own(Victim()).IsAlive; }));
  peers_.Step(5);
  Kill();
  ForgeDrop(honest);
  // Nobody took the first backpack, so the second death brings the total to 2.
  EXPECT_TRUE(peers_.StepUntil([&] { return Backpacks(Host()).size() == 2; }));
}

}  // namespace
