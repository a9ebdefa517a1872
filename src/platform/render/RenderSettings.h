#pragma once
// RenderSettings: the scene-wide lighting the game sets: ambient light, fog and the sky material
// (whose "_Tint" colours the sky). A level's settings give the starting values:
//   "lighting": {"ambient": "#59606bff", "skyTint": "#7fa6d9"},
//   "fog": {"enabled": true, "color": "#a6b3bf", "density": 0.004}
// Colours are "#RRGGBB[AA]", names or [r, g, b(, a)] lists.
#include "platform/core/WorldService.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"

namespace platform {

class World;

class RenderSettings : public WorldService {
 public:
  explicit RenderSettings(World& world);
  static RenderSettings& Of(World& world);
  // The current World's settings.
  static RenderSettings& Current();

  Color AmbientColor = {0.35f, 0.38f, 0.42f};
  bool FogEnabled = false;
  Color FogColor = {0.6f, 0.66f, 0.72f};
  float FogDensity = 0.01f;  // exponential squared fog
  Material SkyMaterial;

  Color SkyTint() const { return SkyMaterial.GetColor("_Tint"); }
  void SetSkyTint(const Color& tint) { SkyMaterial.SetColor("_Tint", tint); }
  void ResetToDefaults();

  void LevelLoaded() override;

 private:
  World& world_;
};

}  // namespace platform
