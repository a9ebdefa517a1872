// Using what a character looks at, through the host: only within use range of where the host holds
// the character, and what is picked up reaches the owner's inventory.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/PlayRules.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;

constexpr int32_t kAmmo = 3;

// One host and one client. The tests act through the client's own character, the host decides, and
// the results are read on both sides: the box on the host and the ammunition count in the client's
// inventory.
class Interaction : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone());
    own_ = GamePeers::OwnCharacter(peers_.Client(0))->Get<CharacterSystem>();
    // The count below is the baseline for every later comparison, so it is taken only when the
    // inventory is ready.
    ASSERT_TRUE(peers_.StepUntil([&] { return own_->inventory->IsReady; }));
    ammoBefore_ = own_->inventory->GetItemNumByIndex(kAmmo);
  }
  // A box of ammunition the host puts at `position`; its copy on the client.
  platform::SceneObject* Ammo(const Vector3& position) {
    // The host spawns the box, and the client's copy is then looked up by the same network id. It
    // stays null if the copy does not arrive in time, which the callers assert against. Each call
    // points hostAmmo_ and id_ at the new box, so checks on an earlier box must come before the
    // next call.
    platform::SceneObject* client = nullptr;
    {
      platform::WorldScope scope(peers_.Host());
      platform::SceneObject* copy = GamePeers::Network(peers_.Host())
                                        .RequestSpawnItem(platform::TemplateRef("items/ammo"), -1, 12,
                                                          position, platform::Quaternion::Identity());
      hostAmmo_ = copy->Get<quellan::ItemData>();
      id_ = copy->Get<platform::net::NetIdentity>()->GetNetId();
    }
    peers_.StepUntil([&] {
      return (client = platform::net::NetworkSession::Of(peers_.Client(0)).ObjectFor(id_)) != nullptr;
    });
    return client;
  }
  // Where the host has the character.
  Vector3 Place() {
    // Both peers have their own copy of the character, matched here by NetID. The host's copy
    // counts because the host measures the range from it.
    for (platform::SceneObject* object : GamePeers::Characters(peers_.Host()))
      if (auto* copy = object->Get<CharacterSystem>(); copy->NetID.Get() == own_->NetID.Get())
        return copy->positionSync.Get();
    return {};
  }
  void Use(const Vector3& origin, const Vector3& direction) {
    platform::WorldScope scope(peers_.Client(0));
    own_->Interactive(origin, direction);
  }

  GamePeers peers_{1};
  CharacterSystem* own_ = nullptr;
  int32_t ammoBefore_ = 0;
  // Tests false once the host's box is gone, which is how a pickup shows on the host.
  platform::Ref<quellan::ItemData> hostAmmo_;
  platform::net::NetId id_;
};

TEST_F(Interaction, ANamedObjectIsUsedOnlyWithinUseRange) {
  // Twenty beyond the use range, so the distance alone decides; the second box below is about 1.4
  // away.
  platform::SceneObject* far = Ammo(Place() + Vector3(quellan::PlayRules::kUseRange + 20, 1, 0));
  ASSERT_NE(far, nullptr);
  {
    platform::WorldScope scope(peers_.Client(0));
    own_->Interactive(*far);
  }
  // A refusal changes nothing that could be waited for, so a fixed number of steps gives the
  // request time to reach the host.
  peers_.Step(10);
  EXPECT_TRUE(hostAmmo_) << "used from out of range";
  EXPECT_EQ(own_->inventory->GetItemNumByIndex(kAmmo), ammoBefore_);
  EXPECT_TRUE(
      peers_.Host().Logs().Contains("CmdDirectObjectInteractive for Farmer from connection 1 refused"));

  platform::SceneObject* near = Ammo(Place() + Vector3(1, 1, 0));
  ASSERT_NE(near, nullptr);
  {
    platform::WorldScope scope(peers_.Client(0));
    own_->Interactive(*near);
  }
  ASSERT_TRUE(
      peers_.StepUntil([&] { return own_->inventory->GetItemNumByIndex(kAmmo) == ammoBefore_ + 12; }, 30));
  EXPECT_FALSE(hostAmmo_);
}

TEST_F(Interaction, AUseRayCountsOnlyFromNearTheCharacter) {
  const Vector3 at = Place();
  // The ray would reach the box, but it starts far from where the host has the character.
  ASSERT_NE(Ammo(at + Vector3(0, 1.5f, 41.5f)), nullptr);
  // The box is only 1.5 ahead of this origin (41.5 - 40), well placed for the ray, so the refusal
  // can come only from the origin's distance to the character.
  Use(at + Vector3(0, 1.5f, 40), {0, 0, 1});
  peers_.Step(10);
  EXPECT_TRUE(hostAmmo_) << "used from a faraway camera";
  EXPECT_TRUE(peers_.Host().Logs().Contains("CmdInteractive for Farmer from connection 1 refused"));

  // Now the ray starts right above the character, with a new box 2 ahead at the same height. The
  // first box still lies 41.5 away, so the 12 gained are from the near one.
  ASSERT_NE(Ammo(at + Vector3(0, 1.5f, 2)), nullptr);
  Use(at + Vector3(0, 1.5f, 0), {0, 0, 1});
  ASSERT_TRUE(
      peers_.StepUntil([&] { return own_->inventory->GetItemNumByIndex(kAmmo) == ammoBefore_ + 12; }, 30));
  EXPECT_FALSE(hostAmmo_);
}

}  // namespace
