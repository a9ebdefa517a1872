#pragma once
// The frame loop of the quellan app: steps the World at its tick (paced in real time, or without
// sleeping for a --frames run), ends on quit, on SIGINT or SIGTERM, on broken content met while
// loading and on what the command-line start reports, and stops cleanly on the way out: every
// component hears OnAppQuit (where state is saved), then the session stops, which tells clients.
#include <memory>
#include <optional>

#include "platform/scene/Ref.h"

namespace platform {
class World;
}

namespace quellan {
class CommandLineStarter;
}

class HostStatus;

class GameLoop {
 public:
  struct Settings {
    int frames = -1;  // -1: until something ends the run
    float tickRate = 60;
    float statusInterval = 60;
    bool hostStatus = false;
  };

  GameLoop(platform::World& world, const Settings& settings, quellan::CommandLineStarter* starter);
  ~GameLoop();

  // The exit status: 0 after a quit, a signal or a joined session's end; 1 after a failure.
  int Run();

 private:
  std::optional<int> Ending();
  void StopCleanly();

  platform::World& world_;
  Settings settings_;
  platform::Ref<quellan::CommandLineStarter> starter_;
  std::unique_ptr<HostStatus> status_;
};
