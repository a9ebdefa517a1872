/*
 * Drives the World frame by frame and decides when and with what status the run ends. After each
 * step, Run hands the timing to the optional HostStatus, asks Ending for an exit status, and
 * sleeps until the next frame is due unless a frame budget is set. StopCleanly runs once after the
 * loop, whichever way it ended.
 */
#include "GameLoop.h"

#include <chrono>
#include <thread>

#include "HostStatus.h"
#include "StopSignal.h"
#include "game/core/CommandLineStarter.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/scene/Component.h"

namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr float kMatchDestroyWaitSeconds = 2;
}  // namespace

GameLoop::GameLoop(platform::World& world, const Settings& settings, quellan::CommandLineStarter* starter)
    : world_(world), settings_(settings), starter_(starter) {
  if (settings.hostStatus) status_ = std::make_unique<HostStatus>(settings.statusInterval);
}

// Defined here because the unique_ptr needs the complete HostStatus, which the header only
// declares.
GameLoop::~GameLoop() = default;

int GameLoop::Run() {
  StopSignal::Install();
  const auto period = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(1.0 / settings_.tickRate));
  const auto start = SteadyClock::now();
  auto last = start;
  auto next = start;
  std::optional<int> ending;
  for (int frame = 0; settings_.frames < 0 || frame < settings_.frames; ++frame) {
    const auto now = SteadyClock::now();
    float seconds = std::chrono::duration<float>(now - last).count();
    last = now;
    // A run with a frame budget steps at the nominal rate so runs are repeatable.
    if (settings_.frames >= 0) seconds = 1.0f / settings_.tickRate;
    world_.Step(seconds);
    const auto done = SteadyClock::now();
    if (status_)
      status_->FrameDone(world_, std::chrono::duration<double>(done - now).count(),
                         std::chrono::duration<double>(done - start).count());
    ending = Ending();
    if (ending) break;
    if (settings_.frames >= 0) continue;
    next += period;
    // At 60 frames per second the period is about 16.7 ms. If the first frame takes 50 ms, the due
    // time moves from 16.7 to 50, the sleep returns at once, and the next frame is due at 66.7.
    if (next < done) next = done;  // a slow frame is not caught up in a burst
    std::this_thread::sleep_until(next);
  }
  StopCleanly();
  // A used-up frame budget leaves no ending and counts as success.
  return ending.value_or(0);
}

// The order sets the priority: a signal or a quit yields 0 even if content problems are present.
// An empty result keeps the loop running.
std::optional<int> GameLoop::Ending() {
  if (const int signal = StopSignal::Received()) {
    platform::Log::Info(platform::Cat("Stopping on signal ", signal));
    return 0;
  }
  if (world_.QuitRequested()) return 0;
  const auto& problems = world_.Content().LoadProblems();
  if (!problems.empty()) {
    platform::Log::Error("Stopping on broken content: " + problems.front().ToString());
    return 1;
  }
  // The reference is empty when no start mode was given, and then nothing here ends the run.
  if (quellan::CommandLineStarter* starter = starter_.Get()) return starter->ExitStatus();
  return std::nullopt;
}

void GameLoop::StopCleanly() {
  // Runs before the session is stopped and before the early return below, so components hear it in
  // offline games too.
  for (platform::SceneObject* object : world_.Objects())
    for (const auto& component : object->Components()) component->OnAppQuit();
  quellan::GameNetwork* network = quellan::Quellan::Of(world_).gameNetwork.Get();
  auto& session = platform::net::NetworkSession::Of(world_);
  if (!session.IsActive()) return;
  // Read before Disconnect, which gives the match up.
  const bool hostedOnline = network && network->HostedMatch() != 0;
  if (network)
    network->Disconnect();  // takes a created match off the list, then tells every client
  else
    session.Stop();
  // The request that takes the match off the list runs on the client's worker: let it finish.
  if (hostedOnline) platform::net::MatchMakerClient::Of(world_).WaitForReplies(kMatchDestroyWaitSeconds);
}
