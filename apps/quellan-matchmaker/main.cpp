// quellan-matchmaker: the match-making service (HTTP + JSON) and the relay that carries each match's
// traffic between its host and clients. Runs until SIGINT or SIGTERM, then stops serving and
// disconnects every relayed peer.
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"
#include "service/matchmaking/MatchSecrets.h"
#include "service/matchmaking/RedisEndpoint.h"
#include "service/matchmaking/RedisMatchStore.h"
#include "service/relay/RelayServer.h"

namespace {

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// An empty address counts as a wildcard. A wildcard can be listened on but names no destination,
// so it cannot be given to players as the relay's address.
bool IsWildcard(const std::string& address) {
  return address == "0.0.0.0" || address == "::" || address.empty();
}

}  // namespace

// Each startup step that fails returns 1 before the next begins: options, signals, store, match
// maker, relay, then HTTP. The destructors of what already exists run on the way out.
int main(int argc, char** argv) {
  using namespace platform;
  using namespace platform::net;

  CLI::App app{"quellan-matchmaker: the match-making service and relay for Quellan matches"};
  std::string bindAddress = "127.0.0.1";
  int port = 7777;
  int relayPort = 7778;
  std::string relayAddress;
  float expirySeconds = 30;
  float grantSeconds = 10;
  std::string hashing = "interactive";
  size_t maxMatches = 1000;
  size_t maxMatchesPerAddress = 16;
  size_t wrongPasswordsPerMinute = 10;
  int maxMatchSize = 64;
  size_t relayPeers = 512;
  HttpLimits httpLimits;
  std::string logFile;
  std::string storeUrl = "memory";
  std::string tlsCertificate;
  std::string tlsKey;
  app.add_option("--bind", bindAddress, "Address the HTTP service and the relay listen on")
      ->capture_default_str();
  // Limiting both ports to 0..65535 is what keeps the later casts to uint16_t from losing bits.
  app.add_option("--port", port, "HTTP port (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--relay-port", relayPort, "UDP port of the relay (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--relay-address", relayAddress,
                 "Host name or address of the relay as players reach it (default: the bind address)");
  app.add_option("--expiry", expirySeconds, "Seconds after a host's last refresh before its match is removed")
      ->check(CLI::Range(1.0f, 86400.0f))
      ->capture_default_str();
  app.add_option("--grant-time", grantSeconds,
                 "Seconds a granted player has to reach the relay, and a host that left it to come back")
      ->check(CLI::Range(1.0f, 3600.0f))
      ->capture_default_str();
  app.add_option("--password-hashing", hashing,
                 "Password hash strength: interactive, moderate or minimum (tests)")
      ->check(CLI::IsMember({"interactive", "moderate", "minimum"}))
      ->capture_default_str();
  app.add_option("--max-matches", maxMatches, "Matches the service holds at once")
      ->check(CLI::Range(size_t{1}, size_t{1000000}))
      ->capture_default_str();
  app.add_option("--max-matches-per-address", maxMatchesPerAddress,
                 "Live matches one creator address may hold")
      ->check(CLI::Range(size_t{1}, size_t{1000000}))
      ->capture_default_str();
  app.add_option("--wrong-passwords-per-minute", wrongPasswordsPerMinute,
                 "Wrong match passwords one address may try in a minute before its joins pause")
      ->check(CLI::Range(size_t{1}, size_t{1000000}))
      ->capture_default_str();
  app.add_option("--max-match-size", maxMatchSize, "Largest match size, the host included")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--relay-peers", relayPeers, "Peers the relay holds at once")
      ->check(CLI::Range(size_t{1}, size_t{4095}))
      ->capture_default_str();
  app.add_option("--http-threads", httpLimits.workerThreads, "Threads answering HTTP requests")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--max-connections", httpLimits.maxConnections, "HTTP connections held at once")
      ->check(CLI::Range(size_t{1}, size_t{100000}))
      ->capture_default_str();
  app.add_option("--max-connections-per-address", httpLimits.maxConnectionsPerAddress,
                 "HTTP connections one address may hold at once")
      ->check(CLI::Range(size_t{1}, size_t{100000}))
      ->capture_default_str();
  app.add_option("--log-file", logFile, "Also write the log to this file");
  app.add_option("--tls-cert", tlsCertificate,
                 "PEM certificate (chain) for HTTPS; without it and --tls-key the service speaks plain HTTP, "
                 "which it does only on a loopback address");
  app.add_option("--tls-key", tlsKey, "PEM private key of --tls-cert");
  app.add_option("--store", storeUrl,
                 "Where matches are kept: memory (this process only) or redis://HOST:PORT[/DB], which "
                 "several services share")
      ->capture_default_str();
  // The macro returns from main on a bad option and also for --help, so nothing below runs with
  // unchecked values.
  CLI11_PARSE(app, argc, argv);

  // Set before the checks below so that their errors reach the file too.
  if (!logFile.empty()) Log::SetOutputFile(logFile);
  // True when exactly one of the two is given: a certificate alone makes this false != true, which
  // stops the start.
  if (tlsCertificate.empty() != tlsKey.empty()) {
    Log::Error("--tls-cert and --tls-key go together");
    return 1;
  }
  // Passwords and access tokens travel in requests: in the clear only where nobody else listens.
  if (tlsCertificate.empty() && !IsLoopback(bindAddress)) {
    Log::Error(Cat("Plain HTTP is served only on a loopback address; give --tls-cert and --tls-key to serve ",
                   bindAddress));
    return 1;
  }
  if (relayAddress.empty()) {
    relayAddress = IsWildcard(bindAddress) ? "127.0.0.1" : bindAddress;
    if (IsWildcard(bindAddress))
      Log::Warning("Listening on every address but --relay-address is not set: grants name 127.0.0.1");
  }

  // Signals are taken synchronously by this thread; every thread started below inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // This must come before the store, relay and HTTP server are created, because a thread that left
  // these signals unblocked could take one and end the process by default action. A signal that
  // arrives during startup stays pending until the first sigtimedwait below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  MatchMakerOptions options;
  options.expirySeconds = expirySeconds;
  options.grantSeconds = grantSeconds;
  // The result is dereferenced without a test, which relies on the IsMember check of
  // --password-hashing. A new strength has to be known to both places.
  options.passwordHashing = *ParsePasswordHashStrength(hashing);
  options.maxMatches = maxMatches;
  options.maxMatchesPerAddress = maxMatchesPerAddress;
  options.wrongPasswordsPerMinute = wrongPasswordsPerMinute;
  options.maxMatchSize = maxMatchSize;
  // Stays null for "memory" and is passed to the match maker that way; only a Redis URL creates a
  // store here.
  std::unique_ptr<MatchStore> store;
  if (storeUrl != "memory") {
    std::string error;
    auto endpoint = RedisEndpoint::Parse(storeUrl, error);
    if (!endpoint) {
      Log::Error(error);
      return 1;
    }
    auto redis = std::make_unique<RedisMatchStore>(*endpoint);
    try {
      // Contacting the store now turns a wrong or unreachable address into a failed start. Once
      // the service runs, the same exception no longer ends it: the sweep below catches it and
      // goes on.
      redis->Ping();
    } catch (const MatchStoreUnavailable& unavailable) {
      Log::Error(Cat("Match store ", storeUrl, " cannot be reached: ", unavailable.what()));
      return 1;
    }
    Log::Info(Cat("Matches are kept in ", storeUrl));
    store = std::move(redis);
  }
  // Takes ownership of the store. The relay and the HTTP server are both built on this object, so
  // it is declared before them and therefore destroyed after them.
  MatchMaker matchMaker(options, std::move(store));

  RelayServerOptions relayOptions;
  relayOptions.bindAddress = bindAddress;
  relayOptions.port = static_cast<uint16_t>(relayPort);
  relayOptions.maxPeers = relayPeers;
  RelayServer relay(matchMaker, relayOptions);
  // The relay starts before HTTP because with --relay-port 0 its port is known only once it is
  // bound. The match maker needs that real port before a request can ask for a grant. A result of
  // 0 means the relay did not start.
  const uint16_t boundRelayPort = relay.Start();
  if (boundRelayPort == 0) return 1;
  matchMaker.SetRelayEndpoint(relayAddress, boundRelayPort);

  MatchMakerHttpServer http(matchMaker, httpLimits);
  // TLS has to be set up before Start opens the port. Without a certificate the first test is
  // false and UseTls is not called.
  if (!tlsCertificate.empty() && !http.UseTls(tlsCertificate, tlsKey)) return 1;
  if (http.Start(bindAddress, static_cast<uint16_t>(port)) == 0) return 1;
  Log::Info(Cat("Matches expire ", FormatFloat(expirySeconds),
                " s after their host's last refresh; grants name relay ", relayAddress, ":", boundRelayPort));

  for (;;) {
    timespec wait{1, 0};
    // Doubles as the shutdown wait and the sweep timer. It returns the signal's number as soon as
    // one is pending, or -1 after a second or an interruption, and -1 falls through to the sweep.
    const int signal = sigtimedwait(&signals, nullptr, &wait);
    if (signal == SIGINT || signal == SIGTERM) {
      Log::Info(Cat("Shutting down (signal ", signal, ")"));
      break;
    }
    try {
      matchMaker.ExpireStale();
    } catch (const MatchStoreUnavailable&) {
      // Requests report it; the sweep tries again in a second.
    }
  }
  // HTTP stops first, so the service stops taking requests before the relay that its grants name
  // goes away. The match maker outlives both calls.
  http.Stop();
  relay.Stop();
  Log::Info("Match-making service stopped");
  return 0;
}
