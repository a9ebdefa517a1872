// The real quellan-matchmaker process on loopback: started by the test, driven through the game's
// match-making client and relay transports, stopped with SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/net/relay/RelayTransport.h"
#include "service/MatchMakingTestSupport.h"
#include "support/TestWorld.h"

extern char** environ;

namespace platform::net {
namespace {

using testing_support::Bytes;
using testing_support::PumpUntil;
using testing_support::Text;
using testing_support::TransportProbe;

const char* const kBinary = QUELLAN_BINARY_DIR "/apps/quellan-matchmaker/quellan-matchmaker";

// A child process whose standard output and error are read through a pipe. Every wait is bounded;
// the destructor kills what is still running.
class ServiceProcess {
 public:
  explicit ServiceProcess(std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    arguments.insert(arguments.begin(), kBinary);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kBinary, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
  }

  ~ServiceProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return text_; }

  // Reads output until `pattern` matches (its first group returned) or about ten seconds pass.
  std::optional<std::string> WaitFor(const std::regex& pattern) {
    for (int i = 0; i < 100; ++i) {
      std::smatch match;
      if (std::regex_search(text_, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
      if (!ReadSome(100)) break;
    }
    std::smatch match;
    if (std::regex_search(text_, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
    return std::nullopt;
  }

  // Sends `signal` (if any) and reads to the end of output; the exit status, or nullopt when it
  // did not end within about ten seconds.
  std::optional<int> Finish(int signal = 0) {
    if (pid_ <= 0) return std::nullopt;
    if (signal) kill(pid_, signal);
    for (int i = 0; i < 100 && ReadSome(100); ++i) {
    }
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      poll(nullptr, 0, 100);
    }
    return std::nullopt;
  }

 private:
  // False at the end of output.
  bool ReadSome(int waitMilliseconds) {
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, waitMilliseconds) <= 0) return true;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    text_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
};

TEST(MatchMakerEndToEnd, PrivateMatchIsListedJoinedAndRelayed) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary << " is not built";
  ServiceProcess service(
      {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum", "--expiry", "30"});
  ASSERT_TRUE(service.Started());
  const auto httpPort = service.WaitFor(std::regex(R"(Match-making service listening on port (\d+))"));
  const auto relayPort = service.WaitFor(std::regex(R"(Relay listening on port (\d+))"));
  ASSERT_TRUE(httpPort && relayPort) << service.Output();

  testing_support::TestWorld world;
  MatchMakerClient& client = MatchMakerClient::Of(world);
  client.SetBaseUrl(Cat("http://127.0.0.1:", *httpPort));
  client.Start();
  auto settle = [&] {
    ASSERT_TRUE(client.WaitForReplies(20));
    world.Step(0.02f);
  };

  const std::string password = "crow's nest 7";
  std::optional<MatchGrant> hostGrant;
  client.CreateMatch("Lighthouse", 4, true, password, "", "", 0, 0,
                     [&](bool success, const std::string& info, const MatchGrant& grant) {
                       EXPECT_TRUE(success) << info;
                       if (success) hostGrant = grant;
                     });
  settle();
  ASSERT_TRUE(hostGrant);
  EXPECT_EQ(std::to_string(hostGrant->port), *relayPort);

  std::vector<MatchEntry> listed;
  client.ListMatches(0, 50, "light", false, 0, 0,
                     [&](bool success, const std::string&, const std::vector<MatchEntry>& matches) {
                       if (success) listed = matches;
                     });
  std::optional<std::pair<bool, std::string>> refused;
  std::optional<MatchGrant> clientGrant;
  client.JoinMatch(hostGrant->networkId, "wrong", "", "", 0, 0,
                   [&](bool success, const std::string& info, const MatchGrant&) {
                     refused = {success, info};
                   });
  client.JoinMatch(hostGrant->networkId, password, "", "", 0, 0,
                   [&](bool success, const std::string& info, const MatchGrant& grant) {
                     EXPECT_TRUE(success) << info;
                     if (success) clientGrant = grant;
                   });
  settle();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Lighthouse");
  EXPECT_TRUE(listed[0].isPrivate);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->first);
  EXPECT_EQ(refused->second, "Wrong password");
  ASSERT_TRUE(clientGrant);
  EXPECT_FALSE(clientGrant->isHost);
  EXPECT_EQ(clientGrant->port, hostGrant->port);

  // One message each way through the service's relay.
  TransportProbe host{ListenThroughRelay(*hostGrant, 4, 0), {}};
  TransportProbe joined{ConnectThroughRelay(*clientGrant), {}};
  ASSERT_TRUE(host.transport && joined.transport);
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return host.Connected() && joined.Connected(); }));
  joined.transport->Send(0, TransportChannel::ReliableOrdered, Bytes("ping"));
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return host.Received() == 1; }));
  const auto ping = host.Of(TransportEvent::Type::Received)[0];
  host.transport->Send(ping.connection, TransportChannel::ReliableOrdered, Bytes("pong"));
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return joined.Received() == 1; }));
  EXPECT_EQ(Text(joined.Of(TransportEvent::Type::Received)[0].data), "pong");

  std::optional<bool> destroyed;
  client.DestroyMatch(hostGrant->networkId, [&](bool success, const std::string&) { destroyed = success; });
  settle();
  EXPECT_EQ(destroyed, true);

  EXPECT_EQ(service.Finish(SIGTERM), 0) << service.Output();
  EXPECT_NE(service.Output().find("Match-making service stopped"), std::string::npos) << service.Output();
  for (const std::string& secret : {password, hostGrant->accessToken, clientGrant->accessToken})
    EXPECT_EQ(service.Output().find(secret), std::string::npos) << "a secret reached the service log";
}

TEST(MatchMakerEndToEnd, HelpListsTheSettingsAndBadFlagsFail) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary << " is not built";
  ServiceProcess help({"--help"});
  EXPECT_EQ(help.Finish(), 0);
  for (const char* flag : {"--port", "--relay-port", "--bind", "--expiry", "--password-hashing"})
    EXPECT_NE(help.Output().find(flag), std::string::npos) << flag;

  ServiceProcess bad({"--password-hashing", "none"});
  const auto status = bad.Finish();
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
}

}  // namespace
}  // namespace platform::net
