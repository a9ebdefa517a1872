/*
 * Holds the World's ambient light, fog and sky, refilled whenever a level loads. LevelLoaded first
 * restores the defaults, then lays the level's own values over them, so nothing carries over from
 * the previous level. Values that are absent or of the wrong type leave the default standing.
 */
#include "platform/render/RenderSettings.h"

#include <nlohmann/json.hpp>

#include "platform/content/LevelLoader.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"

namespace platform {
namespace {

// Writes the result only once the whole value has been read, so a list with a bad entry leaves it
// untouched. [1, 0.5, 0] gets alpha 1.
bool ReadColor(const nlohmann::json& value, Color& out) {
  if (value.is_string()) {
    if (auto parsed = Color::ParseHtml(value.get<std::string>())) {
      out = *parsed;
      return true;
    }
    return false;
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_number()) return false;
      c[i] = value[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  return false;
}

// A missing key is normal and silent; only a present but unreadable colour is logged.
void ReadColorKey(const nlohmann::json& object, const char* key, Color& out, const char* section) {
  auto it = object.find(key);
  if (it == object.end()) return;
  if (!ReadColor(*it, out)) Log::Error(Cat("Level settings: ", section, ".", key, " is not a colour"));
}

}  // namespace

RenderSettings::RenderSettings(World& world) : world_(world) {
  ResetToDefaults();
  // Added after a level loaded: take that level's values now.
  if (!world.Levels().ActiveLevel().empty()) LevelLoaded();
}

RenderSettings& RenderSettings::Of(World& world) {
  if (auto* settings = world.FindService<RenderSettings>()) return *settings;
  return world.AddService<RenderSettings>(world);
}

RenderSettings& RenderSettings::Current() { return Of(World::Current()); }

void RenderSettings::ResetToDefaults() {
  AmbientColor = {0.35f, 0.38f, 0.42f};
  FogEnabled = false;
  FogColor = {0.6f, 0.66f, 0.72f};
  FogDensity = 0.01f;
  // A new material also drops any other sky properties the game had set.
  SkyMaterial = Material{};
  SkyMaterial.SetColor("_Tint", {0.5f, 0.65f, 0.85f});
}

void RenderSettings::LevelLoaded() {
  ResetToDefaults();
  const nlohmann::json& settings = world_.Levels().Settings();
  if (!settings.is_object()) return;
  if (auto lighting = settings.find("lighting"); lighting != settings.end() && lighting->is_object()) {
    ReadColorKey(*lighting, "ambient", AmbientColor, "lighting");
    // Starts from the default tint, so writing it back is harmless when the key is missing or
    // unreadable.
    Color tint = SkyTint();
    ReadColorKey(*lighting, "skyTint", tint, "lighting");
    SetSkyTint(tint);
  }
  if (auto fog = settings.find("fog"); fog != settings.end() && fog->is_object()) {
    if (auto enabled = fog->find("enabled"); enabled != fog->end() && enabled->is_boolean())
      FogEnabled = enabled->get<bool>();
    ReadColorKey(*fog, "color", FogColor, "fog");
    if (auto density = fog->find("density"); density != fog->end() && density->is_number())
      FogDensity = density->get<float>();
  }
}

}  // namespace platform
