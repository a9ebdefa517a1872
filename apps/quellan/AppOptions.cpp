/*
 * Binds each command-line flag to a field of AppOptions, then settles the values that depend on
 * several flags at once. The order is AddAppOptions, the parse, ApplyDefaults, then Problem, since
 * each step reads what the one before it wrote. CLI11 keeps references to the fields and writes
 * them during the parse, so the AppOptions object must stay in place until then. Ranges and file
 * checks are enforced by the parser, and only combinations of flags are left to the two methods.
 */
#include "AppOptions.h"

#include <CLI/CLI.hpp>

#include "game/core/PlayRules.h"

// Works only after the parse. Setting single comes first because later callers ask AnyStart()
// again and must see the default.
void AppOptions::ApplyDefaults() {
  if (!headless && !checkContent && !start.AnyStart()) start.single = true;
  // --level is bound to the outer field, so the start options get their level only here.
  start.level = level;
  // --headless --host-lan makes a dedicated host; adding --host-player or --bot does not, as both
  // need a character on this device.
  start.dedicated = headless && (start.hostLan || start.hostOnline) && !hostPlayer && !bot;
}

// Relies on ApplyDefaults having run: a windowed --bot has become a single-player start by then,
// so the complaint is left for a headless or --check-content run without a start flag.
std::string AppOptions::Problem() const {
  if (bot && !start.AnyStart())
    return "--bot plays a character: give it --join ADDR:PORT, --join-match NAME or --single";
  return {};
}

void AddAppOptions(CLI::App& app, AppOptions& o) {
  app.add_flag("--headless", o.headless,
               "Run without window or audio: a dedicated host, or a client for tools");
  app.add_option("--level", o.level, "Level to load or host")->capture_default_str();
  app.add_option("--profile", o.profile, "Profile directory (preferences and saves)");
  app.add_option("--content", o.content, "Content folder (default: $QUELLAN_CONTENT, else the game's own)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--exec", o.exec, "Developer console commands, separated by ';'");
  app.add_option("--script", o.script, "A file of developer console commands")->check(CLI::ExistingFile);
  app.add_flag("--stdin", o.readStdin, "Read developer console commands from standard input (headless)");
  // The check applies to typed values only, so the default of -1, meaning no limit, is reached
  // just by leaving the flag out. 0 is accepted and steps no frame.
  app.add_option("--frames", o.frames, "Stop after this many frames, stepped at the tick without sleeping")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--screenshot", o.screenshot, "Write a PNG after --frames frames (default 5), then exit");
  app.add_option("--input-script", o.inputScript, "A file of timed key and mouse events to play as input")
      ->check(CLI::ExistingFile);
  app.add_flag("--check-content", o.checkContent,
               "Validate every template, level and the input map, then exit");
  // The lower bound also protects the game loop, which divides by this rate.
  app.add_option("--tick-rate", o.tickRate, "Frames per second")
      ->capture_default_str()
      ->check(CLI::Range(1.0f, 1000.0f));

  quellan::StartOptions& start = o.start;
  auto* startModes = app.add_option_group(
      "Start", "Start a game without the menus (the level is --level); default: --single");
  startModes->add_flag("--single", start.single, "Play alone");
  startModes->add_flag("--host-lan", start.hostLan, "Host a game on the local network (--port)");
  startModes->add_flag(
      "--host-online", start.hostOnline,
      "Host a match through the match-making service (--matchmaker, --match-name, --password)");
  startModes->add_option("--join", start.join, "Join the host at ADDR:PORT");
  startModes->add_option("--join-match", start.joinMatch,
                         "Join the listed match of this name (--matchmaker, --password)");
  // At most one of the group's options may be given: --single together with --join fails the
  // parse, and none at all is left to ApplyDefaults.
  startModes->require_option(0, 1);
  app.add_option("--port", start.port, "Port to host on (0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--matchmaker", start.matchMaker, "URL of the match-making service");
  app.add_option("--match-name", start.matchName, "Name of the match to host");
  app.add_option("--password", start.password, "Password of the match to host or join");
  app.add_option("--relay-port", start.relayPort, "Local UDP port of a host behind the relay (default 9000)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--max-players", start.maxPlayers, "Players a host admits")
      ->check(CLI::Range(1, quellan::PlayRules::kMaxPlayers));
  app.add_flag("--host-player", o.hostPlayer, "A headless host plays a character of its own too");
  app.add_option("--timeout", start.timeoutSeconds, "Seconds without an answer before a connection is lost")
      ->check(CLI::Range(1.0f, 600.0f));
  app.add_option("--retries", start.retries, "Further match-list requests of --join-match")
      ->capture_default_str()
      ->check(CLI::Range(0, 100));
  app.add_option("--retry-delay", start.retryDelay,
                 "Seconds before the first retry of --join-match; each later one waits twice as long")
      ->capture_default_str()
      ->check(CLI::Range(0.0f, 60.0f));
  app.add_flag("--bot", o.bot,
               "A bot plays this device's character through the same input a person's keys take");
  app.add_option("--bot-seed", o.botSeed, "Seed of the bot's choices: the same seed plays the same way")
      ->capture_default_str();
  app.add_option("--status-interval", o.statusInterval,
                 "Seconds between a headless host's or a bot's status lines")
      ->capture_default_str()
      ->check(CLI::Range(1.0f, 86400.0f));
}
