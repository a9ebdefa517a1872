/*
 * Turns the static collider triangles of a level into a tiled Detour mesh and answers
 * nearest-point and path queries on it. A bake chooses the tile grid, creates mesh and query,
 * sorts the triangles into one bucket per tile and has NavigationTileBuilder make tile data from
 * each bucket. The grid stays in Detail, so RebuildTiles can replace single tiles as long as the
 * settings and origin of that bake are kept. Queries call EnsureBaked first; FindPath then gets a
 * polygon corridor from Plan and pulls it straight into corner points.
 */
#include "platform/nav/NavigationMesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/nav/NavigationMeshDetail.h"
#include "platform/nav/NavigationTileBuilder.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/SceneObject.h"

namespace platform {
namespace {

// Also the size of the stack buffers in Plan and FindPath. A longer corridor comes back cut off
// before the goal, which Plan handles as partial.
constexpr int kMaxPathPolygons = 256;
constexpr int kMaxQueryNodes = 4096;
// Cap on the polygons Plan weighs when the goal is unreachable; whatever the flood finds beyond it
// is not considered.
constexpr int kMaxFloodPolygons = 2048;
// Detour's 32-bit polygon references leave 22 bits for tile and polygon numbers.
constexpr int kReferenceBits = 22;
// Guarantees each tile at least 1 << 10 = 1024 polygon numbers, which leaves 22 - 10 = 12 bits, or
// 4096 tiles.
constexpr int kMinPolygonBits = 10;

// The fewest bits that can number `count` things: 1 gives 0, 5 gives 3, 4096 gives 12.
int BitsFor(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  return bits;
}

// Reads the level's "navigation" settings; anything missing, of the wrong kind or out of range keeps
// its default and says so.
NavigationSettings ReadSettings(const nlohmann::json& level) {
  NavigationSettings settings;
  auto it = level.find("navigation");
  if (it == level.end()) return settings;
  if (!it->is_object()) {
    Log::Warning("Level settings: \"navigation\" must be an object; using the defaults");
    return settings;
  }
  const nlohmann::json& json = *it;
  auto number = [&](const char* key, float& value, float low, float high) {
    auto found = json.find(key);
    if (found == json.end()) return;
    // Compared as a double before narrowing to float; the negated test also refuses NaN, for which
    // both comparisons are false.
    if (!found->is_number() || !(found->get<double>() >= low && found->get<double>() <= high)) {
      Log::Warning(Cat("Level settings: navigation.", key, " must be a number in ", low, "..", high,
                       "; using ", value));
      return;
    }
    value = found->get<float>();
  };
  number("cellSize", settings.cellSize, 0.05f, 5);
  number("cellHeight", settings.cellHeight, 0.02f, 5);
  number("agentHeight", settings.agentHeight, 0.1f, 50);
  number("agentRadius", settings.agentRadius, 0, 20);
  number("agentMaxClimb", settings.agentMaxClimb, 0, 50);
  number("agentMaxSlope", settings.agentMaxSlope, 0, 89.9f);
  // The helper works on floats, so the whole-numbered tile size takes a detour through one; a
  // fraction is dropped, 64.7 becoming 64.
  float tile = static_cast<float>(settings.tileSize);
  number("tileSize", tile, 8, 1024);
  settings.tileSize = static_cast<int>(tile);
  return settings;
}

}  // namespace

NavigationMesh::NavigationMesh(World& world) : world_(world), detail_(std::make_unique<Detail>()) {}

// Defined here because the unique_ptr can only destroy Detail where that type is complete.
NavigationMesh::~NavigationMesh() = default;

// Adds the service to the world on first use, whereas Find only looks it up.
NavigationMesh& NavigationMesh::Of(World& world) {
  if (NavigationMesh* found = world.FindService<NavigationMesh>()) return *found;
  return world.AddService<NavigationMesh>(world);
}

NavigationMesh* NavigationMesh::Find(const World& world) { return world.FindService<NavigationMesh>(); }

// Also true after a bake that found no geometry or failed, so it does not promise that a mesh
// exists.
bool NavigationMesh::IsBaked() const { return baked_; }

int NavigationMesh::TileCount() const {
  if (!detail_->mesh) return 0;
  int count = 0;
  const dtNavMesh& mesh = *detail_->mesh;
  // Detour keeps a fixed array of tile slots; a slot without a header is empty and is not counted.
  for (int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) ++count;
  return count;
}

int NavigationMesh::PolygonCount() const {
  if (!detail_->mesh) return 0;
  int count = 0;
  const dtNavMesh& mesh = *detail_->mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) count += tile->header->polyCount;
  return count;
}

void NavigationMesh::Bake() { Bake(ReadSettings(world_.Levels().Settings())); }

namespace {
// Shared by the full bake and the single-tile rebuild. Without a physics world the geometry stays
// empty, which both take as nothing to build.
void Gather(World& world, StaticGeometry& geometry) {
  PhysicsWorld* physics = PhysicsWorld::Find(world);
  if (!physics) return;
  physics->SyncTransforms();
  // What walks or is carried around is no obstacle to bake in.
  physics->CollectStaticGeometry(geometry, [](const Collider& c) {
    return !c.GetInParent<NavigationAgent>() && !c.GetInParent<CharacterController>();
  });
}
}  // namespace

void NavigationMesh::Bake(const NavigationSettings& settings) {
  settings_ = settings;
  // Set before the early returns below, so a level without geometry or with a failed setup is not
  // baked again on every query.
  baked_ = true;
  bakedLevel_ = world_.Levels().ActiveLevel();
  // The query holds a pointer to the mesh, so it is released first.
  detail_->query.reset();
  detail_->mesh.reset();

  StaticGeometry geometry;
  Gather(world_, geometry);
  if (geometry.Empty()) return;
  Vector3 min, max;
  geometry.Bounds(min, max);

  Detail& d = *detail_;
  // World units per tile side: 64 cells of 0.3 make 19.2, so a level 100 wide needs ceil(5.2) = 6
  // tiles. The minimum of 1 covers a level with no extent along an axis.
  float tile = settings_.tileSize * settings_.cellSize;
  int tilesX = std::max(1, static_cast<int>(std::ceil((max.x - min.x) / tile)));
  int tilesZ = std::max(1, static_cast<int>(std::ceil((max.z - min.z) / tile)));
  // Doubles the tile size until the tile numbers fit in 12 bits: 100 x 100 tiles need 14 bits, 50
  // x 50 need 12. The raised size is written to settings_, because the tile builder computes its
  // tile bounds from it and must agree with this grid.
  while (BitsFor(tilesX * tilesZ) > kReferenceBits - kMinPolygonBits) {
    settings_.tileSize *= 2;
    Log::Warning(Cat("Navigation: too many tiles; tile size raised to ", settings_.tileSize, " cells"));
    tile = settings_.tileSize * settings_.cellSize;
    tilesX = std::max(1, static_cast<int>(std::ceil((max.x - min.x) / tile)));
    tilesZ = std::max(1, static_cast<int>(std::ceil((max.z - min.z) / tile)));
  }
  // The grid starts at the low corner of the geometry and, like the height range below, stays
  // fixed until the next full bake.
  d.origin[0] = min.x;
  d.origin[1] = min.y;
  d.origin[2] = min.z;
  d.tileWorldSize = tile;
  d.tilesX = tilesX;
  d.tilesZ = tilesZ;
  d.minY = min.y - 1;
  d.maxY = max.y + settings_.agentHeight;

  // Tiles take the bits they need and polygons get the rest: 36 tiles use 6 bits, giving room for
  // 64 tiles of 65536 polygons each.
  const int tileBits = BitsFor(tilesX * tilesZ);
  dtNavMeshParams params;
  params.orig[0] = d.origin[0];
  params.orig[1] = d.origin[1];
  params.orig[2] = d.origin[2];
  params.tileWidth = tile;
  params.tileHeight = tile;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (kReferenceBits - tileBits);
  d.mesh.reset(dtAllocNavMesh());
  if (!d.mesh || dtStatusFailed(d.mesh->init(&params))) {
    Log::Error("Navigation: could not create the mesh");
    d.mesh.reset();
    return;
  }
  d.query.reset(dtAllocNavMeshQuery());
  // Mesh and query are dropped together, so Usable never sees one without the other.
  if (!d.query || dtStatusFailed(d.query->init(d.mesh.get(), kMaxQueryNodes))) {
    Log::Error("Navigation: could not create the mesh query");
    d.query.reset();
    d.mesh.reset();
    return;
  }

  // Each triangle goes to every tile its bounds (grown by the tile border) touch.
  NavigationTileBuilder builder(settings_, d.origin);
  const float border = builder.BorderWorldSize();
  // One list of triangle numbers per tile, row by row along x. A triangle near a tile edge lands
  // in several lists, since each tile is built on its own and needs its surroundings.
  std::vector<std::vector<int>> buckets(static_cast<size_t>(tilesX) * tilesZ);
  const std::vector<float>& v = geometry.Vertices();
  const std::vector<int>& t = geometry.Triangles();
  for (size_t i = 0; i < geometry.TriangleCount(); ++i) {
    float lowX = Mathf::kInfinity, lowZ = Mathf::kInfinity, highX = -Mathf::kInfinity,
          highZ = -Mathf::kInfinity;
    for (int corner = 0; corner < 3; ++corner) {
      const size_t at = static_cast<size_t>(t[i * 3 + corner]) * 3;
      lowX = std::min(lowX, v[at]);
      highX = std::max(highX, v[at]);
      lowZ = std::min(lowZ, v[at + 2]);
      highZ = std::max(highZ, v[at + 2]);
    }
    // Clamping keeps the outer edge in the grid: with two tiles of 19.2 and a border of 1.5, a
    // corner at 38.4 gives floor(39.9 / 19.2) = 2, which becomes tile 1.
    const int x0 =
        std::clamp(static_cast<int>(std::floor((lowX - border - d.origin[0]) / tile)), 0, tilesX - 1);
    const int x1 =
        std::clamp(static_cast<int>(std::floor((highX + border - d.origin[0]) / tile)), 0, tilesX - 1);
    const int z0 =
        std::clamp(static_cast<int>(std::floor((lowZ - border - d.origin[2]) / tile)), 0, tilesZ - 1);
    const int z1 =
        std::clamp(static_cast<int>(std::floor((highZ + border - d.origin[2]) / tile)), 0, tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        buckets[static_cast<size_t>(z) * tilesX + x].push_back(static_cast<int>(i));
  }
  for (int z = 0; z < tilesZ; ++z)
    for (int x = 0; x < tilesX; ++x) {
      int size = 0;
      unsigned char* data =
          builder.Build(geometry, buckets[static_cast<size_t>(z) * tilesX + x], x, z, d.minY, d.maxY, size);
      // With DT_TILE_FREE_DATA the mesh owns the data once addTile succeeds; after a failure it is
      // still ours to free. Null data means no tile is added, and the slot stays empty.
      if (data && dtStatusFailed(d.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
    }
  Log::Info(Cat("Navigation mesh baked: ", TileCount(), " tiles, ", PolygonCount(), " polygons"));
}

// Comparing the level as well as the flag makes a change of active level trigger a fresh bake.
void NavigationMesh::EnsureBaked() {
  if (!baked_ || bakedLevel_ != world_.Levels().ActiveLevel()) Bake();
}

void NavigationMesh::RebuildTiles(const Vector3& min, const Vector3& max) {
  Detail& d = *detail_;
  // Without a mesh there is no grid to fit tiles into, so everything is baked.
  if (!d.Usable()) {
    Bake();
    return;
  }
  NavigationTileBuilder builder(settings_, d.origin);
  const float tile = d.tileWorldSize, border = builder.BorderWorldSize();
  // A box outside the grid is clamped to the nearest edge tiles; the grid itself does not grow.
  const int x0 = std::clamp(static_cast<int>(std::floor((min.x - d.origin[0]) / tile)), 0, d.tilesX - 1);
  const int x1 = std::clamp(static_cast<int>(std::floor((max.x - d.origin[0]) / tile)), 0, d.tilesX - 1);
  const int z0 = std::clamp(static_cast<int>(std::floor((min.z - d.origin[2]) / tile)), 0, d.tilesZ - 1);
  const int z1 = std::clamp(static_cast<int>(std::floor((max.z - d.origin[2]) / tile)), 0, d.tilesZ - 1);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      StaticGeometry geometry;
      // The tile grown by its border on each side, 19.2 + 2 * 1.5 = 22.2 wide with the default
      // settings, so the builder sees the same surroundings as in a full bake.
      const Vector3 low(d.origin[0] + x * tile - border, d.minY, d.origin[2] + z * tile - border);
      const Vector3 high(d.origin[0] + (x + 1) * tile + border, d.maxY,
                         d.origin[2] + (z + 1) * tile + border);
      geometry.SetArea({low, high});
      Gather(world_, geometry);
      // Everything gathered belongs to this tile, so the index list simply names every triangle.
      std::vector<int> all(geometry.TriangleCount());
      for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
      // The old tile must go first, because Detour refuses a second tile at the same place. It
      // owns its data, so removal frees that too. References to its polygons become invalid.
      if (dtTileRef old = d.mesh->getTileRefAt(x, z, 0)) d.mesh->removeTile(old, nullptr, nullptr);
      int size = 0;
      unsigned char* data = builder.Build(geometry, all, x, z, d.minY, d.maxY, size);
      if (data && dtStatusFailed(d.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
    }
}

bool NavigationMesh::SamplePosition(const Vector3& position, float maxDistance, Vector3& onMesh) {
  EnsureBaked();
  // Zero or negative distances still search a tiny box.
  const float reach = std::max(maxDistance, 0.01f);
  Vector3 found;
  if (!detail_->Nearest(position, Vector3(reach, reach + settings_.agentHeight, reach), found)) return false;
  const float dx = found.x - position.x, dz = found.z - position.z;
  // The search box is square, so its corners lie beyond the reach: with reach 1, an offset of 0.9
  // on both axes gives 1.62 > 1 and is refused. `onMesh` is left untouched on failure.
  if (dx * dx + dz * dz > reach * reach || std::fabs(found.y - position.y) > reach + settings_.agentHeight)
    return false;
  onMesh = found;
  return true;
}

PathStatus NavigationMesh::Detail::Plan(dtPolyRef startRef, const Vector3& start, const Vector3& destination,
                                        std::vector<dtPolyRef>& corridor, Vector3& end) const {
  corridor.clear();
  // The wider box is tried only when nothing lies close to the destination. `end` becomes the
  // point on the mesh, not the destination asked for.
  dtPolyRef endRef = Nearest(destination, Vector3(2, 4, 2), end);
  if (!endRef) endRef = Nearest(destination, Vector3(10, 10, 10), end);
  if (!startRef || !endRef) return PathStatus::Invalid;
  const float from[3] = {start.x, start.y, start.z};
  float to[3] = {end.x, end.y, end.z};
  dtPolyRef path[kMaxPathPolygons];
  int count = 0;
  dtStatus status = query->findPath(startRef, endRef, from, to, &filter, path, &count, kMaxPathPolygons);
  if (dtStatusFailed(status) || count == 0) return PathStatus::Invalid;
  // A corridor cut off by the buffer size need not carry the partial flag, so the last polygon is
  // compared as well.
  if (!dtStatusDetail(status, DT_PARTIAL_RESULT) && path[count - 1] == endRef) {
    corridor.assign(path, path + count);
    return PathStatus::Complete;
  }
  // Unreachable: any reachable point nearer the goal than the start lies within twice their
  // distance of the start, so flood that far and take the polygon point nearest the goal.
  const float radius = 2 * Vector3::Distance(start, end) + 1;
  std::vector<dtPolyRef> reachable(kMaxFloodPolygons);
  int found = 0;
  query->findPolysAroundCircle(startRef, from, radius, &filter, reachable.data(), nullptr, nullptr, &found,
                               kMaxFloodPolygons);
  // The last polygon of the partial path is the first candidate, so there is a usable answer even
  // when the flood returns nothing; a flooded polygon replaces it only when strictly nearer.
  dtPolyRef best = path[count - 1];
  float bestPoint[3];
  query->closestPointOnPoly(best, to, bestPoint, nullptr);
  float bestDistance = dtVdistSqr(bestPoint, to);
  for (int i = 0; i < found; ++i) {
    float point[3];
    if (dtStatusFailed(query->closestPointOnPoly(reachable[i], to, point, nullptr))) continue;
    const float distance = dtVdistSqr(point, to);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = reachable[i];
      std::copy(point, point + 3, bestPoint);
    }
  }
  status = query->findPath(startRef, best, from, bestPoint, &filter, path, &count, kMaxPathPolygons);
  if (dtStatusFailed(status) || count == 0) return PathStatus::Invalid;
  // This corridor can be cut short too; the end point then moves onto its last polygon, so that
  // `end` always lies in the corridor.
  if (path[count - 1] != best) query->closestPointOnPoly(path[count - 1], bestPoint, bestPoint, nullptr);
  end = Vector3(bestPoint[0], bestPoint[1], bestPoint[2]);
  corridor.assign(path, path + count);
  return PathStatus::Partial;
}

PathStatus NavigationMesh::FindPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) {
  corners.clear();
  EnsureBaked();
  Detail& d = *detail_;
  Vector3 start, end;
  const dtPolyRef startRef = d.Nearest(from, Vector3(2, 4, 2), start);
  std::vector<dtPolyRef> corridor;
  // A start with no mesh inside the 2, 4, 2 half extents gives Invalid, and `corners` stays empty.
  const PathStatus status = startRef ? d.Plan(startRef, start, to, corridor, end) : PathStatus::Invalid;
  if (status == PathStatus::Invalid) return status;
  const float a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
  float straight[kMaxPathPolygons * 3];
  int cornerCount = 0;
  // Pulls the corridor tight into corner points, start and end included, up to the buffer's 256.
  d.query->findStraightPath(a, b, corridor.data(), static_cast<int>(corridor.size()), straight, nullptr,
                            nullptr, &cornerCount, kMaxPathPolygons);
  for (int i = 0; i < cornerCount; ++i)
    corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return status;
}

// Registered agents are kept; only the mesh goes. Clearing the flag makes the next query bake
// again.
void NavigationMesh::LevelUnloading() {
  detail_->query.reset();
  detail_->mesh.reset();
  baked_ = false;
}

// Bakes even if a query during loading already did, since that bake may have missed colliders
// added later.
void NavigationMesh::LevelLoaded() { Bake(); }

// Registering twice has no effect. The list holds plain pointers it does not own, so an agent must
// be unregistered before it is destroyed.
void NavigationMesh::Register(NavigationAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
}

void NavigationMesh::Unregister(NavigationAgent& agent) { std::erase(agents_, &agent); }

}  // namespace platform
