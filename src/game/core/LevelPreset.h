/*
 * Plain data for a menu entry, with Describe tying each field to its name. A field added to the
 * struct needs its own line there to be described too.
 */
#pragma once
// One selectable level as the menu shows it.
#include <string>

#include "platform/content/AssetRef.h"
#include "platform/scene/ValueType.h"

namespace quellan {

struct LevelPreset {
  std::string LevelName;
  std::string Detail;
  std::string SceneName;
  platform::PictureAsset Icon;

  static void Describe(platform::RecordInfo<LevelPreset>& r) {
    r.Field("LevelName", &LevelPreset::LevelName);
    r.Field("Detail", &LevelPreset::Detail);
    r.Field("SceneName", &LevelPreset::SceneName);
    r.Field("Icon", &LevelPreset::Icon);
  }
};

}  // namespace quellan
