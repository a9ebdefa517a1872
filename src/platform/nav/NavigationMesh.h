#pragma once
// NavigationMesh: the World's walkable surface for NavigationAgents. It is baked when a level has
// loaded (or on first use) from the static solid colliders of the physics world: terrain height
// fields included, terrain trees only when their prototype is a navigation obstacle, and nothing on
// objects with a NavigationAgent or a CharacterController (those move). The level settings' object
// "navigation" gives cellSize, cellHeight, agentHeight, agentRadius, agentMaxClimb, agentMaxSlope
// (degrees) and tileSize (cells); bad values fall back to the defaults with a warning. The mesh is
// tiled so that RebuildTiles can redo the area around a placed object later.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/math/Vector3.h"

namespace platform {

class NavigationAgent;
class World;

enum class PathStatus { Complete, Partial, Invalid };

struct NavigationSettings {
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  float agentHeight = 2.0f;
  float agentRadius = 0.5f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  int tileSize = 64;
};

class NavigationMesh : public WorldService {
 public:
  explicit NavigationMesh(World& world);
  ~NavigationMesh() override;
  NavigationMesh(const NavigationMesh&) = delete;
  NavigationMesh& operator=(const NavigationMesh&) = delete;

  static NavigationMesh& Of(World& world);
  static NavigationMesh* Find(const World& world);

  // Bakes now from the current static colliders with the active level's settings.
  void Bake();
  void Bake(const NavigationSettings& settings);
  // Bakes if nothing was baked for the active level yet.
  void EnsureBaked();
  bool IsBaked() const;
  const NavigationSettings& Settings() const { return settings_; }
  int TileCount() const;
  int PolygonCount() const;

  // Rebuilds the tiles touching the box from the colliders there now.
  void RebuildTiles(const Vector3& min, const Vector3& max);

  // The nearest point of the mesh within `maxDistance` (horizontally; a little more vertically).
  bool SamplePosition(const Vector3& position, float maxDistance, Vector3& onMesh);
  // Corner points of the path from `from` to `to`; Partial ends at the reachable point nearest `to`.
  PathStatus FindPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners);

  void LevelUnloading() override;
  void LevelLoaded() override;

  // Used by NavigationAgent.
  struct Detail;
  Detail& Internals() { return *detail_; }
  void Register(NavigationAgent& agent);
  void Unregister(NavigationAgent& agent);
  const std::vector<NavigationAgent*>& Agents() const { return agents_; }

 private:
  World& world_;
  NavigationSettings settings_;
  std::unique_ptr<Detail> detail_;
  std::vector<NavigationAgent*> agents_;
  std::string bakedLevel_;
  bool baked_ = false;
};

}  // namespace platform
