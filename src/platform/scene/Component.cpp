/*
 * Passes a component's requests on to its object and world: sends and the transform go to the
 * object, timers and routines to the world's timers, with the component itself as their owner.
 * Nearly all of this goes through object_, which starts out null, so the component must be
 * attached to an object first.
 */
#include "platform/scene/Component.h"

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/TypeRecord.h"

namespace platform {

const TypeRecord& Component::StaticType() {
  // The static local builds this root record on the first call, so a derived type registering at
  // start-up can ask for it in any initialisation order.
  static const TypeRecord& record =
      TypeRegistry::Add(std::make_unique<TypeRecord>("Component", nullptr, nullptr, 0u));
  return record;
}

Component::~Component() = default;

platform::Transform& Component::Transform() const { return object_->Transform(); }

// The world hears only of real changes. On a prototype the flag is merely stored.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_->IsPrototype()) object_->OwnerWorld().NotifyEnabled(*this, object_->ActiveInHierarchy());
}

bool Component::IsDestroying() const { return destroyRequested_ || object_->IsDestroying(); }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_->ActiveInHierarchy() && !destroyRequested_;
}

int Component::Send(std::string_view handler) const { return object_->Send(handler); }

void Component::StartTimer(std::string_view handler, float firstDelay, float period) {
  // The zero-period, one-shot variant below differs only in the last two arguments.
  if (!object_->OwnerWorld().Timers().StartTimer(*this, handler, firstDelay, period, false))
    Log::Error(Cat(Type().Name(), " has no timer handler ", handler));
}

void Component::StartTimerOnce(std::string_view handler, float delay) {
  if (!object_->OwnerWorld().Timers().StartTimer(*this, handler, delay, 0, true))
    Log::Error(Cat(Type().Name(), " has no timer handler ", handler));
}

void Component::StopTimer(std::string_view handler) {
  object_->OwnerWorld().Timers().StopTimer(*this, handler);
}

bool Component::IsTimerRunning(std::string_view handler) const {
  return object_->OwnerWorld().Timers().IsTimerRunning(*this, handler);
}

void Component::StartRoutine(Routine routine) {
  object_->OwnerWorld().Timers().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutines() { object_->OwnerWorld().Timers().StopRoutines(*this); }

}  // namespace platform
