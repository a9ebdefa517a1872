#pragma once
// Where the match-making service keeps its matches. One service calls a store under its own lock,
// one call at a time, so implementations need no locking of their own; several services may share
// one store (Redis), so a write names the revision it was read at and fails when another service
// wrote in between. A store that cannot be reached throws MatchStoreUnavailable from any call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "service/matchmaking/MatchRecord.h"

namespace platform::net {

class MatchStoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MatchStore {
 public:
  // Returns false to stop the walk.
  using Visitor = std::function<bool(const MatchRecord&)>;

  virtual ~MatchStore() = default;
  // Creation order, shared by every service on the store.
  virtual uint64_t NextSequence() = 0;
  // False when the network id is taken. The store may forget the match `ttlSeconds` after this
  // write (the service checks expiry itself too); the stored record's revision starts at 1.
  virtual bool Insert(const MatchRecord& record, double ttlSeconds) = 0;
  virtual std::optional<MatchRecord> Find(uint64_t networkId) const = 0;
  // False when the match is gone or its revision is no longer `record.revision`; the stored
  // revision then counts up.
  virtual bool Update(const MatchRecord& record, double ttlSeconds) = 0;
  virtual bool Erase(uint64_t networkId) = 0;
  // Every match in creation order: a listing copies only what it keeps.
  virtual void Visit(const Visitor& visit) const = 0;
  virtual size_t Count() const = 0;

  // Attempts counted per key (a caller's address) within a window, shared by every service on the
  // store, so spreading guesses over services gains nothing. Counts one more unless `limit` are
  // counted within `windowSeconds` before `now`; its ticket, or 0 when the limit is reached.
  virtual uint64_t ReserveAttempt(const std::string& key, size_t limit, double now, double windowSeconds) = 0;
  // Takes a reserved attempt back: it turned out not to count (a right password).
  virtual void ReleaseAttempt(const std::string& key, uint64_t ticket) = 0;
};

}  // namespace platform::net
