#include "service/matchmaking/InMemoryMatchStore.h"

namespace platform::net {

bool InMemoryMatchStore::Insert(const MatchRecord& record) {
  if (!matches_.emplace(record.networkId, record).second) return false;
  bySequence_[record.sequence] = record.networkId;
  return true;
}

std::optional<MatchRecord> InMemoryMatchStore::Find(uint64_t networkId) const {
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return std::nullopt;
  return it->second;
}

bool InMemoryMatchStore::Update(const MatchRecord& record) {
  auto it = matches_.find(record.networkId);
  if (it == matches_.end()) return false;
  // The creation order is the record's identity as much as its id: keep the stored one.
  const uint64_t sequence = it->second.sequence;
  it->second = record;
  it->second.sequence = sequence;
  return true;
}

bool InMemoryMatchStore::Erase(uint64_t networkId) {
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return false;
  bySequence_.erase(it->second.sequence);
  matches_.erase(it);
  return true;
}

void InMemoryMatchStore::Visit(const Visitor& visit) const {
  for (const auto& [sequence, networkId] : bySequence_)
    if (!visit(matches_.at(networkId))) return;
}

}  // namespace platform::net
