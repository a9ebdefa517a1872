#pragma once
// TerrainRenderer: draws a height field coloured by slope (grass on the flat, rock on the steep)
// and its trees (a trunk and a crown each, drawn in one batch). Without an outside source it builds
// its own terrain from the fields below, placed at its object's position; SetSource connects
// another (the physics terrain), which then decides heights, size, origin and trees.
#include <memory>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {

class GeneratedTerrain;
class TerrainSource;

class TerrainRenderer : public Component {
  QUELLAN_COMPONENT(TerrainRenderer, Component)
  static void Describe(TypeInfo<TerrainRenderer>& t);

  TerrainRenderer();
  ~TerrainRenderer() override;

  Vector3 Size = {256, 30, 256};
  int Resolution = 129;
  int Seed = 0;
  int TreeCount = 0;
  int TreeSeed = 1;
  float TreeMinScale = 0.8f;
  float TreeMaxScale = 1.3f;
  float TreeHeight = 7;  // metres at scale 1, trunk and crown together
  float TreeRadius = 1.8f;
  Vector3 ClearingCenter;  // world x and z of a circle kept free of trees
  float ClearingRadius = 0;
  platform::Color GrassColor = {0.33f, 0.52f, 0.22f};
  platform::Color RockColor = {0.47f, 0.44f, 0.4f};
  platform::Color TrunkColor = {0.36f, 0.25f, 0.16f};
  platform::Color LeafColor = {0.16f, 0.36f, 0.14f};

  // `owner` keeps the source alive; when it is destroyed the renderer falls back to its own data.
  void SetSource(Component& owner, const TerrainSource& source);
  void ClearSource();
  const TerrainSource& Source() const;
  // Ground height (world y) at a world point.
  float GroundHeight(float worldX, float worldZ) const;
  // Rebuilds the generated terrain after code changed its fields.
  void Regenerate();

  void OnCreate() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::unique_ptr<GeneratedTerrain> generated_;
  std::unique_ptr<TerrainSource> physicsSource_;
  Ref<Component> sourceOwner_;
  const TerrainSource* source_ = nullptr;
};

}  // namespace platform
