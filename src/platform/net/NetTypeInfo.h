#pragma once
// NetTypeInfo<T> is what a networked component's Describe receives. Besides fields and handlers it
// declares the type's network contract, in wire order:
//   t.Command("CmdChangeState", 878930889, /*channel*/ 0, &CharacterSystem::CmdChangeState);
//   t.RemoteCall("RpcAttackAnimation", 1181543566, 0, &CharacterSystem::RpcAttackAnimation);
//   t.TargetedCall("TargetGetData", -2068206649, 0, &CharacterSystem::TargetGetData);
//   t.Synced("HP", &DamageManager::HP, /*bit*/ 0, &DamageManager::OnHPChanged);
// Argument types come from the handler, so senders and receivers cannot disagree on their order.
// A synchronised value is also a described field (content and template copies set it). Bits
// continue across class levels: a level's first value takes the bit after its bases' last one.
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWire.h"
#include "platform/net/Synced.h"
#include "platform/scene/TypeInfo.h"

namespace platform::net {

class NetComponent;

namespace detail {

template <class T, class... P>
bool InvokeMessage(Component& target, NetReader& reader, const NetResolver& resolver, const void* function) {
  using F = void (T::*)(P...);
  std::tuple<std::decay_t<P>...> values;
  const bool decoded = std::apply(
      [&](auto&... value) {
        return (NetWire<std::decay_t<decltype(value)>>::Read(reader, value, &resolver) && ...);
      },
      values);
  if (!decoded) return false;
  if (!reader.AtEnd()) return reader.Fail("bytes after the last argument");
  std::apply([&](auto&... value) { (static_cast<T&>(target).*(*static_cast<const F*>(function)))(value...); },
             values);
  return true;
}

template <class T, class V>
struct SyncedMember {
  Synced<V> T::*member;
};

template <class T, class V>
Synced<V>& SyncedOf(Component& component, const NetSyncedInfo& info) {
  return static_cast<T&>(component).*(static_cast<const SyncedMember<T, V>*>(info.member)->member);
}

template <class T, class V>
void DeliverSynced(Component& component, Synced<V>& synced, V& incoming, const NetSyncedInfo& info) {
  if (info.hasHook) {
    bool& inHook = SyncedAccess::InHook(synced);
    inHook = true;
    info.callHook(component, &incoming, info);
    inHook = false;
  } else {
    SyncedAccess::Value(synced) = std::move(incoming);
  }
}

template <class T, class V>
NetSyncedInfo MakeSynced(std::string_view name, Synced<V> T::*member, int bit) {
  NetSyncedInfo info;
  info.name = std::string(name);
  info.bit = bit;
  info.wire = NetWire<V>::kWire;
  auto holder = std::make_shared<const SyncedMember<T, V>>(SyncedMember<T, V>{member});
  info.member = holder.get();
  info.storage[0] = std::move(holder);
  info.bind = [](Component& component, NetComponent* owner, const NetSyncedInfo* self) {
    SyncedAccess::Bind(SyncedOf<T, V>(component, *self), owner, self);
  };
  info.write = [](const Component& component, NetWriter& writer, const NetSyncedInfo& self) {
    NetWire<V>::Write(writer, SyncedAccess::Value(SyncedOf<T, V>(const_cast<Component&>(component), self)));
  };
  info.read = [](Component& component, NetReader& reader, const NetResolver& resolver,
                 const NetSyncedInfo& self, SyncedRead mode) {
    Synced<V>& synced = SyncedOf<T, V>(component, self);
    V incoming{};
    if constexpr (IsRef<V>::value) {
      NetId id;
      if (!reader.ReadNetId(id)) return false;
      if (mode == SyncedRead::Initial) {
        SyncedAccess::Pending(synced) = id;
        SyncedAccess::Value(synced) = nullptr;
        return true;
      }
      NetWire<V>::Resolve(incoming, id, resolver);
    } else {
      if (!NetWire<V>::Read(reader, incoming, &resolver)) return false;
      if (mode == SyncedRead::Initial) {
        SyncedAccess::Value(synced) = std::move(incoming);
        return true;
      }
    }
    DeliverSynced<T, V>(component, synced, incoming, self);
    return true;
  };
  if constexpr (IsRef<V>::value) {
    info.resolvePending = [](Component& component, const NetResolver& resolver, const NetSyncedInfo& self) {
      Synced<V>& synced = SyncedOf<T, V>(component, self);
      NetId& pending = SyncedAccess::Pending(synced);
      if (pending.IsNone()) return;
      NetWire<V>::Resolve(SyncedAccess::Value(synced), pending, resolver);
      pending = NetId{};
    };
  }
  return info;
}

}  // namespace detail

template <class T>
class NetTypeInfo : public TypeInfo<T> {
 public:
  explicit NetTypeInfo(TypeRecord& record) : TypeInfo<T>(record), net_(record.Extension<NetTypeRecord>()) {
    static_assert(std::is_base_of_v<NetComponent, T>, "NetTypeInfo describes NetComponent types");
    net_.Initialise(record, record.Base() ? FindNetRecord(*record.Base()) : nullptr);
  }

  // Sent by the object's owning client; the host runs the handler.
  template <class... P>
  void Command(std::string_view name, int32_t id, int channel, void (T::*function)(P...)) {
    AddMessage(NetMessageKind::Command, name, id, channel, function);
  }
  // Sent by the host; every client that has the object runs the handler, the host's own included.
  template <class... P>
  void RemoteCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...)) {
    AddMessage(NetMessageKind::RemoteCall, name, id, channel, function);
  }
  // Sent by the host to one connection, which runs the handler.
  template <class... P>
  void TargetedCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...)) {
    AddMessage(NetMessageKind::TargetedCall, name, id, channel, function);
  }

  template <class V>
  void Synced(std::string_view name, ::platform::net::Synced<V> T::*member, int bit) {
    net_.AddSynced(detail::MakeSynced<T, V>(name, member, bit));
    AddSyncedField<V>(name, member);
  }
  template <class V, class H>
  void Synced(std::string_view name, ::platform::net::Synced<V> T::*member, int bit, void (T::*hook)(H)) {
    static_assert(std::is_same_v<std::decay_t<H>, V> && !std::is_rvalue_reference_v<H>,
                  "a hook takes the value's type (by value or const reference)");
    using F = void (T::*)(H);
    NetSyncedInfo info = detail::MakeSynced<T, V>(name, member, bit);
    info.hasHook = true;
    auto holder = std::make_shared<const F>(hook);
    info.hook = holder.get();
    info.storage[1] = std::move(holder);
    info.callHook = [](Component& component, const void* value, const NetSyncedInfo& self) {
      V copy(*static_cast<const V*>(value));
      (static_cast<T&>(component).*(*static_cast<const F*>(self.hook)))(copy);
    };
    net_.AddSynced(std::move(info));
    AddSyncedField<V>(name, member);
  }

  // The channel that carries this type's synchronised values (inherited; default 0).
  void SyncChannel(int channel) { net_.SetSyncChannel(channel); }

  NetTypeRecord& NetRecord() { return net_; }

 private:
  template <class... P>
  void AddMessage(NetMessageKind kind, std::string_view name, int32_t id, int channel,
                  void (T::*function)(P...)) {
    using F = void (T::*)(P...);
    NetMessageInfo message;
    message.name = std::string(name);
    message.id = static_cast<uint32_t>(id);
    message.channel = channel;
    message.kind = kind;
    message.arguments = {NetWire<std::decay_t<P>>::kWire...};
    message.signature = &typeid(F);
    auto holder = std::make_shared<const F>(function);
    message.function = holder.get();
    message.storage = std::move(holder);
    message.invoke = &detail::InvokeMessage<T, P...>;
    net_.AddMessage(std::move(message));
  }

  // The field reaches the value inside the Synced wrapper; it shares the value's member holder.
  template <class V>
  void AddSyncedField(std::string_view name, ::platform::net::Synced<V> T::*) {
    if constexpr (!std::is_same_v<V, NetId>) {
      FieldInfo field;
      field.name = std::string(name);
      field.type = &ValueTypeOf<V>();
      field.member = net_.SyncedValues().back().member;
      field.address = [](void* owner, const void* raw) -> void* {
        auto* holder = static_cast<const detail::SyncedMember<T, V>*>(raw);
        return &detail::SyncedAccess::Value(
            static_cast<T*>(static_cast<Component*>(owner))->*(holder->member));
      };
      this->record_.AddField(std::move(field));
    }
  }

  NetTypeRecord& net_;
};

}  // namespace platform::net
