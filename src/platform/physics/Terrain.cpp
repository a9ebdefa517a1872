/*
 * Keeps a terrain's height grid valid and answers height queries on it. OnCreate repairs the
 * fields, fills missing heights through Generate and then tells the TerrainCollider; later changes
 * go through SetHeights, which GenerateHeights also uses, or SetTreeInstances. Samples are
 * fractions of Size.y stored at z * Resolution + x. HeightAt turns them into metres, SampleHeight
 * interpolates between them, and TreeWorldPosition uses that to stand trees on the ground.
 */
#include "platform/physics/Terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rng.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(Terrain)

namespace {
constexpr int kMinResolution = 2;
constexpr int kMaxResolution = 4097;
}  // namespace

void Terrain::Describe(TypeInfo<Terrain>& t) {
  t.Field("Size", &Terrain::Size);
  t.Field("Resolution", &Terrain::Resolution);
  t.Field("Heights", &Terrain::Heights);
  t.Field("Generator", &Terrain::Generator);
  t.Field("GeneratorSeed", &Terrain::GeneratorSeed);
  t.Field("GeneratorFeatureSize", &Terrain::GeneratorFeatureSize);
  t.Field("TreePrototypes", &Terrain::TreePrototypes);
  t.Field("Trees", &Terrain::Trees);
}

void Terrain::OnCreate() {
  // x and z are divisors in SampleHeight, so they must stay above zero; y only multiplies and may
  // be zero, which makes level ground.
  Size = Vector3(std::max(Size.x, 0.01f), std::max(Size.y, 0.0f), std::max(Size.z, 0.01f));
  // Read only in the second branch below, where Resolution is known to be in range, so the huge
  // value a negative Resolution would give does no harm.
  const size_t expected = static_cast<size_t>(Resolution) * static_cast<size_t>(Resolution);
  if (Resolution < kMinResolution || Resolution > kMaxResolution) {
    Log::Warning(Cat("Terrain ", Object().Name(), ": resolution ", Resolution, " is outside ", kMinResolution,
                     "..", kMaxResolution));
    Resolution = std::clamp(Resolution, kMinResolution, kMaxResolution);
    // Samples laid out for another row length would be scrambled at the clamped resolution, so
    // they are dropped and generated anew.
    Heights.clear();
  } else if (!Heights.empty() && Heights.size() != expected) {
    Log::Warning(Cat("Terrain ", Object().Name(), ": ", Heights.size(), " heights for resolution ",
                     Resolution, " (needs ", expected, "); using the generator"));
    Heights.clear();
  }
  if (Heights.empty()) Generate();
  // Non-finite samples become 0 before clamping, since comparisons with NaN are false and a clamp
  // cannot be relied on to remove it.
  for (float& h : Heights) h = Mathf::Clamp01(std::isfinite(h) ? h : 0.0f);
  NotifyCollider(true);  // a collider added before this component has no shape yet
}

void Terrain::Generate() {
  const int n = Resolution;
  Heights.assign(static_cast<size_t>(n) * n, 0.0f);
  if (Generator == TerrainGenerator::Flat) return;
  // A few seeded sine waves per octave: smooth, cheap and identical on every peer.
  Rng rng(GeneratorSeed);
  struct Wave {
    float dx, dz, frequency, phase, amplitude;
  };
  std::vector<Wave> waves;
  const float feature = std::max(GeneratorFeatureSize, 0.1f);
  for (int octave = 0; octave < 3; ++octave)
    for (int i = 0; i < 3; ++i) {
      // The angle is drawn before the phase for each wave; changing the order or number of draws
      // changes the hills that a given seed produces.
      const float angle = rng.Range(0.0f, 2 * Mathf::kPi);
      // Each octave halves both wavelength and amplitude: a feature size of 25 gives waves of 25,
      // 12.5 and 6.25 metres with amplitudes 1, 0.5 and 0.25.
      waves.push_back({std::cos(angle), std::sin(angle), 2 * Mathf::kPi / (feature / float(1 << octave)),
                       rng.Range(0.0f, 2 * Mathf::kPi), 1.0f / float(1 << octave)});
    }
  float low = Mathf::kInfinity, high = -Mathf::kInfinity;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Waves are evaluated in metres, not grid steps, so a finer Resolution samples the same
      // hills more densely.
      const float wx = Size.x * x / (n - 1), wz = Size.z * z / (n - 1);
      float h = 0;
      for (const Wave& w : waves)
        h += w.amplitude * std::sin((w.dx * wx + w.dz * wz) * w.frequency + w.phase);
      Heights[static_cast<size_t>(z) * n + x] = h;
      low = std::min(low, h);
      high = std::max(high, h);
    }
  // Rescaling puts the lowest sample at 0 and the highest at 1; the fallback of 1 avoids dividing
  // by zero when all samples are equal.
  const float span = high > low ? high - low : 1.0f;
  for (float& h : Heights) h = (h - low) / span;
  ++heightsVersion_;
}

bool Terrain::SetHeights(int resolution, std::vector<float> heights) {
  // Refusal happens before any member is touched, so the old grid and its version stay in force.
  if (resolution < kMinResolution || resolution > kMaxResolution ||
      heights.size() != static_cast<size_t>(resolution) * resolution) {
    Log::Error(Cat("Terrain ", Object().Name(), ": ", heights.size(), " heights do not make a ", resolution,
                   "x", resolution, " grid"));
    return false;
  }
  for (float& h : heights) h = Mathf::Clamp01(std::isfinite(h) ? h : 0.0f);
  Resolution = resolution;
  Heights = std::move(heights);
  ++heightsVersion_;
  NotifyCollider(true);
  return true;
}

void Terrain::GenerateHeights(int resolution, const std::function<float(float u, float v)>& height01) {
  // Clamped here, unlike in SetHeights, so the count always fits and at least two samples per side
  // keep the divisions by resolution - 1 valid.
  resolution = std::clamp(resolution, kMinResolution, kMaxResolution);
  std::vector<float> heights(static_cast<size_t>(resolution) * resolution);
  for (int z = 0; z < resolution; ++z)
    for (int x = 0; x < resolution; ++x)
      heights[static_cast<size_t>(z) * resolution + x] =
          height01(float(x) / float(resolution - 1), float(z) / float(resolution - 1));
  SetHeights(resolution, std::move(heights));
}

Vector3 Terrain::Origin() const { return Transform().Position(); }

float Terrain::HeightAt(int x, int z) const {
  const int n = Resolution;
  // Heights and Resolution are public and can be set separately, so a mismatched pair reads as
  // height 0 instead of indexing past the end.
  if (Heights.size() != static_cast<size_t>(n) * n || n < kMinResolution) return 0;
  x = std::clamp(x, 0, n - 1);
  z = std::clamp(z, 0, n - 1);
  return Heights[static_cast<size_t>(z) * n + x] * Size.y;
}

float Terrain::SampleHeight(const Vector3& worldPosition) const {
  const Vector3 origin = Origin();
  const int n = Resolution;
  if (Heights.size() != static_cast<size_t>(n) * n || n < kMinResolution) return origin.y;
  const float gx = Mathf::Clamp((worldPosition.x - origin.x) / Size.x, 0, 1) * (n - 1);
  const float gz = Mathf::Clamp((worldPosition.z - origin.z) / Size.z, 0, 1) * (n - 1);
  // The far edge belongs to the last cell: with Resolution 65, gx is 64 there, so ix becomes 63
  // and fx 1, keeping ix + 1 on the grid.
  const int ix = std::min(static_cast<int>(gx), n - 2);
  const int iz = std::min(static_cast<int>(gz), n - 2);
  const float fx = gx - ix, fz = gz - iz;
  // For fx 0.25 and fz 0.5 the sum is 0.75, so the plane through h00, h10 and h01 is used; a sum
  // above 1 measures back from h11 instead.
  const float h00 = HeightAt(ix, iz), h10 = HeightAt(ix + 1, iz), h01 = HeightAt(ix, iz + 1),
              h11 = HeightAt(ix + 1, iz + 1);
  // Each cell is split along its (x+1, z) to (x, z+1) diagonal, as the collider's triangles are.
  const float h = fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                               : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
  return origin.y + h;
}

void Terrain::SetTreeInstances(std::vector<TreeInstance> trees) {
  Trees = std::move(trees);
  NotifyCollider(false);
}

Vector3 Terrain::TreeWorldPosition(const TreeInstance& tree) const {
  const Vector3 origin = Origin();
  Vector3 position(origin.x + tree.Position.x * Size.x, 0, origin.z + tree.Position.z * Size.z);
  // SampleHeight reads only x and z, so the placeholder y of 0 has no effect on the result.
  position.y = SampleHeight(position);
  return position;
}

const TreePrototype& Terrain::PrototypeOf(const TreeInstance& tree) const {
  // Static, so the returned reference stays valid; an index out of range gets these default
  // dimensions.
  static const TreePrototype kDefault;
  if (tree.PrototypeIndex < 0 || static_cast<size_t>(tree.PrototypeIndex) >= TreePrototypes.size())
    return kDefault;
  return TreePrototypes[tree.PrototypeIndex];
}

void Terrain::NotifyCollider(bool heightsChanged) {
  if (auto* collider = Get<TerrainCollider>()) collider->TerrainChanged(heightsChanged);
}

}  // namespace platform
