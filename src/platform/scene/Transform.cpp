/*
 * Stores each node's pose relative to its parent and works out world poses on demand by climbing
 * the parent chain; no matrix is cached. World setters convert into the parent's space and end in
 * the local setters, which call PoseChanged to stamp a new version and tell the watcher. Moving a
 * node does not stamp its children, so PoseVersion looks up the chain instead. Parent and child
 * links are plain pointers that must be changed together.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"

namespace platform {

Transform::~Transform() {
  if (watcher_) watcher_->TransformGone(*this);
}

void Transform::PoseChanged() {
  ownVersion_ = object_.OwnerWorld().NextPoseVersion();
  if (watcher_) watcher_->PoseChanged(*this);
}

// With own version 5, parent 9 and grandparent 2 the result is 9. A caller that remembers the
// number can tell that the world pose may have changed.
uint64_t Transform::PoseVersion() const {
  // Versions come from one increasing counter, so the newest change anywhere up the chain shows.
  uint64_t version = 0;
  for (const Transform* t = this; t; t = t->parent_) version = std::max(version, t->ownVersion_);
  return version;
}

void Transform::SetLocalPosition(const Vector3& position) {
  localPosition_ = position;
  PoseChanged();
}

// Normalising on each write keeps rounding errors from piling up over repeated turns.
void Transform::SetLocalRotation(const Quaternion& rotation) {
  localRotation_ = rotation.Normalized();
  PoseChanged();
}

void Transform::SetLocalScale(const Vector3& scale) {
  localScale_ = scale;
  PoseChanged();
}

Vector3 Transform::Position() const {
  return parent_ ? parent_->LocalToWorld().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quaternion Transform::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so under a rotated, unevenly scaled chain
// it only approximates what LocalToWorld does.
Vector3 Transform::LossyScale() const {
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vector3& position) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

// World rotation is parent times local, so the parent's inverse has to be applied on the left.
void Transform::SetRotation(const Quaternion& rotation) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->Rotation()) * rotation : rotation);
}

// Both halves convert against the parent alone, so their order does not affect the result. The
// watcher is notified twice.
void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

// The parent's matrix stands on the left, so a point passes through this node's own pose first.
// The cost grows with depth on every call.
Matrix4x4 Transform::LocalToWorld() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->LocalToWorld() * local : local;
}

Vector3 Transform::TransformPoint(const Vector3& point) const {
  return LocalToWorld().MultiplyPoint3x4(point);
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
  return WorldToLocal().MultiplyPoint3x4(point);
}

// Uses rotation only, so the length is kept; InverseTransformVector also undoes scale.
Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
  return Quaternion::Inverse(Rotation()) * direction;
}

Vector3 Transform::TransformVector(const Vector3& vector) const {
  return LocalToWorld().MultiplyVector(vector);
}

Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
  return WorldToLocal().MultiplyVector(vector);
}

void Transform::Translate(const Vector3& offset, Space space) {
  SetPosition(Position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
  const Quaternion turn = Quaternion::Euler(eulerDegrees);
  // Multiplying on the right turns about the node's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * turn);
  else
    SetRotation(turn * Rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  SetRotation(Quaternion::LookRotation(target - Position(), up));
}

// Refuses, with nothing changed, a parent that is this node or one of its descendants, which would
// close a loop, and any mix of prototype and live objects. The current parent is accepted without
// further work.
bool Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  if (parent && (parent->IsChildOf(*this) || parent->object_.IsPrototype() != object_.IsPrototype()))
    return false;
  // World values are computed through parent_, so they must be read before the link changes.
  const Vector3 position = Position();
  const Quaternion rotation = Rotation();
  const Vector3 scale = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->Rotation()) * rotation : rotation;
    const Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3::One();
    // A world scale of 6 under a parent scale of 2 gives 3 locally; under a parent scale of 0 it
    // stays 6 instead of dividing by zero.
    auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y),
                   divide(scale.z, parentScale.z)};
  }
  // Needed even if the world pose is kept: the new ancestors may carry lower versions than the old
  // ones, and the fresh stamp still makes PoseVersion rise.
  PoseChanged();
  // The cached flag still reflects the old parent here, so comparing it after the refresh tells
  // whether the move switched the object on or off.
  const bool wasActive = object_.ActiveInHierarchy();
  object_.RefreshActiveInHierarchy(!parent_ || parent_->object_.ActiveInHierarchy());
  if (wasActive != object_.ActiveInHierarchy()) object_.OwnerWorld().ActiveChanged(object_);
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
}

// "Arm/Hand" takes the first child named Arm, then its first child named Hand. There is no
// backtracking: if a second Arm holds the Hand, the result is null. Empty pieces are skipped, and
// an empty path returns this node.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (const Transform* child : current->children_)
      if (child->object_.Name() == name) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

size_t Transform::SiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<size_t>(it - parent_->children_.begin());
}

// The index counts the list without this node: moving A to 1 in A, B, C gives B, A, C. Larger
// indexes go to the end.
void Transform::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  std::erase(siblings, this);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// A node counts as its own child here, which SetParent relies on to refuse itself as parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

}  // namespace platform
