// Lines that outside traffic causes are held to a rate, and what was held back is counted.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/World.h"
#include "service/core/RateLimitedLog.h"

namespace platform::net {
namespace {

TEST(RateLimitedLog, WritesAtMostTheRateAndCountsTheRest) {
  World world;
  WorldScope scope(world);
  auto now = std::make_shared<double>(100.0);
  RateLimitedLog log("Match-making", 5, [now] { return *now; });
  for (int i = 0; i < 1000; ++i) log.Write(LogLevel::Info, "Node joined");
  EXPECT_EQ(world.Logs().Count("Node joined"), 5u);

  *now += 1.0;
  log.Write(LogLevel::Info, "Node joined");
  EXPECT_TRUE(world.Logs().Contains("Match-making: 995 more lines suppressed"));
  EXPECT_EQ(world.Logs().Count("Node joined"), 6u);
}

}  // namespace
}  // namespace platform::net
