#include "service/matchmaking/InMemoryMatchStore.h"

#include <algorithm>

namespace platform::net {

bool InMemoryMatchStore::Insert(const MatchRecord& record) {
  return matches_.emplace(record.networkId, record).second;
}

std::optional<MatchRecord> InMemoryMatchStore::Find(uint64_t networkId) const {
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return std::nullopt;
  return it->second;
}

bool InMemoryMatchStore::Update(const MatchRecord& record) {
  auto it = matches_.find(record.networkId);
  if (it == matches_.end()) return false;
  it->second = record;
  return true;
}

bool InMemoryMatchStore::Erase(uint64_t networkId) { return matches_.erase(networkId) > 0; }

std::vector<MatchRecord> InMemoryMatchStore::All() const {
  std::vector<MatchRecord> all;
  all.reserve(matches_.size());
  for (const auto& [id, record] : matches_) all.push_back(record);
  std::sort(all.begin(), all.end(),
            [](const MatchRecord& a, const MatchRecord& b) { return a.sequence < b.sequence; });
  return all;
}

}  // namespace platform::net
