// Turns at a costly task go round robin between keys, whatever the number of waiters per key.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/core/FairTurns.h"

namespace platform::net {
namespace {

void WaitForWaiters(const FairTurns& turns, size_t count) {
  for (int i = 0; i < 10'000 && turns.Waiting() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(turns.Waiting(), count);
}

TEST(FairTurns, KeysWaitingTogetherTakeTurnsInArrivalOrderOfKeys) {
  FairTurns turns(1);
  std::optional<FairTurns::Turn> held(turns.Take("holder"));
  std::mutex mutex;
  std::vector<std::string> served;
  std::vector<std::thread> callers;
  // Three waiters from one key arrive before one from another; each is queued before the next starts.
  for (const char* name : {"a1", "a2", "a3", "b1"}) {
    const size_t before = turns.Waiting();
    callers.emplace_back([&, name] {
      FairTurns::Turn turn = turns.Take(std::string(1, name[0]));
      std::lock_guard lock(mutex);
      served.push_back(name);
    });
    WaitForWaiters(turns, before + 1);
  }
  held.reset();
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(served, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
}

TEST(FairTurns, NoMoreTurnsRunThanSlots) {
  FairTurns turns(2);
  std::atomic<int> running{0}, most{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 12; ++i)
    callers.emplace_back([&, i] {
      FairTurns::Turn turn = turns.Take(i % 3 == 0 ? "x" : "y");
      const int now = ++running;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --running;
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(most.load(), 2);
  EXPECT_EQ(turns.Waiting(), 0u);
}

}  // namespace
}  // namespace platform::net
