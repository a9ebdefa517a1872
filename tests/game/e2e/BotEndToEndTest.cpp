// A real bot process joins a real dedicated host on loopback and plays: its status lines show it
// walking, the host counts it as a player, and it ends cleanly when the host stops.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "platform/core/Text.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

std::unique_ptr<GameProcess> Headless(testing_support::TempDirectory& profile,
                                      std::vector<std::string> arguments) {
  for (const char* fixed : {"--headless", "--status-interval", "1", "--profile"})
    arguments.emplace_back(fixed);
  arguments.push_back(profile.Path().string());
  return std::make_unique<GameProcess>(kGame, std::move(arguments));
}

TEST(BotEndToEnd, ABotJoinsADedicatedHostWalksAndEndsWhenTheHostStops) {
  testing_support::TempDirectory hostProfile, botProfile;
  auto host = Headless(hostProfile, {"--host-lan", "--port", "0"});
  const auto port = host->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << host->Output();
  auto bot = Headless(botProfile, {"--bot", "--bot-seed", "2", "--join", "127.0.0.1:" + *port});

  // Four status lines a second apart: the last a few seconds into the game.
  ASSERT_TRUE(bot->WaitForCount("Bot status: ", 4, 30)) << bot->Output();
  const std::regex walked(R"(Bot status: walked (\d+) m)");
  int metres = -1;
  for (auto it = std::sregex_iterator(bot->Output().begin(), bot->Output().end(), walked);
       it != std::sregex_iterator(); ++it)
    metres = platform::ParseInt32((*it)[1].str()).value_or(-1);
  EXPECT_GE(metres, 3) << bot->Output();
  EXPECT_TRUE(host->WaitFor(std::regex("Host status: 1 players"), 10)) << host->Output();

  EXPECT_EQ(host->Finish(SIGTERM), 0) << host->Output();
  EXPECT_EQ(bot->Finish(0, 20), 0) << bot->Output();
}

TEST(BotEndToEnd, ABotNeedsACharacterToPlay) {
  const auto result = testing_support::RunCommand(kGame + " --headless --bot", 20);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("--bot plays a character"), std::string::npos) << result.output;
}

}  // namespace
