// Inventories in a session of the real game: what one player equips shows on every peer's copy of
// its character (also on a peer that joins later), hostile equipment texts change nothing, and the
// host's exchange and drop commands act only where the rules say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/items/ItemSticker.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using quellan::CharacterInventory;

// Plays a host and its clients as separate worlds in one process and compares the first client's
// inventory with the copies other peers hold. The fixture connects that client and keeps its
// inventory's net id, which is how the same inventory is found again in another world. Tests act
// inside the world scope of the peer they play, then step the session so that messages travel
// before they check a copy. The constants index itemStickers: the first and last of the eleven
// fields in the equipment text.
constexpr size_t kHand = 0, kView = 10;

class InventoryNet : public ::testing::Test {
 protected:
  // The order matters: the id is read only once the client's inventory is ready, and Copy matches
  // by that id, so the wait for the host's copy comes last.
  void SetUp() override {
    peers_.HostOverLink();
    peers_.JoinOverLink(0);
    ASSERT_TRUE(peers_.StepUntil([&] { return Mine() && Mine()->IsReady; }));
    id_ = Mine()->GetNetId();
    ASSERT_TRUE(peers_.StepUntil([&] { return Copy(peers_.Host()) != nullptr; }));
  }

  platform::World& A() { return peers_.Client(0); }
  // The first client's own inventory.
  CharacterInventory* Mine() {
    platform::SceneObject* character = GamePeers::OwnCharacter(A());
    return character ? character->Get<CharacterInventory>() : nullptr;
  }
  // The peer's copy of the first client's inventory.
  CharacterInventory* Copy(platform::World& peer) {
    for (platform::SceneObject* character : GamePeers::Characters(peer)) {
      auto* inventory = character->Get<CharacterInventory>();
      // In the first client's own world the id also matches the original, so the comparison with
      // Mine() keeps that one from passing as a copy.
      if (inventory && inventory->GetNetId().value == id_.value && inventory != Mine()) return inventory;
    }
    return nullptr;
  }
  // True once the peer's copy shows what the owner shows.
  bool ShowsWhatTheOwnerShows(platform::World& peer) {
    // The synced text shows that the value arrived, and the text generated from the copy's
    // stickers shows that it was applied. Both must equal the owner's. A missing copy counts as
    // not yet, so this can be polled.
    CharacterInventory* copy = Copy(peer);
    const std::string owner = Mine()->GenStickerTextData();
    return copy && copy->StickerTextData.Get() == owner && copy->GenStickerTextData() == owner;
  }
  static std::string InHand(CharacterInventory& inventory) {
    quellan::ItemSticker* hand = inventory.itemStickers[kHand].Get();
    return !hand || hand->IsEmpty() ? "" : hand->Transform().Child(0)->Object().Name();
  }

  // Two clients are available, but SetUp joins only the first; the second stays out until a test
  // needs a late joiner.
  GamePeers peers_{2};
  platform::net::NetId id_;
};

TEST_F(InventoryNet, WhatAPlayerHoldsShowsOnEveryPeerAndOnALateJoiner) {
  // The starter kit's axe is in hand everywhere first.
  ASSERT_TRUE(peers_.StepUntil([&] { return ShowsWhatTheOwnerShows(peers_.Host()); }));
  EXPECT_EQ(InHand(*Copy(peers_.Host())), "AxeEquip");
  {
    platform::WorldScope scope(A());
    // The arguments are item index, count and tag: one rifle with tag 30.
    ASSERT_NE(Mine()->AddItemByIndex(1, 1, 30), nullptr);
    Mine()->EquipItemByItemIndex(1);
  }
  EXPECT_EQ(Mine()->GenStickerTextData(), "1,-1,-1,4,-1,-1,-1,-1,-1,-1,-1,")
      << "the holstered rifle is hidden, the axe back on the belt";
  ASSERT_TRUE(peers_.StepUntil([&] { return ShowsWhatTheOwnerShows(peers_.Host()); }));
  EXPECT_EQ(InHand(*Copy(peers_.Host())), "RifleEquip");
  // Only the owner looks through the character's eyes: other copies keep their view hidden.
  ASSERT_TRUE(peers_.StepUntil([&] { return !Copy(peers_.Host())->itemStickers[kView]->IsEmpty(); }));
  for (auto* renderer :
       Copy(peers_.Host())->itemStickers[kView]->Object().GetAllInChildren<platform::MeshRenderer>(true))
    EXPECT_FALSE(renderer->Enabled()) << renderer->Object().Name();
  for (auto* renderer : Mine()->itemStickers[kView]->Object().GetAllInChildren<platform::MeshRenderer>(true))
    EXPECT_TRUE(renderer->Enabled()) << renderer->Object().Name();

  // This client joins after the equip, so it has to get the equipment from current state and not
  // from the change itself.
  peers_.JoinOverLink(1);
  ASSERT_TRUE(peers_.StepUntil([&] { return ShowsWhatTheOwnerShows(peers_.Client(1)); }));
  EXPECT_EQ(InHand(*Copy(peers_.Client(1))), "RifleEquip");
  EXPECT_TRUE(Copy(peers_.Client(1))->IsReady);
}

TEST_F(InventoryNet, HostileEquipmentTextsChangeNothingOnTheHost) {
  ASSERT_TRUE(peers_.StepUntil([&] { return ShowsWhatTheOwnerShows(peers_.Host()); }));
  CharacterInventory& onHost = *Copy(peers_.Host());
  const std::string before = onHost.StickerTextData.Get();
  // The twelve-field text is one over the eleven stickers, 99999999999 does not fit 32 bits, and
  // "1,2" lacks the closing comma that valid texts have.
  const std::string hostile[] = {
      std::string(5000, '1'),                 // longer than any equipment text
      std::string(200, '-'),                  // not numbers
      "1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,",  // more fields than attach points
      "1,x,",
      "1,,2,",
      "-7,",
      "99999999999,",
      "1,2",  // malformed
      "1,\n-1,",
      "<color=red>1</color>,",
  };
  for (const std::string& text : hostile) {
    {
      platform::WorldScope scope(A());
      // Sending the command directly skips the equip methods, so the host receives the text
      // exactly as written here.
      Mine()->SendCommand(&CharacterInventory::CmdUpdateOtherInventory, text);
    }
    // An absence of change cannot be waited for, so a fixed number of steps gives the command time
    // to arrive.
    peers_.Step(3);
    EXPECT_EQ(onHost.StickerTextData.Get(), before) << text.substr(0, 40);
    EXPECT_EQ(onHost.GenStickerTextData(), before) << text.substr(0, 40);
  }
}

TEST_F(InventoryNet, ExchangeCommandsMoveItemsOnlyWithTheLinkedPeerInventory) {
  platform::World& host = peers_.Host();
  CharacterInventory& onHost = *Copy(host);
  const std::string ownOnHost = onHost.GetItemDataText();
  auto send = [&](auto command, auto... arguments) {
    {
      platform::WorldScope scope(A());
      Mine()->SendCommand(command, arguments...);
    }
    peers_.Step(3);
  };
  // Nothing is linked: nothing moves anywhere.
  send(&CharacterInventory::CmdAddItemSync, std::string("KV3"), 5, -1, -1);
  EXPECT_EQ(onHost.GetItemDataText(), ownOnHost);

  CharacterInventory* box = nullptr;
  {
    platform::WorldScope scope(host);
    box = &host.CreateObject("StockBox").Add<CharacterInventory>();
    // The link is set on the host alone, and the box is created only there, so the commands must
    // resolve their target from the host's state.
    onHost.PeerTrade = box;
  }
  send(&CharacterInventory::CmdAddItemSync, std::string("KV3"), 5, -1, -1);
  send(&CharacterInventory::CmdAddItemSync, std::string("KV99"), 5, -1, -1);          // no such item
  send(&CharacterInventory::CmdAddItemSync, std::string("KV3"), -5, -1, -1);          // refused by its bounds
  send(&CharacterInventory::CmdAddItemSync, std::string("KV3"), 2147483647, -1, -1);  // would wrap
  // Only the first add counts. A wrapped sum of 5 and 2147483647 would show up here as a different
  // count.
  EXPECT_EQ(box->GetItemDataText(), "KV3,|5,|-1,|-1,");
  // Entry 0 drops from 5 to 3; indexes -1 and 7 lie outside the one-entry list and must remove
  // nothing.
  send(&CharacterInventory::CmdRemoveItemSync, 0, 2);
  send(&CharacterInventory::CmdRemoveItemSync, -1, 2);
  send(&CharacterInventory::CmdRemoveItemSync, 7, 2);
  EXPECT_EQ(box->GetItemDataText(), "KV3,|3,|-1,|-1,");
  send(&CharacterInventory::CmdPutCollector, std::string("KV6"), 0, 4, -1);
  send(&CharacterInventory::CmdPutCollector, std::string("KV6"), 0, -4, -1);
  // The accepted put replaces the KV3 entry instead of adding a second one, and the negative count
  // leaves that result alone.
  EXPECT_EQ(box->GetItemDataText(), "KV6,|4,|-1,|-1,");
  EXPECT_EQ(onHost.GetItemDataText(), ownOnHost) << "the sender's copy on the host is not the peer";
  EXPECT_GE(platform::net::NetworkSession::Of(host).Stats().malformed, 2u);
}

TEST_F(InventoryNet, DroppingAnEntryMakesTheHostSpawnItsWholeCount) {
  {
    platform::WorldScope scope(A());
    quellan::ItemCollectorRef ammo = Mine()->AddItemByIndex(3, 4, 9);
    ASSERT_NE(ammo, nullptr);
    // Passing the entry's own Num drops all four units at once, so the owner's count is 0 before
    // any step runs.
    Mine()->DropItemByCollector(ammo, ammo->Num);
    EXPECT_EQ(Mine()->GetItemNumByIndex(3), 0);
  }
  // Tag 9, given to the ammo above, identifies the drop; the result is null until that peer has
  // it.
  auto dropped = [&](platform::World& peer) -> quellan::ItemData* {
    for (quellan::ItemData* item : peer.FindAll<quellan::ItemData>())
      if (item->ItemID == "KV3" && item->NumTag.Get() == 9) return item;  // not the level's own ammo
    return nullptr;
  };
  // Waiting on the client also covers the host, which spawns the item first, so both lookups below
  // can be dereferenced.
  ASSERT_TRUE(peers_.StepUntil([&] { return dropped(A()) != nullptr; }));
  EXPECT_EQ(dropped(peers_.Host())->Quantity.Get(), 4);
  EXPECT_EQ(dropped(A())->Quantity.Get(), 4);
}

}  // namespace
