#pragma once
// Synced<T>: a value the host keeps and every client holds a copy of. Declare it in the component and list
// it in Describe with t.Synced(name, &Type::Member, bit[, &Type::Hook]).
//  - Reads are plain. An assignment that changes the value marks its dirty bit; the host sends the
//    dirty values at the end of the frame. Assigning an equal value does nothing.
//  - With a hook: on a client an arriving update goes to the hook instead of being stored (the hook
//    stores it); on a host that runs its own client, a change calls the hook once before storing.
//  - The initial state a client receives with the object is stored without calling hooks; object
//    references in it are resolved just before the object's network start hooks run.
// Until the object is on the network a Synced value is an ordinary field.
#include <type_traits>
#include <utility>

#include "platform/net/NetTypes.h"
#include "platform/scene/Ref.h"

namespace platform::net {

class NetComponent;
struct NetSyncedInfo;

namespace detail {
struct SyncedAccess;
// Runs the hook when the host with a local client changes a hooked value (never from inside it).
void BeforeSyncedChange(NetComponent& owner, const NetSyncedInfo& info, bool& inHook, const void* newValue);
void AfterSyncedChange(NetComponent& owner, const NetSyncedInfo& info);

template <class T>
bool SameSyncedValue(const T& a, const T& b) {
  return a == b;
}
template <class T>
bool SameSyncedValue(const Ref<T>& a, const Ref<T>& b) {
  return a.Get() == b.Get();
}
}  // namespace detail

template <class T>
class Synced {
 public:
  using ValueType = T;

  Synced() = default;
  Synced(T value) : value_(std::move(value)) {}  // NOLINT: reads like the plain field it replaces
  Synced(const Synced& other) : value_(other.value_) {}
  Synced& operator=(const Synced& other) {
    Set(other.value_);
    return *this;
  }
  Synced& operator=(const T& value) {
    Set(value);
    return *this;
  }

  const T& Get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT
  const T* operator->() const { return &value_; }

  template <class U>
  requires std::is_arithmetic_v<T> Synced& operator+=(const U& amount) {
    Set(static_cast<T>(value_ + amount));
    return *this;
  }
  template <class U>
  requires std::is_arithmetic_v<T> Synced& operator-=(const U& amount) {
    Set(static_cast<T>(value_ - amount));
    return *this;
  }

  void Set(const T& value) {
    if (detail::SameSyncedValue(value_, value)) return;
    if (owner_) detail::BeforeSyncedChange(*owner_, *info_, inHook_, &value);
    value_ = value;
    if (owner_) detail::AfterSyncedChange(*owner_, *info_);
  }

  // Texts, vectors and references compare with what converts to them; numbers use the built-ins.
  friend bool operator==(const Synced& a,
                         const T& b) requires(!std::is_arithmetic_v<T> && !std::is_enum_v<T>) {
    return detail::SameSyncedValue(a.value_, b);
  }

 private:
  friend struct detail::SyncedAccess;
  T value_{};
  NetComponent* owner_ = nullptr;
  const NetSyncedInfo* info_ = nullptr;
  bool inHook_ = false;
  NetId pending_;  // object references: the net id the initial state carried
};

namespace detail {
struct SyncedAccess {
  template <class T>
  static T& Value(Synced<T>& synced) {
    return synced.value_;
  }
  template <class T>
  static const T& Value(const Synced<T>& synced) {
    return synced.value_;
  }
  template <class T>
  static void Bind(Synced<T>& synced, NetComponent* owner, const NetSyncedInfo* info) {
    synced.owner_ = owner;
    synced.info_ = owner ? info : nullptr;
    synced.inHook_ = false;
  }
  template <class T>
  static bool& InHook(Synced<T>& synced) {
    return synced.inHook_;
  }
  template <class T>
  static NetId& Pending(Synced<T>& synced) {
    return synced.pending_;
  }
};
}  // namespace detail

}  // namespace platform::net
