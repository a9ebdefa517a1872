#pragma once
// RenderSystem: which cameras, lights, mesh and terrain renderers are enabled, in the order they
// were enabled, for the main-camera search and for the renderer. Exists headless too: cameras
// project points without a window, using the GUI screen size.
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/math/Vector2.h"

namespace platform {

class Camera;
class Light;
class MeshRenderer;
class TerrainRenderer;
class World;

class RenderSystem : public WorldService {
 public:
  explicit RenderSystem(World& world) : world_(world) {}
  static RenderSystem& Of(World& world);

  void Add(Camera& camera);
  void Remove(Camera& camera);
  void Add(Light& light);
  void Remove(Light& light);
  void Add(MeshRenderer& renderer);
  void Remove(MeshRenderer& renderer);
  void Add(TerrainRenderer& terrain);
  void Remove(TerrainRenderer& terrain);

  // The first enabled camera (creation order) on an active object tagged "MainCamera", or null.
  Camera* MainCamera() const;
  std::vector<Camera*> CamerasByDepth() const;  // lowest depth first; ties in creation order
  Light* Sun() const;                           // the first enabled light
  const std::vector<Camera*>& Cameras() const { return cameras_; }
  const std::vector<Light*>& Lights() const { return lights_; }
  const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
  const std::vector<TerrainRenderer*>& Terrains() const { return terrains_; }
  Vector2 ScreenSize() const;
  World& OwnerWorld() const { return world_; }

 private:
  World& world_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<TerrainRenderer*> terrains_;
};

}  // namespace platform
