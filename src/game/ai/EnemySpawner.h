#pragma once
// EnemySpawner: keeps up to MaxObject enemies alive around it on the host, one every TimeSpawn
// seconds, while a player is closer than its x scale (PlayerEnter) or always. Its object's x and z
// scales are the box in which enemies appear, on the ground below a random whole-metre point.
// The template gives its NetIdentity HostOnly, so clients never have it; off the network it acts
// as its own host and creates the enemies directly. No messages, no synchronised values.
// Designer-set: Objectman, TimeSpawn, MaxObject, PlayerTag, PlayerEnter. Runtime (host): the rest.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace platform {
class SceneObject;
}

namespace quellan {

class EnemySpawner : public platform::net::NetComponent {
  QUELLAN_COMPONENT(EnemySpawner, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<EnemySpawner>& t);

  std::vector<platform::TemplateRef> Objectman;
  float TimeSpawn = 3;
  int32_t MaxObject = 10;
  std::string PlayerTag = "Player";
  bool PlayerEnter = true;
  float timetemp = 0;
  int32_t indexSpawn = 0;
  std::vector<platform::Ref<platform::SceneObject>> spawnList;  // living enemies it made
  bool OnActive = false;
  int32_t ObjectsNumber = 0;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnFrame() override;

  // Drops the enemies that were destroyed and counts the rest.
  void ObjectExistCheck();
  // The first solid point within 1000 m straight below, or the point itself.
  platform::Vector3 DetectGround(platform::Vector3 position);

 private:
  bool Hosting() const;
  bool PlayerInside() const;
  void SpawnOne();
  void PickNext();

  bool missingLogged_ = false;
};

}  // namespace quellan
