#pragma once
// The default match store: matches live as long as the service process.
#include <map>
#include <unordered_map>

#include "service/matchmaking/MatchStore.h"

namespace platform::net {

class InMemoryMatchStore : public MatchStore {
 public:
  bool Insert(const MatchRecord& record) override;
  std::optional<MatchRecord> Find(uint64_t networkId) const override;
  bool Update(const MatchRecord& record) override;
  bool Erase(uint64_t networkId) override;
  void Visit(const Visitor& visit) const override;
  size_t Count() const override { return matches_.size(); }

 private:
  std::unordered_map<uint64_t, MatchRecord> matches_;
  std::map<uint64_t, uint64_t> bySequence_;  // creation order -> network id
};

}  // namespace platform::net
