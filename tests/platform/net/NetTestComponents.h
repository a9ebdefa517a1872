#pragma once
// Networked components the network tests drive: three class levels shaped like the game's damage,
// character and player blocks (with some of its message ids), a connection object with an object
// reference, and a probe that records start hooks and roles.
#include <functional>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace testing_support {

using platform::net::Synced;

class NetTestHealth : public platform::net::NetComponent {
  QUELLAN_COMPONENT(NetTestHealth, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<NetTestHealth>& t);

  Synced<uint8_t> HP = 100;  // bit 0, hook OnHPChanged
  Synced<uint8_t> Team;
  Synced<int32_t> NetID = -1;
  Synced<std::string> UserID;
  Synced<std::string> UserName;
  Synced<int32_t> LastHitByID = -1;  // bit 5

  struct HookCall {
    int value;
    int storedBefore;
  };
  std::vector<HookCall> hpHooks;
  bool storeInHook = true;
  std::vector<std::string> events;
  std::function<void()> onRemoteCall;  // runs once, inside the next RpcODead

  void OnHPChanged(uint8_t value) {
    hpHooks.push_back({value, HP.Get()});
    if (storeInHook) HP = value;
  }
  void CmdOnDead(int32_t killer, int32_t me, const std::string& killtype);
  void RpcODead(int32_t killer, int32_t me, const std::string& killtype);
};

class NetTestCharacter : public NetTestHealth {
  QUELLAN_COMPONENT(NetTestCharacter, NetTestHealth)
  static void Describe(platform::net::NetTypeInfo<NetTestCharacter>& t);

  Synced<std::string> CharacterKey;  // bit 6
  Synced<uint8_t> MovementIndex;
  Synced<platform::Vector3> positionSync;
  Synced<float> rotationYSync;  // bit 9

  std::vector<int> states;
  std::vector<platform::net::ConnectionId> senders;
  std::vector<std::string> received;
  platform::Ref<platform::SceneObject> pointedAt;
  int pointedCalls = 0;

  void CmdChangeState(uint8_t state) {
    states.push_back(state);
    senders.push_back(CommandSender());
  }
  void CmdUpdateTransform(platform::Vector3 position, float rotationY) {
    positionSync = position;
    rotationYSync = rotationY;
  }
  void CmdPointAt(platform::Ref<platform::SceneObject> target) {
    pointedAt = target;
    ++pointedCalls;
  }
  void RpcAttackAnimation(uint8_t attacktype) {
    received.push_back("RpcAttackAnimation " + std::to_string(attacktype));
  }
  void TargetGetData(const std::string& data) { received.push_back("TargetGetData " + data); }
};

class NetTestPlayer : public NetTestCharacter {
  QUELLAN_COMPONENT(NetTestPlayer, NetTestCharacter)
  static void Describe(platform::net::NetTypeInfo<NetTestPlayer>& t);
  Synced<platform::Quaternion> CameraRotation;  // bit 10
};

// A level with no values of its own: carries only its bases' blocks.
class NetTestZombie : public NetTestCharacter {
  QUELLAN_COMPONENT(NetTestZombie, NetTestCharacter)
};

class NetTestConnector : public platform::net::NetComponent {
  QUELLAN_COMPONENT(NetTestConnector, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<NetTestConnector>& t);

  Synced<platform::Ref<platform::SceneObject>> PlayingCharacter;  // bit 0
  Synced<int32_t> ConnectID = -1;                                 // bit 1

  platform::SceneObject* characterAtStart = nullptr;
  int startPeerCalls = 0;

  void OnStartPeer() override {
    ++startPeerCalls;
    characterAtStart = PlayingCharacter.Get().Get();
  }
  void CmdTellServerMyCharacter(platform::Ref<platform::SceneObject> player) { PlayingCharacter = player; }
};

// Records the network start hooks in order, with the roles each one saw.
class NetTestProbe : public platform::net::NetComponent {
  QUELLAN_COMPONENT(NetTestProbe, platform::net::NetComponent)

  std::vector<std::string> calls;
  void OnCreate() override { calls.push_back("Create" + Roles()); }
  void OnStartHost() override { calls.push_back("StartHost" + Roles()); }
  void OnStartPeer() override { calls.push_back("StartPeer" + Roles()); }
  void OnStartLocalPlayer() override { calls.push_back("StartLocalPlayer" + Roles()); }
  std::string Roles() const {
    std::string roles = "[";
    if (IsHost()) roles += "H";
    if (IsClient()) roles += "C";
    if (IsOwner()) roles += "O";
    if (IsLocalPlayer()) roles += "L";
    return roles + "]";
  }
};

}  // namespace testing_support
