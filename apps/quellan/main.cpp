// quellan: the game. Runs a level for a number of frames or until quit; the developer console
// drives it from --exec, a script file or standard input.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/console/DevConsole.h"
#include "platform/content/ContentLibrary.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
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
  app.add_flag("--headless", headless, "Run without window or audio");
  app.add_option("--level", level, "Level to load")->capture_default_str();
  app.add_option("--profile", profile, "Profile directory (preferences and saves)");
  app.add_option("--exec", exec, "Developer console commands, separated by ';'");
  app.add_option("--script", script, "A file of developer console commands")->check(CLI::ExistingFile);
  app.add_flag("--stdin", readStdin, "Read developer console commands from standard input (headless)");
  app.add_option("--frames", frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--screenshot", screenshot, "Write a PNG after --frames frames (default 5), then exit");
  app.add_flag("--check-content", checkContent, "Validate every template and level, then exit");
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

  platform::PresentationOptions presentation;
  presentation.headless = headless;
  presentation.screenshotPath = screenshot;
  if (!screenshot.empty() && frames > 0) presentation.screenshotFrame = frames;
  platform::AttachPresentation(world, presentation);

  if (!world.Levels().LoadNow(level)) return 1;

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
