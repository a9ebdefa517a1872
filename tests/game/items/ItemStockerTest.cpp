// Storage boxes: off the network, a placed box keeps its contents in the preference store across a
// restart of the host (a starter kit wins over them) and an emptied box that asks for it goes; in a
// session of the real game, the host's contents reach every peer, using a box opens its trade view on
// the user's machine, and walking away closes it and unlinks the exchange there and, once clearly out
// of reach, on the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemDataPackage.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemStocker.h"
#include "game/net/GamePeers.h"
#include "game/ui/PlayerHUDCanvas.h"
#include "game/world/ObjectPlacing.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterInventory;
using quellan::CharacterSystem;
using quellan::ItemStocker;

// A host that is not on the network, on the game's content and the given profile.
struct BoxHost {
  std::unique_ptr<testing_support::TestWorld> world;

  explicit BoxHost(const std::filesystem::path& profile) {
    platform::WorldOptions options = testing_support::TestOptions(game_testing::GameContent());
    options.profileDirectory = profile;
    world = std::make_unique<testing_support::TestWorld>(options);
    quellan::Quellan::Of(*world).itemManager =
        world->Instantiate("managers/item_manager", Vector3::Zero(), platform::Quaternion::Identity())
            ->Get<quellan::ItemManager>();
  }
  // A placed box with unique id `uid` (empty: not placed by a player), after its first frame.
  ItemStocker& Box(const std::string& uid, bool starterKit = false) {
    platform::SceneObject* box =
        world->Instantiate("placed/storage_box", Vector3::Zero(), platform::Quaternion::Identity());
    box->Get<quellan::ObjectPlacing>()->ItemUID = uid;
    auto& stocker = *box->Get<ItemStocker>();
    if (starterKit) {
      stocker.AddStarterItem = true;
      quellan::ItemDataPackage water;
      water.item = platform::TemplateRef("items/water");
      water.Num = 2;
      box->Get<CharacterInventory>()->StarterItems = {water};
    }
    world->Frames(1);
    return stocker;
  }
  void Put(ItemStocker& box, const char* itemid, int32_t num) {
    quellan::ItemManager& items = *quellan::Quellan::Of(*world).itemManager;
    box.inventory->AddItemByItemData(items.GetItemDataByID(itemid), num, -1, -1);
    world->Frames(2);
  }
};

TEST(ItemStocker, APlacedBoxKeepsItsContentsAcrossARestartAndAStarterKitWinsOverThem) {
  testing_support::TempDirectory profile;
  std::string stored;
  {
    BoxHost first(profile.Path());
    ItemStocker& box = first.Box("box-7");
    first.Put(box, "KV3", 40);
    first.Put(box, "KV6", 2);
    stored = box.inventory->GetItemDataText();
    EXPECT_EQ(box.DataText.Get(), stored) << "published";
    ItemStocker& unplaced = first.Box("");
    first.Put(unplaced, "KV8", 1);
    EXPECT_EQ(unplaced.StockID, "mybox");
  }
  ASSERT_EQ(stored, "KV3,KV6,|40,2,|-1,-1,|-1,-1,");

  BoxHost second(profile.Path());
  struct Case {
    const char* uid;
    bool starterKit;
    std::string contents;
  };
  const Case cases[] = {
      {"box-7", false, stored},
      {"box-8", false, "|||"},  // another box: nothing stored for it yet
      {"box-7", true, "KV7,|2,|-1,|0,"},
      {"", false, "|||"},  // boxes no player placed keep nothing
  };
  for (const Case& c : cases) {
    ItemStocker& box = second.Box(c.uid, c.starterKit);
    second.world->Frames(1);
    EXPECT_EQ(box.inventory->GetItemDataText(), c.contents) << c.uid << (c.starterKit ? " with a kit" : "");
    if (*c.uid) {
      EXPECT_EQ(box.DataText.Get(), c.contents) << "stored and published";
    }
  }
  EXPECT_EQ(second.Box("box-7").inventory->GetItemDataText(), "KV7,|2,|-1,|0,")
      << "the kit replaced what was stored";
}

TEST(ItemStocker, AnEmptiedBoxThatAsksForItGoesAfterDestroyDelay) {
  testing_support::TempDirectory profile;
  BoxHost host(profile.Path());
  ItemStocker& box = host.Box("box-1");
  box.DestroyIfEmpty = true;
  box.DestroyDelay = 1;
  host.Put(box, "KV9", 3);
  platform::Ref<platform::SceneObject> object(&box.Object());
  host.world->Frames(50);
  ASSERT_TRUE(object) << "not empty";
  box.inventory->RemoveItemByIndex(9, 3);
  host.world->Frames(40);  // 0.8 s
  EXPECT_TRUE(object) << "still there before the delay";
  EXPECT_TRUE(host.world->StepUntil([&] { return !object; }, 20));
}

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }
// The level's one box, the supply chest by the house.
ItemStocker& Chest(platform::World& peer) { return *peer.FindFirst<ItemStocker>(); }

class StockNet : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    ASSERT_TRUE(peers_.StepUntil([&] {
      for (platform::World* peer : peers_.Peers())
        if (!peer->FindFirst<ItemStocker>()) return false;
      return true;
    })) << "the chest spawner's chest on every peer";
    userId_ = Own(User()).NetID.Get();
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& User() { return peers_.Client(0); }
  CharacterSystem& UserOnHost() { return GamePeers::CopyOf(Host(), userId_); }
  // The host places the user `distance` east of the chest, as a spawn does; the owner follows.
  void PlaceUser(float distance) {
    const Vector3 chest = Chest(Host()).Transform().Position();
    const Vector3 at = GamePeers::GroundAt(Host(), chest.x + distance, chest.z);
    {
      platform::WorldScope scope(Host());
      UserOnHost().CmdOnSpawned(at);
    }
    peers_.Step(25);
  }
  int32_t ChestAmmoOnHost() { return Chest(Host()).inventory->GetItemNumByIndex(3); }
  void ForgeTakeFirstEntry() {
    platform::WorldScope scope(User());
    Own(User()).inventory->SendCommand(&CharacterInventory::CmdRemoveItemSync, 0, 1);
  }

  GamePeers peers_{2};
  int32_t userId_ = 0;
};

TEST_F(StockNet, TheHostsContentsReachEveryPeer) {
  {
    platform::WorldScope scope(Host());
    quellan::ItemManager& items = *quellan::Quellan::Of(Host()).itemManager;
    Chest(Host()).inventory->AddItemByItemData(items.GetItemDataByID("KV6"), 3, -1, -1);
  }
  const std::string contents = Chest(Host()).inventory->GetItemDataText();
  ASSERT_EQ(contents, "KV3,KV7,KV8,KV6,|30,2,1,3,|-1,-1,-1,-1,|0,1,2,-1,");
  for (size_t client = 0; client < 2; ++client) {
    platform::World& peer = peers_.Client(client);
    EXPECT_TRUE(peers_.StepUntil([&] { return Chest(peer).inventory->GetItemDataText() == contents; }, 30))
        << "client " << client << " has " << Chest(peer).inventory->GetItemDataText();
  }
}

TEST_F(StockNet, UsingTheBoxOpensItsViewAndWalkingAwayClosesItAndUnlinksTheExchange) {
  PlaceUser(1.5f);
  {
    platform::WorldScope scope(User());
    Own(User()).Interactive(Chest(User()).Object());
  }
  auto& hud = *User().FindFirst<quellan::PlayerHUDCanvas>();
  ASSERT_TRUE(peers_.StepUntil([&] { return hud.IsPanelOpened("InventoryTrade"); }, 30));
  CharacterInventory& chestHere = *Chest(User()).inventory;
  EXPECT_EQ(hud.SecondInventory.Get(), &chestHere);
  EXPECT_EQ(hud.SecondType, "Stock");
  EXPECT_EQ(Own(User()).inventory->PeerTrade.Get(), &chestHere);
  EXPECT_EQ(Chest(User()).characterTemp.Get(), &Own(User()));
  EXPECT_EQ(UserOnHost().inventory->PeerTrade.Get(), Chest(Host()).inventory.Get());
  EXPECT_EQ(Chest(Host()).inventory->PeerTrade.Get(), UserOnHost().inventory.Get());

  const int32_t ammo = ChestAmmoOnHost();
  ForgeTakeFirstEntry();  // within reach the exchange works
  ASSERT_TRUE(peers_.StepUntil([&] { return ChestAmmoOnHost() == ammo - 1; }, 30));

  PlaceUser(5);  // beyond DistanceLimit (3.5)
  EXPECT_TRUE(peers_.StepUntil([&] { return !hud.IsPanelOpened("InventoryTrade"); }, 30));
  EXPECT_FALSE(Own(User()).inventory->PeerTrade);
  EXPECT_FALSE(Chest(User()).characterTemp);
  EXPECT_FALSE(hud.SecondInventory);

  PlaceUser(40);  // clearly out of reach: the host drops its links too
  ForgeTakeFirstEntry();
  peers_.Step(20);
  EXPECT_FALSE(UserOnHost().inventory->PeerTrade);
  EXPECT_EQ(ChestAmmoOnHost(), ammo - 1);
}

}  // namespace
