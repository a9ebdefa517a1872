#pragma once
// Draws the 3D view with OpenGL 3.3: for each enabled camera in depth order the sky (a gradient
// from the fog or horizon colour to the sky tint), terrains with their trees (instanced) and the
// mesh renderers, lit by the sun and the ambient light, in exponential-squared fog. Needs a current
// context; GPU buffers follow the scene's versions.
#include <memory>

#include "platform/math/Vector2.h"

namespace platform {

class RenderSettings;
class RenderSystem;

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void Render(const RenderSystem& scene, const RenderSettings& settings, Vector2 framebuffer);
  // Triangles submitted in the last Render (for the benchmark's report).
  long long LastTriangleCount() const;

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
};

}  // namespace platform
