#pragma once
// Transform: an object's pose relative to its parent, the parent and the ordered children. World
// values are derived from the parent chain on request; setters keep the others consistent.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {

class SceneObject;

enum class Space { Self, World };

class Transform {
 public:
  // Hears of the pose changes a transform makes itself (an ancestor's change is told only to the
  // ancestor's watcher) and of its end. One watcher per transform: the physics world's, which keeps
  // its list of moved colliders with it instead of comparing every collider's version per query.
  class Watcher {
   public:
    virtual void PoseChanged(Transform& changed) = 0;
    virtual void TransformGone(Transform& gone) = 0;

   protected:
    ~Watcher() = default;
  };

  explicit Transform(SceneObject& object) : object_(object) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& Object() const { return object_; }

  Vector3 LocalPosition() const { return localPosition_; }
  Quaternion LocalRotation() const { return localRotation_; }
  Vector3 LocalScale() const { return localScale_; }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(const Vector3& position);
  void SetLocalRotation(const Quaternion& rotation);
  void SetLocalScale(const Vector3& scale);
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 Position() const;
  Quaternion Rotation() const;
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  Vector3 LossyScale() const;
  void SetPosition(const Vector3& position);
  void SetRotation(const Quaternion& rotation);
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  Matrix4x4 LocalToWorld() const;
  Matrix4x4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vector3 TransformPoint(const Vector3& point) const;
  Vector3 InverseTransformPoint(const Vector3& point) const;
  Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
  Vector3 InverseTransformDirection(const Vector3& direction) const;
  Vector3 TransformVector(const Vector3& vector) const;
  Vector3 InverseTransformVector(const Vector3& vector) const;

  void Translate(const Vector3& offset, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void LookAt(const Vector3& target, const Vector3& up = Vector3::Up());

  Transform* Parent() const { return parent_; }
  // Keeping the world pose (the default) adjusts the local values so the object does not move.
  // Reparenting under an own descendant is refused.
  bool SetParent(Transform* parent, bool keepWorldPose = true);
  const std::vector<Transform*>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Transform* Child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  // "Body/Head": names of descendants separated by '/'; the first match at each level.
  Transform* Find(std::string_view path) const;
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  Transform& Root();
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  // Counts every pose change of this transform or an ancestor; facilities compare it to notice moves.
  uint64_t PoseVersion() const;
  Watcher* PoseWatcher() const { return watcher_; }
  void SetPoseWatcher(Watcher* watcher) { watcher_ = watcher; }

 private:
  friend class SceneObject;
  friend class World;
  void DetachFromParent();
  void PoseChanged();

  SceneObject& object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_ = Vector3::Zero();
  Quaternion localRotation_ = Quaternion::Identity();
  Vector3 localScale_ = Vector3::One();
  uint64_t ownVersion_ = 0;
  Watcher* watcher_ = nullptr;
};

}  // namespace platform
