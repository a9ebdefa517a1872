// The real quellan-matchmaker process on loopback: started by the test, driven through the game's
// match-making client and relay transports, stopped with SIGTERM.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/net/relay/RelayTransport.h"
#include "service/ChildProcess.h"
#include "service/MatchMakingTestSupport.h"
#include "support/TestWorld.h"

namespace platform::net {
namespace {

using testing_support::Bytes;
using testing_support::PumpUntil;
using testing_support::Text;
using testing_support::TransportProbe;

// The directory macro has to expand to a string literal, because it is joined to the path at
// compile time.
const char* const kBinary = QUELLAN_BINARY_DIR "/apps/quellan-matchmaker/quellan-matchmaker";

// The service as a child process.
class ServiceProcess : public testing_support::ChildProcess {
 public:
  // The base class starts the process at once and collects its output, so a test only has to wait
  // for text or for the exit.
  explicit ServiceProcess(std::vector<std::string> arguments) : ChildProcess(kBinary, std::move(arguments)) {}
};

TEST(MatchMakerEndToEnd, PrivateMatchIsListedJoinedAndRelayed) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary << " is not built";
  // Port 0 lets the system pick free ports, so runs do not collide. The real numbers are known
  // only from the service's output, which is why both lines are awaited next.
  ServiceProcess service(
      {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum", "--expiry", "30"});
  ASSERT_TRUE(service.Started());
  // WaitFor returns the first group, here the digits of the port. It searches all output collected
  // so far, so the two lines may appear in either order.
  const auto httpPort = service.WaitFor(std::regex(R"(Match-making service listening on port (\d+))"));
  const auto relayPort = service.WaitFor(std::regex(R"(Relay listening on port (\d+))"));
  ASSERT_TRUE(httpPort && relayPort) << service.Output();

  testing_support::TestWorld world;
  MatchMakerClient& client = MatchMakerClient::Of(world);
  client.SetBaseUrl(Cat("http://127.0.0.1:", *httpPort));
  client.Start();
  // Callbacks write into locals of the test, which may be read only after this has waited for the
  // replies and stepped the world. A failed ASSERT here leaves just the lambda, so the test goes
  // on to its next check.
  auto settle = [&] {
    ASSERT_TRUE(client.WaitForReplies(20));
    world.Step(0.02f);
  };

  // The apostrophe and spaces must survive the encoding of the request, or the correct join below
  // would be refused. The same text is searched for in the service's output at the end.
  const std::string password = "crow's nest 7";
  std::optional<MatchGrant> hostGrant;
  client.CreateMatch("Lighthouse", 4, true, password, "", "", 0, 0,
                     [&](bool success, const std::string& info, const MatchGrant& grant) {
                       EXPECT_TRUE(success) << info;
                       if (success) hostGrant = grant;
                     });
  settle();
  ASSERT_TRUE(hostGrant);
  // The grant must point at the relay's port, not at the HTTP port the client talks to.
  EXPECT_EQ(std::to_string(hostGrant->port), *relayPort);

  std::vector<MatchEntry> listed;
  // The lower-case filter is expected to find "Lighthouse", and the match is listed although it
  // has a password.
  client.ListMatches(0, 50, "light", false, 0, 0,
                     [&](bool success, const std::string&, const std::vector<MatchEntry>& matches) {
                       if (success) listed = matches;
                     });
  // The optional tells a refusal from a reply that never came, which a plain false could not.
  std::optional<std::pair<bool, std::string>> refused;
  std::optional<MatchGrant> clientGrant;
  // The list request and both joins are issued before one settle. Each writes to its own variable,
  // so the checks do not depend on which reply arrives first.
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
  // Both probes are passed to every pump, since a message needs the two ends to make progress.
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return host.Connected() && joined.Connected(); }));
  joined.transport->Send(0, TransportChannel::ReliableOrdered, Bytes("ping"));
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return host.Received() == 1; }));
  // The host answers on the connection number carried by the event, while the client sends on its
  // connection 0.
  const auto ping = host.Of(TransportEvent::Type::Received)[0];
  host.transport->Send(ping.connection, TransportChannel::ReliableOrdered, Bytes("pong"));
  ASSERT_TRUE(PumpUntil({&host, &joined}, [&] { return joined.Received() == 1; }));
  EXPECT_EQ(Text(joined.Of(TransportEvent::Type::Received)[0].data), "pong");

  std::optional<bool> destroyed;
  client.DestroyMatch(hostGrant->networkId, [&](bool success, const std::string&) { destroyed = success; });
  settle();
  // An empty optional does not equal true, so a missing reply fails here just as a refusal does.
  EXPECT_EQ(destroyed, true);

  // Zero means that the service handled the signal and exited by itself. Death by SIGTERM would be
  // reported as 128 + 15 = 143.
  EXPECT_EQ(service.Finish(SIGTERM), 0) << service.Output();
  EXPECT_NE(service.Output().find("Match-making service stopped"), std::string::npos) << service.Output();
  // This has to follow Finish, which reads the remaining output, so that lines written during
  // shutdown are searched too.
  for (const std::string& secret : {password, hostGrant->accessToken, clientGrant->accessToken})
    EXPECT_EQ(service.Output().find(secret), std::string::npos) << "a secret reached the service log";
}

TEST(MatchMakerEndToEnd, HelpListsTheSettingsAndBadFlagsFail) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary << " is not built";
  ServiceProcess help({"--help"});
  // No signal is sent, so the process has to end by itself after printing the help.
  EXPECT_EQ(help.Finish(), 0);
  for (const char* flag : {"--port", "--relay-port", "--bind", "--expiry", "--password-hashing", "--store",
                           "--grant-time", "--max-connections-per-address"})
    EXPECT_NE(help.Output().find(flag), std::string::npos) << flag;

  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Each case pairs a bad setting with text that must appear in the output, so a process that
  // fails for some other reason does not pass.
  const std::vector<Case> cases = {
      {{"--password-hashing", "none"}, "password-hashing"},
      {{"--port", "0", "--relay-port", "0", "--store", "mysql://db:1"}, "redis://HOST:PORT[/DB]"},
      {{"--port", "0", "--relay-port", "0", "--store", "redis://127.0.0.1:1"},
       "Match store redis://127.0.0.1:1 cannot be reached"},
      {{"--port", "0", "--relay-port", "0", "--bind", "0.0.0.0"},
       "Plain HTTP is served only on a loopback address"},
      {{"--port", "0", "--relay-port", "0", "--tls-cert", "cert.pem"},
       "--tls-cert and --tls-key go together"},
      {{"--port", "0", "--relay-port", "0", "--tls-cert", "/nonexistent.pem", "--tls-key",
        "/nonexistent.pem"},
       "Cannot read the TLS certificate /nonexistent.pem"},
  };
  for (const Case& c : cases) {
    ServiceProcess bad(c.arguments);
    // A service that accepted its flags would keep running, and Finish would give up with an empty
    // result. The ASSERT below catches that before the status is read, and the destructor then
    // kills the process.
    const auto status = bad.Finish();
    ASSERT_TRUE(status) << c.says;
    EXPECT_NE(*status, 0) << c.says;
    EXPECT_NE(bad.Output().find(c.says), std::string::npos) << bad.Output();
  }
}

}  // namespace
}  // namespace platform::net
