/*
 * Keeps matches by id, plus an index from sequence to id that gives walks their creation order.
 * Insert and Erase must change both together.
 */
#include "service/matchmaking/InMemoryMatchStore.h"

namespace platform::net {

// Stores nothing when the id is taken; a new record starts at revision 1.
bool InMemoryMatchStore::Insert(const MatchRecord& record, double) {
  auto [it, inserted] = matches_.emplace(record.networkId, record);
  if (!inserted) return false;
  it->second.revision = 1;
  bySequence_[record.sequence] = record.networkId;
  return true;
}

std::optional<MatchRecord> InMemoryMatchStore::Find(uint64_t networkId) const {
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return std::nullopt;
  return it->second;
}

// Succeeds only on the revision the caller read. If two callers read revision 3, the first write
// makes it 4 and the second gets false.
bool InMemoryMatchStore::Update(const MatchRecord& record, double) {
  auto it = matches_.find(record.networkId);
  if (it == matches_.end() || it->second.revision != record.revision) return false;
  // The creation order is the record's identity as much as its id: keep the stored one.
  const uint64_t sequence = it->second.sequence;
  it->second = record;
  it->second.sequence = sequence;
  it->second.revision = record.revision + 1;
  return true;
}

bool InMemoryMatchStore::Erase(uint64_t networkId) {
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return false;
  bySequence_.erase(it->second.sequence);
  matches_.erase(it);
  return true;
}

// A false from the visitor ends the walk.
void InMemoryMatchStore::Visit(const Visitor& visit) const {
  for (const auto& [sequence, networkId] : bySequence_)
    if (!visit(matches_.at(networkId))) return;
}

// Drops entries older than the window, then issues a ticket if fewer than limit remain. Zero means
// refused, which is unambiguous because tickets start at 1.
uint64_t InMemoryMatchStore::ReserveAttempt(const std::string& key, size_t limit, double now,
                                            double windowSeconds) {
  auto& counted = attempts_[key];
  std::erase_if(counted, [&](const auto& entry) { return now - entry.second > windowSeconds; });
  if (counted.size() >= limit) return 0;
  const uint64_t ticket = nextTicket_++;
  counted.emplace(ticket, now);
  return ticket;
}

void InMemoryMatchStore::ReleaseAttempt(const std::string& key, uint64_t ticket) {
  auto it = attempts_.find(key);
  if (it == attempts_.end()) return;
  it->second.erase(ticket);
  // Removes the key with its last ticket, so idle keys do not pile up.
  if (it->second.empty()) attempts_.erase(it);
}

}  // namespace platform::net
