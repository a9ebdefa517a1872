// A grenade thrown by a client's character on the real "blightmoor", through the real network: its
// fuse runs out on the host, every peer runs its own explosion, and zombies of the real template
// lose health on the host's rules only, a wall between sheltering none of them.
#include <gtest/gtest.h>

#include <string>

#include "game/ai/AICharacterControllerNav.h"
#include "game/characters/CharacterSystem.h"
#include "game/combat/Explosion.h"
#include "game/combat/HitRecorder.h"
#include "game/combat/Projectile.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/items/CharacterInventory.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/math/Quaternion.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;

constexpr int32_t kGrenade = 5;

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }

CharacterSystem* Copy(platform::World& peer, platform::net::NetId id) {
  platform::net::NetIdentity* identity = platform::net::NetworkSession::Of(peer).Find(id);
  return identity ? identity->Get<CharacterSystem>() : nullptr;
}

class Grenade : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    senderId_ = Own(Thrower()).NetID.Get();
    feet_ = GamePeers::GroundAt(Host(), 18, 24);
    {
      platform::WorldScope scope(Host());
      GamePeers::CopyOf(Host(), senderId_).CmdOnSpawned(feet_);
    }
    peers_.Step(30);
    {
      platform::WorldScope scope(Thrower());
      quellan::CharacterInventory& inventory = *Own(Thrower()).inventory;
      inventory.AddItemByIndex(kGrenade, 1, -1);
      inventory.ToggleUseEquipped(inventory.GetItemCollectorByItemIndex(kGrenade));
    }
    ASSERT_TRUE(peers_.StepUntil([&] {
      return quellan::WeaponRequestGate::HeldItemIndex(*GamePeers::CopyOf(Host(), senderId_).inventory) ==
             kGrenade;
    }));
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& Thrower() { return peers_.Client(0); }
  platform::World& Client() { return peers_.Client(0); }

  Vector3 Hand() const { return feet_ + Vector3(0, 1.5f, 0.3f); }
  void Throw() {
    platform::WorldScope scope(Thrower());
    Own(Thrower()).SendCommand(&CharacterSystem::CmdRequestThrowObject, Hand(),
                               platform::Quaternion::Identity(), std::string("KV5"), Vector3(0, 2.5f, 5));
  }
  // Throws ahead from the hand; the host's grenade, once it has landed.
  quellan::Projectile* ThrowAndLand() {
    Throw();
    EXPECT_TRUE(peers_.StepUntil([&] { return !Host().FindAll<quellan::Projectile>().empty(); }, 20));
    peers_.Step(50);
    quellan::Projectile* grenade = Host().FindFirst<quellan::Projectile>();
    // Held where it landed, so the zombies' distances hold (blightmoor's slopes roll it on).
    if (grenade) grenade->Get<platform::RigidBody>()->IsKinematic = true;
    return grenade;
  }
  // A zombie standing still on the ground at (x, z).
  platform::net::NetId StandingZombie(float x, float z) {
    platform::WorldScope scope(Host());
    platform::SceneObject* zombie = GamePeers::Network(Host()).RequestSpawnObject(
        platform::TemplateRef("characters/zombie"), GamePeers::GroundAt(Host(), x, z),
        platform::Quaternion::Identity());
    EXPECT_NE(zombie, nullptr);
    zombie->Get<quellan::AICharacterControllerNav>()->SetEnabled(false);
    zombie->Get<platform::NavigationAgent>()->SetEnabled(false);
    return zombie->Get<platform::net::NetIdentity>()->GetNetId();
  }

  GamePeers peers_{1};
  int32_t senderId_ = 0;
  Vector3 feet_;
};

// The spawn carries the host's launch, so a client sees the grenade fly, not drop at the hand.
TEST_F(Grenade, FliesOnEveryPeerAsOnTheHost) {
  Throw();
  ASSERT_TRUE(peers_.StepUntil(
      [&] {
        return !Host().FindAll<quellan::Projectile>().empty() &&
               !Client().FindAll<quellan::Projectile>().empty();
      },
      20));
  peers_.Step(10);
  const Vector3 onHost = Host().FindFirst<quellan::Projectile>()->Transform().Position();
  const Vector3 onClient = Client().FindFirst<quellan::Projectile>()->Transform().Position();
  EXPECT_GT(onHost.z - Hand().z, 0.8f);
  EXPECT_GT(onClient.z - Hand().z, 0.8f) << "the client's copy fell from the hand";
  EXPECT_LT((onClient - onHost).Magnitude(), 0.5f);
}

TEST_F(Grenade, GoesOffOnEveryPeerAndHurtsZombiesOnTheHostsRulesOnly) {
  quellan::Projectile* grenade = ThrowAndLand();
  ASSERT_NE(grenade, nullptr);
  const platform::net::NetId id = grenade->Get<platform::net::NetIdentity>()->GetNetId();
  const Vector3 onHost = grenade->Transform().Position();
  // The client's copy is moved far away: what its explosion strikes shows what a client's hits do.
  const Vector3 onClient = GamePeers::GroundAt(Client(), onHost.x - 20, onHost.z) + Vector3(0, 0.1f, 0);
  {
    platform::WorldScope scope(Client());
    platform::net::NetIdentity* copy = platform::net::NetworkSession::Of(Client()).Find(id);
    ASSERT_NE(copy, nullptr);
    copy->Get<platform::RigidBody>()->IsKinematic = true;
    copy->Transform().SetPosition(onClient);
  }
  struct Standing {
    const char* where;
    Vector3 at;
    bool dead;
    bool hurt;
    platform::net::NetId id;
  };
  Standing zombies[] = {
      {"3 m from the host's grenade, behind the wall", onHost + Vector3(3, 0, 0), true, true, {}},
      {"at the edge of its reach", onHost + Vector3(0, 0, -4.9f), false, true, {}},
      {"10 m from it", onHost + Vector3(-10, 0, 0), false, false, {}},
      {"3 m from the client's copy only", onClient + Vector3(0, 0, 3), false, false, {}},
  };
  for (Standing& zombie : zombies) zombie.id = StandingZombie(zombie.at.x, zombie.at.z);
  // A wall of the scene between the host's grenade and the nearest zombie.
  combat_testing::HitRecorder* wall = nullptr;
  {
    platform::WorldScope scope(Host());
    platform::SceneObject& object = Host().CreateObject("Wall");
    object.SetTag("scene");
    object.Transform().SetPosition(onHost + Vector3(1.5f, 1, 0));
    auto& box = object.Add<platform::BoxCollider>();
    box.Size = Vector3(0.3f, 3, 3);
    box.RefreshShape();
    wall = &object.Add<combat_testing::HitRecorder>();
  }

  ASSERT_TRUE(peers_.StepUntil([&] {
    return !Host().FindAll<quellan::Explosion>().empty() && !Client().FindAll<quellan::Explosion>().empty();
  }));
  EXPECT_TRUE(Host().FindAll<quellan::Projectile>().empty());
  EXPECT_TRUE(Client().FindAll<quellan::Projectile>().empty());
  EXPECT_LT(Vector3::Distance(Host().FindFirst<quellan::Explosion>()->Transform().Position(), onHost), 0.01f);
  EXPECT_LT(Vector3::Distance(Client().FindFirst<quellan::Explosion>()->Transform().Position(), onClient),
            0.01f);
  EXPECT_EQ(Host().FindFirst<quellan::Explosion>()->OwnerID.Get(), senderId_);
  EXPECT_EQ(Client().FindFirst<quellan::Explosion>()->OwnerID.Get(), senderId_);

  peers_.Step();  // an explosion acts in its first frame
  EXPECT_GE(wall->hits.size(), 2u) << "the wall is struck by every ray that crosses it";
  peers_.Step(30);
  for (const Standing& zombie : zombies) {
    SCOPED_TRACE(zombie.where);
    const CharacterSystem* host = Copy(Host(), zombie.id);
    const CharacterSystem* client = Copy(Client(), zombie.id);
    ASSERT_TRUE(host && client);
    const int hp = host->HP.Get();
    if (zombie.dead) {
      EXPECT_EQ(hp, 0);
    } else if (zombie.hurt) {
      EXPECT_GT(hp, 0);
      EXPECT_LT(hp, host->HPmax);
    } else {
      EXPECT_EQ(hp, host->HPmax);
    }
    EXPECT_EQ(client->HP.Get(), hp) << "the client follows the host's health";
  }
}

}  // namespace
