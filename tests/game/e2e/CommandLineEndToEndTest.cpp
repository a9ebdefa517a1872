// The quellan command line as an operator meets it: starts that cannot work end at once with one
// error line naming what failed and a non-zero status; a headless host is dedicated, reports its
// status and stops cleanly on a signal, telling its clients; broken content ends a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/ConsolePeer.h"
#include "game/e2e/GameProcess.h"
#include "platform/content/ContentLibrary.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::ConsolePeer;
using game_testing::GameProcess;

// Refers to a static inside GameBinary that is built on the first call, so the order in which the
// test's source files are initialised does not matter.
const std::string& kGame = game_testing::GameBinary();
const std::string kService = testing_support::BuiltBinary("apps/quellan-matchmaker/quellan-matchmaker");

struct Case {
  const char* name;
  // Pasted unquoted into a command line, so spaces separate options and a value cannot contain
  // any.
  std::string arguments;
  std::string error;  // a line of the output contains this
};

// Runs each case headless with its own profile; each must fail fast naming what failed.
void ExpectFailures(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so no case sees settings or saves left by the one before.
    testing_support::TempDirectory profile;
    const auto result = testing_support::RunCommand(
        kGame + " --headless --profile " + profile.Path().string() + " " + c.arguments, 20);
    // Asks for more than zero rather than just not zero, so a negative code does not pass for an
    // orderly failure.
    EXPECT_GT(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(c.error), std::string::npos) << result.output;
  }
}

TEST(CommandLineEndToEnd, StartsThatCannotWorkEndNamingWhatFailed) {
  // Port 1 on loopback stands for an address where nobody answers. The retry count excludes the
  // first try, which is why --retries 2 is reported as 3 attempts.
  ExpectFailures({
      {"no such level", "--single --level nosuchlevel", "Level 'nosuchlevel' does not exist"},
      {"nobody at the address", "--join 127.0.0.1:1 --timeout 1", "Could not join 127.0.0.1:1: unreachable"},
      {"service down", "--join-match Moor --matchmaker http://127.0.0.1:1 --retries 2 --retry-delay 0.1",
       "Could not reach the match-making service at http://127.0.0.1:1 (Connection) (3 attempts)"},
      {"service down when hosting", "--host-online --matchmaker http://127.0.0.1:1 --match-name Moor",
       "Could not create match 'Moor' at http://127.0.0.1:1"},
      {"too many players", "--host-lan --max-players 65", "--max-players: Value 65 not in range"},
  });
}

TEST(CommandLineEndToEnd, BrokenContentMetAtRunTimeEndsTheRun) {
  testing_support::TempDirectory content;
  // The whole content is copied and the broken files are added to the copy, so everything else
  // loads as usual and the error can only come from them.
  std::filesystem::copy(platform::ContentLibrary::DefaultRoot(), content.Path(),
                        std::filesystem::copy_options::recursive);
  content.Write("levels/brokenlevel.json",
                R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  content.Write("templates/items/broken.json", R"({"name": "B", "components": [{"type": "Nope"}]})");
  // The level itself is sound and only refers to the broken template; the error must name the
  // template's file and the place inside it, not the level.
  content.Write("levels/withbrokentemplate.json", R"({"objects": [{"template": "items/broken"}]})");
  // Cut off after the opening bracket, so parsing fails before there is any object to point at;
  // only the file's name is expected.
  content.Write("levels/notjson.json", "{\"objects\": [");
  const std::string from = " --content " + content.Path().string();
  ExpectFailures({
      {"level", "--single --level brokenlevel" + from,
       "Stopping on broken content: " + (content.Path() / "levels/brokenlevel.json").string() +
           ": /objects/0/components/0/type: unknown component type 'Nope'"},
      {"template", "--level withbrokentemplate" + from,
       "Stopping on broken content: " + (content.Path() / "templates/items/broken.json").string() +
           ": /components/0/type"},
      {"not JSON", "--single --level notjson" + from,
       "Stopping on broken content: " + (content.Path() / "levels/notjson.json").string()},
  });
}

TEST(CommandLineEndToEnd, TheContentCheckReadsTheInputMap) {
  // This directory holds nothing but the input map, and the single problem counted below shows
  // that the check does not report the rest as absent.
  testing_support::TempDirectory content;
  content.Write("input.json", R"({"axes": [{"name": "Horizontal", "positive": ["NoSuchKey"]}]})");
  // The content root is named once by the option and once by the environment; the empty string
  // selects the second way.
  for (const std::string& how : {"--content " + content.Path().string(), std::string()}) {
    // The env prefix sets the variable for this one command and leaves the test's own environment
    // alone.
    const std::string environment = how.empty() ? "env QUELLAN_CONTENT=" + content.Path().string() + " " : "";
    const auto result = testing_support::RunCommand(environment + kGame + " --check-content " + how, 20);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("input.json: /axes/0/positive: unknown key \"NoSuchKey\""),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("content check: 1 problem(s)"), std::string::npos) << result.output;
  }
}

TEST(CommandLineEndToEnd, ADedicatedHostReportsRefusesAPortInUseAndStopsCleanlyOnASignal) {
  // With room for one player, the first client fills the host, and the later join is turned away
  // for that reason.
  ConsolePeer host = ConsolePeer::Host({"--max-players", "1", "--status-interval", "1"});
  const std::string& port = host.Port();
  ASSERT_FALSE(port.empty()) << host.Output();
  const std::string address = "127.0.0.1:" + port;
  // The first host is still running and holds the port, so a second one asking for the same number
  // must fail.
  ExpectFailures({{"port in use", "--host-lan --port " + port, "Could not host on port " + port}});

  ConsolePeer player = ConsolePeer::Join(port);
  // The later checks need the player to be in the game: the status line must count 1 and the host
  // must be full.
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 1, 30)) << host.Output();
  // Timings and traffic differ from run to run, so only their form is matched, while the player
  // count is fixed.
  ASSERT_TRUE(host.Process().WaitFor(
      std::regex(
          R"(Host status: 1 players, frame [0-9.]+ ms median, [0-9.]+ ms 99th percentile, \d+ B/s in, \d+ B/s out)"),
      10))
      << host.Output();
  ExpectFailures({{"a full host", "--join " + address + " --timeout 1", "Could not join " + address}});

  EXPECT_EQ(host.Process().Finish(SIGTERM), 0) << host.Output();
  // SIGTERM is signal 15 on Linux, hence the number in the text.
  EXPECT_NE(host.Output().find("Stopping on signal 15"), std::string::npos);
  // Counted after the host has ended: one spawn in the whole run means neither the host itself nor
  // the refused client got a character.
  EXPECT_EQ(host.Process().Count("Spawn player "), 1u) << "the dedicated host plays no one";
  // No signal is sent to the client here; it has to end by itself, with status 0, because the host
  // went away.
  EXPECT_EQ(player.Process().Finish(0, 20), 0) << player.Output();
  EXPECT_NE(player.Output().find("The host closed the session"), std::string::npos);
}

TEST(CommandLineEndToEnd, JoiningAMatchByNameFailsOnAWrongPasswordOrAnUnlistedName) {
  // Port 0 lets the system pick a free port, so parallel runs do not collide; the real number is
  // read from the service's output.
  GameProcess service(kService, {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum"});
  const auto httpPort = service.WaitFor(std::regex(R"(Match-making service listening on port (\d+))"), 30);
  ASSERT_TRUE(httpPort) << service.Output();
  const std::string url = "http://127.0.0.1:" + *httpPort;
  // The process id keeps the name apart from the matches of other test runs.
  const std::string match = "moor-" + std::to_string(::getpid());
  // Started through the constructor, because ConsolePeer::Host would add --host-lan and wait for a
  // port line.
  ConsolePeer host({"--host-online", "--matchmaker", url, "--match-name", match, "--password", "right",
                    "--relay-port", "0"});
  // Without this wait the joins could run before the match is listed, and the wrong password would
  // be reported as a missing match.
  ASSERT_TRUE(host.Process().WaitFor(std::regex("Create match succeeded"), 30)) << host.Output();

  // The wrong password is tried on a listed match. An unlisted name is looked up again, so
  // --retries 1 ends after 2 attempts.
  ExpectFailures({
      {"wrong password", "--join-match " + match + " --password wrong --matchmaker " + url,
       "Could not join match '" + match + "': Wrong password"},
      {"not listed",
       "--join-match other-" + match + " --matchmaker " + url + " --retries 1 --retry-delay 0.1",
       "No match named 'other-" + match + "' is listed at " + url + " (2 attempts)"},
  });
  // SIGINT must end the host as cleanly as SIGTERM does in the test above, and take its match off
  // the list.
  EXPECT_EQ(host.Process().Finish(SIGINT), 0) << host.Output();
  // The stopped host's match left the list.
  ExpectFailures(
      {{"after the host stopped", "--join-match " + match + " --matchmaker " + url + " --retries 0",
        "No match named '" + match + "' is listed"}});
  EXPECT_EQ(service.Finish(SIGTERM), 0) << service.Output();
}

TEST(CommandLineEndToEnd, PlainQuellanPlaysSinglePlayerInBlightmoor) {
  // A machine without a virtual display skips the test instead of failing it, as this run opens a
  // real window.
  if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run and Xvfb are not installed";
  testing_support::TempDirectory profile;
  // The window system and the GL driver keep allocations until exit: leak reports would be theirs.
  const auto result = testing_support::RunCommand(
      "xvfb-run -a -s '-screen 0 1280x720x24' env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 " +
          kGame + " --profile " + profile.Path().string() + " --frames 240 --exec 'wait 3; list Farmer'",
      60);
  // The run ends by itself after 240 frames, so a zero status means that it drew them all and shut
  // down in order.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Single Player Game"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("1 object(s)"), std::string::npos) << "one character, the player's";
}

}  // namespace
