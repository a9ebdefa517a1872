// Physics figures: rays through a forest, capsule controllers per fixed step, our controller
// against Bullet's own kinematic character controller on the same scene, and 200 zombies from the
// real template (capsule and hit-box triggers) standing on the real blightmoor level.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "support/BulletReferenceMovers.h"

namespace {
using namespace platform;

constexpr float kTerrainSize = 256;
constexpr float kStep = 0.02f;

WorldOptions QuietOptions() {
  WorldOptions options;
  options.captureLog = false;
  options.randomSeed = 1;
  return options;
}

// A 256 m hilly terrain with `trees` trees and `capsules` standing character controllers.
struct Forest {
  explicit Forest(int trees, int capsules) : world(QuietOptions()), scope(world) {
    auto& ground = world.CreateObject("Terrain");
    ground.Transform().SetPosition({-kTerrainSize / 2, 0, -kTerrainSize / 2});
    terrain = &ground.Add<Terrain>();
    terrain->Size = {kTerrainSize, 12, kTerrainSize};
    terrain->Generator = TerrainGenerator::Hills;
    terrain->GeneratorSeed = 3;
    terrain->GenerateHeights(257, [](float u, float v) {
      return 0.5f + 0.2f * std::sin(u * 9) * std::cos(v * 7) + 0.1f * std::sin(u * 23 + v * 17);
    });
    terrain->TreePrototypes = {TreePrototype{}};
    Rng rng(11);
    std::vector<TreeInstance> list;
    for (int i = 0; i < trees; ++i)
      list.push_back({{rng.Range(0.02f, 0.98f), 0, rng.Range(0.02f, 0.98f)}, 0, 1, 1});
    terrain->SetTreeInstances(list);
    ground.Add<TerrainCollider>();
    for (int i = 0; i < capsules; ++i) {
      auto& walker = world.CreateObject("Walker");
      Vector3 feet(rng.Range(-100.0f, 100.0f), 0, rng.Range(-100.0f, 100.0f));
      feet.y = terrain->SampleHeight(feet) + 0.05f;
      walker.Transform().SetPosition(feet);
      auto& controller = walker.Add<CharacterController>();
      controller.Radius = 0.3f;
      controller.Height = 1.8f;
      controller.Center = {0, 0.9f, 0};
      controllers.push_back(&controller);
    }
    world.Step(kStep);
    for (CharacterController* c : controllers) c->Move({0, -0.3f, 0});
  }
  World world;
  WorldScope scope;
  Terrain* terrain = nullptr;
  std::vector<CharacterController*> controllers;
};

// Each walker keeps to its own heading: a fixed-step walk at 5 m/s with the motor's push down.
Vector3 WalkOffset(size_t index, int frame) {
  const float angle = static_cast<float>(index) * 2.39996f + frame * 0.01f;
  const Vector3 horizontal(std::cos(angle) * 5 * kStep, 0, std::sin(angle) * 5 * kStep);
  return horizontal + Vector3(0, -0.3f, 0);
}

void BM_RayCastAll100m(benchmark::State& state) {
  Forest forest(5000, 200);
  PhysicsWorld& physics = PhysicsWorld::Of(forest.world);
  Rng rng(5);
  std::vector<Vector3> origins, directions;
  for (int i = 0; i < 4096; ++i) {
    Vector3 origin(rng.Range(-110.0f, 110.0f), 0, rng.Range(-110.0f, 110.0f));
    origin.y = forest.terrain->SampleHeight(origin) + 1.5f;
    origins.push_back(origin);
    directions.push_back(Vector3(rng.Range(-1.0f, 1.0f), rng.Range(-0.15f, 0.05f), rng.Range(-1.0f, 1.0f)));
  }
  std::vector<RaycastHit> hits;
  size_t i = 0, total = 0;
  for (auto _ : state) {
    physics.RayCastAll(origins[i & 4095], directions[i & 4095], 100, kDefaultQueryMask,
                       QueryTriggers::Collide, hits);
    total += hits.size();
    ++i;
  }
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
  state.counters["hits/ray"] = static_cast<double>(total) / static_cast<double>(std::max<size_t>(i, 1));
}
BENCHMARK(BM_RayCastAll100m);

// The ground probe a character's motor casts every frame: 1.4 m straight down from its capsule's
// centre onto the ground layer, for each of the 200 standing controllers among the trees.
void BM_GroundProbesAmongTrees(benchmark::State& state) {
  Forest forest(5000, 200);
  PhysicsWorld& physics = PhysicsWorld::Of(forest.world);
  std::vector<RaycastHit> hits;
  size_t probes = 0, grounded = 0;
  for (auto _ : state)
    for (CharacterController* c : forest.controllers) {
      physics.RayCastAll(c->WorldCenter(), Vector3::Down(), 1.4f, kDefaultQueryMask, QueryTriggers::Ignore,
                         hits);
      grounded += hits.empty() ? 0 : 1;
      ++probes;
    }
  state.counters["probes/s"] = benchmark::Counter(static_cast<double>(probes), benchmark::Counter::kIsRate);
  state.counters["grounded"] =
      static_cast<double>(grounded) / static_cast<double>(std::max<size_t>(probes, 1));
}
BENCHMARK(BM_GroundProbesAmongTrees)->Unit(benchmark::kMicrosecond);

// Time per fixed step (the Time column) of 200 controllers moving and the simulation step.
void BM_200CapsulesPerFixedStep(benchmark::State& state) {
  Forest forest(5000, 200);
  int frame = 0;
  for (auto _ : state) {
    for (size_t c = 0; c < forest.controllers.size(); ++c) forest.controllers[c]->Move(WalkOffset(c, frame));
    forest.world.Step(kStep);
    ++frame;
  }
  state.SetLabel("200 Move calls + one fixed step");
}
BENCHMARK(BM_200CapsulesPerFixedStep)->Unit(benchmark::kMicrosecond);

// The same walks from the same places over the same static forest: our controller, then Bullet's.
void BM_ControllerSideBySide(benchmark::State& state) {
  Forest forest(5000, 200);
  bench::BulletReferenceMovers reference(PhysicsWorld::Of(forest.world));
  for (CharacterController* c : forest.controllers)
    reference.Add(c->Transform().Position(), 0.3f, 1.8f, 0.3f, 45);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  int frame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (size_t c = 0; c < forest.controllers.size(); ++c) forest.controllers[c]->Move(WalkOffset(c, frame));
    const auto t1 = Clock::now();
    for (int c = 0; c < reference.Count(); ++c)
      reference.Move(c, WalkOffset(static_cast<size_t>(c), frame), kStep);
    const auto t2 = Clock::now();
    ours += t1 - t0;
    theirs += t2 - t1;
    ++frame;
  }
  const double moves = 200.0 * frame;
  const double ourRate = moves / std::chrono::duration<double>(ours).count();
  const double theirRate = moves / std::chrono::duration<double>(theirs).count();
  state.counters["ours_moves/s"] = ourRate;
  state.counters["bullet_moves/s"] = theirRate;
  state.counters["ours/bullet"] = ourRate / theirRate;
}
BENCHMARK(BM_ControllerSideBySide)->Unit(benchmark::kMicrosecond);

// 200 zombies from content in a 20 x 10 grid, 3 m apart, on blightmoor; the physics steps once
// per 60 Hz frame. The Time column is one whole host frame; "manifolds" counts the pairs Bullet's
// narrowphase keeps.
void BM_200ZombiesOnBlightmoor(benchmark::State& state) {
  WorldOptions options = QuietOptions();
  options.fixedStep = 1.0f / 60;
  World world(options);
  WorldScope scope(world);
  if (!world.Levels().LoadNow("blightmoor")) {
    state.SkipWithError("blightmoor did not load");
    return;
  }
  const Terrain* terrain = world.FindFirst<Terrain>();
  int zombies = 0;
  for (int i = 0; i < 200; ++i) {
    Vector3 feet(static_cast<float>(i % 20) * 3 - 30, 0, static_cast<float>(i / 20) * 3 - 15);
    if (terrain) feet.y = terrain->SampleHeight(feet) + 0.05f;
    if (world.Instantiate("characters/zombie", feet, Quaternion::Identity())) ++zombies;
  }
  for (int i = 0; i < 60; ++i) world.Step(options.fixedStep);
  for (auto _ : state) world.Step(options.fixedStep);
  state.counters["zombies"] = zombies;
  state.counters["manifolds"] = PhysicsWorld::Of(world).Scene().Dynamics().getDispatcher()->getNumManifolds();
}
BENCHMARK(BM_200ZombiesOnBlightmoor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
