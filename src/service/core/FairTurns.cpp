/*
 * Take queues a numbered ticket under its key and sleeps until DispatchLocked grants that ticket.
 * The Turn it returns gives the slot back through Release when destroyed, which dispatches again,
 * so a Turn must not outlive its FairTurns. One mutex guards the queues, the rotation and the slot
 * count.
 */
#include "service/core/FairTurns.h"

namespace platform::net {

FairTurns::FairTurns(size_t slots) : freeSlots_(slots < 1 ? 1 : slots) {}

FairTurns::Turn FairTurns::Take(const std::string& key) {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = nextTicket_++;
  auto& queue = waiting_[key];
  // Only a key's first waiter adds it, so a key stands in the rotation once however many wait.
  if (queue.empty()) rotation_.push_back(key);
  queue.push_back(ticket);
  DispatchLocked();
  granted_.wait(lock, [&] { return grantedTickets_.contains(ticket); });
  grantedTickets_.erase(ticket);
  return Turn(this);
}

size_t FairTurns::Waiting() const {
  std::lock_guard lock(mutex_);
  size_t waiting = 0;
  for (const auto& [key, queue] : waiting_) waiting += queue.size();
  return waiting;
}

void FairTurns::Release() {
  std::lock_guard lock(mutex_);
  ++freeSlots_;
  DispatchLocked();
}

void FairTurns::DispatchLocked() {
  bool any = false;
  while (freeSlots_ > 0 && !rotation_.empty()) {
    std::string key = std::move(rotation_.front());
    rotation_.pop_front();
    auto it = waiting_.find(key);
    grantedTickets_.insert(it->second.front());
    it->second.pop_front();
    --freeSlots_;
    any = true;
    if (it->second.empty()) {
      waiting_.erase(it);
    } else {
      rotation_.push_back(std::move(key));
    }
  }
  // All waiters share one condition variable, so each must wake to look for its own ticket.
  if (any) granted_.notify_all();
}

}  // namespace platform::net
