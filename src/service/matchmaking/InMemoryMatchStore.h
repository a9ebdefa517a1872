#pragma once
// The default match store: matches live as long as the service process (or until the service
// expires them; time-to-live hints are not needed here).
#include <map>
#include <string>
#include <unordered_map>

#include "service/matchmaking/MatchStore.h"

namespace platform::net {

class InMemoryMatchStore : public MatchStore {
 public:
  uint64_t NextSequence() override { return ++sequence_; }
  bool Insert(const MatchRecord& record, double ttlSeconds) override;
  std::optional<MatchRecord> Find(uint64_t networkId) const override;
  bool Update(const MatchRecord& record, double ttlSeconds) override;
  bool Erase(uint64_t networkId) override;
  void Visit(const Visitor& visit) const override;
  size_t Count() const override { return matches_.size(); }
  uint64_t ReserveAttempt(const std::string& key, size_t limit, double now, double windowSeconds) override;
  void ReleaseAttempt(const std::string& key, uint64_t ticket) override;

 private:
  std::unordered_map<uint64_t, MatchRecord> matches_;
  std::map<uint64_t, uint64_t> bySequence_;  // creation order -> network id
  uint64_t sequence_ = 0;
  std::unordered_map<std::string, std::map<uint64_t, double>> attempts_;  // ticket -> when
  uint64_t nextTicket_ = 1;
};

}  // namespace platform::net
