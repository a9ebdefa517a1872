#pragma once
// A surface's colours: the main colour and named colour properties ("_Tint" of the sky). Content:
//   "Material": {"Color": "#8a6d4bff", "Properties": [{"Name": "_Tint", "Value": "#7fa6d9"}]}
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/scene/ValueType.h"

namespace platform {

struct ColorProperty {
  std::string Name;
  platform::Color Value = platform::Color::White();
  static void Describe(RecordInfo<ColorProperty>& r);
};

struct Material {
  platform::Color MainColor = platform::Color::White();  // "Color" in content
  std::vector<ColorProperty> Properties;

  // "_Color" names the main colour, as shaders usually call it.
  void SetColor(std::string_view name, const platform::Color& value);
  platform::Color GetColor(std::string_view name) const;  // white when missing
  bool HasColor(std::string_view name) const;
  static void Describe(RecordInfo<Material>& r);
};

}  // namespace platform
