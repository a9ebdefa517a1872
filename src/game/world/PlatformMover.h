#pragma once
// PlatformMover: carries its object back and forth between where it starts and Offset from there,
// easing in and out at both ends, one round trip every Period seconds, in physics steps so the
// characters riding it move with it. Every peer advances the platform itself; the host's phase
// reaches clients once a second and puts theirs back in step.
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class PlatformMover : public platform::net::NetComponent {
  QUELLAN_COMPONENT(PlatformMover, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<PlatformMover>& t);

  platform::Vector3 Offset{0, 3, 0};       // from the start, in the parent's space
  float Period = 8;                        // seconds per round trip
  platform::net::Synced<float> Phase = 0;  // 0..1 of the round trip, as the host has it

  void OnCreate() override;
  void OnPhysicsStep() override;

 private:
  // Where the platform is at a phase of the round trip, relative to its start.
  platform::Vector3 OffsetAt(float phase) const;
  void OnPhaseChanged(float phase);

  platform::Vector3 start_;
  float phase_ = 0;
  float sincePublished_ = 0;
};

}  // namespace quellan
