// quellan: the game. Runs a level for a number of frames or until quit; the developer console
// drives it from --exec, a script file or standard input.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

#include "game/core/CommandLineStart.h"
#include "platform/console/DevConsole.h"
#include "platform/content/ContentLibrary.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
#include "platform/input/InputScript.h"
#include "platform/render/Presentation.h"

int main(int argc, char** argv) {
  CLI::App app{"Quellan: a multiplayer zombie-survival game"};
  bool headless = false;
  bool checkContent = false;
  std::string level = "blightmoor";
  std::string profile;
  std::vector<std::string> exec;
  std::string script;
  bool readStdin = false;
  int frames = -1;
  std::string screenshot;
  std::string inputScript;
  app.add_flag("--headless", headless, "Run without window or audio");
  app.add_option("--level", level, "Level to load")->capture_default_str();
  app.add_option("--profile", profile, "Profile directory (preferences and saves)");
  app.add_option("--exec", exec, "Developer console commands, separated by ';'");
  app.add_option("--script", script, "A file of developer console commands")->check(CLI::ExistingFile);
  app.add_flag("--stdin", readStdin, "Read developer console commands from standard input (headless)");
  app.add_option("--frames", frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--screenshot", screenshot, "Write a PNG after --frames frames (default 5), then exit");
  app.add_option("--input-script", inputScript, "A file of timed key and mouse events to play as input")
      ->check(CLI::ExistingFile);
  app.add_flag("--check-content", checkContent, "Validate every template and level, then exit");
  quellan::StartOptions start;
  auto* startModes = app.add_option_group("Start", "Start a game without the menus (the level is --level)");
  startModes->add_flag("--single", start.single, "Play alone");
  startModes->add_flag("--host-lan", start.hostLan, "Host a game on the local network (--port)");
  startModes->add_flag(
      "--host-online", start.hostOnline,
      "Host a match through the match-making service (--matchmaker, --match-name, --password)");
  startModes->add_option("--join", start.join, "Join the host at ADDR:PORT");
  startModes->add_option("--join-match", start.joinMatch,
                         "Join the listed match of this name (--matchmaker, --password)");
  startModes->require_option(0, 1);
  app.add_option("--port", start.port, "Port to host on (0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--matchmaker", start.matchMaker, "URL of the match-making service");
  app.add_option("--match-name", start.matchName, "Name of the match to host");
  app.add_option("--password", start.password, "Password of the match to host or join");
  app.add_option("--relay-port", start.relayPort, "Local UDP port of a host behind the relay (default 9000)")
      ->check(CLI::Range(0, 65535));
  CLI11_PARSE(app, argc, argv);

  platform::WorldOptions options;
  options.profileDirectory = profile;
  options.captureLog = false;
  options.headless = headless;
  platform::World world(options);
  platform::WorldScope scope(world);

  if (checkContent) {
    auto errors = world.Content().CheckAll();
    for (const auto& error : errors) std::fprintf(stderr, "%s\n", error.ToString().c_str());
    std::fprintf(stderr, "content check: %zu problem(s)\n", errors.size());
    return errors.empty() ? 0 : 1;
  }

  auto& console = world.AddService<platform::DevConsole>(world);
  for (const auto& line : exec) console.Queue(line);
  if (!script.empty() && !console.QueueFile(script)) return 1;
  if (readStdin) console.ReadStandardInput();

  // Before the presentation's input, so an event due this frame is read this frame.
  if (!inputScript.empty()) {
    std::vector<platform::InputScript::Event> events;
    std::string error;
    if (!platform::InputScript::LoadFile(inputScript, events, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    world.AddService<platform::InputScript>(world, std::move(events));
  }

  platform::PresentationOptions presentation;
  presentation.headless = headless;
  presentation.screenshotPath = screenshot;
  if (!screenshot.empty() && frames > 0) presentation.screenshotFrame = frames;
  platform::AttachPresentation(world, presentation);

  // A start mode goes through the main menu's managers, exactly as the menu will.
  const bool starting = start.AnyStart();
  if (starting) start.level = level;
  if (!world.Levels().LoadNow(starting ? std::string("Mainmenu") : level)) return 1;
  if (starting && !quellan::StartFromCommandLine(world, start)) return 1;

  using SteadyClock = std::chrono::steady_clock;
  auto last = SteadyClock::now();
  constexpr auto kFrame = std::chrono::microseconds(16667);
  for (int frame = 0; (frames < 0 || frame < frames) && !world.QuitRequested(); ++frame) {
    auto now = SteadyClock::now();
    float seconds = std::chrono::duration<float>(now - last).count();
    last = now;
    // A headless run with a frame budget steps at the nominal rate so runs are repeatable.
    if (frames >= 0) seconds = 1.0f / 60.0f;
    world.Step(seconds);
    if (frames < 0) std::this_thread::sleep_until(now + kFrame);
  }
  return 0;
}
