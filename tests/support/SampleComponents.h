#pragma once
// Small components the foundation tests describe, clone, load from content and drive by name.
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace testing_support {

struct TestPreset {
  std::string SceneName;
  int Slots = 0;
  static void Describe(platform::RecordInfo<TestPreset>& r);
};

enum class TestKind : int { None = 0, Melee = 1, Ranged = 2 };

// Fields of every kind, handlers with and without an argument, and console methods.
class TestHealth : public platform::Component {
  QUELLAN_COMPONENT(TestHealth, platform::Component)
  static void Describe(platform::TypeInfo<TestHealth>& t);

  int HP = 100;
  uint8_t Armor = 0;
  float Speed = 1.5f;
  bool Alive = true;
  std::string Title = "none";
  TestKind Kind = TestKind::None;
  platform::Vector3 Offset;
  platform::Color Tint = platform::Color::White();
  platform::TemplateRef Drop;
  platform::Ref<TestHealth> Partner;
  platform::Ref<platform::SceneObject> Head;
  std::vector<platform::Ref<TestHealth>> Parts;
  std::vector<TestPreset> Presets;

  // runtime state: never copied by cloning
  int hits = 0;
  int lastDamage = 0;
  std::vector<std::string> heard;

  void OnHit() { ++hits; }
  void TakeDamage(int damage) {
    lastDamage = damage;
    HP -= damage;
  }
  int Heal(int amount) { return HP += amount; }
  std::string Summary() const { return Title + ":" + std::to_string(HP); }
};

// A subclass: base-class searches and inherited descriptions.
class TestPlayerHealth : public TestHealth {
  QUELLAN_COMPONENT(TestPlayerHealth, TestHealth)
  static void Describe(platform::TypeInfo<TestPlayerHealth>& t);
  std::string UserName;
  void Rename(const std::string& name) { UserName = name; }
};

// Answers "OnHit" with a float argument only: a Send with an int must not reach it.
class TestFloatListener : public platform::Component {
  QUELLAN_COMPONENT(TestFloatListener, platform::Component)
  static void Describe(platform::TypeInfo<TestFloatListener>& t);
  float received = 0;
  int calls = 0;
  void OnHitFloat(float value) {
    received = value;
    ++calls;
  }
};

}  // namespace testing_support
