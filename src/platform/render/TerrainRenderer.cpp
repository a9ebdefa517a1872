/*
 * Registers the terrain component with its fields and decides which height data it offers.
 * Creation builds a generated terrain from the fields and then, if the object has a Terrain,
 * connects an adapter to that. Readers of the heights go through Source, which prefers the
 * connected source and falls back to the generated one. Enabling and disabling the component add
 * it to and remove it from the world's RenderSystem.
 */
#include "platform/render/TerrainRenderer.h"

#include "platform/core/World.h"
#include "platform/physics/Terrain.h"
#include "platform/render/GeneratedTerrain.h"
#include "platform/render/PhysicsTerrainSource.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(TerrainRenderer)

void TerrainRenderer::Describe(TypeInfo<TerrainRenderer>& t) {
  t.Field("Size", &TerrainRenderer::Size);
  t.Field("Resolution", &TerrainRenderer::Resolution);
  t.Field("Seed", &TerrainRenderer::Seed);
  t.Field("TreeCount", &TerrainRenderer::TreeCount);
  t.Field("TreeSeed", &TerrainRenderer::TreeSeed);
  t.Field("TreeMinScale", &TerrainRenderer::TreeMinScale);
  t.Field("TreeMaxScale", &TerrainRenderer::TreeMaxScale);
  t.Field("TreeHeight", &TerrainRenderer::TreeHeight);
  t.Field("TreeRadius", &TerrainRenderer::TreeRadius);
  t.Field("ClearingCenter", &TerrainRenderer::ClearingCenter);
  t.Field("ClearingRadius", &TerrainRenderer::ClearingRadius);
  t.Field("GrassColor", &TerrainRenderer::GrassColor);
  t.Field("RockColor", &TerrainRenderer::RockColor);
  t.Field("TrunkColor", &TerrainRenderer::TrunkColor);
  t.Field("LeafColor", &TerrainRenderer::LeafColor);
}

TerrainRenderer::TerrainRenderer() = default;
TerrainRenderer::~TerrainRenderer() = default;

void TerrainRenderer::OnCreate() {
  Regenerate();
  // A physics terrain on the same object is what players stand on: draw that.
  if (auto* terrain = Get<Terrain>()) {
    physicsSource_ = std::make_unique<PhysicsTerrainSource>(*terrain);
    // The terrain is named as owner: once it is gone, Source stops using the adapter, which this
    // object itself keeps allocated.
    SetSource(*terrain, *physicsSource_);
  }
}

void TerrainRenderer::Regenerate() {
  GeneratedTerrainParameters parameters;
  parameters.size = Size;
  parameters.origin = Transform().Position();
  parameters.resolution = Resolution;
  parameters.seed = Seed;
  parameters.treeCount = TreeCount;
  parameters.treeSeed = TreeSeed;
  parameters.treeMinScale = TreeMinScale;
  parameters.treeMaxScale = TreeMaxScale;
  // The clearing is given in world units but passed on as fractions of the size: centre 0 with
  // origin -128 and size 256 gives 0.5, and radius 32 gives 0.125. The check avoids a division by
  // 0.
  if (Size.x > 0 && Size.z > 0) {
    const Vector3 origin = Transform().Position();
    parameters.clearingCenter = {(ClearingCenter.x - origin.x) / Size.x, 0,
                                 (ClearingCenter.z - origin.z) / Size.z};
    parameters.clearingRadius = ClearingRadius / Size.x;
  }
  generated_ = std::make_unique<GeneratedTerrain>(parameters);
}

void TerrainRenderer::SetSource(Component& owner, const TerrainSource& source) {
  sourceOwner_ = &owner;
  source_ = &source;
}

void TerrainRenderer::ClearSource() {
  sourceOwner_.Reset();
  source_ = nullptr;
}

const TerrainSource& TerrainRenderer::Source() const {
  // Both are needed: the raw pointer may outlive its target, and the owner reference tells when.
  if (source_ && sourceOwner_) return *source_;
  if (!generated_) const_cast<TerrainRenderer*>(this)->Regenerate();
  // Follows the object if it has moved since the terrain was generated.
  generated_->SetOrigin(Transform().Position());
  return *generated_;
}

float TerrainRenderer::GroundHeight(float worldX, float worldZ) const {
  const TerrainSource& source = Source();
  return source.Origin().y + source.HeightAt(worldX, worldZ);
}

void TerrainRenderer::OnEnabled() { RenderSystem::Of(Object().OwnerWorld()).Add(*this); }

void TerrainRenderer::OnDisabled() {
  if (auto* render = Object().OwnerWorld().FindService<RenderSystem>()) render->Remove(*this);
}

}  // namespace platform
