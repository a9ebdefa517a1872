// Character motor figures: host cost of one fixed step with 200 motor-driven characters walking and
// jumping over hilly terrain with trees, and of 200 remote characters that only probe the ground.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/characters/CharacterMotor.h"
#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/SceneObject.h"

namespace {
using namespace platform;

constexpr float kTerrainSize = 256;
constexpr float kStep = 0.02f;
constexpr int kCharacters = 200;

WorldOptions QuietOptions() {
  WorldOptions options;
  options.captureLog = false;
  options.randomSeed = 1;
  return options;
}

struct Crowd {
  explicit Crowd(bool remote) : world(QuietOptions()), scope(world) {
    auto& ground = world.CreateObject("Terrain");
    ground.SetLayer(8);
    ground.Transform().SetPosition({-kTerrainSize / 2, 0, -kTerrainSize / 2});
    auto& terrain = ground.Add<Terrain>();
    terrain.Size = {kTerrainSize, 12, kTerrainSize};
    terrain.GenerateHeights(257, [](float u, float v) {
      return 0.5f + 0.2f * std::sin(u * 9) * std::cos(v * 7) + 0.1f * std::sin(u * 23 + v * 17);
    });
    terrain.TreePrototypes = {TreePrototype{}};
    Rng rng(11);
    std::vector<TreeInstance> trees;
    for (int i = 0; i < 3000; ++i)
      trees.push_back({{rng.Range(0.02f, 0.98f), 0, rng.Range(0.02f, 0.98f)}, 0, 1, 1});
    terrain.SetTreeInstances(trees);
    ground.Add<TerrainCollider>();
    for (int i = 0; i < kCharacters; ++i) {
      auto& body = world.CreateObject("Character");
      Vector3 feet(rng.Range(-100.0f, 100.0f), 0, rng.Range(-100.0f, 100.0f));
      feet.y = terrain.SampleHeight(feet) + 0.05f;
      body.Transform().SetPosition(feet);
      auto& capsule = body.Add<CharacterController>();
      capsule.Radius = 0.3f;
      capsule.Height = 1.8f;
      capsule.Center = {0, 0.9f, 0};
      auto& motor = body.Add<quellan::CharacterMotor>();
      motor.isEnabled = !remote;
      motors.push_back(&motor);
    }
    for (int i = 0; i < 10; ++i) world.Step(kStep);
  }
  // Each walks a slow circle of its own and holds jump for a tenth of every three seconds.
  void Steer(int frame) {
    for (size_t i = 0; i < motors.size(); ++i) {
      const float angle = static_cast<float>(i) * 2.39996f + frame * 0.01f;
      motors[i]->inputMoveDirection = {std::cos(angle), 0, std::sin(angle)};
      motors[i]->inputJump = (frame + static_cast<int>(i) * 7) % 150 < 5;
    }
  }
  World world;
  WorldScope scope;
  std::vector<quellan::CharacterMotor*> motors;
};

void RunCrowd(benchmark::State& state, bool remote) {
  Crowd crowd(remote);
  int frame = 0;
  for (auto _ : state) {
    crowd.Steer(frame++);
    crowd.world.Step(kStep);  // exactly one fixed step
  }
  int grounded = 0;
  for (const auto* m : crowd.motors) grounded += m->IsGrounded() ? 1 : 0;
  state.counters["grounded"] = grounded;
}

// The Time column is the host cost of one fixed step (goal: at most 2000 us on one core).
void BM_200MotorsPerFixedStep(benchmark::State& state) { RunCrowd(state, false); }
BENCHMARK(BM_200MotorsPerFixedStep)->Unit(benchmark::kMicrosecond);

void BM_200RemoteProbesPerFixedStep(benchmark::State& state) { RunCrowd(state, true); }
BENCHMARK(BM_200RemoteProbesPerFixedStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
