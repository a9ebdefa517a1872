/*
 * Each physics step advances a private phase and sets the position afresh from the stored start,
 * so rounding errors don't build up in the position. The host alone copies that phase into the
 * synchronised one, and the hook overwrites the receiver's private phase with it.
 */
#include "game/world/PlatformMover.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

namespace {
constexpr float kPublishSeconds = 1;
}

QUELLAN_REGISTER(PlatformMover)

void PlatformMover::Describe(platform::net::NetTypeInfo<PlatformMover>& t) {
  t.Field("Offset", &PlatformMover::Offset);
  t.Field("Period", &PlatformMover::Period);
  t.Synced("Phase", &PlatformMover::Phase, /*bit*/ 0, &PlatformMover::OnPhaseChanged);
}

platform::Vector3 PlatformMover::OffsetAt(float phase) const {
  // One full cosine wave: phase 0 gives 0, 0.25 gives half of Offset, 0.5 all of it, and phase 1
  // is back at 0.
  const float along = 0.5f * (1 - std::cos(phase * 2 * platform::Mathf::kPi));
  return Offset * along;
}

void PlatformMover::OnCreate() {
  start_ = Transform().LocalPosition();
  phase_ = Phase.Get();
}

void PlatformMover::OnPhysicsStep() {
  const float step = platform::Clock::FixedStep();
  // A Period of zero or less holds the phase still instead of dividing by it.
  if (Period > 0) phase_ = std::fmod(phase_ + step / Period, 1.0f);
  Transform().SetLocalPosition(start_ + OffsetAt(phase_));
  if (!IsHost()) return;
  sincePublished_ += step;
  if (sincePublished_ < kPublishSeconds) return;
  sincePublished_ = 0;
  Phase = phase_;
}

void PlatformMover::OnPhaseChanged(float phase) {
  Phase = phase;
  phase_ = phase;
}

}  // namespace quellan
