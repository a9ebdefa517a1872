/*
 * Keeps lists of the cameras, lights and renderers to be drawn and picks the main camera, drawing
 * order and sun from them. The lists hold plain pointers and own nothing, so a component must be
 * removed before it is destroyed. Their order follows registration and changes as components are
 * switched off and on, which is why choices go by CreationIndex instead.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"

namespace platform {
namespace {

// Adding an item twice keeps one entry, so it isn't listed double.
template <class T>
void AddOnce(std::vector<T*>& list, T& item) {
  if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

}  // namespace

RenderSystem& RenderSystem::Of(World& world) {
  if (auto* render = world.FindService<RenderSystem>()) return *render;
  return world.AddService<RenderSystem>(world);
}

void RenderSystem::Add(Camera& camera) { AddOnce(cameras_, camera); }
void RenderSystem::Remove(Camera& camera) { std::erase(cameras_, &camera); }
void RenderSystem::Add(Light& light) { AddOnce(lights_, light); }
void RenderSystem::Remove(Light& light) { std::erase(lights_, &light); }
void RenderSystem::Add(MeshRenderer& renderer) { AddOnce(renderers_, renderer); }
void RenderSystem::Remove(MeshRenderer& renderer) { std::erase(renderers_, &renderer); }
void RenderSystem::Add(TerrainRenderer& terrain) { AddOnce(terrains_, terrain); }
void RenderSystem::Remove(TerrainRenderer& terrain) { std::erase(terrains_, &terrain); }

// The oldest registered camera tagged MainCamera, or null when there is none.
Camera* RenderSystem::MainCamera() const {
  Camera* best = nullptr;
  for (Camera* camera : cameras_)
    if (camera->Object().CompareTag("MainCamera") &&
        (!best || camera->CreationIndex() < best->CreationIndex()))
      best = camera;
  return best;
}

// Sorts a copy, lowest Depth first and older first on a tie: depths 1, 0, 0 with creation indices
// 2, 5, 3 come out as 3, 5, 2.
std::vector<Camera*> RenderSystem::CamerasByDepth() const {
  std::vector<Camera*> sorted = cameras_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Camera* a, const Camera* b) {
    return a->Depth != b->Depth ? a->Depth < b->Depth : a->CreationIndex() < b->CreationIndex();
  });
  return sorted;
}

// Null when no light is registered.
Light* RenderSystem::Sun() const {
  Light* first = nullptr;
  for (Light* light : lights_)
    if (!first || light->CreationIndex() < first->CreationIndex()) first = light;
  return first;
}

Vector2 RenderSystem::ScreenSize() const { return world_.Gui().ScreenSize(); }

}  // namespace platform
