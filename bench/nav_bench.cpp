// Navigation figures: baking a forest terrain, and 200 agents walking it every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"

namespace {
using namespace platform;

constexpr float kSize = 256;

WorldOptions QuietOptions() {
  WorldOptions options;
  options.captureLog = false;
  options.randomSeed = 1;
  return options;
}

// A 256 m x 256 m rolling terrain with 2,000 trees that agents must walk around.
struct Forest {
  Forest() : world(QuietOptions()), scope(world) {
    auto& ground = world.CreateObject("Terrain");
    ground.Transform().SetPosition({-kSize / 2, 0, -kSize / 2});
    terrain = &ground.Add<Terrain>();
    terrain->Size = {kSize, 10, kSize};
    terrain->GenerateHeights(257, [](float u, float v) {
      return 0.5f + 0.2f * std::sin(u * 9) * std::cos(v * 7) + 0.05f * std::sin(u * 23 + v * 17);
    });
    TreePrototype trunk;
    trunk.Radius = 0.4f;
    trunk.NavigationObstacle = true;
    terrain->TreePrototypes = {trunk};
    Rng rng(11);
    std::vector<TreeInstance> trees;
    for (int i = 0; i < 2000; ++i)
      trees.push_back({{rng.Range(0.02f, 0.98f), 0, rng.Range(0.02f, 0.98f)}, 0, 1, 1});
    terrain->SetTreeInstances(trees);
    ground.Add<TerrainCollider>();
  }
  World world;
  WorldScope scope;
  Terrain* terrain = nullptr;
};

void BM_BakeForest256m(benchmark::State& state) {
  Forest forest;
  NavigationMesh& nav = NavigationMesh::Of(forest.world);
  for (auto _ : state) nav.Bake(NavigationSettings{});
  state.counters["tiles"] = nav.TileCount();
  state.counters["polygons"] = nav.PolygonCount();
}
BENCHMARK(BM_BakeForest256m)->Unit(benchmark::kMillisecond)->Iterations(3);

// Time per frame (the Time column) of 200 agents steering, each given a new goal when it arrives.
void BM_200AgentsPerFrame(benchmark::State& state) {
  Forest forest;
  NavigationMesh::Of(forest.world).Bake(NavigationSettings{});
  Rng rng(3);
  auto randomPoint = [&] {
    Vector3 p(rng.Range(-110.0f, 110.0f), 0, rng.Range(-110.0f, 110.0f));
    p.y = forest.terrain->SampleHeight(p);
    return p;
  };
  std::vector<NavigationAgent*> agents;
  for (int i = 0; i < 200; ++i) {
    auto& zombie = forest.world.CreateObject("Zombie");
    zombie.Transform().SetPosition(randomPoint());
    auto& agent = zombie.Add<NavigationAgent>();
    agent.StoppingDistance = 1;
    agents.push_back(&agent);
  }
  forest.world.Step(0.02f);
  for (NavigationAgent* agent : agents) agent->SetDestination(randomPoint());
  int frame = 0;
  for (auto _ : state) {
    // The AI thinks about 8 times a second: a few agents get a new goal each frame.
    NavigationAgent* thinker = agents[frame % agents.size()];
    if (thinker->RemainingDistance() < 1.5f) thinker->SetDestination(randomPoint());
    forest.world.Step(0.02f);
    ++frame;
  }
  state.SetLabel("200 agents, one frame");
}
BENCHMARK(BM_200AgentsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
