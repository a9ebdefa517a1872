#pragma once
// Where the match-making service keeps its matches. The service calls a store under its own lock,
// one call at a time, so implementations need no locking of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "service/matchmaking/MatchRecord.h"

namespace platform::net {

class MatchStore {
 public:
  // Returns false to stop the walk.
  using Visitor = std::function<bool(const MatchRecord&)>;

  virtual ~MatchStore() = default;
  virtual bool Insert(const MatchRecord& record) = 0;  // false when the network id is taken
  virtual std::optional<MatchRecord> Find(uint64_t networkId) const = 0;
  virtual bool Update(const MatchRecord& record) = 0;  // false when the match is gone
  virtual bool Erase(uint64_t networkId) = 0;
  // Every match in creation order, by reference: a listing copies only what it returns.
  virtual void Visit(const Visitor& visit) const = 0;
  virtual size_t Count() const = 0;
};

}  // namespace platform::net
