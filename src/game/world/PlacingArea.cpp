/*
 * Decides whether a list of offered keys fits this area, by exact, case-sensitive string
 * comparison.
 */
#include "game/world/PlacingArea.h"

#include <algorithm>

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlacingArea)

void PlacingArea::Describe(platform::TypeInfo<PlacingArea>& t) {
  t.Field("Snap", &PlacingArea::Snap);
  t.Field("KeyPair", &PlacingArea::KeyPair);
}

void PlacingArea::OnCreate() {
  if (KeyPair.empty()) KeyPair = {""};
}

bool PlacingArea::KeyPairChecker(const std::vector<std::string>& keys) const {
  // any_of over no keys is false, so two empty lists need this case; one empty list alone never
  // matches.
  if (keys.empty() && KeyPair.empty()) return true;
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
    return std::find(KeyPair.begin(), KeyPair.end(), key) != KeyPair.end();
  });
}

}  // namespace quellan
