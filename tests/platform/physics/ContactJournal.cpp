/*
 * Writes down the physics callbacks its object receives, in order of arrival, so that tests can
 * compare whole sequences: triggers and collisions as text with the other object's name, normals
 * and move directions as vectors.
 */
#include "PhysicsTestSupport.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ControllerHit.h"
#include "platform/scene/Registration.h"

namespace testing_support {

QUELLAN_REGISTER(ContactJournal)

void ContactJournal::Describe(platform::TypeInfo<ContactJournal>&) {}

void ContactJournal::OnTriggerEnter(platform::Collider& other) {
  entries.push_back("Enter:" + other.Object().Name());
}
void ContactJournal::OnTriggerStay(platform::Collider& other) {
  entries.push_back("Stay:" + other.Object().Name());
}
void ContactJournal::OnTriggerExit(platform::Collider& other) {
  entries.push_back("Exit:" + other.Object().Name());
}

void ContactJournal::OnCollisionEnter(const platform::Collision& collision) {
  entries.push_back("Collision:" + collision.object->Name());
  collisionNormals.push_back(collision.normal);
}

// Both lists grow together, so one index names the same hit in each; controller hits leave no text
// entry.
void ContactJournal::OnControllerHit(const platform::ControllerHit& hit) {
  hitNormals.push_back(hit.normal);
  hitMoveDirections.push_back(hit.moveDirection);
}

// Merges equal neighbours only: Enter, Stay, Stay, Exit becomes Enter, Stay, Exit, while Stay:A,
// Stay:B, Stay:A keeps all three.
std::vector<std::string> ContactJournal::Squeezed() const {
  std::vector<std::string> out;
  for (const auto& entry : entries)
    if (out.empty() || out.back() != entry) out.push_back(entry);
  return out;
}

}  // namespace testing_support
