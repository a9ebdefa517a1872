#pragma once
// One playable character as the roster offers it: the character template (its root carries a
// CharacterSystem) and what the menu shows of it.
#include <string>

#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/scene/ValueType.h"

namespace quellan {

struct CharacterPreset {
  platform::TemplateRef CharacterTemplate;
  platform::PictureAsset Icon;
  std::string Name;
  std::string Description;

  static void Describe(platform::RecordInfo<CharacterPreset>& r) {
    r.Field("CharacterTemplate", &CharacterPreset::CharacterTemplate);
    r.Field("Icon", &CharacterPreset::Icon);
    r.Field("Name", &CharacterPreset::Name);
    r.Field("Description", &CharacterPreset::Description);
  }
};

}  // namespace quellan
