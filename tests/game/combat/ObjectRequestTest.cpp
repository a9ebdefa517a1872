// Placing and throwing requests from a client's own character, through the real encoder and
// decoder, against a host of the real game: honest requests spawn for everybody; forged ones (from
// afar, too hard, too fast, for an item that is not held or has no such view, from the dead) spawn
// nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/combat/Projectile.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/items/CharacterInventory.h"
#include "game/net/GamePeers.h"
#include "game/world/ObjectPlacing.h"
#include "platform/core/World.h"

namespace {

using game_testing::GamePeers;
using platform::Quaternion;
using platform::Vector3;
using quellan::CharacterSystem;

constexpr int32_t kGrenade = 5, kStorageBox = 10;

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }

class ObjectRequests : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    senderId_ = Own(Sender()).NetID.Get();
    feet_ = GamePeers::GroundAt(Host(), 40, 40);
    {
      platform::WorldScope scope(Host());
      OnHost().CmdOnSpawned(feet_);
    }
    peers_.Step(30);
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& Sender() { return peers_.Client(0); }
  CharacterSystem& OnHost() { return GamePeers::CopyOf(Host(), senderId_); }
  // Takes one of catalogue item `index` in hand, until the host's copy shows it there.
  void Hold(int32_t index) {
    {
      platform::WorldScope scope(Sender());
      quellan::CharacterInventory& inventory = *Own(Sender()).inventory;
      inventory.AddItemByIndex(index, 1, -1);
      inventory.ToggleUseEquipped(inventory.GetItemCollectorByItemIndex(index));
    }
    ASSERT_TRUE(peers_.StepUntil(
        [&] { return quellan::WeaponRequestGate::HeldItemIndex(*OnHost().inventory) == index; }, 200));
  }
  template <class... A>
  void Forge(void (CharacterSystem::*command)(A...), std::decay_t<A>... arguments) {
    platform::WorldScope scope(Sender());
    Own(Sender()).SendCommand(command, arguments...);
  }
  void Throw(Vector3 at, const std::string& item, Vector3 force, int times = 1) {
    for (int i = 0; i < times; ++i)
      Forge(&CharacterSystem::CmdRequestThrowObject, at, Quaternion::Identity(), item, force);
  }
  void Place(Vector3 at, const std::string& item) {
    Forge(&CharacterSystem::CmdRequestSpawnObject, at, Quaternion::Identity(), item, std::string());
  }
  size_t Thrown(platform::World& peer) { return peer.FindAll<quellan::Projectile>().size(); }
  size_t Placed(platform::World& peer) { return peer.FindAll<quellan::ObjectPlacing>().size(); }

  GamePeers peers_{1};
  int32_t senderId_ = 0;
  Vector3 feet_;
};

TEST_F(ObjectRequests, TheHostSpawnsOnlyWhatTheRulesAllow) {
  const Vector3 hand = feet_ + Vector3(0, 1.5f, 0.3f), ahead = feet_ + Vector3(0, 0, 3);
  struct Case {
    const char* name;
    int32_t held;
    std::function<void()> send;
    size_t thrown, placed;  // new objects on the host
    const char* hostLog;
  };
  const Case cases[] = {
      {"an honest throw", kGrenade, [&] { Throw(hand, "KV5", Vector3(0, 3, 14)); }, 1, 0, ""},
      {"a throw from across the map", kGrenade,
       [&] {
         Throw(feet_ + Vector3(30, 1.5f, 0), "KV5", {0, 0, 15});
       },
       0, 0, "is out of its reach"},
      {"a throw harder than the grenade's view throws", kGrenade,
       [&] {
         Throw(hand, "KV5", {0, 0, 60});
       },
       0, 0, "is more than item KV5 throws"},
      {"a throw past the message's bound", kGrenade,
       [&] {
         Throw(hand, "KV5", {0, 0, 1e6f});
       },
       0, 0, "a vector past its declared magnitude"},
      {"ten throws in one packet: the burst, then refusals", kGrenade,
       [&] {
         Throw(hand, "KV5", {0, 0, 15}, 10);
       },
       3, 0, "faster than its cadence"},
      {"a throw of an item whose view throws nothing", kGrenade,
       [&] {
         Throw(hand, "KV0", {0, 0, 15});
       },
       0, 0, "item KV0 throws nothing"},
      {"a placement of an item whose view places nothing", kGrenade, [&] { Place(ahead, "KV5"); }, 0, 0,
       "item KV5 places nothing"},
      {"a placement of a box it does not hold", kGrenade, [&] { Place(ahead, "KV10"); }, 0, 0,
       "item 10 is not in its hand (it holds 5)"},
      {"an honest placement", kStorageBox, [&] { Place(ahead, "KV10"); }, 0, 1, ""},
      {"a placement far beyond its reach", kStorageBox, [&] { Place(feet_ + Vector3(0, 0, 20), "KV10"); }, 0,
       0, "is out of its reach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hold(c.held);
    peers_.Step(60);  // gates refilled, the refusal log quiet again
    Host().Logs().Clear();
    const size_t thrown = Thrown(Host()), placed = Placed(Host());
    c.send();
    peers_.Step(10);
    EXPECT_EQ(Thrown(Host()), thrown + c.thrown);
    EXPECT_EQ(Placed(Host()), placed + c.placed);
    if (*c.hostLog) {
      EXPECT_TRUE(Host().Logs().Contains(c.hostLog));
    }
  }
  // What the host placed reaches the client with its item and unique id.
  ASSERT_TRUE(peers_.StepUntil([&] {
    const auto boxes = Sender().FindAll<quellan::ObjectPlacing>();
    return boxes.size() == 1 && boxes[0]->ItemID.Get() == "KV10" && !boxes[0]->ItemUID.Get().empty();
  }));

  // Dead, the sender neither throws nor places.
  Hold(kGrenade);
  {
    platform::WorldScope scope(Host());
    OnHost().ApplyDamage(255, {0, 0, 1}, -1, 0);
  }
  ASSERT_TRUE(peers_.StepUntil([&] { return !Own(Sender()).IsAlive; }));
  peers_.Step(60);
  const size_t thrown = Thrown(Host()), placed = Placed(Host());
  Throw(hand, "KV5", {0, 0, 15});
  Place(ahead, "KV10");
  peers_.Step(10);
  EXPECT_EQ(Thrown(Host()), thrown);
  EXPECT_EQ(Placed(Host()), placed);
  EXPECT_TRUE(Host().Logs().Contains("refused: it is dead"));
}

}  // namespace
