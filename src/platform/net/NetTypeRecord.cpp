/*
 * Builds and queries the per-class table of network messages and synced values. Initialise starts
 * a class level from its base's table, then AddMessage and AddSynced append to it and abort the
 * process on a declaration that breaks the rules. Afterwards FindMessage looks up an id, Digest
 * condenses one level's contract into a number, and FindNetRecord picks the record that applies to
 * a class.
 */
#include "platform/net/NetTypeRecord.h"

#include <cstdio>
#include <cstdlib>

#include "platform/scene/TypeRecord.h"

namespace platform::net {
namespace {

// A broken description is a programming error found at start-up, like a type registered twice.
[[noreturn]] void DescriptionError(const TypeRecord& type, const std::string& message) {
  std::fprintf(stderr, "network description of %s: %s\n", type.Name().c_str(), message.c_str());
  std::abort();
}

// Feeds the four bytes in FNV-1a style, lowest first, so the result does not depend on the
// machine's byte order.
uint32_t Mix(uint32_t hash, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    hash ^= (value >> (8 * i)) & 0xFF;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

uint32_t NetHash(std::string_view text, uint32_t seed) {
  uint32_t hash = seed;
  for (char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

void NetTypeRecord::Initialise(const TypeRecord& type, const NetTypeRecord* base) {
  type_ = &type;
  base_ = base;
  // The first bit and the id map are snapshots, so the base must be fully described by now: a
  // message it gained later would not be found through this record.
  firstBit_ = base ? base->BitCount() : 0;
  syncChannel_ = base ? base->SyncChannel() : 0;
  if (base) {
    levels_ = base->levels_;
    byId_ = base->byId_;
  }
  levels_.push_back(this);
}

void NetTypeRecord::AddMessage(NetMessageInfo message) {
  if (message.channel < 0 || message.channel > 255)
    DescriptionError(*type_, message.name + " has channel " + std::to_string(message.channel));
  // The map also holds the bases' messages, so an id must be unique along the whole class chain
  // and across message kinds.
  if (byId_.count(message.id))
    DescriptionError(*type_, message.name + " reuses the id of " + byId_[message.id]->name);
  if (message.limits.size() != message.arguments.size())
    DescriptionError(*type_, message.name + " declares " + std::to_string(message.limits.size()) +
                                 " limits for " + std::to_string(message.arguments.size()) + " arguments");
  for (size_t i = 0; i < message.limits.size(); ++i)
    if (!message.limits[i].Fits(message.arguments[i]))
      DescriptionError(*type_, message.name + " argument " + std::to_string(i) + ": the limit \"" +
                                   message.limits[i].ToText() + "\" does not fit its type");
  message.declaringType = type_;
  messages_.push_back(std::move(message));
  // The map points into messages_, so stored messages must keep their addresses as more are added.
  byId_[messages_.back().id] = &messages_.back();
}

void NetTypeRecord::AddSynced(NetSyncedInfo value) {
  // With bits 0 to 2 taken by the bases, the first value here must be declared with bit 3, the
  // next with bit 4.
  const int expected = BitCount();
  if (value.bit != expected)
    DescriptionError(*type_, value.name + " is declared with bit " + std::to_string(value.bit) +
                                 ", its place is bit " + std::to_string(expected));
  if (value.bit > 31) DescriptionError(*type_, value.name + " does not fit the 32-bit dirty mask");
  synced_.push_back(std::move(value));
}

const NetMessageInfo* NetTypeRecord::FindMessage(uint32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

uint32_t NetTypeRecord::Digest() const {
  uint32_t hash = NetHash(type_->Name());
  hash = Mix(hash, static_cast<uint32_t>(firstBit_));
  hash = Mix(hash, static_cast<uint32_t>(syncChannel_));
  for (const auto& message : messages_) {
    hash = Mix(hash, message.id);
    hash = Mix(hash, static_cast<uint32_t>(message.kind));
    hash = Mix(hash, static_cast<uint32_t>(message.channel));
    for (WireType argument : message.arguments) hash = Mix(hash, static_cast<uint32_t>(argument));
    // Closes the variable-length argument list, so an argument does not run into the next
    // message's id. Argument limits are not part of the digest.
    hash = Mix(hash, 0xFFFFFFFFu);
  }
  for (const auto& value : synced_) {
    hash = NetHash(value.name, hash);
    hash = Mix(hash, static_cast<uint32_t>(value.bit));
    hash = Mix(hash, static_cast<uint32_t>(value.wire));
    hash = Mix(hash, value.hasHook ? 1u : 0u);
  }
  return hash;
}

const NetTypeRecord* FindNetRecord(const TypeRecord& type) {
  // A class without a network description of its own uses its nearest described base. A record
  // with no levels has not been through Initialise and is passed over.
  for (const TypeRecord* level = &type; level; level = level->Base())
    if (const NetTypeRecord* record = level->FindExtension<NetTypeRecord>();
        record && record->Levels().size())
      return record;
  return nullptr;
}

}  // namespace platform::net
