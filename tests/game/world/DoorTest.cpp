// Triggers and doors: a trigger forgets a user who walks away; a door keeps its cooldown and opens
// only with the key its user carries (off the network, on the game's door and catalogue); and the
// farmhouse door of blightmoor through the real game on a host and clients.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "game/world/DoorFrame.h"
#include "game/world/DoorOpener.h"
#include "game/world/DoorSwing.h"
#include "game/world/ObjectTrigger.h"
#include "platform/core/World.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/net/NetworkSession.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;
using quellan::DoorFrame;

TEST(ObjectTrigger, ShowsItsLabelWhileLookedAtAndForgetsAUserBeyondItsLimit) {
  struct Case {
    float distance;
    bool remembered;
  };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{2.1f, false}}) {
    SCOPED_TRACE(testing::Message() << c.distance << " m");
    testing_support::TestWorld world;
    quellan::ObjectTrigger& trigger = world.CreateObject("Crate").Add<quellan::ObjectTrigger>();
    CharacterSystem& user = world.CreateObject("User").Add<CharacterSystem>();
    world.Frames(1);
    trigger.Pickup(user);
    trigger.GetInfo();
    EXPECT_TRUE(trigger.ShowInfo);
    world.Frames(1);  // no look ray arrived in this frame's physics step
    EXPECT_FALSE(trigger.ShowInfo);
    EXPECT_EQ(trigger.characterTemp.Get(), &user);
    user.Transform().SetPosition({c.distance, 0, 0});
    world.Frames(1);
    EXPECT_EQ(trigger.characterTemp.Get() != nullptr, c.remembered);
  }
}

struct OffTheNetwork {
  OffTheNetwork() {
    platform::SceneObject* manager =
        world.Instantiate("managers/item_manager", Vector3::Zero(), platform::Quaternion::Identity());
    quellan::Quellan::Of(world).itemManager = manager->Get<quellan::ItemManager>();
    platform::SceneObject* object =
        world.Instantiate("world/door", Vector3::Zero(), platform::Quaternion::Identity());
    door = object->Get<DoorFrame>();
    leaf = object->GetInChildren<quellan::DoorSwing>();
    user = &world.CreateObject("User").Add<CharacterSystem>();
    world.Frames(50);  // past the cooldown of a door that has never turned
  }
  // A use of the leaf's opener, as the host's use ray delivers it.
  void Use() { leaf->Object().Transform().Children()[0]->Object().Send("Pickup", *user); }
  testing_support::TestWorld world{game_testing::GameContent()};
  DoorFrame* door = nullptr;
  quellan::DoorSwing* leaf = nullptr;
  CharacterSystem* user = nullptr;
};

TEST(DoorFrame, UsesInsideTheCooldownToggleOnce) {
  struct Case {
    float gap;
    bool openAfterBoth;
  };
  for (const Case& c : {Case{0.3f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(testing::Message() << c.gap << " s apart");
    OffTheNetwork door;
    door.Use();
    EXPECT_TRUE(door.door->IsOpen.Get());
    door.world.Frames(static_cast<int>(c.gap / 0.02f + 0.5f));
    door.Use();
    EXPECT_EQ(door.door->IsOpen.Get(), c.openAfterBoth);
  }
}

TEST(DoorFrame, ALockedDoorOpensOnlyForAUserCarryingItsKey) {
  struct Case {
    const char* doorKey;
    bool carriesWood;
    bool opens;
  };
  const Case cases[] = {
      {"", false, true},          // unlocked
      {"Wood", false, false},     // the door's own key is not the user's
      {"Wood", true, true},       // the key item is in the user's inventory
      {"Gold Key", true, false},  // no such item: nobody carries it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.doorKey << "\", wood: " << c.carriesWood);
    OffTheNetwork door;
    door.door->DoorKey = c.doorKey;
    auto& bag = door.user->Object().Add<quellan::CharacterInventory>();
    door.user->inventory = &bag;
    if (c.carriesWood)
      bag.AddItemByItemData(quellan::Quellan::Of(door.world).itemManager->GetItemDataByName("Wood"), 1, 0,
                            -1);
    door.Use();
    EXPECT_EQ(door.door->IsOpen.Get(), c.opens);
  }
}

// The farmhouse's front door of blightmoor on every peer.
class FarmhouseDoor : public testing::Test {
 protected:
  void SetUp() override {
    peers_.HostOverLink();
    peers_.JoinOverLink(0);
    ASSERT_TRUE(peers_.StepUntil([&] { return GamePeers::OwnCharacter(User()) != nullptr; }));
    userId_ = Own(User()).NetID.Get();
    beforeTheDoor_ = GamePeers::GroundAt(Host(), -7.5f, 18.6f);
    Place(beforeTheDoor_);
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& User() { return peers_.Client(0); }
  static CharacterSystem& Own(platform::World& peer) {
    return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>();
  }
  static DoorFrame& Door(platform::World& peer) {
    platform::SceneObject* object = peer.FindByName("FarmhouseFrontDoor");
    DoorFrame* door = object ? object->GetInChildren<DoorFrame>() : nullptr;
    if (!door) throw std::runtime_error("no farmhouse door");
    return *door;
  }
  // Where the leaf's middle is: at the door line when closed, inside the house when open.
  static Vector3 Leaf(platform::World& peer) {
    return Door(peer).GetInChildren<quellan::DoorSwing>()->Transform().Children()[0]->Position();
  }
  void Place(Vector3 at) {
    {
      platform::WorldScope scope(Host());
      GamePeers::CopyOf(Host(), userId_).CmdOnSpawned(at);
    }
    peers_.Step(25);
  }
  // The user looks at the leaf, closed or swung open, from eye height and uses it.
  void UseTheLeaf() {
    platform::WorldScope scope(User());
    CharacterSystem& user = Own(User());
    const Vector3 eye = user.Transform().Position() + Vector3(0, 1.6f, 0);
    user.Interactive(eye, Leaf(User()) - eye);
  }
  template <class... A>
  void Forge(void (CharacterSystem::*command)(A...), std::decay_t<A>... arguments) {
    platform::WorldScope scope(User());
    Own(User()).SendCommand(command, arguments...);
  }
  bool EveryPeerSees(bool open) {
    for (platform::World* peer : peers_.Peers()) {
      if (!GamePeers::OwnCharacter(*peer) && peer != &Host()) continue;  // not joined yet
      const bool leafOpen = Leaf(*peer).z > 20.4f;
      const bool leafClosed = std::abs(Leaf(*peer).z - 20.1f) < 0.01f;
      if (Door(*peer).IsOpen.Get() != open || !(open ? leafOpen : leafClosed)) return false;
    }
    return true;
  }

  GamePeers peers_{2};
  int32_t userId_ = 0;
  Vector3 beforeTheDoor_;
};

TEST_F(FarmhouseDoor, UsesOpenAndCloseItOnEveryPeerAndALateJoinerSeesItOpen) {
  ASSERT_TRUE(EveryPeerSees(false));
  UseTheLeaf();
  peers_.Step(15);  // 0.3 s: inside the cooldown, the second use is lost
  UseTheLeaf();
  EXPECT_TRUE(peers_.StepUntil([&] { return EveryPeerSees(true); }, 60));
  peers_.Step(30);  // 0.6 s after the first
  UseTheLeaf();
  EXPECT_TRUE(peers_.StepUntil([&] { return EveryPeerSees(false); }, 60));
  peers_.Step(30);
  UseTheLeaf();
  ASSERT_TRUE(peers_.StepUntil([&] { return EveryPeerSees(true); }, 60));

  peers_.JoinOverLink(1);
  ASSERT_TRUE(peers_.StepUntil([&] { return GamePeers::OwnCharacter(peers_.Client(1)) != nullptr; }));
  peers_.Step(2);
  EXPECT_TRUE(Door(peers_.Client(1)).IsOpen.Get());
  EXPECT_GT(Leaf(peers_.Client(1)).z, 20.4f);  // shown open at once, not swinging there
}

TEST_F(FarmhouseDoor, AUseOutOfRangeOpensNothing) {
  const platform::net::NetId door = Door(Host()).GetNetId();
  const Vector3 nearDoor = beforeTheDoor_ + Vector3(0, 1.6f, 0);
  Place(GamePeers::GroundAt(Host(), -7.5f, 6));
  peers_.Step(30);
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* refusal;
  };
  const Case cases[] = {
      {"the door named from 14 m", [&] { Forge(&CharacterSystem::CmdDirectObjectInteractive, door); },
       "CmdDirectObjectInteractive for "},
      {"a use ray from beside the door",
       [&] { Forge(&CharacterSystem::CmdInteractive, nearDoor, Vector3(0, 0, 1)); }, "CmdInteractive for "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    peers_.Step(55);  // refusals are logged at most once a second
    EXPECT_FALSE(Door(Host()).IsOpen.Get());
    EXPECT_TRUE(Host().Logs().Contains(c.refusal));
  }
  // From beside it, naming the door opens it.
  Place(beforeTheDoor_);
  Forge(&CharacterSystem::CmdDirectObjectInteractive, door);
  EXPECT_TRUE(peers_.StepUntil([&] { return EveryPeerSees(true); }, 60));
}

}  // namespace

TEST(Farmhouse, LeavesTheSpawnPointsFreeAndZombiesWalkAroundIt) {
  GamePeers peers(0);
  peers.HostOverLink();
  peers.Step(5);
  platform::World& host = peers.Host();
  platform::WorldScope scope(host);
  platform::NavigationMesh& navigation = platform::NavigationMesh::Of(host);
  navigation.Bake();
  ASSERT_GT(navigation.PolygonCount(), 0);
  for (const Vector3 spawn : {Vector3(0, 0, 0), Vector3(8, 0, 4), Vector3(-6, 0, 10), Vector3(4, 0, -9)}) {
    const Vector3 ground = GamePeers::GroundAt(host, spawn.x, spawn.z);
    Vector3 onMesh;
    EXPECT_TRUE(navigation.SamplePosition(ground, 0.5f, onMesh)) << spawn.x << ", " << spawn.z;
  }
  // From before the front door to behind the house, around it.
  std::vector<Vector3> corners;
  EXPECT_EQ(
      navigation.FindPath(GamePeers::GroundAt(host, -9, 17), GamePeers::GroundAt(host, -9, 31), corners),
      platform::PathStatus::Complete);
  EXPECT_GT(corners.size(), 2u);
}
