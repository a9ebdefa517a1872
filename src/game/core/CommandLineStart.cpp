/*
 * Turns start options into settings on the GameNetwork and a CommandLineStarter that does the
 * actual start. StartFromCommandLine runs its checks first, each of which logs and returns null,
 * then writes the settings, then creates the starter and copies over the options it needs. The
 * join address is parsed after the other checks but before the first setting is written, so a
 * refused start leaves the session manager unchanged.
 */
#include "game/core/CommandLineStart.h"

#include "game/core/CommandLineStarter.h"
#include "game/core/GameManager.h"
#include "game/core/PlayRules.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"

namespace quellan {

namespace {

// The lower bound is a parameter because a hosting or relay port may be 0, while a port to join
// must be at least 1.
bool ValidPort(int32_t port, int32_t lowest) { return port >= lowest && port <= 65535; }

}  // namespace

// Splits at the last colon, so those inside an IPv6 address stay with the host: "[::1]:7777" gives
// ::1 and 7777. The outputs are written only on success.
bool ParseHostAndPort(const std::string& text, std::string& address, int32_t& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto number = platform::ParseInt32(std::string_view(text).substr(colon + 1));
  if (host.empty() || !number || !ValidPort(*number, 1)) return false;
  address = std::move(host);
  port = *number;
  return true;
}

CommandLineStarter* StartFromCommandLine(platform::World& world, const StartOptions& options) {
  // Each bool counts as 0 or 1, so the sum is the number of ways chosen: --single with --join
  // gives 2 and is refused, and so is 0.
  const int modes = int(options.single) + int(options.hostLan) + int(options.hostOnline) +
                    int(!options.join.empty()) + int(!options.joinMatch.empty());
  if (modes != 1) {
    platform::Log::Error(
        "Choose one way to start: --single, --host-lan, --host-online, --join or --join-match");
    return nullptr;
  }
  if (options.port != -1 && !ValidPort(options.port, 0)) {
    platform::Log::Error(platform::Cat("Port ", options.port, " is outside 0..65535"));
    return nullptr;
  }
  if (options.relayPort != -1 && !ValidPort(options.relayPort, 0)) {
    platform::Log::Error(platform::Cat("Relay port ", options.relayPort, " is outside 0..65535"));
    return nullptr;
  }
  if (options.maxPlayers != -1 && (options.maxPlayers < 1 || options.maxPlayers > PlayRules::kMaxPlayers)) {
    platform::Log::Error(
        platform::Cat("Maximum players ", options.maxPlayers, " is outside 1..", PlayRules::kMaxPlayers));
    return nullptr;
  }
  if (options.Hosting() && !world.Content().LevelExists(options.level)) {
    platform::Log::Error("Level '" + options.level + "' does not exist (no " +
                         world.Content().LevelFile(options.level).generic_string() + ")");
    return nullptr;
  }
  Quellan& hub = Quellan::Of(world);
  GameNetwork* network = hub.gameNetwork.Get();
  if (!hub.gameManager || !network) {
    platform::Log::Error("The level has no game manager or session manager to start with");
    return nullptr;
  }

  // The count of modes above guarantees that at most one of these tests changes the default.
  QuellanGameType mode = QuellanGameType::Single;
  if (options.hostLan) mode = QuellanGameType::HostLan;
  if (options.hostOnline) mode = QuellanGameType::HostOnline;
  if (!options.join.empty() || !options.joinMatch.empty()) mode = QuellanGameType::Connect;
  // A join address brings its own port, so options.port is used only without one.
  if (!options.join.empty()) {
    std::string address;
    int32_t port = 0;
    if (!ParseHostAndPort(options.join, address, port)) {
      platform::Log::Error("--join expects ADDR:PORT, not " + options.join);
      return nullptr;
    }
    network->NetworkAddress = address;
    network->NetworkPort = port;
  } else if (options.port != -1) {
    network->NetworkPort = options.port;
  }
  if (!options.matchMaker.empty()) network->MatchMakerUrl = options.matchMaker;
  if (!options.matchName.empty()) network->MatchName = options.matchName;
  // Written even when empty, so no earlier password stays on a new match. A joining client's
  // password goes to the starter instead.
  if (options.hostOnline) network->HostPassword = options.password;
  if (options.relayPort != -1) network->RelayLocalPort = options.relayPort;
  if (options.timeoutSeconds > 0) network->TimeoutSeconds = options.timeoutSeconds;
  if (options.dedicated) network->AutoCreatePlayer = false;
  // The dedicated host's own client takes a connection but plays no one.
  if (options.maxPlayers != -1) network->MaxConnections = options.maxPlayers + (options.dedicated ? 1 : 0);

  auto& starter = world.CreateObject("CommandLineStart").Add<CommandLineStarter>();
  starter.mode = mode;
  starter.joinByName = !options.joinMatch.empty();
  starter.level = options.level;
  starter.matchName = options.joinMatch;
  starter.joinAddress = options.join;
  starter.password = options.password;
  starter.retries = options.retries;
  starter.retryDelay = options.retryDelay;
  return &starter;
}

}  // namespace quellan
