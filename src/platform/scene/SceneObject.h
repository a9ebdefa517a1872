#pragma once
// SceneObject: a named node of the scene with a tag, a layer, an active state, a Transform and an
// ordered list of components. Created and destroyed only through its World.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ComponentMatch.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeRecord.h"

namespace platform {

class World;

class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  platform::Transform& Transform() { return transform_; }
  const platform::Transform& Transform() const { return transform_; }
  World& OwnerWorld() const { return world_; }
  uint64_t Id() const { return id_; }  // creation order within its World
  bool IsPrototype() const { return prototype_; }
  bool IsDestroying() const { return destroyRequested_; }
  // Survives level loads (a root object; children come along).
  void KeepAcrossLevels() { keepAcrossLevels_ = true; }
  bool KeptAcrossLevels() const { return keepAcrossLevels_; }
  // Which template this object was cloned from, "" for level and code objects.
  const std::string& TemplateName() const { return templateName_; }

  template <class T>
  T& Add();
  Component& Add(const TypeRecord& type);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Searches match subclasses: Get<DamageManager>() finds a CharacterSystem. T may also be an
  // interface, an abstract class a component derives from besides Component: Get<HitFinder>()
  // finds the first component that is one, with the same order and activity rules.
  Component* Get(const TypeRecord& type) const { return First(ComponentMatch(type)); }
  template <class T>
  T* Get() const {
    return ComponentMatch::Cast<T>(First(ComponentMatch::For<T>()));
  }
  // The component Get<T>() finds, as a Component: a Ref to it tells whether an interface found on it
  // is still alive.
  template <class T>
  Component* GetImplementing() const {
    return First(ComponentMatch::For<T>());
  }
  template <class T>
  std::vector<T*> GetAll() const;
  // Depth-first pre-order from this object, children in order.
  Component* GetInChildren(const TypeRecord& type, bool includeInactive = false) const {
    return FirstInChildren(ComponentMatch(type), includeInactive);
  }
  template <class T>
  T* GetInChildren(bool includeInactive = false) const {
    return ComponentMatch::Cast<T>(FirstInChildren(ComponentMatch::For<T>(), includeInactive));
  }
  template <class T>
  std::vector<T*> GetAllInChildren(bool includeInactive = false) const;
  // This object first, then ancestors.
  Component* GetInParent(const TypeRecord& type) const { return FirstInParent(ComponentMatch(type)); }
  template <class T>
  T* GetInParent() const {
    return ComponentMatch::Cast<T>(FirstInParent(ComponentMatch::For<T>()));
  }

  // Named handlers: runs the handler on every component of this object that declares it with that
  // argument type (disabled components too), in component order. Returns how many answered.
  // Inactive objects do not answer.
  int Send(std::string_view handler) { return Deliver(handler, nullptr, nullptr); }
  template <class A>
  int Send(std::string_view handler, const A& argument) {
    return Deliver(handler, &typeid(A), &argument);
  }
  int SendUpwards(std::string_view handler) { return DeliverUpwards(handler, nullptr, nullptr); }
  template <class A>
  int SendUpwards(std::string_view handler, const A& argument) {
    return DeliverUpwards(handler, &typeid(A), &argument);
  }
  // As Send, and logs an error when no component answers.
  int SendRequired(std::string_view handler);
  template <class A>
  int SendRequired(std::string_view handler, const A& argument) {
    return ReportUnanswered(handler, Deliver(handler, &typeid(A), &argument));
  }

  const std::shared_ptr<detail::Anchor>& LivenessAnchor() const { return anchor_; }

 private:
  friend class World;
  friend class Component;
  friend class ContentLibrary;
  friend class platform::Transform;
  SceneObject(World& world, std::string name, uint64_t id, bool prototype);
  int Deliver(std::string_view handler, const std::type_info* argumentType, const void* argument);
  int DeliverUpwards(std::string_view handler, const std::type_info* argumentType, const void* argument);
  int ReportUnanswered(std::string_view handler, int answered);
  Component* First(const ComponentMatch& match) const;
  Component* FirstInChildren(const ComponentMatch& match, bool includeInactive) const;
  Component* FirstInParent(const ComponentMatch& match) const;
  void Collect(const ComponentMatch& match, std::vector<Component*>& out) const;
  void CollectInChildren(const ComponentMatch& match, bool includeInactive,
                         std::vector<Component*>& out) const;
  template <class T>
  static std::vector<T*> CastAll(const std::vector<Component*>& found);
  void RefreshActiveInHierarchy(bool parentActive);

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string templateName_;
  int layer_ = 0;
  uint64_t id_;
  bool prototype_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepAcrossLevels_ = false;
  bool destroyRequested_ = false;
  float destroyDeadline_ = 0;
  std::shared_ptr<detail::Anchor> anchor_ = std::make_shared<detail::Anchor>();
  platform::Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T& SceneObject::Add() {
  return static_cast<T&>(Add(T::StaticType()));
}

template <class T>
std::vector<T*> SceneObject::CastAll(const std::vector<Component*>& found) {
  std::vector<T*> typed;
  typed.reserve(found.size());
  for (Component* c : found) typed.push_back(ComponentMatch::Cast<T>(c));
  return typed;
}

template <class T>
std::vector<T*> SceneObject::GetAll() const {
  std::vector<Component*> found;
  Collect(ComponentMatch::For<T>(), found);
  return CastAll<T>(found);
}

template <class T>
std::vector<T*> SceneObject::GetAllInChildren(bool includeInactive) const {
  std::vector<Component*> found;
  CollectInChildren(ComponentMatch::For<T>(), includeInactive, found);
  return CastAll<T>(found);
}

// Component conveniences, defined here where SceneObject is complete.
template <class T>
T* Component::Get() const {
  return object_->Get<T>();
}
template <class T>
T* Component::GetInChildren(bool includeInactive) const {
  return object_->GetInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetAllInChildren(bool includeInactive) const {
  return object_->GetAllInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetInParent() const {
  return object_->GetInParent<T>();
}
template <class A>
int Component::Send(std::string_view handler, const A& argument) const {
  return object_->Send(handler, argument);
}

}  // namespace platform
