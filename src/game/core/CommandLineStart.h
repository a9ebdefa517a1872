#pragma once
// Starting a game from the command line, without the menus: the options the app reads, and the
// call it makes once the main menu level is loaded. The start then goes through
// GameManager.StartGame exactly as the menu's would, on the next frame (after the menu level's
// managers first ran, so the stored user name is read before it is written back). The returned
// starter then watches the start and says when it failed or the session ended (see
// CommandLineStarter).
#include <cstdint>
#include <string>

namespace platform {
class World;
}

namespace quellan {

class CommandLineStarter;

struct StartOptions {
  // At most one of these five.
  bool single = false;
  bool hostLan = false;
  bool hostOnline = false;
  std::string join;       // "ADDR:PORT" of a host
  std::string joinMatch;  // name of a listed match

  std::string level = "blightmoor";  // hosted level
  int32_t port = -1;                 // hosting port; -1 keeps the session manager's setting
  std::string matchMaker;            // URL of the match-making service; "" keeps the setting
  std::string matchName;             // name of the match created by --host-online
  std::string password;              // of the created or joined match; never logged
  int32_t relayPort = -1;            // local UDP port of a relayed host; -1 keeps the setting

  bool dedicated = false;  // a host without a player of its own
  int32_t maxPlayers =
      -1;  // players a host admits (-1 keeps the setting); a dedicated host's own client is extra
  float timeoutSeconds = -1;  // connection time-out; -1 keeps the setting
  int32_t retries = 5;        // further match-list requests when the match is not (yet) listed
  float retryDelay = 1;       // seconds before the first retry; each later one waits twice as long

  bool AnyStart() const { return single || hostLan || hostOnline || !join.empty() || !joinMatch.empty(); }
  bool Hosting() const { return single || hostLan || hostOnline; }
};

// Splits "ADDR:PORT" ("[::1]:7777" for an IPv6 address). False when the port is not 1..65535.
bool ParseHostAndPort(const std::string& text, std::string& address, int32_t& port);

// Checks the options, applies the settings to the session manager and queues the start. Null
// (logged) when the options contradict each other, the hosted level does not exist or the level
// lacks a game or session manager.
CommandLineStarter* StartFromCommandLine(platform::World& world, const StartOptions& options);

}  // namespace quellan
