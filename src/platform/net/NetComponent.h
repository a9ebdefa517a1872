#pragma once
// NetComponent: the base of networked components. It lives on an object (or below one) that carries
// a NetIdentity, and gets
//  - network start hooks, after the object's creation hooks: OnStartHost (on the host), then
//    OnStartPeer (on every peer that has the object, the host's own client included), then
//    OnStartLocalPlayer (on the peer whose player object it is);
//  - roles, false in OnCreate and valid from the start hooks through OnDestroyed: IsHost() (this
//    peer is the host), IsClient() (this peer runs a client that has the object), IsOwner() (this
//    peer's client owns the object; false everywhere for host-controlled objects), IsLocalPlayer();
//  - typed sending, with the argument types taken from the handler declared in Describe:
//      SendCommand(&CharacterSystem::CmdChangeState, state);     // owner -> host
//      SendRemoteCall(&CharacterSystem::RpcAttackAnimation, t);  // host -> every client
//      SendTargetedCall(connection, &CharacterSystem::TargetGetData, data);  // host -> one client
//    A command sent on the host runs at once. Remote calls reach the host's own client too, queued
//    to the next dispatch.
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/net/NetTypes.h"
#include "platform/net/NetWire.h"
#include "platform/net/NetWriter.h"
#include "platform/net/Synced.h"
#include "platform/scene/Component.h"

namespace platform::net {

class NetIdentity;
class NetworkSession;
class NetTypeRecord;
struct NetMessageInfo;
struct NetSyncedInfo;

class NetComponent : public Component {
  QUELLAN_COMPONENT(NetComponent, Component)
  static void Describe(TypeInfo<NetComponent>&) {}

  virtual void OnStartHost() {}
  virtual void OnStartPeer() {}
  virtual void OnStartLocalPlayer() {}

  bool IsHost() const { return (roles_ & kRoleHost) != 0; }
  bool IsClient() const { return (roles_ & kRoleClient) != 0; }
  bool IsOwner() const { return (roles_ & kRoleOwner) != 0; }
  bool IsLocalPlayer() const { return (roles_ & kRoleLocalPlayer) != 0; }
  NetId GetNetId() const { return netId_; }
  // On the host: the connection that owns the object, kNoConnection for host-controlled objects.
  ConnectionId OwnerConnection() const { return owner_; }
  NetIdentity* Identity() const;
  // On the host, while a command's handler runs: the connection that sent it (kLocalConnection for
  // the host's own client). kNoConnection otherwise.
  ConnectionId CommandSender() const;

  uint32_t DirtyMask() const { return dirtyMask_; }
  // For state kept outside Synced values: marks a bit so the next flush sends the level it is in.
  void SetDirtyBit(int bit);

  template <class C, class... P, class... A>
  void SendCommand(void (C::*function)(P...), A&&... arguments) {
    Send<NetMessageKind::Command>(kNoConnection, function, std::forward<A>(arguments)...);
  }
  template <class C, class... P, class... A>
  void SendRemoteCall(void (C::*function)(P...), A&&... arguments) {
    Send<NetMessageKind::RemoteCall>(kNoConnection, function, std::forward<A>(arguments)...);
  }
  template <class C, class... P, class... A>
  void SendTargetedCall(ConnectionId connection, void (C::*function)(P...), A&&... arguments) {
    Send<NetMessageKind::TargetedCall>(connection, function, std::forward<A>(arguments)...);
  }

 private:
  friend class NetIdentity;
  friend class NetworkSession;
  friend void detail::BeforeSyncedChange(NetComponent&, const NetSyncedInfo&, bool&, const void*);
  friend void detail::AfterSyncedChange(NetComponent&, const NetSyncedInfo&);

  static constexpr uint8_t kRoleHost = 1, kRoleClient = 2, kRoleOwner = 4, kRoleLocalPlayer = 8;
  enum class Route : uint8_t { Drop, RunHere, Send };

  template <NetMessageKind Kind, class C, class... P, class... A>
  void Send(ConnectionId target, void (C::*function)(P...), A&&... arguments) {
    static_assert(std::is_base_of_v<NetComponent, C>, "the handler must belong to a networked component");
    static_assert(sizeof...(P) == sizeof...(A), "pass exactly the handler's arguments");
    using F = void (C::*)(P...);
    const NetMessageInfo* message = FindSentMessage(
        typeid(F), &function,
        [](const void* a, const void* b) { return *static_cast<const F*>(a) == *static_cast<const F*>(b); },
        Kind);
    if (!message) return;
    std::tuple<std::decay_t<P>...> values(static_cast<std::decay_t<P>>(std::forward<A>(arguments))...);
    switch (RouteMessage(*message, target)) {
      case Route::Drop:
        return;
      case Route::RunHere: {
        const ConnectionId previous = BeginLocalCommand();
        std::apply([&](auto&... value) { (static_cast<C*>(this)->*function)(value...); }, values);
        EndLocalCommand(previous);
        return;
      }
      case Route::Send: {
        NetWriter& writer = BeginFrame(*message);
        std::apply(
            [&](const auto&... value) {
              (NetWire<std::decay_t<decltype(value)>>::Write(writer, value), ...);
            },
            values);
        EndFrame(*message, target);
        return;
      }
    }
  }

  const NetMessageInfo* FindSentMessage(const std::type_info& signature, const void* function,
                                        bool (*same)(const void*, const void*), NetMessageKind kind) const;
  Route RouteMessage(const NetMessageInfo& message, ConnectionId target) const;
  ConnectionId BeginLocalCommand();
  void EndLocalCommand(ConnectionId previous);
  NetWriter& BeginFrame(const NetMessageInfo& message);
  void EndFrame(const NetMessageInfo& message, ConnectionId target);

  NetIdentity* identity_ = nullptr;           // valid while roles_ or netId_ are set; cleared by the identity
  const NetTypeRecord* netRecord_ = nullptr;  // this type's description, found once
  NetworkSession* session_ = nullptr;
  NetId netId_;
  ConnectionId owner_ = kNoConnection;
  uint32_t dirtyMask_ = 0;
  uint8_t roles_ = 0;
  bool hookOnHost_ = false;  // the host runs its own client for this object: hooks fire on changes
};

}  // namespace platform::net
