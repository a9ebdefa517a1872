#pragma once
// Scenes built in code for the physics tests.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace testing_support {

inline platform::BoxCollider& AddBox(platform::World& world, const std::string& name,
                                     const platform::Vector3& center, const platform::Vector3& size,
                                     int layer = 0) {
  auto& object = world.CreateObject(name);
  object.SetLayer(layer);
  object.Transform().SetPosition(center);
  auto& box = object.Add<platform::BoxCollider>();
  box.Size = size;
  box.RefreshShape();
  return box;
}

// A 100 m x 100 m floor whose top is at y = 0.
inline platform::BoxCollider& AddFloor(platform::World& world) {
  return AddBox(world, "Floor", {0, -0.5f, 0}, {100, 1, 100});
}

// Writes down every contact callback its object receives, as "Enter:Name" and so on.
class ContactJournal : public platform::Component {
  QUELLAN_COMPONENT(ContactJournal, platform::Component)
  static void Describe(platform::TypeInfo<ContactJournal>& t);

  std::vector<std::string> entries;
  std::vector<platform::Vector3> collisionNormals;
  std::vector<platform::Vector3> hitNormals;
  std::vector<platform::Vector3> hitMoveDirections;

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  void OnCollisionEnter(const platform::Collision& collision) override;
  void OnControllerHit(const platform::ControllerHit& hit) override;
  // Entries with runs of the same entry squeezed to one: "Enter:A", "Stay:A", "Exit:A".
  std::vector<std::string> Squeezed() const;
};

}  // namespace testing_support
