// quellan: the game. Runs a level for a number of frames or until quit; the developer console
// drives it from --exec, a script file or standard input.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "AppOptions.h"
#include "ContentCheck.h"
#include "GameLoop.h"
#include "game/bots/BotBrain.h"
#include "game/core/CommandLineStart.h"
#include "platform/console/DevConsole.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
#include "platform/input/InputScript.h"
#include "platform/render/Presentation.h"
#include "platform/scene/SceneObject.h"

namespace {

// Before the presentation's input, so an event due this frame is read this frame.
bool AddInputScript(platform::World& world, const std::string& file) {
  std::vector<platform::InputScript::Event> events;
  std::string error;
  if (!platform::InputScript::LoadFile(file, events, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  world.AddService<platform::InputScript>(world, std::move(events));
  return true;
}

// The bot lives across the menu and the game level; it plays whatever character this device gets.
void AddBot(platform::World& world, const AppOptions& options) {
  platform::SceneObject& object = world.CreateObject("Bot");
  object.KeepAcrossLevels();
  quellan::BotBrain& brain = object.Add<quellan::BotBrain>();
  brain.Seed = options.botSeed;
  brain.StatusInterval = options.statusInterval;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quellan: a multiplayer zombie-survival game"};
  AppOptions options;
  AddAppOptions(app, options);
  CLI11_PARSE(app, argc, argv);
  options.ApplyDefaults();
  if (const std::string problem = options.Problem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  platform::WorldOptions worldOptions;
  worldOptions.profileDirectory = options.profile;
  worldOptions.contentRoot = options.content;
  worldOptions.captureLog = false;
  worldOptions.headless = options.headless;
  platform::World world(worldOptions);
  platform::WorldScope scope(world);

  if (options.checkContent) return CheckContent(world);

  auto& console = world.AddService<platform::DevConsole>(world);
  for (const auto& line : options.exec) console.Queue(line);
  if (!options.script.empty() && !console.QueueFile(options.script)) return 1;
  if (options.readStdin) console.ReadStandardInput();
  if (!options.inputScript.empty() && !AddInputScript(world, options.inputScript)) return 1;

  platform::PresentationOptions presentation;
  presentation.headless = options.headless;
  presentation.screenshotPath = options.screenshot;
  if (!options.screenshot.empty() && options.frames > 0) presentation.screenshotFrame = options.frames;
  platform::AttachPresentation(world, presentation);

  // A start mode goes through the main menu's managers, exactly as the menu will.
  const bool starting = options.start.AnyStart();
  if (!world.Levels().LoadNow(starting ? std::string("Mainmenu") : options.level)) return 1;
  quellan::CommandLineStarter* starter = nullptr;
  if (starting && !(starter = quellan::StartFromCommandLine(world, options.start))) return 1;
  if (options.bot) AddBot(world, options);

  GameLoop::Settings loop;
  loop.frames = options.frames;
  loop.tickRate = options.tickRate;
  loop.statusInterval = options.statusInterval;
  loop.hostStatus = options.HostStatusWanted();
  return GameLoop(world, loop, starter).Run();
}
