/*
 * Binds string names to member pointers for the sample types. The three components are registered
 * as well as described. TestPreset is only described, as a record held in TestHealth's Presets.
 */
#include "support/SampleComponents.h"

#include "platform/scene/Registration.h"

namespace testing_support {

void TestPreset::Describe(platform::RecordInfo<TestPreset>& r) {
  r.Field("SceneName", &TestPreset::SceneName);
  r.Field("Slots", &TestPreset::Slots);
}

QUELLAN_REGISTER(TestHealth)
void TestHealth::Describe(platform::TypeInfo<TestHealth>& t) {
  t.Field("HP", &TestHealth::HP);
  t.Field("Armor", &TestHealth::Armor);
  t.Field("Speed", &TestHealth::Speed);
  t.Field("Alive", &TestHealth::Alive);
  t.Field("Title", &TestHealth::Title);
  t.Field("Kind", &TestHealth::Kind);
  t.Field("Offset", &TestHealth::Offset);
  t.Field("Tint", &TestHealth::Tint);
  t.Field("Drop", &TestHealth::Drop);
  t.Field("Partner", &TestHealth::Partner);
  t.Field("Head", &TestHealth::Head);
  t.Field("Parts", &TestHealth::Parts);
  t.Field("Presets", &TestHealth::Presets);
  // hits, lastDamage and heard get no field entry, since cloning must not copy runtime state.
  t.Handler("OnHit", &TestHealth::OnHit);
  t.Handler("TakeDamage", &TestHealth::TakeDamage);
  t.Method("Heal", &TestHealth::Heal);
  t.Method("Summary", &TestHealth::Summary);
  // Listed again as a method, separate from its handler entry.
  t.Method("TakeDamage", &TestHealth::TakeDamage);
}

QUELLAN_REGISTER(TestPlayerHealth)
void TestPlayerHealth::Describe(platform::TypeInfo<TestPlayerHealth>& t) {
  t.Field("UserName", &TestPlayerHealth::UserName);
  t.Method("Rename", &TestPlayerHealth::Rename);
}

QUELLAN_REGISTER(TestFloatListener)
void TestFloatListener::Describe(platform::TypeInfo<TestFloatListener>& t) {
  // Shares its name with TestHealth's int handler, so only the float argument type tells the two
  // apart.
  t.Handler("TakeDamage", &TestFloatListener::OnHitFloat);
}

}  // namespace testing_support
