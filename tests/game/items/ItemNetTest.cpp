// World items in a session of the real game: the host's quantities reach clients, and a pickup on the
// host hands the item to the character and removes it from every peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetIdentity.h"
#include "platform/scene/Registration.h"

namespace items_testing {

// Stands in for the character's pickup callback: keeps what it was handed.
class ItemsPickupRecorder : public platform::Component {
  QUELLAN_COMPONENT(ItemsPickupRecorder, platform::Component)
  static void Describe(platform::TypeInfo<ItemsPickupRecorder>& t) {
    t.Handler("PickupItemCallback", &ItemsPickupRecorder::PickupItemCallback);
  }
  std::vector<std::string> received;
  void PickupItemCallback(quellan::ItemData& item) {
    received.push_back(item.ItemID + " " + std::to_string(item.NumTag) + " " + std::to_string(item.Quantity));
  }
};

QUELLAN_REGISTER(ItemsPickupRecorder)

}  // namespace items_testing

namespace {

using game_testing::GamePeers;
using quellan::ItemData;

class ItemNet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    for (platform::World* peer : peers_.Peers())
      peer->Instantiate("managers/item_manager", platform::Vector3::Zero(), platform::Quaternion::Identity());
  }

  // The host drops a pistol holding `numtag` cartridges; null when a client never got it.
  ItemData* DropPistol(int32_t numtag, int32_t num) {
    platform::World& host = peers_.Host();
    platform::WorldScope scope(host);
    platform::SceneObject* copy = GamePeers::Network(host).RequestSpawnItem(
        platform::TemplateRef("items/pistol"), numtag, num, platform::Vector3(2, 8, 2),
        platform::Quaternion::Identity());
    if (!copy) return nullptr;
    hostItem_ = copy->Get<ItemData>();
    id_ = copy->Get<platform::net::NetIdentity>()->GetNetId();
    peers_.StepUntil([&] { return OnClient() != nullptr; });
    return OnClient();
  }
  ItemData* OnClient() {
    for (ItemData* item : peers_.Client(0).FindAll<ItemData>()) {
      auto* identity = item->Object().Get<platform::net::NetIdentity>();
      if (identity && identity->GetNetId() == id_ && !item->IsDestroying()) return item;
    }
    return nullptr;
  }

  GamePeers peers_{1};
  platform::Ref<ItemData> hostItem_;
  platform::net::NetId id_;
};

TEST_F(ItemNet, TheHostsQuantityAndTagReachTheClient) {
  ItemData* client = DropPistol(9, 2);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->ItemID, "KV0");
  EXPECT_EQ(client->NumTag.Get(), 9);
  EXPECT_EQ(client->Quantity.Get(), 2);

  hostItem_->SetupDrop(4, 3);
  ASSERT_TRUE(peers_.StepUntil([&] { return client->Quantity == 3; }, 30));
  EXPECT_EQ(client->NumTag.Get(), 4);
}

TEST_F(ItemNet, APickupOnTheHostHandsTheItemOverOnceAndRemovesItEverywhere) {
  ItemData* client = DropPistol(7, 1);
  ASSERT_NE(client, nullptr);
  platform::SceneObject* hostCharacter = GamePeers::OwnCharacter(peers_.Host());
  ASSERT_NE(hostCharacter, nullptr);
  auto& recorder = hostCharacter->Add<items_testing::ItemsPickupRecorder>();
  auto& character = static_cast<quellan::CharacterSystem&>(*hostCharacter->Get<quellan::CharacterSystem>());

  // A client's copy does not answer a use: only the host hands items over.
  client->Object().Send("Pickup", character);
  peers_.Step(3);
  ASSERT_NE(OnClient(), nullptr);

  {
    platform::WorldScope scope(peers_.Host());
    hostItem_->Object().Send("Pickup", character);
    hostItem_->Object().Send("Pickup", character);  // the same frame: still one hand-over
  }
  EXPECT_EQ(recorder.received, std::vector<std::string>{"KV0 7 1"});
  EXPECT_TRUE(peers_.StepUntil([&] { return !hostItem_ && !OnClient(); }, 30));
}

TEST_F(ItemNet, AnItemNobodyTakesIsRemovedAnyway) {
  // Nothing on the character accepts the units (as with a full inventory): the item still goes.
  ASSERT_NE(DropPistol(-1, 1), nullptr);
  auto& character = static_cast<quellan::CharacterSystem&>(
      *GamePeers::OwnCharacter(peers_.Host())->Get<quellan::CharacterSystem>());
  {
    platform::WorldScope scope(peers_.Host());
    hostItem_->Pickup(character);
  }
  EXPECT_TRUE(peers_.StepUntil([&] { return !hostItem_ && !OnClient(); }, 30));
}

}  // namespace
