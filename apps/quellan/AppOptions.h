#pragma once
// Everything the quellan command line says, and the defaults that depend on other flags.
#include <string>
#include <vector>

#include "game/core/CommandLineStart.h"

namespace CLI {
class App;
}

struct AppOptions {
  bool headless = false;
  bool checkContent = false;
  std::string level = "blightmoor";
  std::string profile;
  std::string content;  // "" keeps $QUELLAN_CONTENT or the build's content folder
  std::vector<std::string> exec;
  std::string script;
  bool readStdin = false;
  int frames = -1;
  std::string screenshot;
  std::string inputScript;
  quellan::StartOptions start;
  bool hostPlayer = false;    // a headless host plays a character of its own
  float tickRate = 60;        // frames per second of a paced run (and the step of a --frames run)
  float statusInterval = 60;  // seconds between a headless host's (or a bot's) status lines
  bool bot = false;           // a bot plays this device's character through the input
  int botSeed = 1;

  // Without a start flag a windowed game starts single player; a headless run only loads the
  // level (the console drives it). A headless host is dedicated unless --host-player.
  void ApplyDefaults();
  // What the flags cannot mean together, or "".
  std::string Problem() const;
  bool HostStatusWanted() const { return headless && (start.hostLan || start.hostOnline); }
};

void AddAppOptions(CLI::App& app, AppOptions& options);
