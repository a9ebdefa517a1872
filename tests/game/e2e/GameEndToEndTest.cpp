// The real quellan processes on loopback: a host and two joining clients, directly on the local
// network and through quellan-matchmaker's listing and relay with a private match. Every process
// reads developer console commands from its standard input, so the test asks each one what it has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");
const std::string kService = testing_support::BuiltBinary("apps/quellan-matchmaker/quellan-matchmaker");

// Runs the game with --help and looks for --host-lan in what it prints. Both tests skip when the
// option is not listed, since they drive the game through its start options alone.
bool GameHasStartOptions() {
  return testing_support::RunCommand(kGame + " --help", 20).output.find("--host-lan") != std::string::npos;
}

// One game process with its own profile, reading console commands from standard input.
struct Peer {
  // Declared before the process on purpose: members are destroyed in reverse order, so the process
  // is killed and reaped while its profile directory object still exists.
  testing_support::TempDirectory profile;
  std::unique_ptr<GameProcess> process;

  explicit Peer(std::vector<std::string> arguments) {
    // The fixed flags go after the caller's arguments and --profile comes last, because the path
    // pushed on the next line is its value.
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.Path().string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }

  // The registry text, once it lists `players` ids.
  std::string Registry(size_t players) {
    const std::regex line(R"(PlayersManager\.PlayersData = ([^\n]*))");
    std::string text;
    for (int attempt = 0; attempt < 50; ++attempt) {
      // Marks the end of the output before the question is sent, so that the answer to an earlier
      // attempt cannot be taken for this one.
      const size_t from = process->Output().size();
      process->Send("get NetworkSyncObject PlayersManager.PlayersData");
      text = process->WaitFor(line, 5, from).value_or("");
      // The ids stand before the first '|', each followed by a comma, so three players mean three
      // commas. Without a '|' the whole text is counted.
      const std::string ids = text.substr(0, text.find('|'));
      if (static_cast<size_t>(std::count(ids.begin(), ids.end(), ',')) == players) return text;
      // The pause is a console command for the game, not a sleep in the test; it spaces out the
      // questions.
      process->Send("wait 0.2");
    }
    // After 50 attempts the last answer is returned even with the wrong number of ids, so the
    // caller's comparison fails and shows it.
    return text;
  }

  // How many objects of that name the process has.
  std::string CountObjects(const std::string& name) {
    // As in Registry, only output after this point counts. The number comes back as text, or
    // "none" when no answer arrives within 10 seconds.
    const size_t from = process->Output().size();
    process->Send("list " + name);
    return process->WaitFor(std::regex(R"((\d+) object\(s\))"), 10, from).value_or("none");
  }
};

// Three peers each end with their own character, the host with all three, and all with one registry.
void ExpectThreeCharactersAndOneRegistry(Peer& host, std::vector<Peer*> clients) {
  // The three spawns include the host's own character, which is why both tests pass --host-player.
  GameProcess& hostProcess = *host.process;
  ASSERT_TRUE(hostProcess.WaitForCount("Spawn player ", 3, 60)) << hostProcess.Output();
  EXPECT_TRUE(hostProcess.WaitForCount(" has connect to the server", 3, 10)) << hostProcess.Output();
  EXPECT_NE(hostProcess.Output().find("Server is Initialized!"), std::string::npos);
  // The host's text is the reference. It is taken once three ids are listed, and each client must
  // then show exactly the same string, not just the same ids.
  const std::string registry = host.Registry(3);
  EXPECT_EQ(std::count(registry.begin(), registry.end(), '|'), 5) << registry;
  for (Peer* client : clients) {
    EXPECT_EQ(client->Registry(3), registry) << client->process->Output();
    EXPECT_EQ(client->CountObjects("Farmer"), "3") << client->process->Output();
  }
  EXPECT_EQ(host.CountObjects("Farmer"), "3") << hostProcess.Output();
  // The host quits first, so both clients must still end with exit code 0 after their server has
  // gone. The list needs at least two clients.
  for (Peer* peer : {&host, clients[0], clients[1]}) {
    peer->process->Send("quit");
    EXPECT_EQ(peer->process->Finish(0, 20), 0) << peer->process->Output();
  }
}

TEST(GameEndToEnd, AHostOnTheLocalNetworkAndTwoJoinedClients) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  if (!GameHasStartOptions()) GTEST_SKIP() << "quellan has no start options";
  Peer host({"--host-lan", "--port", "0", "--host-player"});
  // The game is started with port 0, so the number to join is known only from this log line;
  // waiting for it also ensures the host is up before the clients start.
  const auto port = host.process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << host.process->Output();
  Peer first({"--join", "127.0.0.1:" + *port});
  Peer second({"--join", "127.0.0.1:" + *port});
  ExpectThreeCharactersAndOneRegistry(host, {&first, &second});
}

TEST(GameEndToEnd, APrivateMatchThroughTheMatchMakingServiceAndItsRelay) {
  ASSERT_TRUE(std::filesystem::exists(kGame) && std::filesystem::exists(kService));
  if (!GameHasStartOptions()) GTEST_SKIP() << "quellan has no start options";
  GameProcess service(kService, {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum"});
  const auto httpPort = service.WaitFor(std::regex(R"(Match-making service listening on port (\d+))"), 30);
  ASSERT_TRUE(httpPort) << service.Output();
  const std::string url = "http://127.0.0.1:" + *httpPort;
  // The process id keeps the match names of test runs on the same machine apart.
  const std::string match = "moor-" + std::to_string(::getpid());
  // The spaces and the apostrophe go through as one argument, because GameProcess passes an
  // argument array and no shell splits it.
  const std::string password = "crow's nest 7";

  Peer host({"--host-online", "--matchmaker", url, "--match-name", match, "--password", password,
             "--relay-port", "0", "--host-player"});
  // The clients find the match by its name, so they are started only after the service has
  // accepted it.
  ASSERT_TRUE(host.process->WaitFor(std::regex("Create match succeeded"), 30)) << host.process->Output();
  Peer first({"--join-match", match, "--password", password, "--matchmaker", url});
  Peer second({"--join-match", match, "--password", password, "--matchmaker", url});
  ExpectThreeCharactersAndOneRegistry(host, {&first, &second});
  EXPECT_NE(first.process->Output().find("Need password"), std::string::npos) << first.process->Output();
  for (const GameProcess* process : {host.process.get(), first.process.get(), second.process.get(), &service})
    EXPECT_EQ(process->Output().find(password), std::string::npos) << "the password reached a log";
  // An exit code of 0 means the service handled SIGTERM itself; death by the signal would be
  // reported as 128 + 15 = 143.
  EXPECT_EQ(service.Finish(SIGTERM), 0) << service.Output();
}

}  // namespace
