// One peer's replay of a 12-pellet shotgun shot in the scene the game is built for: the
// "blightmoor" level with its terrain carrying 5,000 trees and 200 zombies from the real template
// (hit-boxes, capsules) standing in a field ahead of a Farmer, who fires the catalogue's shotgun by
// item index, as every peer does when the host relays the request: the view template's numbers are
// looked up, twelve all-hit rays are cast and sorted, and the hit-boxes take the hits. The World
// steps a 60 Hz frame between shots, as the game does; only the shot is timed. It prints µs per shot
// per peer (the Time column) and the health one shot takes from the crowd.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/characters/DamageManager.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace {

namespace fs = std::filesystem;
using platform::Vector3;

constexpr float kFrame = 1.0f / 60;
constexpr int kTrees = 5000;
constexpr int kZombies = 200;
constexpr int32_t kShotgun = 2;  // catalogue index
constexpr float kSpawnClearRadius = 25;

float GroundAt(float x, float z) {
  platform::RaycastHit ground;
  return platform::Physics::RayCast({x, 500, z}, {0, -1, 0}, ground) ? ground.point.y : 0;
}

class ShotScene {
 public:
  ShotScene() : root_(fs::temp_directory_path() / ("quellan_shot_bench_" + std::to_string(::getpid()))) {
    platform::WorldOptions options;
    options.profileDirectory = root_;
    options.captureLog = false;
    fs::create_directories(root_);
    world_ = std::make_unique<platform::World>(options);
    platform::WorldScope scope(*world_);
    world_->Levels().LoadNow("blightmoor");
    world_->Step(kFrame);
    PlantTrees();
    world_->Step(kFrame);
    // The shooter at the centre facing +z; the zombies in the field ahead, 6 to 36 m away.
    // Aimed at the middle of it.
    shooter_ =
        world_->Instantiate("characters/Farmer", {0, GroundAt(0, 0), 0}, platform::Quaternion::Identity())
            ->Get<quellan::CharacterSystem>();
    // Ground heights first: a zombie already standing would be taken for the ground.
    platform::Rng rng(7);
    std::vector<Vector3> places;
    for (int i = 0; i < kZombies; ++i) {
      const float x = rng.Range(-4.0f, 4.0f), z = rng.Range(6.0f, 36.0f);
      places.emplace_back(x, GroundAt(x, z), z);
    }
    aim_ = Vector3(0, GroundAt(0, 15) + 1.0f, 15);  // a torso in the middle of the field
    for (const Vector3& place : places) {
      auto* zombie = world_->Instantiate("characters/zombie", place, platform::Quaternion::Identity())
                         ->Get<quellan::DamageManager>();
      // Tough enough that no single shot kills: the crowd stays the same from shot to shot.
      zombie->HPmax = 255;
      zombie->HP = 255;
      zombies_.push_back(zombie);
    }
    world_->Step(kFrame);
  }
  ~ShotScene() {
    world_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  platform::World& World() { return *world_; }
  bool Ready() const { return shooter_ && zombies_.size() == static_cast<size_t>(kZombies) && planted_; }

  // What a peer runs for a relayed shot; the seed varies as players' shots do.
  void Shoot(uint8_t seed) {
    const Vector3 eye = shooter_->Transform().Position() + Vector3(0, 1.6f, 0);
    shooter_->DoDamageByItemIndex(eye, (aim_ - eye).Normalized(), kShotgun, seed);
  }
  // Heals the field, so every shot meets the same crowd; returns the health the last shot took.
  int HealAll() {
    int taken = 0;
    for (const platform::Ref<quellan::DamageManager>& ref : zombies_) {
      quellan::DamageManager* zombie = ref.Get();
      if (!zombie) continue;
      taken += zombie->HPmax - zombie->HP.Get();
      zombie->HP = zombie->HPmax;
    }
    return taken;
  }

 private:
  void PlantTrees() {
    auto* terrain = world_->FindFirst<platform::Terrain>();
    if (!terrain) return;
    platform::Rng rng(20261224);
    std::vector<platform::TreeInstance> trees;
    const Vector3 origin = terrain->Origin();
    while (trees.size() < static_cast<size_t>(kTrees)) {
      platform::TreeInstance tree;
      tree.Position = Vector3(rng.Range(0.01f, 0.99f), 0, rng.Range(0.01f, 0.99f));
      tree.HeightScale = rng.Range(0.8f, 1.2f);
      tree.WidthScale = rng.Range(0.8f, 1.2f);
      const float x = origin.x + tree.Position.x * terrain->Size.x;
      const float z = origin.z + tree.Position.z * terrain->Size.z;
      if (x * x + z * z < kSpawnClearRadius * kSpawnClearRadius) continue;
      trees.push_back(tree);
    }
    terrain->SetTreeInstances(std::move(trees));
    planted_ = true;
  }

  fs::path root_;
  std::unique_ptr<platform::World> world_;
  quellan::CharacterSystem* shooter_ = nullptr;
  Vector3 aim_;
  std::vector<platform::Ref<quellan::DamageManager>> zombies_;
  bool planted_ = false;
};

void ShotgunShotPerPeer(benchmark::State& state) {
  ShotScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the scene did not load");
    return;
  }
  platform::WorldScope scope(scene.World());
  uint8_t seed = 1;
  double damage = 0;
  for (auto _ : state) {
    scene.Shoot(seed);
    state.PauseTiming();
    seed = static_cast<uint8_t>(seed % 255 + 1);
    damage += scene.HealAll();
    scene.World().Step(kFrame);
    state.ResumeTiming();
  }
  state.counters["damage_per_shot"] = damage / static_cast<double>(state.iterations());
}
BENCHMARK(ShotgunShotPerPeer)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
