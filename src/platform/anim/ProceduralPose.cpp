/*
 * Computes limb rotations purely from a pose kind, a phase and a limb name, keeping no state
 * between calls. The single-sample LimbRotation holds the motion formulas; the other overload
 * evaluates it for the current and previous samples and blends the two. Limbs a pose doesn't move
 * get the identity.
 */
#include "platform/anim/ProceduralPose.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace platform {
namespace {

Quaternion Pitch(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::Right()); }

// The attack: raise the arm back, strike through, recover.
float SwingAngle(float phase) {
  // The three parts meet at -120 degrees (phase 0.35) and 40 degrees (phase 0.55), so the arm
  // never jumps; it ends at 0, where it began.
  if (phase < 0.35f) return Mathf::SmoothStep(0, -120, phase / 0.35f);
  if (phase < 0.55f) return Mathf::SmoothStep(-120, 40, (phase - 0.35f) / 0.2f);
  return Mathf::SmoothStep(40, 0, (phase - 0.55f) / 0.45f);
}

}  // namespace

PoseKind ProceduralPose::KindFromName(std::string_view name, bool& known) {
  known = true;
  // An empty name is a valid way to ask for no pose; only unrecognised text clears `known`.
  if (name == "None" || name.empty()) return PoseKind::None;
  if (name == "Idle") return PoseKind::Idle;
  if (name == "Walk") return PoseKind::Walk;
  if (name == "Run") return PoseKind::Run;
  if (name == "Attack") return PoseKind::Attack;
  known = false;
  return PoseKind::None;
}

bool ProceduralPose::IsLimb(std::string_view n) {
  return n == "LeftLeg" || n == "RightLeg" || n == "LeftArm" || n == "RightArm" || n == "Torso" ||
         n == "Head";
}

Quaternion ProceduralPose::LimbRotation(const PoseSample& pose, std::string_view limb) {
  // Zero at phase 0 and again at 1, so looping motions join without a jerk.
  const float cycle = std::sin(pose.phase * 2 * Mathf::kPi);
  switch (pose.kind) {
    case PoseKind::None:
      return Quaternion::Identity();
    case PoseKind::Idle:
      return limb == "Torso" ? Pitch(2 * cycle) : Quaternion::Identity();
    case PoseKind::Walk:
    case PoseKind::Run: {
      const float amplitude = pose.kind == PoseKind::Run ? 50.0f : 30.0f;
      if (limb == "LeftLeg") return Pitch(amplitude * cycle);
      if (limb == "RightLeg") return Pitch(-amplitude * cycle);
      // Arms swing against the leg on their side, at 0.8 of its angle: running at phase 0.25 puts
      // the left leg at 50 degrees and the left arm at -40.
      if (limb == "LeftArm") return Pitch(-0.8f * amplitude * cycle);
      if (limb == "RightArm") return Pitch(0.8f * amplitude * cycle);
      if (limb == "Torso") return Pitch(pose.kind == PoseKind::Run ? 10.0f : 3.0f);
      return Quaternion::Identity();
    }
    case PoseKind::Attack:
      if (limb == "RightArm") return Pitch(SwingAngle(pose.phase));
      // The torso twists to -15 degrees at half phase and is straight again at the end.
      if (limb == "Torso")
        return Quaternion::AngleAxis(-15 * std::sin(pose.phase * Mathf::kPi), Vector3::Up());
      return Quaternion::Identity();
  }
  return Quaternion::Identity();
}

Quaternion ProceduralPose::LimbRotation(const ProceduralPoseState& state, std::string_view limb) {
  const Quaternion current = LimbRotation(state.current, limb);
  // Outside a fade the previous sample has no weight, so it is not evaluated.
  if (state.blend >= 1) return current;
  return Quaternion::Slerp(LimbRotation(state.previous, limb), current, state.blend);
}

}  // namespace platform
