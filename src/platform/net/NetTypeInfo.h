#pragma once
// NetTypeInfo<T> is what a networked component's Describe receives. Besides fields and handlers it
// declares the type's network contract, in wire order:
//   t.Command("CmdChangeState", 878930889, /*channel*/ 0, &CharacterSystem::CmdChangeState);
//   t.RemoteCall("RpcAttackAnimation", 1181543566, 0, &CharacterSystem::RpcAttackAnimation);
//   t.TargetedCall("TargetGetData", -2068206649, 0, &CharacterSystem::TargetGetData);
//   t.Synced("HP", &DamageManager::HP, /*bit*/ 0, &DamageManager::OnHPChanged);
// Argument types come from the handler, so senders and receivers cannot disagree on their order.
// A message may list one ArgLimit per argument after its handler; the decoder refuses what falls
// outside them before the handler runs:
//   t.Command("CmdSendChat", 123, 0, &Chat::CmdSendChat, {ArgLimit::Text(200), ArgLimit::None()});
// A synchronised value is also a described field (content and template copies set it). Bits
// continue across class levels: a level's first value takes the bit after its bases' last one.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/net/ArgLimit.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWire.h"
#include "platform/net/Synced.h"
#include "platform/scene/TypeInfo.h"

namespace platform::net {

class NetComponent;

namespace detail {

// What a message's `storage` holds. The handler comes first, so a pointer to the record is also one
// to the handler (the sender finds its message by comparing handlers).
template <class F, size_t N>
struct MessageHandler {
  F function;
  std::array<ArgLimit, N> limits;
};

// Reads one argument and checks it against its limit; texts and lists are bounded before they are
// built.
template <class V>
bool ReadArgument(NetReader& reader, V& value, const NetResolver& resolver, const ArgLimit& limit) {
  if constexpr (std::is_same_v<V, std::string>) {
    if (!reader.ReadText(value, limit.TextBound(), limit.Violation())) return false;
    return limit.AdmitsText(value) || reader.Fail(limit.Violation());
  } else if constexpr (IsList<V>::value) {
    return NetWire<V>::ReadAtMost(reader, value, &resolver, limit.ListBound(), limit.Violation());
  } else {
    if (!NetWire<V>::Read(reader, value, &resolver)) return false;
    bool admitted = true;
    if constexpr (PackedInteger<V>)
      admitted = limit.AdmitsNumber(static_cast<double>(static_cast<typename UnderlyingOf<V>::Type>(value)));
    else if constexpr (std::is_same_v<V, float>)
      admitted = limit.AdmitsNumber(value);
    else if constexpr (std::is_same_v<V, Vector2>)
      admitted = limit.AdmitsComponents(std::array{value.x, value.y}.data(), 2);
    else if constexpr (std::is_same_v<V, Vector3>)
      admitted = limit.AdmitsComponents(std::array{value.x, value.y, value.z}.data(), 3);
    else if constexpr (std::is_same_v<V, Quaternion>)
      admitted = limit.AdmitsComponents(std::array{value.x, value.y, value.z, value.w}.data(), 4);
    return admitted || reader.Fail(limit.Violation());
  }
}

template <class Values, class Limits, size_t... I>
bool ReadArguments(NetReader& reader, Values& values, const NetResolver& resolver, const Limits& limits,
                   std::index_sequence<I...>) {
  return (ReadArgument(reader, std::get<I>(values), resolver, limits[I]) && ...);
}

template <class T, class... P>
bool InvokeMessage(Component& target, NetReader& reader, const NetResolver& resolver, const void* function) {
  using Handler = MessageHandler<void (T::*)(P...), sizeof...(P)>;
  const Handler& handler = *static_cast<const Handler*>(function);
  std::tuple<std::decay_t<P>...> values;
  if (!ReadArguments(reader, values, resolver, handler.limits, std::index_sequence_for<P...>{})) return false;
  if (!reader.AtEnd()) return reader.Fail("bytes after the last argument");
  std::apply([&](auto&... value) { (static_cast<T&>(target).*handler.function)(value...); }, values);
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
    AddMessage(NetMessageKind::Command, name, id, channel, function, {});
  }
  template <class... P, size_t N>
  void Command(std::string_view name, int32_t id, int channel, void (T::*function)(P...),
               const ArgLimit (&limits)[N]) {
    AddMessage(NetMessageKind::Command, name, id, channel, function, Limits<sizeof...(P)>(limits));
  }
  // Sent by the host; every client that has the object runs the handler, the host's own included.
  template <class... P>
  void RemoteCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...)) {
    AddMessage(NetMessageKind::RemoteCall, name, id, channel, function, {});
  }
  template <class... P, size_t N>
  void RemoteCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...),
                  const ArgLimit (&limits)[N]) {
    AddMessage(NetMessageKind::RemoteCall, name, id, channel, function, Limits<sizeof...(P)>(limits));
  }
  // Sent by the host to one connection, which runs the handler.
  template <class... P>
  void TargetedCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...)) {
    AddMessage(NetMessageKind::TargetedCall, name, id, channel, function, {});
  }
  template <class... P, size_t N>
  void TargetedCall(std::string_view name, int32_t id, int channel, void (T::*function)(P...),
                    const ArgLimit (&limits)[N]) {
    AddMessage(NetMessageKind::TargetedCall, name, id, channel, function, Limits<sizeof...(P)>(limits));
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
  template <size_t Arguments, size_t N>
  static std::array<ArgLimit, Arguments> Limits(const ArgLimit (&limits)[N]) {
    static_assert(N == Arguments, "declare one limit per argument (ArgLimit::None() where there is none)");
    return std::to_array(limits);
  }

  template <class... P>
  void AddMessage(NetMessageKind kind, std::string_view name, int32_t id, int channel,
                  void (T::*function)(P...), const std::array<ArgLimit, sizeof...(P)>& limits) {
    using Handler = detail::MessageHandler<void (T::*)(P...), sizeof...(P)>;
    static_assert(std::is_standard_layout_v<Handler>, "the handler must sit at the record's address");
    NetMessageInfo message;
    message.name = std::string(name);
    message.id = static_cast<uint32_t>(id);
    message.channel = channel;
    message.kind = kind;
    message.arguments = {NetWire<std::decay_t<P>>::kWire...};
    message.signature = &typeid(void(T::*)(P...));
    auto holder = std::make_shared<const Handler>(Handler{function, limits});
    message.function = holder.get();
    message.limits = holder->limits;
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
