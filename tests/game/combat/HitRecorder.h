#pragma once
// A component that keeps what the hit finder sends its object: every "OnHit" package, and counts
// of test hits, looks and uses.
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/characters/DamagePackage.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace combat_testing {

// Keeps every "OnHit" package its object receives, and counts the test hits, looks and uses.
class HitRecorder : public platform::Component {
  QUELLAN_COMPONENT(HitRecorder, platform::Component)
  static void Describe(platform::TypeInfo<HitRecorder>& t) {
    t.Handler("OnHit", &HitRecorder::OnHit);
    t.Handler("OnHitTest", &HitRecorder::OnHitTest);
    t.Handler("GetInfo", &HitRecorder::GetInfo);
    t.Handler("Pickup", &HitRecorder::Pickup);
    t.Handler("PickupLocal", &HitRecorder::PickupLocal);
  }
  std::vector<quellan::DamagePackage> hits;
  int testHits = 0, looks = 0, pickups = 0, localPickups = 0;
  const quellan::CharacterSystem* user = nullptr;
  std::vector<std::string>* journal = nullptr;  // names of the struck, in the order struck
  void OnHit(const quellan::DamagePackage& pack) {
    hits.push_back(pack);
    if (journal) journal->push_back(Object().Name());
  }
  void OnHitTest(const quellan::DamagePackage&) { ++testHits; }
  void GetInfo() { ++looks; }
  void Pickup(quellan::CharacterSystem& character) {
    ++pickups;
    user = &character;
  }
  void PickupLocal(quellan::CharacterSystem&) { ++localPickups; }
};

}  // namespace combat_testing
