// The throwing, using and placing views of the game's catalogue in the hand of a host's own
// character: the impulse of each throw, the action released by the view's animation, the
// inventory check at the press, previews and placements on placing areas, and an effect created on
// the owner's peer only.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/combat/FPSItemPlacing.h"
#include "game/combat/FPSItemThrow.h"
#include "game/combat/FPSItemUsing.h"
#include "game/combat/Projectile.h"
#include "game/core/PlayerView.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "game/world/ObjectPlacing.h"
#include "game/world/PlacingArea.h"
#include "platform/anim/AnimationController.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GamePeers;
using platform::Quaternion;
using platform::Vector3;
using quellan::CharacterSystem;

constexpr int32_t kAmmo = 3, kGrenade = 5, kFood = 6, kStorageBox = 10;

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }

// Takes `num` of catalogue item `index` in hand on `peer` and lets the view's first FireRate pass.
template <class View>
View& Hold(GamePeers& peers, platform::World& peer, int32_t index, int32_t num) {
  {
    platform::WorldScope scope(peer);
    quellan::CharacterInventory& inventory = *Own(peer).inventory;
    inventory.RemoveAllItem();
    inventory.AddItemByIndex(index, num, -1);
    inventory.ToggleUseEquipped(inventory.GetItemCollectorByItemIndex(index));
  }
  peers.Step(60);
  View* view = Own(peer).inventory->FPSEquipment->Object().Get<View>();
  EXPECT_NE(view, nullptr);
  return *view;
}

// Food used through its view, creating a stand-in effect that exists in every tree.
void GiveFoodAnEffect(platform::World& peer) {
  platform::WorldScope scope(peer);
  quellan::ItemManager& items = *quellan::Quellan::Of(peer).itemManager;
  items.GetItem(kFood)->ItemFPS = platform::TemplateRef("items/food_view");
  platform::TemplateRef("items/food_view").Prototype()->Get<quellan::FPSItemUsing>()->Item =
      platform::TemplateRef("items/muzzle_flash");
}

class UseViews : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for the host";
    platform::WorldScope scope(Host());
    Own(Host()).CmdOnSpawned(GamePeers::GroundAt(Host(), 40, 40));
    peers_.Step(30);
  }
  platform::World& Host() { return peers_.Host(); }
  int32_t Count(int32_t index) { return Own(Host()).inventory->GetItemNumByIndex(index); }
  size_t Thrown() { return Host().FindAll<quellan::Projectile>().size(); }
  std::vector<quellan::ObjectPlacing*> Placed() { return Host().FindAll<quellan::ObjectPlacing>(); }
  const platform::Transform& Aim() {
    return Own(Host()).Get<quellan::PlayerView>()->FPSCamera->RayPointer->Transform();
  }
  // A box across the aim `metres` ahead, with a placing area unless `keys` is null.
  platform::SceneObject& Wall(float metres, const std::vector<std::string>* keys, bool snap = false) {
    platform::SceneObject& wall = Host().CreateObject("Wall");
    wall.Transform().SetPosition(Aim().Position() + Aim().Forward() * metres);
    wall.Transform().SetRotation(Quaternion::LookRotation(Aim().Forward()));
    auto& box = wall.Add<platform::BoxCollider>();
    box.Size = Vector3(2, 2, 0.1f);
    box.RefreshShape();
    if (keys) {
      auto& area = wall.Add<quellan::PlacingArea>();
      area.KeyPair = *keys;
      area.Snap = snap;
    }
    platform::Physics::SyncTransforms();
    return wall;
  }

  GamePeers peers_{0};
};

TEST_F(UseViews, EachThrowFliesWithItsInputsImpulseAndOwnerAndUsesOneGrenade) {
  platform::WorldScope scope(Host());
  auto& view = Hold<quellan::FPSItemThrow>(peers_, Host(), kGrenade, 3);
  // Thrown at the press, so the impulse is read before any step; the animation releases nothing.
  view.OnAnimationEvent = false;
  view.Object().Get<platform::AnimationController>()->SetEnabled(false);
  struct Case {
    const char* name;
    void (quellan::FPSItemThrow::*input)();
    float force;
  };
  const Case cases[] = {{"primary", &quellan::FPSItemThrow::Trigger, view.Force1},
                        {"secondary", &quellan::FPSItemThrow::Trigger2, view.Force2}};
  int32_t left = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers_.Step(60);
    view.OnTriggerRelease();
    view.OnTrigger2Release();
    const size_t before = Thrown();
    (view.*c.input)();
    ASSERT_EQ(Thrown(), before + 1);
    const quellan::Projectile* grenade = Host().FindAll<quellan::Projectile>().back();
    const platform::RigidBody* body = grenade->Get<platform::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_LT((body->Velocity() - Aim().Forward() * (c.force / body->Mass)).Magnitude(), 1e-3f);
    EXPECT_EQ(grenade->OwnerID.Get(), Own(Host()).NetID.Get());
    EXPECT_EQ(Count(kGrenade), --left);
  }
  EXPECT_GT(view.Force1, view.Force2);
}

TEST_F(UseViews, TheAnimationReleasesTheThrowAndTheInventoryIsCheckedAtThePress) {
  auto& view = Hold<quellan::FPSItemThrow>(peers_, Host(), kGrenade, 2);
  ASSERT_TRUE(view.OnAnimationEvent);
  {
    platform::WorldScope scope(Host());
    view.Trigger();
  }
  EXPECT_EQ(Thrown(), 0u) << "nothing before the animation calls OnAction";
  EXPECT_EQ(Count(kGrenade), 2);
  EXPECT_TRUE(peers_.StepUntil([&] { return Thrown() == 1; }, 60));
  EXPECT_EQ(Count(kGrenade), 1);

  // Without the consumed item the press is refused: no animation, so no throw follows.
  peers_.Step(60);
  {
    platform::WorldScope scope(Host());
    view.OnTriggerRelease();
    view.ItemUsed = platform::TemplateRef("items/ammo");
    ASSERT_EQ(Count(kAmmo), 0);
    view.Trigger();
  }
  peers_.Step(60);
  EXPECT_EQ(Thrown(), 1u);
  EXPECT_EQ(Count(kGrenade), 1);
}

TEST_F(UseViews, AThrownObjectWithoutDamagePartOrBodyIsStillSpawned) {
  auto& view = Hold<quellan::FPSItemThrow>(peers_, Host(), kGrenade, 1);
  platform::WorldScope scope(Host());
  // The host reads the catalogue's view: it now throws a placed campfire (no DamageBase, no body).
  quellan::ItemManager& items = *quellan::Quellan::Of(Host()).itemManager;
  items.GetFPSitem(kGrenade)->Get<quellan::FPSItemThrow>()->Item = platform::TemplateRef("placed/campfire");
  const size_t before = Placed().size();
  view.OnAction();
  EXPECT_EQ(Placed().size(), before + 1);
  EXPECT_EQ(Thrown(), 0u);
}

TEST_F(UseViews, PlacingNeedsAnAcceptingAreaAndASnapAreaGivesItsExactPose) {
  const std::vector<std::string> anyKey{""}, otherKey{"campfire_ring"};
  struct Case {
    const char* name;
    const std::vector<std::string>* keys;  // null: no placing area
    bool snap;
    bool placed;
  };
  const Case cases[] = {
      {"a surface without a placing area", nullptr, false, false},
      {"an area that takes other keys", &otherKey, false, false},
      {"an area that takes every view", &anyKey, false, true},
      {"a snapping area", &anyKey, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A box is no stack: each case holds a fresh one.
    auto& view = Hold<quellan::FPSItemPlacing>(peers_, Host(), kStorageBox, 1);
    ASSERT_TRUE(view.preplacingObject);
    platform::WorldScope scope(Host());
    platform::SceneObject& wall = Wall(2, c.keys, c.snap);
    if (c.snap) {
      wall.Transform().SetPosition(wall.Transform().Position() + Vector3(0.3f, 0.2f, 0));
      wall.Transform().SetRotation(Quaternion::Euler(0, 35, 10));
      platform::Physics::SyncTransforms();
    }
    const Vector3 hit = Aim().Position() + Aim().Forward() * (2 - 0.05f);
    peers_.Step(1);
    // Placing the last box takes the view, and its preview with it: read the preview now.
    const platform::SceneObject& preview = *view.preplacingObject;
    EXPECT_EQ(preview.ActiveSelf(), c.placed);
    const Vector3 previewAt = preview.Transform().Position();
    const size_t before = Placed().size();
    view.OnAction();
    peers_.Step(2);
    ASSERT_EQ(Placed().size(), before + (c.placed ? 1 : 0));
    EXPECT_EQ(Count(kStorageBox), c.placed ? 0 : 1);
    if (c.placed) {
      const quellan::ObjectPlacing& box = *Placed().back();
      const platform::Transform& at = box.Transform();
      const Vector3 expected = c.snap ? wall.Transform().Position() : hit;
      EXPECT_LT((at.Position() - expected).Magnitude(), 0.02f);
      EXPECT_LT((previewAt - expected).Magnitude(), 0.02f);
      if (c.snap) {
        EXPECT_LT(Quaternion::Angle(at.Rotation(), wall.Transform().Rotation()), 0.1f);
      }
      EXPECT_EQ(box.ItemID.Get(), "KV10");
      EXPECT_TRUE(std::regex_match(box.ItemUID.Get(), std::regex("[0-9A-F]+-[0-9A-F]+-[0-9A-F]+")));
    }
    Host().Destroy(wall);
    peers_.Step(1);
  }
}

TEST(PlacedObjectId, HasThreeHexadecimalPartsThatWrapAndStayApartWithinAFrame) {
  struct Case {
    double epoch, running;
    int32_t random;
    const char* id;
  };
  const Case cases[] = {
      {1578773308.0, 30.0, 49669543, "5E1A2B3C-1C9C380-2F5E5A7"},
      {2.5, 0.0, 0, "2-0-0"},  // halves go to even
      {3.5, 0.0, 0, "4-0-0"},
      {10.0, 5000.0, 255, "A-2A05F200-FF"},           // past 32 bits the running part wraps
      {-1.0, 0.0, 999999999, "FFFFFFFF-0-3B9AC9FF"},  // a negative part as its two's complement
  };
  for (const Case& c : cases)
    EXPECT_EQ(quellan::ObjectPlacing::UniqueIDFrom(c.epoch, c.running, c.random), c.id);
  testing_support::TestWorld world;  // the clock and the random generator of a peer
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.insert(quellan::ObjectPlacing::GetUniqueID());
  EXPECT_EQ(ids.size(), 50u);
}

TEST(UsingView, TheEffectIsCreatedUnderTheOwnerOnTheOwnersPeerOnly) {
  GamePeers peers(1);
  ASSERT_TRUE(peers.StartEveryone());
  platform::World& owner = peers.Client(0);
  GiveFoodAnEffect(owner);
  auto& view = Hold<quellan::FPSItemUsing>(peers, owner, kFood, 2);
  const int32_t id = Own(owner).NetID.Get();
  owner.Logs().Clear();
  {
    platform::WorldScope scope(owner);
    view.Trigger();
  }
  const auto effects = [&](platform::World& peer) {
    size_t n = 0;
    for (const platform::Transform* child : GamePeers::CopyOf(peer, id).Transform().Children())
      n += child->Object().Name() == "MuzzleFlash";
    return n;
  };
  EXPECT_EQ(effects(owner), 1u);
  EXPECT_TRUE(owner.Logs().Contains("Use item"));
  EXPECT_EQ(Own(owner).inventory->GetItemNumByIndex(kFood), 1);
  peers.Step(10);
  EXPECT_EQ(effects(peers.Host()), 0u);
}

}  // namespace
