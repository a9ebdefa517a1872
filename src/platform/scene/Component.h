#pragma once
// Component: the base of every behaviour on a scene object. Hooks are named after when they run
// (see World::Step for the frame order). A type declares itself with QUELLAN_COMPONENT in its class
// and QUELLAN_REGISTER in its .cpp, and lists its fields and handlers in a static Describe.
#include <cstdint>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/scene/Ref.h"

namespace platform {

class SceneObject;
class Transform;
class TypeRecord;
class World;
class Collider;
struct Collision;
struct ControllerHit;
template <class T>
class TypeInfo;

class Component {
 public:
  using Base = void;
  static const TypeRecord& StaticType();
  static void Describe(TypeInfo<Component>&) {}

  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Lifecycle hooks, in the order they first run.
  virtual void OnCreate() {}
  virtual void OnEnabled() {}
  virtual void OnFirstRun() {}
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnPose() {}
  virtual void OnGui() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnAppQuit() {}
  // Contacts, delivered by the physics facility to every component of the objects involved.
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerStay(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnControllerHit(const ControllerHit& hit) {}

  const TypeRecord& Type() const { return *type_; }
  SceneObject& Object() const { return *object_; }
  platform::Transform& Transform() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  // True once destruction of this component or its object has been requested.
  bool IsDestroying() const;

  template <class T>
  T* Get() const;
  template <class T>
  T* GetInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetAllInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetInParent() const;

  int Send(std::string_view handler) const;
  template <class A>
  int Send(std::string_view handler, const A& argument) const;

  // Timers call the handler described with Timer(name); restarting a name replaces it.
  void StartTimer(std::string_view handler, float firstDelay, float period);
  void StartTimerOnce(std::string_view handler, float delay);
  void StopTimer(std::string_view handler);
  bool IsTimerRunning(std::string_view handler) const;
  // Runs the routine until its first wait; it stops when this component's object is destroyed.
  void StartRoutine(Routine routine);
  void StopRoutines();

  const std::shared_ptr<detail::Anchor>& LivenessAnchor() const { return anchor_; }
  uint64_t CreationIndex() const { return creationIndex_; }

 private:
  friend class World;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  const TypeRecord* type_ = nullptr;
  std::shared_ptr<detail::Anchor> anchor_ = std::make_shared<detail::Anchor>();
  uint64_t creationIndex_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledNotified_ = false;
  bool destroyRequested_ = false;
};

namespace detail {
template <class T>
constexpr uint32_t HookMaskOf();
}

}  // namespace platform

// In the class body: QUELLAN_COMPONENT(HitMark, Component). Leaves the access at public.
#define QUELLAN_COMPONENT(Type, BaseType)            \
 public:                                             \
  using Base = BaseType;                             \
  static const ::platform::TypeRecord& StaticType(); \
                                                     \
 public:

#include "platform/scene/SceneObject.h"
