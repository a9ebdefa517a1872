#pragma once
// ValueBar: a bar whose width shows Value out of ValueMax of its background's width, with an
// optional number text (CustomText replaces it when set).
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class RectTransform;
class Text;
}  // namespace platform

namespace quellan {

class ValueBar : public platform::Component {
  QUELLAN_COMPONENT(ValueBar, platform::Component)
  static void Describe(platform::TypeInfo<ValueBar>& t);

  platform::Ref<platform::RectTransform> Bar;
  platform::Ref<platform::RectTransform> BarBG;
  float Value = 50;
  float ValueMax = 100;
  platform::Ref<platform::Text> ValueText;
  std::string CustomText;

  void OnFrame() override;
};

}  // namespace quellan
