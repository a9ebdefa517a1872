/*
 * Keeps a surface's colours, with the main colour in a field of its own and the others in a short
 * list searched from the front, where the first match wins.
 */
#include "platform/render/Material.h"

namespace platform {

void ColorProperty::Describe(RecordInfo<ColorProperty>& r) {
  r.Field("Name", &ColorProperty::Name);
  r.Field("Value", &ColorProperty::Value);
}

void Material::Describe(RecordInfo<Material>& r) {
  r.Field("Color", &Material::MainColor);
  r.Field("Properties", &Material::Properties);
}

// Overwrites a property in place or appends it, so repeated calls don't add duplicates. "_Color"
// is caught first and never enters the list from here.
void Material::SetColor(std::string_view name, const platform::Color& value) {
  if (name == "_Color") {
    MainColor = value;
    return;
  }
  for (auto& p : Properties)
    if (p.Name == name) {
      p.Value = value;
      return;
    }
  Properties.push_back({std::string(name), value});
}

platform::Color Material::GetColor(std::string_view name) const {
  if (name == "_Color") return MainColor;
  for (const auto& p : Properties)
    if (p.Name == name) return p.Value;
  return platform::Color::White();
}

// Tells a missing property from one that is really white, which GetColor alone can't do.
bool Material::HasColor(std::string_view name) const {
  if (name == "_Color") return true;
  for (const auto& p : Properties)
    if (p.Name == name) return true;
  return false;
}

}  // namespace platform
