/*
 * Registers the component and ties its three settings to the text names under which they are
 * described.
 */
#include "game/world/SceneSave.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(SceneSave)

void SceneSave::Describe(platform::net::NetTypeInfo<SceneSave>& t) {
  t.Field("AutoSave", &SceneSave::AutoSave);
  t.Field("SaveInterval", &SceneSave::SaveInterval);
  t.Field("ClearEveryplay", &SceneSave::ClearEveryplay);
}

}  // namespace quellan
