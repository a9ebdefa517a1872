#pragma once
// A fixed number of turns at a costly task (password verification), handed out round robin
// between the callers' keys (their addresses): one key with many waiters gets no more turns than a
// key with one while both wait. Thread-safe; Take blocks until the caller's turn.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace platform::net {

class FairTurns {
 public:
  explicit FairTurns(size_t slots);
  FairTurns(const FairTurns&) = delete;
  FairTurns& operator=(const FairTurns&) = delete;

  // Holds one slot until destroyed.
  class Turn {
   public:
    explicit Turn(FairTurns* owner) : owner_(owner) {}
    Turn(Turn&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (owner_) owner_->Release();
    }

   private:
    FairTurns* owner_;
  };

  Turn Take(const std::string& key);
  size_t Waiting() const;

 private:
  void Release();
  void DispatchLocked();

  mutable std::mutex mutex_;
  std::condition_variable granted_;
  size_t freeSlots_;
  uint64_t nextTicket_ = 0;
  std::deque<std::string> rotation_;  // keys with waiters, in the order they get turns
  std::unordered_map<std::string, std::deque<uint64_t>> waiting_;
  std::unordered_set<uint64_t> grantedTickets_;
};

}  // namespace platform::net
