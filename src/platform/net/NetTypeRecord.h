#pragma once
// The network description of one class level of a networked component: its commands, remote and
// targeted calls, and its synchronised values in wire order. NetTypeInfo fills it during the
// type's Describe; it is attached to the level's TypeRecord and immutable afterwards. Bits continue
// across class levels: a level's first bit follows its bases' values.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/net/ArgLimit.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetWire.h"

namespace platform {
class Component;
class TypeRecord;
}  // namespace platform

namespace platform::net {

class NetComponent;

struct NetMessageInfo {
  std::string name;
  uint32_t id = 0;  // the declared signed id's 32-bit pattern
  int channel = 0;
  NetMessageKind kind = NetMessageKind::Command;
  std::vector<WireType> arguments;
  // One bound per argument (None where it has none), kept in `storage` beside the handler.
  std::span<const ArgLimit> limits;
  const TypeRecord* declaringType = nullptr;
  const std::type_info* signature = nullptr;  // the member function pointer's type
  // The member function pointer, the first member of the handler record kept in `storage` (which
  // also holds the limits `invoke` checks).
  const void* function = nullptr;
  std::shared_ptr<const void> storage;
  // Reads every argument and runs the handler. False, with nothing run and the reader failed, when
  // an argument does not decode, falls outside its limit, or bytes remain after the last one.
  bool (*invoke)(Component& target, NetReader& reader, const NetResolver& resolver,
                 const void* function) = nullptr;
};

enum class SyncedRead { Initial, Update };

struct NetSyncedInfo {
  std::string name;
  int bit = 0;
  WireType wire = WireType::PackedUInt32;
  bool hasHook = false;
  const void* member = nullptr;  // the data member pointer, kept in `storage`
  const void* hook = nullptr;    // the hook's member function pointer, kept in `storage`
  std::shared_ptr<const void> storage[2];
  // Ties the value to its component once the object is on the network; a null owner unties it.
  void (*bind)(Component& component, NetComponent* owner, const NetSyncedInfo* info) = nullptr;
  void (*write)(const Component& component, NetWriter& writer, const NetSyncedInfo& info) = nullptr;
  // Initial state is stored as it arrives (object refs wait for ResolvePending); an update goes to
  // the hook instead when there is one.
  bool (*read)(Component& component, NetReader& reader, const NetResolver& resolver,
               const NetSyncedInfo& info, SyncedRead mode) = nullptr;
  void (*resolvePending)(Component& component, const NetResolver& resolver,
                         const NetSyncedInfo& info) = nullptr;
  void (*callHook)(Component& component, const void* value, const NetSyncedInfo& info) = nullptr;
};

class NetTypeRecord {
 public:
  // Called once, when the level's Describe starts; `base` is the nearest base level with a record.
  void Initialise(const TypeRecord& type, const NetTypeRecord* base);
  void AddMessage(NetMessageInfo message);
  void AddSynced(NetSyncedInfo value);
  void SetSyncChannel(int channel) { syncChannel_ = channel; }

  const TypeRecord& Type() const { return *type_; }
  const NetTypeRecord* Base() const { return base_; }
  int FirstBit() const { return firstBit_; }
  int BitCount() const { return firstBit_ + static_cast<int>(synced_.size()); }
  int SyncChannel() const { return syncChannel_; }
  const std::deque<NetMessageInfo>& Messages() const { return messages_; }
  const std::vector<NetSyncedInfo>& SyncedValues() const { return synced_; }
  // Every described level from the first networked base to this one; levels without values of
  // their own carry no block on the wire.
  const std::vector<const NetTypeRecord*>& Levels() const { return levels_; }
  // This level's or a base level's message.
  const NetMessageInfo* FindMessage(uint32_t id) const;
  // A fingerprint of this level's wire contract (ids, kinds, channels, argument and value types,
  // bits), compared by the connection check.
  uint32_t Digest() const;

 private:
  const TypeRecord* type_ = nullptr;
  const NetTypeRecord* base_ = nullptr;
  int firstBit_ = 0;
  int syncChannel_ = 0;
  std::deque<NetMessageInfo> messages_;  // a deque: byId_ points into it
  std::vector<NetSyncedInfo> synced_;
  std::vector<const NetTypeRecord*> levels_;
  std::unordered_map<uint32_t, const NetMessageInfo*> byId_;  // this level and its bases
};

// The description that applies to `type`: its own level's, or the nearest base's. Null when no
// level of the type describes anything networked.
const NetTypeRecord* FindNetRecord(const TypeRecord& type);

// 32-bit FNV-1a, used for template and type fingerprints.
uint32_t NetHash(std::string_view text, uint32_t seed = 2166136261u);

}  // namespace platform::net
