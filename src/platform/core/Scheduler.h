#pragma once
// Timers and routines of one World. Timers keep running while their component is disabled, catch
// up when several periods passed in one frame, and stop when the component is destroyed. Routines
// stop with their object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/scene/Ref.h"

namespace platform {

class Component;
struct HandlerInfo;
struct ClockState;

class Scheduler {
 public:
  explicit Scheduler(const ClockState& clock) : clock_(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Returns false when the component's type declares no timer of that name.
  bool StartTimer(Component& owner, std::string_view name, float firstDelay, float period, bool once);
  void StopTimer(const Component& owner, std::string_view name);
  bool IsTimerRunning(const Component& owner, std::string_view name) const;
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);

  void RunTimersAndRoutines();  // frame phase 5: timers due and routines waiting for time or a frame
  void RunPhysicsStepRoutines();
  void RunEndOfFrameRoutines();
  size_t RoutineCount() const {
    return routines_.size() + physicsWaiters_.size() + endOfFrameWaiters_.size();
  }

 private:
  struct Timer {
    Component* owner;
    std::shared_ptr<const detail::Anchor> anchor;
    const HandlerInfo* handler;
    float next;
    float period;
    bool once;
    bool stopped = false;
  };
  struct RoutineEntry {
    Component* owner;
    std::shared_ptr<const detail::Anchor> anchor;
    Routine::Handle handle;
    int readyFrame = 0;
    float wakeAt = 0;
  };
  // Resumes the routine once and files it under its new wait; false when it finished.
  bool Resume(RoutineEntry& entry);
  void File(RoutineEntry entry);
  void ResumeList(std::vector<RoutineEntry>& list, bool (*due)(const RoutineEntry&, const ClockState&));

  const ClockState& clock_;
  std::vector<Timer> timers_;
  std::vector<RoutineEntry> routines_;  // waiting for seconds or the next frame
  std::vector<RoutineEntry> physicsWaiters_;
  std::vector<RoutineEntry> endOfFrameWaiters_;
};

}  // namespace platform
