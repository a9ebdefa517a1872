#include "game/ai/EnemySpawner.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(EnemySpawner)

void EnemySpawner::Describe(platform::net::NetTypeInfo<EnemySpawner>& t) {
  t.Field("Objectman", &EnemySpawner::Objectman);
  t.Field("TimeSpawn", &EnemySpawner::TimeSpawn);
  t.Field("MaxObject", &EnemySpawner::MaxObject);
  t.Field("PlayerTag", &EnemySpawner::PlayerTag);
  t.Field("PlayerEnter", &EnemySpawner::PlayerEnter);
}

}  // namespace quellan
