// Characters across a host and one client over the in-process link.
//  - A client showing many remote characters: one client frame (network dispatch plus every
//    character's interpolation) while the host moves 200 host-driven characters each frame.
//    Goal: at most 0.5 ms per client frame on one core.
//  - The host's whole frame (one fixed step) with 200 host-driven characters walking on their
//    motors: character rules, motors, capsule moves and the network flush to the client.
//    Goal: at most 2 ms on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "platform/core/World.h"
#include "platform/net/LocalTransport.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/SceneObject.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  // An ofstream does not create missing directories, so they come first. The stream is a
  // temporary: it closes at the end of the statement, and the file is complete before a world
  // opens it.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Both worlds live in this process and advance only when World::Step is called on them, so a
// benchmark can time one side's frame and leave the other side's out.
struct Peers {
  Peers(int characters, const char* templateName) : link(platform::net::LocalLink::Create()) {
    // The process id keeps two runs at the same time from writing into, or deleting, each other's
    // files.
    root = fs::temp_directory_path() / ("quellan_character_bench_" + std::to_string(::getpid()));
    // The box is 1 high and centred at y -0.5, so its top lies at y 0, the height the walkers are
    // spawned at. It reaches from -80 to 120 in x and z, well past the spawn grid.
    WriteFile(root / "content/levels/arena.json", R"({"settings": {}, "objects": [{"name": "Ground",
      "transform": {"position": [20, -0.5, 20]}, "components": [{"type": "BoxCollider", "Size": [200, 1, 200]}]}]})");
    WriteFile(root / "content/levels/lobby.json", R"({"settings": {}, "objects": [{"name": "Lobby"}]})");
    WriteFile(root / "content/templates/bench/walker.json", R"({"name": "Walker", "components": [
      {"type": "NetIdentity"}, {"type": "HumanCharacter", "isSeeAround": true}],
      "children": [{"name": "Model"}]})");
    // The motor listed here is what MoveWalkers looks for when it chooses between steering a
    // character and shifting its transform.
    WriteFile(root / "content/templates/bench/mover.json", R"({"name": "Mover", "components": [
      {"type": "NetIdentity"}, {"type": "HumanCharacter", "isSeeAround": true, "isServerControl": true},
      {"type": "CharacterController", "Height": 1.8, "Radius": 0.35, "Center": [0, 0.9, 0]},
      {"type": "CharacterMotor"}], "children": [{"name": "Model"}]})");
    host = MakeWorld("host");
    client = MakeWorld("client");
    {
      // Each peer is started inside its own scope, and the host's scope ends before the client's
      // begins. The host listens before the client connects.
      platform::WorldScope scope(*host);
      Controller(*host).StartHostOn(link->Listen(4), 4);
    }
    {
      platform::WorldScope scope(*client);
      Controller(*client).StartClientOn(link->Connect());
    }
    // Waits at most 200 steps, 4 simulated seconds, for the client's level. No walkers exist yet,
    // so MoveWalkers only advances the angle here.
    for (int i = 0; i < 200 && !Controller(*client).ClientLevelLoaded(); ++i) Step();
    platform::WorldScope scope(*host);
    for (int i = 0; i < characters; ++i) {
      // Rows of 20, spaced 2 apart. The row is an integer division made before the cast: i = 45
      // gives column 5 and row 2, so x = 10 and z = 4.
      platform::SceneObject* walker = Controller(*host).SpawnTemplate(
          templateName, platform::Vector3(static_cast<float>(i % 20) * 2, 0, static_cast<float>(i / 20) * 2),
          platform::Quaternion::Identity());
      // A failed spawn is left out, so the list can be shorter than asked and holds no null for
      // the loops over it.
      if (walker) walkers.push_back(walker);
    }
    // One simulated second for the spawns to reach the client and for the movement to get going
    // before anything is timed.
    for (int i = 0; i < 50; ++i) Step();
  }
  ~Peers() {
    // Both worlds go before the directory, because their content and profile folders lie inside
    // it. The error_code overload keeps a failed removal from throwing out of the destructor.
    client.reset();
    host.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::unique_ptr<platform::World> MakeWorld(const std::string& prefix) {
    platform::WorldOptions options;
    options.logPrefix = prefix;
    options.contentRoot = root / "content";
    options.profileDirectory = root / prefix;
    options.randomSeed = 1;
    options.captureLog = false;
    fs::create_directories(options.profileDirectory);
    auto world = std::make_unique<platform::World>(options);
    platform::WorldScope scope(*world);
    auto& controller = world->CreateObject("Network").Add<platform::net::SessionController>();
    controller.OnlineLevel = "arena";
    controller.OfflineLevel = "lobby";
    controller.AutoCreatePlayer = false;
    // Both templates are registered on both peers, so the same setup serves either benchmark.
    controller.SpawnableTemplates.emplace_back("bench/walker");
    controller.SpawnableTemplates.emplace_back("bench/mover");
    return world;
  }
  // The lookup is dereferenced unchecked: the world must come from MakeWorld, which gives the
  // object this name.
  static platform::net::SessionController& Controller(platform::World& world) {
    return *world.FindByName("Network", true)->Get<platform::net::SessionController>();
  }
  void MoveWalkers() {
    platform::WorldScope scope(*host);
    for (platform::SceneObject* walker : walkers) {
      // Sine and cosine of one angle make a direction of length 1, so walkers turn without
      // changing their input strength. At turn 0 it points along +z.
      if (auto* motor = walker->Get<quellan::CharacterMotor>())
        motor->inputMoveDirection = platform::Vector3(std::sin(turn), 0, std::cos(turn));
      else
        walker->Transform().Translate({0.02f, 0, 0.01f});
    }
    // Advances once per call, not per walker, so all share a heading; a full circle takes about
    // 628 calls.
    turn += 0.01f;
  }
  void Step() {
    MoveWalkers();
    host->Step(0.02f);
    client->Step(0.02f);
  }

  fs::path root;
  std::shared_ptr<platform::net::LocalLink> link;
  std::unique_ptr<platform::World> host;
  std::unique_ptr<platform::World> client;
  // Not owned: the objects belong to the host's world, and the pointers are dead once it is reset.
  std::vector<platform::SceneObject*> walkers;
  float turn = 0;
};

void BM_ClientFrameWithRemoteCharacters(benchmark::State& state) {
  Peers peers(static_cast<int>(state.range(0)), "bench/walker");
  // Counted on the client rather than taken from the argument, so characters that never arrived
  // show up in the counter.
  const size_t shown = peers.client->FindAll<quellan::CharacterSystem>().size();
  for (auto _ : state) {
    state.PauseTiming();
    peers.MoveWalkers();
    peers.host->Step(0.02f);
    state.ResumeTiming();
    peers.client->Step(0.02f);
  }
  state.counters["characters"] = static_cast<double>(shown);
}
BENCHMARK(BM_ClientFrameWithRemoteCharacters)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_HostFrameWithMotorDrivenCharacters(benchmark::State& state) {
  Peers peers(static_cast<int>(state.range(0)), "bench/mover");
  for (auto _ : state) {
    state.PauseTiming();
    peers.MoveWalkers();
    // The client steps untimed, so it keeps taking in what the host sends without adding to the
    // host's figure.
    peers.client->Step(0.02f);
    state.ResumeTiming();
    peers.host->Step(0.02f);
  }
  int grounded = 0;
  float speed = 0;
  for (platform::SceneObject* walker : peers.walkers) {
    const auto* capsule = walker->Get<platform::CharacterController>();
    grounded += capsule->IsGrounded() ? 1 : 0;
    // Dividing each speed by the count makes the sum a mean, and an empty list never reaches the
    // division. Together with the grounded count, it shows whether the timed characters really
    // walked on the ground.
    speed += capsule->Velocity().Magnitude() / static_cast<float>(peers.walkers.size());
  }
  state.counters["grounded"] = grounded;
  state.counters["mean_speed"] = speed;
  state.counters["characters"] = static_cast<double>(peers.walkers.size());
}
BENCHMARK(BM_HostFrameWithMotorDrivenCharacters)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
