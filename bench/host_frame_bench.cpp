// The host's whole frame on the scene the game is built for: the "blightmoor" level with its real
// terrain carrying 5,000 trees, 200 zombies from the real template (hit-boxes, capsule, motor, hit
// finder, navigation agent and its AI controller) and 24 clients joined over ENet on 127.0.0.1
// through the game's own start calls, each walking its character so that it sends its 5 Hz
// transform updates. The host is a player too, over its own local link. The level's own spawners
// stay idle: the zombies are exactly the 200 placed here.
//   Chase: the zombies stand on a ring round the players' spawn area, 14 to 40 m out, and hunt them
//   on the AI (8 AI steps a second while a player is near).
//   NobodyNear: the same ring 100 m away; no player comes near, so the zombies wander and think at
//   their far rate.
// The players are kept alive by the host (outside the timed frame) so that the scene stays the same.
// Every peer steps 60 Hz frames with the game's fixed step, the host first and then each client in
// turn, as the app paces them. After a warm-up, it times the host's World::Step per frame and prints
// the median, 99th percentile and worst frame, the median and 99th percentile client frame, the
// processor time the host's socket thread spends beside each frame, and the bytes per second the
// host takes in from and puts out to each client. Goal: host median at most
// 2 ms on one core while chasing.
// `--frames=N` measures N frames instead of 1,800 (shorter runs under a profiler).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ai/AICharacterControllerNav.h"
#include "game/ai/EnemySpawner.h"
#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/content/LevelLoader.h"
#include "platform/content/TemplateRef.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeInfo.h"

namespace {

namespace fs = std::filesystem;
using platform::Vector3;

constexpr float kFrame = 1.0f / 60;
constexpr int kClients = 24;
constexpr int kZombies = 200;
constexpr int kTrees = 5000;
constexpr int kWarmUpFrames = 180;
constexpr int kDefaultMeasuredFrames = 1800;
constexpr const char* kLevel = "blightmoor";
constexpr const char* kZombieTemplate = "characters/zombie";
// The spawn points stand within 15 m of the centre; trees keep clear of them.
constexpr float kSpawnClearRadius = 25;
constexpr size_t kUdpIpHeader = 28;  // IPv4 + UDP, per datagram
// Where the zombies' ring is centred, by scene: round the players, or an open stretch 100 m off.
enum class Layout { Chase, NobodyNear };
const Vector3 kFarRingCentre(80, 0, 70);
constexpr uint8_t kPlayerHealth = 255;

// Walks the peer's own character round a circle, as a player holding a key and turning the mouse.
class ScriptedPlayerWalk : public platform::Component {
  QUELLAN_COMPONENT(ScriptedPlayerWalk, platform::Component)
  static void Describe(platform::TypeInfo<ScriptedPlayerWalk>&) {}

  float phase = 0;

  void OnFrame() override {
    auto* character = Object().Get<quellan::CharacterSystem>();
    if (!character) return;
    const float angle = phase + 0.6f * platform::Clock::Now();
    character->MoveTo(Vector3(-std::sin(angle), 0, std::cos(angle)));
  }
};
QUELLAN_REGISTER(ScriptedPlayerWalk)

// Trees spread evenly over the terrain outside the spawn area; the same list on every peer.
std::vector<platform::TreeInstance> GoalTrees(const platform::Terrain& terrain) {
  platform::Rng rng(20261224);
  std::vector<platform::TreeInstance> trees;
  const Vector3 origin = terrain.Origin();
  while (trees.size() < static_cast<size_t>(kTrees)) {
    platform::TreeInstance tree;
    tree.Position = Vector3(rng.Range(0.01f, 0.99f), 0, rng.Range(0.01f, 0.99f));
    tree.HeightScale = rng.Range(0.8f, 1.2f);
    tree.WidthScale = rng.Range(0.8f, 1.2f);
    const float x = origin.x + tree.Position.x * terrain.Size.x;
    const float z = origin.z + tree.Position.z * terrain.Size.z;
    if (x * x + z * z < kSpawnClearRadius * kSpawnClearRadius) continue;
    trees.push_back(tree);
  }
  return trees;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Milliseconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Out of line, so that a profile can pick the host's frames out by their caller.
[[gnu::noinline]] std::chrono::steady_clock::duration StepHostFrame(platform::World& host) {
  const auto start = std::chrono::steady_clock::now();
  host.Step(kFrame);
  return std::chrono::steady_clock::now() - start;
}

// The host and its clients, each a World of the real game on the repository's content, started from
// the main menu's session manager.
class GoalScene {
 public:
  explicit GoalScene(Layout layout)
      : layout_(layout),
        root_(fs::temp_directory_path() / ("quellan_host_frame_bench_" + std::to_string(::getpid()))) {
    for (int i = 0; i <= kClients; ++i) worlds_.push_back(MakePeer(i));
    StepAll();  // the menu's managers run once, as in the app before any start
  }
  ~GoalScene() {
    while (!worlds_.empty()) worlds_.pop_back();  // clients first, then the host
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  GoalScene(const GoalScene&) = delete;
  GoalScene& operator=(const GoalScene&) = delete;

  platform::World& Host() { return *worlds_[0]; }
  std::vector<platform::World*> Clients() {
    std::vector<platform::World*> clients;
    for (size_t i = 1; i < worlds_.size(); ++i) clients.push_back(worlds_[i].get());
    return clients;
  }
  platform::net::EnetTransport& HostEnet() const { return *hostEnet_; }

  // Hosts the level, joins every client and waits for every character; empty, or what went wrong.
  std::string Start() {
    {
      platform::WorldScope scope(Host());
      quellan::GameNetwork& network = Network(Host());
      network.OnlineLevel = kLevel;
      platform::net::EnetOptions options;
      options.serviceThread = Network(Host()).ServiceThread;  // as the game runs it, like the clients
      auto listener = platform::net::EnetTransport::Listen(0, kClients, options);
      if (!listener) return "cannot open the host's socket";
      hostEnet_ = listener.get();
      const uint16_t port = listener->BoundPort();
      if (!network.StartHostOn(std::move(listener), kClients + 1)) return "the host did not start";
      platform::net::NetworkSession::Of(Host()).RegisterSpawnable(kZombieTemplate);
      for (platform::World* client : Clients()) {
        platform::WorldScope clientScope(*client);
        if (!Network(*client).StartClient("127.0.0.1", port)) return "a client did not start";
        platform::net::NetworkSession::Of(*client).RegisterSpawnable(kZombieTemplate);
      }
    }
    std::vector<bool> planted(worlds_.size(), false);
    for (int frame = 0; frame < 3000 && !EveryoneHasACharacter(); ++frame) {
      StepAll();
      for (size_t i = 0; i < worlds_.size(); ++i)
        if (!planted[i]) planted[i] = PlantTrees(*worlds_[i]);
    }
    if (!EveryoneHasACharacter()) return "not every peer got its character";
    for (auto& world : worlds_)
      if (const auto* terrain = world->FindFirst<platform::Terrain>();
          !terrain || terrain->TreeInstances().size() != static_cast<size_t>(kTrees))
        return "a peer's terrain does not carry the goal scene's trees";
    for (size_t i = 0; i < worlds_.size(); ++i) {
      platform::WorldScope scope(*worlds_[i]);
      OwnCharacter(*worlds_[i])->Add<ScriptedPlayerWalk>().phase = static_cast<float>(i);
    }
    if (!SpawnZombies()) return "the zombies were not spawned";
    const size_t everyone = static_cast<size_t>(kClients + 1 + kZombies);
    for (int frame = 0; frame < 600 && Characters(*worlds_.back()).size() < everyone; ++frame) StepAll();
    if (Characters(*worlds_.back()).size() < everyone) return "a client does not show every character";
    return {};
  }

  void StepAll() {
    for (auto& world : worlds_) world->Step(kFrame);
  }

  // Live objects carrying a CharacterSystem.
  static std::vector<platform::SceneObject*> Characters(platform::World& peer) {
    std::vector<platform::SceneObject*> found;
    for (quellan::CharacterSystem* character : peer.FindAll<quellan::CharacterSystem>())
      if (!character->IsDestroying()) found.push_back(&character->Object());
    return found;
  }
  std::vector<quellan::CharacterSystem*> Zombies() {
    std::vector<quellan::CharacterSystem*> found;
    for (platform::SceneObject* zombie : zombies_)
      if (auto* character = zombie->Get<quellan::CharacterSystem>()) found.push_back(character);
    return found;
  }
  // Every player's character on the host gets its health back before zombies could kill it.
  void KeepPlayersAlive() {
    platform::WorldScope scope(Host());
    for (platform::SceneObject* object : Characters(Host())) {
      if (object->Get<quellan::AIControllerBase>()) continue;
      auto* body = object->Get<quellan::CharacterSystem>();
      body->HPmax = kPlayerHealth;
      if (body->HP.Get() < kPlayerHealth / 2) body->HP = kPlayerHealth;
    }
  }
  // Zombies with a target, and every AI-driven character, on the host.
  int Hunting() {
    int count = 0;
    for (const quellan::AIControllerBase* brain : Host().FindAll<quellan::AIControllerBase>())
      count += brain->ObjectTarget ? 1 : 0;
    return count;
  }
  int AICharacters() { return static_cast<int>(Host().FindAll<quellan::AIControllerBase>().size()); }
  // The host's copies of the clients' characters.
  std::vector<quellan::CharacterSystem*> RemotePlayersOnHost() {
    std::vector<quellan::CharacterSystem*> found;
    for (platform::SceneObject* object : Characters(Host())) {
      auto* identity = object->Get<platform::net::NetIdentity>();
      auto* character = object->Get<quellan::CharacterSystem>();
      if (identity && !identity->IsLocalPlayer() && character->NetID.Get() != -1) found.push_back(character);
    }
    return found;
  }

 private:
  std::unique_ptr<platform::World> MakePeer(int index) {
    platform::WorldOptions options;
    options.logPrefix = index == 0 ? "host" : "client " + std::to_string(index);
    options.profileDirectory = root_ / options.logPrefix;
    options.randomSeed = static_cast<uint32_t>(index + 1);
    options.captureLog = false;
    fs::create_directories(options.profileDirectory);
    auto world = std::make_unique<platform::World>(options);
    platform::WorldScope scope(*world);
    world->Levels().LoadNow("Mainmenu");
    return world;
  }

  static quellan::GameNetwork& Network(platform::World& peer) {
    return *quellan::Quellan::Of(peer).gameNetwork;
  }

  // Once the peer shows the level: its terrain's trees become the goal scene's and its spawners
  // stay idle. False until then.
  static bool PlantTrees(platform::World& peer) {
    platform::WorldScope scope(peer);
    if (peer.Levels().ActiveLevel() != kLevel) return false;
    auto* terrain = peer.FindFirst<platform::Terrain>();
    if (!terrain) return false;
    terrain->SetTreeInstances(GoalTrees(*terrain));
    // The mesh the level baked as it loaded is baked again with these trees, as if they came with it.
    if (platform::NavigationMesh* nav = platform::NavigationMesh::Find(peer)) nav->Bake();
    for (quellan::EnemySpawner* spawner : peer.FindAll<quellan::EnemySpawner>()) spawner->MaxObject = 0;
    return true;
  }

  // On a ring round the spawn area, partly among the trees, standing on the ground.
  bool SpawnZombies() {
    platform::WorldScope scope(Host());
    auto* terrain = Host().FindFirst<platform::Terrain>();
    if (!terrain) return false;
    const platform::TemplateRef zombie(kZombieTemplate);
    for (int i = 0; i < kZombies; ++i) {
      const float angle = 2.39996f * static_cast<float>(i);  // the golden angle spreads them evenly
      const float distance = 14 + 26 * std::sqrt((static_cast<float>(i) + 0.5f) / kZombies);
      const Vector3 centre = layout_ == Layout::Chase ? Vector3::Zero() : kFarRingCentre;
      Vector3 position = centre + Vector3(std::cos(angle) * distance, 0, std::sin(angle) * distance);
      position.y = terrain->SampleHeight(position) + 0.05f;
      platform::SceneObject* copy =
          Network(Host()).RequestSpawnObject(zombie, position, platform::Quaternion::Identity());
      if (!copy) return false;
      zombies_.push_back(copy);
    }
    return true;
  }

  static platform::SceneObject* OwnCharacter(platform::World& peer) {
    for (platform::SceneObject* character : Characters(peer))
      if (auto* identity = character->Get<platform::net::NetIdentity>();
          identity && identity->IsLocalPlayer())
        return character;
    return nullptr;
  }
  bool EveryoneHasACharacter() {
    for (auto& world : worlds_)
      if (!OwnCharacter(*world)) return false;
    return Characters(Host()).size() == worlds_.size();
  }

  Layout layout_;
  fs::path root_;
  std::vector<std::unique_ptr<platform::World>> worlds_;  // the host first
  platform::net::EnetTransport* hostEnet_ = nullptr;
  std::vector<platform::SceneObject*> zombies_;
};

void BM_HostFrameOnTheGoalScene(benchmark::State& state, Layout layout) {
  const int frames = static_cast<int>(state.range(0));
  platform::Log::SetConsoleEnabled(false);
  GoalScene scene(layout);
  if (const std::string error = scene.Start(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < kWarmUpFrames; ++i) {
    scene.StepAll();
    scene.KeepPlayersAlive();
  }

  using Clock = std::chrono::steady_clock;
  platform::World& host = scene.Host();
  const std::vector<platform::World*> clients = scene.Clients();
  const std::vector<quellan::CharacterSystem*> players = scene.RemotePlayersOnHost();
  std::vector<Vector3> lastPose;
  for (const quellan::CharacterSystem* player : players) lastPose.push_back(player->positionSync.Get());
  std::vector<double> hostMs, clientMs;
  hostMs.reserve(static_cast<size_t>(frames));
  clientMs.reserve(static_cast<size_t>(frames) * clients.size());
  double playerUpdates = 0;
  auto& enet = scene.HostEnet();
  const double serviceBefore = enet.ServiceThreadSeconds();
  const uint64_t inBefore = enet.BytesReceived(), outBefore = enet.BytesSent();
  const uint64_t datagramsInBefore = enet.PacketsReceived(), datagramsOutBefore = enet.PacketsSent();
  for (auto _ : state) {
    double hostSeconds = 0;
    for (int frame = 0; frame < frames; ++frame) {
      const auto hostFrame = StepHostFrame(host);
      hostMs.push_back(Milliseconds(hostFrame));
      hostSeconds += std::chrono::duration<double>(hostFrame).count();
      for (platform::World* client : clients) {
        const auto clientStart = Clock::now();
        client->Step(kFrame);
        clientMs.push_back(Milliseconds(Clock::now() - clientStart));
      }
      scene.KeepPlayersAlive();
      for (size_t i = 0; i < players.size(); ++i)
        if (players[i]->positionSync.Get() != lastPose[i]) {
          lastPose[i] = players[i]->positionSync.Get();
          ++playerUpdates;
        }
    }
    state.SetIterationTime(hostSeconds / frames);  // the reported time is the mean host frame
  }
  const double seconds = static_cast<double>(frames) * kFrame;
  const double perClient = seconds * kClients;
  const double in = static_cast<double>(enet.BytesReceived() - inBefore);
  const double out = static_cast<double>(enet.BytesSent() - outBefore);
  const double datagramsIn = static_cast<double>(enet.PacketsReceived() - datagramsInBefore);
  const double datagramsOut = static_cast<double>(enet.PacketsSent() - datagramsOutBefore);
  const double serviceMs = (enet.ServiceThreadSeconds() - serviceBefore) * 1000 / frames;
  // The agent walks a hunting zombie; its motor only probes the ground under it.
  double zombieSpeed = 0;
  int zombiesGrounded = 0;
  const std::vector<quellan::CharacterSystem*> zombies = scene.Zombies();
  for (quellan::CharacterSystem* zombie : zombies) {
    if (const auto* agent = zombie->Get<platform::NavigationAgent>())
      zombieSpeed += agent->Velocity().Magnitude() / static_cast<double>(zombies.size());
    if (const quellan::CharacterMotor* motor = zombie->Motor.Get())
      zombiesGrounded += motor->IsGrounded() ? 1 : 0;
  }
  const auto* terrain = host.FindFirst<platform::Terrain>();

  double hostMean = 0;
  for (double ms : hostMs) hostMean += ms / static_cast<double>(hostMs.size());
  state.counters["host_ms_median"] = Percentile(hostMs, 0.5);
  state.counters["host_ms_p99"] = Percentile(hostMs, 0.99);
  state.counters["host_ms_max"] = Percentile(hostMs, 1);
  state.counters["host_ms_mean"] = hostMean;
  state.counters["host_socket_thread_ms"] = serviceMs;  // per frame, beside the frame
  state.counters["client_ms_median"] = Percentile(clientMs, 0.5);
  state.counters["client_ms_p99"] = Percentile(clientMs, 0.99);
  state.counters["in_Bps_per_client"] = in / perClient;  // ENet's bytes, its headers included
  state.counters["out_Bps_per_client"] = out / perClient;
  state.counters["in_udp_ip_Bps_per_client"] = (in + datagramsIn * kUdpIpHeader) / perClient;
  state.counters["out_udp_ip_Bps_per_client"] = (out + datagramsOut * kUdpIpHeader) / perClient;
  state.counters["player_updates_Hz"] = playerUpdates / (seconds * static_cast<double>(players.size()));
  state.counters["zombie_mean_speed"] = zombieSpeed;
  state.counters["zombies_grounded"] = zombiesGrounded;
  state.counters["zombies_hunting"] = scene.Hunting();
  state.counters["ai_characters"] = scene.AICharacters();
  state.counters["trees"] = terrain ? static_cast<double>(terrain->TreeInstances().size()) : 0;
  state.counters["characters_on_client"] = static_cast<double>(GoalScene::Characters(*clients.back()).size());
  state.counters["frames"] = frames;
}

// Takes `--frames=N` out of the arguments; what is left goes to the benchmark library.
int MeasuredFrames(int& argc, char** argv) {
  int frames = kDefaultMeasuredFrames;
  constexpr std::string_view kFlag = "--frames=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.starts_with(kFlag))
      frames = std::max(1, platform::ParseInt32(argument.substr(kFlag.size())).value_or(frames));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = MeasuredFrames(argc, argv);
  for (const auto& [name, layout] : {std::pair{"BM_HostFrameOnTheGoalScene/Chase", Layout::Chase},
                                     std::pair{"BM_HostFrameOnTheGoalScene/NobodyNear", Layout::NobodyNear}})
    benchmark::RegisterBenchmark(name, BM_HostFrameOnTheGoalScene, layout)
        ->Arg(frames)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
