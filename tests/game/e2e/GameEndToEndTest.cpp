// The real quellan processes on loopback: a host and two joining clients, directly on the local
// network and through quellan-matchmaker's listing and relay with a private match. Every process
// reads developer console commands from its standard input, so the test asks each one what it has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/ConsolePeer.h"
#include "game/e2e/GameProcess.h"
#include "support/Process.h"

namespace {

using game_testing::ConsolePeer;
using game_testing::GameProcess;

const std::string& kGame = game_testing::GameBinary();
const std::string kService = testing_support::BuiltBinary("apps/quellan-matchmaker/quellan-matchmaker");

// Skips are decided by the help text of the built binary: a build that doesn't list --host-lan
// within 20 seconds counts as having no start options.
bool GameHasStartOptions() {
  return testing_support::RunCommand(kGame + " --help", 20).output.find("--host-lan") != std::string::npos;
}

// The registry text, once it lists `players` ids.
std::string Registry(ConsolePeer& peer, size_t players) {
  // Declared outside the lambda so that the last reading survives a timeout. The caller then
  // compares and prints whatever the peer really held instead of an empty string.
  std::string text;
  peer.Until(
      [&] {
        text = peer.Get("NetworkSyncObject", "PlayersManager.PlayersData");
        // Only the part before the first '|' holds the ids, each closed by a comma, so "4,7,9,"
        // counts as 3. Without a '|', find gives npos and the whole text is searched.
        const std::string ids = text.substr(0, text.find('|'));
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), ',')) == players;
      },
      50, 0.2);
  return text;
}

// Three peers each end with their own character, the host with all three, and all with one registry.
void ExpectThreeCharactersAndOneRegistry(ConsolePeer& host, std::vector<ConsolePeer*> clients) {
  // Needs at least two clients, because the quit loop indexes clients[0] and clients[1].
  GameProcess& hostProcess = host.Process();
  // Waiting for the third spawn first gives slow starts up to 60 seconds; the later registry polls
  // pause for only about ten seconds in total.
  ASSERT_TRUE(hostProcess.WaitForCount("Spawn player ", 3, 60)) << hostProcess.Output();
  EXPECT_TRUE(hostProcess.WaitForCount(" has connect to the server", 3, 10)) << hostProcess.Output();
  EXPECT_NE(hostProcess.Output().find("Server is Initialized!"), std::string::npos);
  // The host's text is the reference: five '|' make six sections, and each client must match it
  // character for character.
  const std::string registry = Registry(host, 3);
  EXPECT_EQ(std::count(registry.begin(), registry.end(), '|'), 5) << registry;
  for (ConsolePeer* client : clients) {
    EXPECT_EQ(Registry(*client, 3), registry) << client->Output();
    EXPECT_EQ(client->List("Farmer"), 3) << client->Output();
  }
  EXPECT_EQ(host.List("Farmer"), 3) << hostProcess.Output();
  // The host quits first, so the clients must still end with status 0 after it has gone. Their
  // collected output stays readable for checks that follow this call.
  for (ConsolePeer* peer : {&host, clients[0], clients[1]}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

TEST(GameEndToEnd, AHostOnTheLocalNetworkAndTwoJoinedClients) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  if (!GameHasStartOptions()) GTEST_SKIP() << "quellan has no start options";
  ConsolePeer host = ConsolePeer::Host({"--host-player"});
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer first = ConsolePeer::Join(host.Port());
  ConsolePeer second = ConsolePeer::Join(host.Port());
  ExpectThreeCharactersAndOneRegistry(host, {&first, &second});
}

TEST(GameEndToEnd, APrivateMatchThroughTheMatchMakingServiceAndItsRelay) {
  ASSERT_TRUE(std::filesystem::exists(kGame) && std::filesystem::exists(kService));
  if (!GameHasStartOptions()) GTEST_SKIP() << "quellan has no start options";
  // Port 0 leaves the choice to the system, so the HTTP port has to be read back from the log line
  // below. Declared before the peers, the service is also destroyed after them.
  GameProcess service(kService, {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum"});
  const auto httpPort = service.WaitFor(std::regex(R"(Match-making service listening on port (\d+))"), 30);
  ASSERT_TRUE(httpPort) << service.Output();
  const std::string url = "http://127.0.0.1:" + *httpPort;
  const std::string match = "moor-" + std::to_string(::getpid());
  const std::string password = "crow's nest 7";

  ConsolePeer host({"--host-online", "--matchmaker", url, "--match-name", match, "--password", password,
                    "--relay-port", "0", "--host-player"});
  // The clients look the match up by name, so they start only once the host has reported it
  // created.
  ASSERT_TRUE(host.Process().WaitFor(std::regex("Create match succeeded"), 30)) << host.Output();
  ConsolePeer first({"--join-match", match, "--password", password, "--matchmaker", url});
  ConsolePeer second({"--join-match", match, "--password", password, "--matchmaker", url});
  ExpectThreeCharactersAndOneRegistry(host, {&first, &second});
  EXPECT_NE(first.Output().find("Need password"), std::string::npos) << first.Output();
  for (const GameProcess* process : {&host.Process(), &first.Process(), &second.Process(), &service})
    EXPECT_EQ(process->Output().find(password), std::string::npos) << "the password reached a log";
  // Finish yields no value on a timeout, which compares unequal to 0 and fails here too.
  EXPECT_EQ(service.Finish(SIGTERM), 0) << service.Output();
}

}  // namespace
