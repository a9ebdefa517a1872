/*
 * The constructor fills the height grid and then scatters the trees, both through Hills, so a
 * tree's height comes from the wave sum at its exact spot and not from a grid sample. The setters
 * raise version counters, which tell a reader holding an older number that its copy is out of
 * date.
 */
#include "platform/render/GeneratedTerrain.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Rng.h"

namespace platform {

float GeneratedTerrain::Hills(float u, float v, int seed) {
  constexpr float kTau = 2 * Mathf::kPi;
  const float p = static_cast<float>(seed) * 0.731f;
  // The wave amplitudes add up to 0.39, so h stays within about 0.06 to 0.84 and the clamp only
  // matters if they are raised.
  const float h = 0.45f +
                  0.22f * std::sin(kTau * (1.3f * u + p)) * std::cos(kTau * (0.9f * v + 0.3f + 0.5f * p)) +
                  0.12f * std::sin(kTau * (3.1f * u + 2.3f * v + 1.7f * p)) +
                  0.05f * std::sin(kTau * (7.7f * u - 6.1f * v + 2.3f * p));
  return std::clamp(h, 0.0f, 1.0f);
}

GeneratedTerrain::GeneratedTerrain(const GeneratedTerrainParameters& parameters)
    : resolution_(std::clamp(parameters.resolution, 2, 1025)),
      size_(parameters.size),
      origin_(parameters.origin) {
  heights_.resize(static_cast<size_t>(resolution_) * resolution_);
  // The last sample lands exactly on 1: 129 samples give a step of 1/128. The minimum resolution
  // of 2 keeps the divisor above zero.
  const float step = 1.0f / static_cast<float>(resolution_ - 1);
  for (int z = 0; z < resolution_; ++z)
    for (int x = 0; x < resolution_; ++x)
      heights_[static_cast<size_t>(z) * resolution_ + x] = Hills(x * step, z * step, parameters.seed);
  Rng random(static_cast<uint32_t>(parameters.treeSeed));
  trees_.reserve(static_cast<size_t>(std::max(parameters.treeCount, 0)));
  const float clearing = parameters.clearingRadius * parameters.clearingRadius;
  // A tree that would stand in the clearing is drawn again; a bound keeps a clearing that covers
  // everything from looping forever.
  for (int i = 0, attempts = 0; i < parameters.treeCount && attempts < parameters.treeCount * 20;
       ++attempts) {
    TerrainTreeInstance tree;
    // The order of the random draws is part of the result: adding or moving one changes the later
    // trees for the same seed. A rejected spot uses up two draws.
    const float u = random.Value(), v = random.Value();
    const float du = u - parameters.clearingCenter.x, dv = v - parameters.clearingCenter.z;
    if (du * du + dv * dv < clearing) continue;
    ++i;
    tree.position = {u, Hills(u, v, parameters.seed), v};
    tree.heightScale = random.Range(parameters.treeMinScale, parameters.treeMaxScale);
    tree.widthScale = tree.heightScale * random.Range(0.85f, 1.15f);
    trees_.push_back(tree);
  }
}

void GeneratedTerrain::SetOrigin(const Vector3& origin) {
  if (origin == origin_) return;
  // The origin shifts heights and trees alike, so both versions go up.
  origin_ = origin;
  ++heightsVersion_;
  ++treesVersion_;
}

void GeneratedTerrain::SetTrees(std::vector<TerrainTreeInstance> trees) {
  trees_ = std::move(trees);
  ++treesVersion_;
}

}  // namespace platform
