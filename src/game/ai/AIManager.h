#pragma once
// AIManager: the level's registry of AI targets, one TargetCollector per tag that a controller
// asked for, refreshed by a tag search at most every UpdateInterval seconds and only for the tags
// asked for since the last refresh. The hub's `aiManager`; GameManager.QuitGame clears it. Runs on
// every peer but only the host's controllers ask it anything; there it also has the navigation mesh
// baked with its level. Not networked.
// Designer-set: UpdateInterval, PlayerTag. Runtime: the collectors, TargetTypeCount, timeTmp.
#include <cstdint>
#include <map>
#include <string>

#include "game/ai/TargetCollector.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class AIManager : public platform::Component {
  QUELLAN_COMPONENT(AIManager, platform::Component)
  static void Describe(platform::TypeInfo<AIManager>& t);

  std::map<std::string, TargetCollector> TargetList;
  int32_t TargetTypeCount = 0;  // collectors refilled at the last refresh
  float UpdateInterval = 0.1f;
  float timeTmp = 0;
  std::string PlayerTag = "Player";

  void OnCreate() override;
  void OnFrame() override;

  // The collector of `tag`, marked as asked for; null the first time a tag is asked for (its list
  // is filled then and served from the next call on).
  TargetCollector* FindTargetTag(const std::string& tag);
  // Whether an object tagged PlayerTag was within `distance` (inclusive) at the last refresh.
  bool IsPlayerAround(platform::Vector3 position, float distance);
  void Clear();
};

}  // namespace quellan
