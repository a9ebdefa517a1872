// A client showing many remote characters: one client frame (network dispatch plus every
// character's interpolation) while the host moves 200 host-driven characters each frame.
// Goal: at most 0.5 ms per client frame on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "platform/core/World.h"
#include "platform/net/LocalTransport.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

struct Peers {
  explicit Peers(int characters) : link(platform::net::LocalLink::Create()) {
    root = fs::temp_directory_path() / ("quellan_character_bench_" + std::to_string(::getpid()));
    WriteFile(root / "content/levels/arena.json", R"({"settings": {}, "objects": [{"name": "Ground"}]})");
    WriteFile(root / "content/levels/lobby.json", R"({"settings": {}, "objects": [{"name": "Lobby"}]})");
    WriteFile(root / "content/templates/bench/walker.json", R"({"name": "Walker", "components": [
      {"type": "NetIdentity"}, {"type": "HumanCharacter", "isSeeAround": true}],
      "children": [{"name": "Model"}]})");
    host = MakeWorld("host");
    client = MakeWorld("client");
    {
      platform::WorldScope scope(*host);
      Controller(*host).StartHostOn(link->Listen(4), 4);
    }
    {
      platform::WorldScope scope(*client);
      Controller(*client).StartClientOn(link->Connect());
    }
    for (int i = 0; i < 200 && !Controller(*client).ClientLevelLoaded(); ++i) Step();
    platform::WorldScope scope(*host);
    for (int i = 0; i < characters; ++i) {
      platform::SceneObject* walker = Controller(*host).SpawnTemplate(
          "bench/walker",
          platform::Vector3(static_cast<float>(i % 20) * 2, 0, static_cast<float>(i / 20) * 2),
          platform::Quaternion::Identity());
      if (walker) walkers.push_back(walker);
    }
    for (int i = 0; i < 50; ++i) Step();
  }
  ~Peers() {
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
    controller.SpawnableTemplates.emplace_back("bench/walker");
    return world;
  }
  static platform::net::SessionController& Controller(platform::World& world) {
    return *world.FindByName("Network", true)->Get<platform::net::SessionController>();
  }
  void MoveWalkers() {
    platform::WorldScope scope(*host);
    for (platform::SceneObject* walker : walkers) walker->Transform().Translate({0.02f, 0, 0.01f});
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
  std::vector<platform::SceneObject*> walkers;
};

void BM_ClientFrameWithRemoteCharacters(benchmark::State& state) {
  Peers peers(static_cast<int>(state.range(0)));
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

}  // namespace

BENCHMARK_MAIN();
