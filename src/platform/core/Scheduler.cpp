/*
 * Keeps the timers and suspended routines of a World and runs those that are due when one of the
 * three Run methods is called. A started routine runs to its first wait through Resume, then File
 * puts it in the list for that wait; ResumeList later takes it out, resumes it and files it again
 * until it finishes. The lists own the coroutine frames, so a path that drops an entry has to
 * destroy its handle.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRecord.h"

namespace platform {

Scheduler::~Scheduler() {
  for (auto* list : {&routines_, &physicsWaiters_, &endOfFrameWaiters_})
    for (auto& entry : *list) entry.handle.destroy();
}

bool Scheduler::StartTimer(Component& owner, std::string_view name, float firstDelay, float period,
                           bool once) {
  const HandlerInfo* handler = owner.Type().FindTimer(name);
  if (!handler) return false;
  StopTimer(owner, name);
  // A negative delay counts as zero, so the timer is due at the next timer pass.
  timers_.push_back(
      {&owner, owner.LivenessAnchor(), handler, clock_.now + std::max(firstDelay, 0.0f), period, once});
  return true;
}

void Scheduler::StopTimer(const Component& owner, std::string_view name) {
  // Marked, not erased: a handler may stop timers while the timer pass is iterating.
  for (Timer& t : timers_)
    if (t.owner == &owner && t.handler->name == name) t.stopped = true;
}

bool Scheduler::IsTimerRunning(const Component& owner, std::string_view name) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return t.owner == &owner && !t.stopped && t.anchor->alive && t.handler->name == name;
  });
}

void Scheduler::StartRoutine(Component& owner, Routine routine) {
  RoutineEntry entry{&owner, owner.LivenessAnchor(), routine.Release()};
  // Empty when the Routine was default-constructed or already released.
  if (!entry.handle) return;
  if (Resume(entry)) File(std::move(entry));
}

void Scheduler::StopRoutines(const Component& owner) {
  for (auto* list : {&routines_, &physicsWaiters_, &endOfFrameWaiters_})
    std::erase_if(*list, [&](RoutineEntry& entry) {
      if (entry.owner != &owner) return false;
      entry.handle.destroy();
      return true;
    });
}

bool Scheduler::Resume(RoutineEntry& entry) {
  entry.handle.promise().wait = RoutineWait::None;
  entry.handle.resume();
  // A finished coroutine stays suspended at its end, so its frame has to be freed here.
  if (entry.handle.done()) {
    entry.handle.destroy();
    return false;
  }
  return true;
}

void Scheduler::File(RoutineEntry entry) {
  const auto& promise = entry.handle.promise();
  switch (promise.wait) {
    case RoutineWait::NextPhysicsStep:
      physicsWaiters_.push_back(std::move(entry));
      return;
    case RoutineWait::EndOfFrame:
      endOfFrameWaiters_.push_back(std::move(entry));
      return;
    case RoutineWait::Seconds:
      entry.wakeAt = clock_.now + promise.seconds;
      // Even WaitSeconds(0) waits for a later frame: filed in frame 7, it is ready from frame 8.
      entry.readyFrame = clock_.frameCount + 1;
      routines_.push_back(std::move(entry));
      return;
    case RoutineWait::NextFrame:
    case RoutineWait::None:
      entry.wakeAt = clock_.now;
      entry.readyFrame = clock_.frameCount + 1;
      routines_.push_back(std::move(entry));
      return;
  }
}

void Scheduler::ResumeList(std::vector<RoutineEntry>& list,
                           bool (*due)(const RoutineEntry&, const ClockState&)) {
  // Due entries are moved out first, because a resumed routine may file itself or start others in
  // the same list.
  std::vector<RoutineEntry> ready;
  std::erase_if(list, [&](RoutineEntry& entry) {
    if (!entry.anchor->alive) {
      entry.handle.destroy();
      return true;
    }
    if (!due(entry, clock_)) return false;
    ready.push_back(std::move(entry));
    return true;
  });
  for (auto& entry : ready) {
    // A routine resumed just before may have destroyed this owner.
    if (!entry.anchor->alive) {
      entry.handle.destroy();
      continue;
    }
    if (Resume(entry)) File(std::move(entry));
  }
}

void Scheduler::RunTimersAndRoutines() {
  // Timers added by a handler in this pass first fire on a later pass.
  const size_t count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    int guard = 0;  // catch up on missed periods, but never spin on a zero period
    // With period 0.5, next 10 and now 11.25 the handler runs for 10, 10.5 and 11, leaving next at
    // 11.5.
    while (!timers_[i].stopped && timers_[i].anchor->alive && clock_.now >= timers_[i].next &&
           guard++ < 1000) {
      Timer& timer = timers_[i];
      // Updated before the handler runs, so a handler that asks sees a once timer as stopped.
      if (timer.once)
        timer.stopped = true;
      else
        timer.next += timer.period > 0 ? timer.period : clock_.now - timer.next + 1e-6f;
      Component* owner = timer.owner;
      const HandlerInfo* handler = timer.handler;
      handler->invoke(*owner, nullptr, handler->function);  // may grow timers_: no references kept
    }
  }
  // Erased only after the pass, so the indexes above stay valid.
  std::erase_if(timers_, [](const Timer& t) { return t.stopped || !t.anchor->alive; });
  ResumeList(routines_, [](const RoutineEntry& e, const ClockState& c) {
    return c.frameCount >= e.readyFrame && c.now >= e.wakeAt;
  });
}

// A routine that waits for another physics step inside this call is filed for the next one.
void Scheduler::RunPhysicsStepRoutines() {
  ResumeList(physicsWaiters_, [](const RoutineEntry&, const ClockState&) { return true; });
}

void Scheduler::RunEndOfFrameRoutines() {
  ResumeList(endOfFrameWaiters_, [](const RoutineEntry&, const ClockState&) { return true; });
}

}  // namespace platform
