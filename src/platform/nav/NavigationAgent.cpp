/*
 * Moves an agent over the navigation mesh: OnFrame collects frame time, re-anchors the agent to a
 * polygon when its pose or the mesh changed, steers, then writes the pose back. The route is
 * path_, a corridor of polygon references that Plan fills and Steer updates as the agent crosses
 * polygons; corners are computed from it afresh whenever they are needed. position_ is the point
 * on the mesh, while the transform sits BaseOffset above it. writtenPoseVersion_ remembers the
 * pose the agent last accounted for, so a different version means something else moved the object.
 */
#include "platform/nav/NavigationAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/nav/NavigationMeshDetail.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(NavigationAgent)

void NavigationAgent::Describe(TypeInfo<NavigationAgent>& t) {
  t.Field("Speed", &NavigationAgent::Speed);
  t.Field("AngularSpeed", &NavigationAgent::AngularSpeed);
  t.Field("Acceleration", &NavigationAgent::Acceleration);
  t.Field("StoppingDistance", &NavigationAgent::StoppingDistance);
  t.Field("AutoBraking", &NavigationAgent::AutoBraking);
  t.Field("Radius", &NavigationAgent::Radius);
  t.Field("BaseOffset", &NavigationAgent::BaseOffset);
  t.Field("AvoidancePriority", &NavigationAgent::AvoidancePriority);
  t.Field("StepInterval", &NavigationAgent::StepInterval);
}

namespace {

constexpr int kMaxCorridor = 256;
// Steer looks only this many corners ahead, so braking can start only once the end of the path is
// among them.
constexpr int kSteeringCorners = 4;
constexpr int kMaxVisited = 16;
const Vector3 kAnchorExtents(2, 4, 2);

struct Corner {
  float p[3];
  unsigned char flags;
};

// Horizontal distance: height is ignored, so (0, 0, 0) to (3, 9, 4) gives 5.
float Flat(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

NavigationMesh::Detail* Usable(const World& world) {
  NavigationMesh* nav = NavigationMesh::Find(world);
  if (!nav) return nullptr;
  NavigationMesh::Detail& d = nav->Internals();
  return d.Usable() ? &d : nullptr;
}

// After a move over `visited` polygons, the corridor starts at the polygon reached and rejoins the old
// path at the furthest polygon both share.
void MergeCorridor(std::vector<uint32_t>& path, const dtPolyRef* visited, int visitedCount) {
  // Scans the path from its far end, so the first match skips as much of the old corridor as
  // possible.
  int furthestPath = -1, furthestVisited = -1;
  for (int i = static_cast<int>(path.size()) - 1; i >= 0 && furthestPath < 0; --i)
    for (int j = visitedCount - 1; j >= 0; --j)
      if (path[i] == visited[j]) {
        furthestPath = i;
        furthestVisited = j;
        break;
      }
  if (furthestPath < 0) {
    path.assign(1, visited[visitedCount - 1]);  // lost the corridor: start again from here
    return;
  }
  std::vector<uint32_t> merged;
  // Visited polygons go in backwards, from the one reached to the shared one. Path {1, 2, 3, 4}
  // with visited {1, 2, 3} becomes {3, 4}; with visited {1, 5}, a sidestep, it becomes {5, 1, 2,
  // 3, 4}.
  for (int i = visitedCount - 1; i >= furthestVisited; --i) merged.push_back(visited[i]);
  merged.insert(merged.end(), path.begin() + furthestPath + 1, path.end());
  // Trimming cuts the far end, so the polygon under the agent stays first.
  if (merged.size() > static_cast<size_t>(kMaxCorridor)) merged.resize(kMaxCorridor);
  path = std::move(merged);
}

}  // namespace

// A zero polygon_ makes the next step anchor from the transform. A destination set earlier is kept
// and replanned then.
void NavigationAgent::OnEnabled() {
  NavigationMesh::Of(Object().OwnerWorld()).Register(*this);
  polygon_ = 0;
  unstepped_ = 0;
  velocity_ = Vector3::Zero();
}

void NavigationAgent::OnDisabled() {
  if (NavigationMesh* nav = NavigationMesh::Find(Object().OwnerWorld())) nav->Unregister(*this);
  velocity_ = Vector3::Zero();
}

// Takes a point at mesh level, without BaseOffset. On failure polygon_ becomes 0, which makes the
// next step try again, and position_ keeps its old value.
bool NavigationAgent::Anchor(const Vector3& position) {
  NavigationMesh::Detail* d = Usable(Object().OwnerWorld());
  Vector3 onMesh;
  const dtPolyRef ref = d ? d->Nearest(position, kAnchorExtents, onMesh) : 0;
  polygon_ = ref;
  if (!ref) return false;
  position_ = onMesh;
  return true;
}

// Clears the old path first, so failure leaves it empty with an Invalid status. Any other status
// counts as success.
bool NavigationAgent::Plan() {
  path_.clear();
  NavigationMesh::Detail* d = Usable(Object().OwnerWorld());
  if (!d || (!polygon_ && !Anchor(Transform().Position() - Vector3(0, BaseOffset, 0)))) {
    status_ = PathStatus::Invalid;
    return false;
  }
  Vector3 end;
  std::vector<dtPolyRef> corridor;
  status_ = d->Plan(polygon_, position_, destination_, corridor, end);
  if (status_ == PathStatus::Invalid) return false;
  target_ = end;
  path_.assign(corridor.begin(), corridor.end());
  return true;
}

bool NavigationAgent::SetDestination(const Vector3& destination) {
  NavigationMesh::Of(Object().OwnerWorld()).EnsureBaked();
  // Plan overwrites the path and status even when it fails, so the old trip is saved here and put
  // back below; a refused destination leaves the agent on its previous route.
  const Vector3 oldDestination = destination_;
  const bool hadDestination = hasDestination_;
  const std::vector<uint32_t> oldPath = path_;
  const PathStatus oldStatus = status_;
  const Vector3 oldTarget = target_;
  destination_ = destination;
  hasDestination_ = true;
  if (Plan()) return true;
  destination_ = oldDestination;
  hasDestination_ = hadDestination;
  path_ = oldPath;
  status_ = oldStatus == PathStatus::Invalid ? PathStatus::Invalid : oldStatus;
  target_ = oldTarget;
  return false;
}

// velocity_ is left alone, so the agent slows down at its Acceleration rather than stopping dead.
void NavigationAgent::ResetPath() {
  path_.clear();
  hasDestination_ = false;
}

bool NavigationAgent::Warp(const Vector3& position) {
  NavigationMesh::Of(Object().OwnerWorld()).EnsureBaked();
  if (!Anchor(position)) return false;
  velocity_ = Vector3::Zero();
  Transform().SetPosition(position_ + Vector3(0, BaseOffset, 0));
  // Without this the next step would take the warp for an outside move and anchor again.
  writtenPoseVersion_ = Transform().PoseVersion();
  // The old corridor starts at the polygon the agent has just left, so it must be planned again.
  if (hasDestination_) Plan();
  return true;
}

std::vector<Vector3> NavigationAgent::Corners(int count) const {
  std::vector<Vector3> corners;
  NavigationMesh::Detail* d = Usable(Object().OwnerWorld());
  if (!d || path_.empty() || count <= 0) return corners;
  const float start[3] = {position_.x, position_.y, position_.z};
  const float end[3] = {target_.x, target_.y, target_.z};
  std::vector<float> points(static_cast<size_t>(count) * 3);
  int found = 0;
  d->query->findStraightPath(start, end, path_.data(), static_cast<int>(path_.size()), points.data(), nullptr,
                             nullptr, &found, count);
  for (int i = 0; i < found; ++i) corners.emplace_back(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
  return corners;
}

float NavigationAgent::RemainingDistance() const {
  if (path_.empty()) return Mathf::kInfinity;
  const std::vector<Vector3> corners = Corners(kMaxCorridor);
  float total = 0;
  Vector3 from = position_;
  for (const Vector3& corner : corners) {
    total += Vector3::Distance(from, corner);
    from = corner;
  }
  return total;
}

Vector3 NavigationAgent::Separation() const {
  const NavigationMesh* nav = NavigationMesh::Find(Object().OwnerWorld());
  Vector3 push;
  for (const NavigationAgent* other : nav->Agents()) {
    if (other == this) continue;
    const float reach = Radius + other->Radius;
    const float dx = position_.x - other->position_.x, dz = position_.z - other->position_.z;
    const float distanceSq = dx * dx + dz * dz;
    // Agents more than 2 apart in height, such as on different floors, do not push each other.
    if (distanceSq >= reach * reach || std::fabs(position_.y - other->position_.y) > 2) continue;
    // The less important agent steps aside; equals share the way.
    const float share = other->AvoidancePriority < AvoidancePriority   ? 1.0f
                        : other->AvoidancePriority > AvoidancePriority ? 0.25f
                                                                       : 0.5f;
    const float distance = std::sqrt(distanceSq);
    const Vector3 away = distance > 1e-4f ? Vector3(dx / distance, 0, dz / distance) : Vector3(1, 0, 0);
    // The push grows with overlap. Radii of 0.5 each at distance 0.6, with Speed 3.5 and equal
    // priorities, give 0.4 * 3.5 * 0.5 = 0.7.
    push += away * ((reach - distance) / reach * Speed * share);
  }
  return push;
}

// Needs a usable mesh and a valid polygon_, both of which OnFrame checks first.
void NavigationAgent::Steer(float seconds) {
  NavigationMesh::Detail& d = *Usable(Object().OwnerWorld());
  Vector3 desired;
  // Infinity means the end is not in sight; braking and the overrun limit are then skipped.
  float toEnd = Mathf::kInfinity;
  if (hasDestination_ && !path_.empty() && !stopped_) {
    const float start[3] = {position_.x, position_.y, position_.z};
    const float end[3] = {target_.x, target_.y, target_.z};
    float points[kSteeringCorners * 3];
    unsigned char flags[kSteeringCorners];
    int found = 0;
    d.query->findStraightPath(start, end, path_.data(), static_cast<int>(path_.size()), points, flags,
                              nullptr, &found, kSteeringCorners);
    // The first corner not yet reached, and the distance to the end when it is among the corners.
    Vector3 next = target_;
    float along = 0;
    Vector3 from = position_;
    bool haveNext = false;
    for (int i = 0; i < found; ++i) {
      const Vector3 corner(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
      along += Flat(from, corner);
      from = corner;
      // The straight path begins at the agent's own position, so corners this close are passed
      // over.
      if (!haveNext && Flat(position_, corner) > 0.01f) {
        next = corner;
        haveNext = true;
      }
      if (flags[i] & DT_STRAIGHTPATH_END) toEnd = along;
    }
    // Every corner is within reach, so the agent has arrived.
    if (!haveNext) toEnd = 0;
    if (toEnd > StoppingDistance) {
      float speed = std::max(Speed, 0.0f);
      // The highest speed from which Acceleration can still stop in the distance left: with
      // Acceleration 8 and 1 to go, sqrt(2 * 8 * 1) = 4.
      if (AutoBraking && toEnd < Mathf::kInfinity)
        speed = std::min(speed, std::sqrt(2 * std::max(Acceleration, 0.01f) * (toEnd - StoppingDistance)));
      Vector3 heading(next.x - position_.x, 0, next.z - position_.z);
      desired = heading.Normalized() * speed;
    }
  }
  // Added outside the branch above, so an agent that is stopped or has arrived still makes way for
  // others.
  desired += Separation();
  velocity_ = Vector3::MoveTowards(velocity_, desired, std::max(Acceleration, 0.01f) * seconds);
  velocity_.y = 0;
  if (velocity_.SqrMagnitude() < 1e-8f) {
    velocity_ = Vector3::Zero();
    return;
  }
  Vector3 step = velocity_ * seconds;
  // Never run past the end of the path.
  if (toEnd < Mathf::kInfinity && step.Magnitude() > toEnd && desired.SqrMagnitude() > 0)
    step = step.Normalized() * toEnd;

  const float start[3] = {position_.x, position_.y, position_.z};
  const float goal[3] = {position_.x + step.x, position_.y, position_.z + step.z};
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  if (dtStatusFailed(d.query->moveAlongSurface(polygon_, start, goal, &d.filter, result, visited,
                                               &visitedCount, kMaxVisited)) ||
      visitedCount == 0)
    return;
  polygon_ = visited[visitedCount - 1];
  // moveAlongSurface does not fit the result to the surface height, so it is looked up; if that
  // fails, the unfitted height stays.
  float height = result[1];
  if (dtStatusSucceed(d.query->getPolyHeight(polygon_, result, &height))) result[1] = height;
  const Vector3 moved(result[0], result[1], result[2]);
  if (seconds > 0) {
    // Walls slow the agent down to what it really made.
    const Vector3 made = (moved - position_) / seconds;
    velocity_ = Vector3(made.x, 0, made.z);
  }
  position_ = moved;
  if (!path_.empty()) MergeCorridor(path_, visited, visitedCount);
}

void NavigationAgent::OnFrame() {
  unstepped_ += std::max(Clock::FrameTime(), 0.0f);
  if (unstepped_ < StepInterval) return;
  // The whole accumulated time is spent in one step. With StepInterval 0.1 and frames of 0.04, the
  // third frame steps by 0.12.
  const float seconds = unstepped_;
  unstepped_ = 0;
  World& world = Object().OwnerWorld();
  NavigationMesh& nav = NavigationMesh::Of(world);
  nav.EnsureBaked();
  NavigationMesh::Detail* d = Usable(world);
  if (!d) return;
  platform::Transform& t = Transform();
  const bool movedFromOutside = t.PoseVersion() != writtenPoseVersion_;
  const bool lost = polygon_ && !d->mesh->isValidPolyRef(polygon_);
  if (movedFromOutside || lost || !polygon_) {
    // An outside move or a missing polygon anchors from the transform; if only the polygon went
    // stale, position_ is still good.
    if (!Anchor(movedFromOutside || !polygon_ ? t.Position() - Vector3(0, BaseOffset, 0) : position_)) return;
    if (hasDestination_) Plan();
  } else if (hasDestination_ && std::any_of(path_.begin(), path_.end(),
                                            [&](uint32_t ref) { return !d->mesh->isValidPolyRef(ref); })) {
    Plan();  // tiles were rebuilt under the path
  }

  // A step without elapsed time still anchors and replans, but does not move.
  if (seconds <= 0) return;
  Steer(seconds);

  // Below a speed of 0.01 the agent keeps its facing, since so small a velocity gives no useful
  // heading.
  const Vector3 flat(velocity_.x, 0, velocity_.z);
  Quaternion rotation = t.Rotation();
  if (flat.SqrMagnitude() > 1e-4f)
    rotation = Quaternion::RotateTowards(rotation, Quaternion::LookRotation(flat), AngularSpeed * seconds);
  const Vector3 placed = position_ + Vector3(0, BaseOffset, 0);
  // Both comparisons have a tolerance, so an agent standing still leaves its transform unwritten.
  if (placed != t.Position() || rotation != t.Rotation()) t.SetPositionAndRotation(placed, rotation);
  writtenPoseVersion_ = t.PoseVersion();
}

}  // namespace platform
