// AI figures on the real "blightmoor" with the real templates: 200 zombies of the horde template
// walking the navigation mesh among the terrain's trees, 24 players (the host's own and 23 clients
// over the local link) walking slow circles. Each frame is 0.02 s, one physics step, as the game
// runs; the host's frame (input, network dispatch, physics with the motors, AI, agents, the
// network flush) and one client's frame are timed apart. Printed: median and p99 of each, in ms.
//   Chase: the players stand among the zombies, every zombie hunts one (8 AI steps a second).
//   Far: the players stay at the spawn points, 100 m off; the zombies wander (2 steps a second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/ai/AICharacterControllerNav.h"
#include "game/ai/EnemySpawner.h"
#include "game/characters/CharacterSystem.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/content/TemplateRef.h"
#include "platform/core/Log.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Rng.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;

constexpr int kClients = 23;  // and the host's own player: 24
constexpr int kZombies = 200;
constexpr float kFrame = 0.02f;
// An open stretch of the terrain that no spawner of the level reaches.
const Vector3 kHorde(80, 0, 70);

Vector3 Ground(float x, float z) {
  platform::RaycastHit hit;
  if (platform::Physics::RayCast({x, 60, z}, Vector3::Down(), hit, 120, 1u << 8,
                                 platform::QueryTriggers::Ignore))
    return hit.point;
  return {x, 0, z};
}

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<size_t>(p * static_cast<double>(samples.size() - 1))];
}

struct Scene {
  explicit Scene(bool chase) {
    peers.HostOverLink("blightmoor", kClients + 1);
    for (size_t i = 0; i < kClients; ++i) peers.JoinOverLink(i);
    if (!peers.StepUntil([&] { return peers.EveryoneHasACharacter(); }, 2000)) std::abort();
    platform::World& host = peers.Host();
    platform::WorldScope scope(host);
    platform::Rng rng(5);
    for (platform::World* peer : peers.Peers()) {
      platform::SceneObject* own = GamePeers::OwnCharacter(*peer);
      players.push_back(own->Get<platform::net::NetIdentity>()->GetNetId());
    }
    for (size_t i = 0; i < players.size(); ++i) {
      quellan::CharacterSystem* body = OnHost(players[i]);
      body->HPmax = 255;
      if (chase) {
        const float angle = static_cast<float>(i) * 0.26f;
        body->CmdOnSpawned(Ground(kHorde.x + 12 * std::cos(angle), kHorde.z + 12 * std::sin(angle)) +
                           Vector3(0, 0.3f, 0));
      }
    }
    // Exactly the 200 below: the level's own spawners stay idle.
    for (quellan::EnemySpawner* spawner : host.FindAll<quellan::EnemySpawner>()) spawner->MaxObject = 0;
    quellan::GameNetwork& network = GamePeers::Network(host);
    for (int i = 0; i < kZombies; ++i) {
      const Vector3 at = Ground(kHorde.x + rng.Range(-25.0f, 25.0f), kHorde.z + rng.Range(-25.0f, 25.0f));
      network.RequestSpawnObject(platform::TemplateRef("characters/zombie"), at,
                                 platform::Quaternion::Identity());
    }
    for (int i = 0; i < 100; ++i) Frame(i, nullptr, nullptr);  // every zombie on every peer, settled
  }

  quellan::CharacterSystem* OnHost(platform::net::NetId id) {
    platform::net::NetIdentity* identity = platform::net::NetworkSession::Of(peers.Host()).Find(id);
    return identity ? identity->Get<quellan::CharacterSystem>() : nullptr;
  }

  // One game frame of every peer; the host's and the first client's step times in ms when asked.
  void Frame(int frame, double* hostMs, double* clientMs) {
    std::vector<platform::World*> all = peers.Peers();
    for (size_t i = 0; i < all.size(); ++i) {
      platform::WorldScope scope(*all[i]);
      if (platform::SceneObject* own = GamePeers::OwnCharacter(*all[i])) {
        const float angle = static_cast<float>(frame) * 0.01f + static_cast<float>(i);
        own->Get<quellan::CharacterSystem>()->MoveTo({std::cos(angle), 0, std::sin(angle)});
      }
      const auto start = std::chrono::steady_clock::now();
      all[i]->Step(kFrame);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (i == 0 && hostMs) *hostMs = ms;
      if (i == 1 && clientMs) *clientMs = ms;
    }
    // The players are kept alive so that the scene stays the same for the whole run.
    platform::WorldScope scope(peers.Host());
    for (platform::net::NetId id : players)
      if (quellan::CharacterSystem* body = OnHost(id); body && body->HP.Get() < 100) body->HP = 255;
  }

  int Hunting() {
    int count = 0;
    for (auto* brain : peers.Host().FindAll<quellan::AICharacterControllerNav>())
      count += brain->ObjectTarget ? 1 : 0;
    return count;
  }

  GamePeers peers{kClients};
  std::vector<platform::net::NetId> players;
};

void Run(benchmark::State& state, bool chase) {
  Scene scene(chase);
  std::vector<double> host, client;
  int frame = 100;
  for (auto _ : state) {
    double hostMs = 0, clientMs = 0;
    scene.Frame(frame++, &hostMs, &clientMs);
    host.push_back(hostMs);
    client.push_back(clientMs);
    state.SetIterationTime(hostMs / 1000);
  }
  state.counters["host_median_ms"] = Percentile(host, 0.5);
  state.counters["host_p99_ms"] = Percentile(host, 0.99);
  state.counters["client_median_ms"] = Percentile(client, 0.5);
  state.counters["client_p99_ms"] = Percentile(client, 0.99);
  state.counters["zombies_hunting"] = scene.Hunting();
  state.counters["zombies"] =
      static_cast<double>(scene.peers.Host().FindAll<quellan::AICharacterControllerNav>().size());
}

void BM_200ZombiesChase24Players(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_200ZombiesChase24Players)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);

void BM_200ZombiesNobodyNear(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_200ZombiesNobodyNear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
