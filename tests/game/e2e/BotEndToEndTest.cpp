// A real bot process joins a real dedicated host on loopback and plays: its status lines show it
// walking, the host counts it as a player, and it ends cleanly when the host stops.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "game/e2e/ConsolePeer.h"
#include "platform/core/Text.h"
#include "support/Process.h"

namespace {

using game_testing::ConsolePeer;

const std::string& kGame = game_testing::GameBinary();

TEST(BotEndToEnd, ABotJoinsADedicatedHostWalksAndEndsWhenTheHostStops) {
  ConsolePeer host = ConsolePeer::Host({"--status-interval", "1"});
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer bot = ConsolePeer::Join(host.Port(), {"--bot", "--bot-seed", "2", "--status-interval", "1"});

  // Four status lines a second apart: the last a few seconds into the game.
  ASSERT_TRUE(bot.Process().WaitForCount("Bot status: ", 4, 30)) << bot.Output();
  const std::regex walked(R"(Bot status: walked (\d+) m)");
  int metres = -1;
  for (auto it = std::sregex_iterator(bot.Output().begin(), bot.Output().end(), walked);
       it != std::sregex_iterator(); ++it)
    metres = platform::ParseInt32((*it)[1].str()).value_or(-1);
  EXPECT_GE(metres, 3) << bot.Output();
  EXPECT_TRUE(host.Process().WaitFor(std::regex("Host status: 1 players"), 10)) << host.Output();

  EXPECT_EQ(host.Process().Finish(SIGTERM), 0) << host.Output();
  EXPECT_EQ(bot.Process().Finish(0, 20), 0) << bot.Output();
}

TEST(BotEndToEnd, ABotNeedsACharacterToPlay) {
  const auto result = testing_support::RunCommand(kGame + " --headless --bot", 20);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("--bot plays a character"), std::string::npos) << result.output;
}

}  // namespace
