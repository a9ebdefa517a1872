#pragma once
// Routines: C++20 coroutines that wait for seconds, the next frame, the end of the frame or the next
// physics step. Start one with Component::StartRoutine(MyRoutine()); it runs to its first wait at once.
//
//   Routine Door::Open() {
//     co_await WaitSeconds(0.5f);
//     ...
//   }
#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

enum class RoutineWait { None, Seconds, NextFrame, EndOfFrame, NextPhysicsStep };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    float seconds = 0;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

namespace detail {
struct RoutineAwait {
  RoutineWait wait;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept {
    handle.promise().wait = wait;
    handle.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::RoutineAwait WaitSeconds(float seconds) { return {RoutineWait::Seconds, seconds}; }
inline detail::RoutineAwait NextFrame() { return {RoutineWait::NextFrame}; }
inline detail::RoutineAwait EndOfFrame() { return {RoutineWait::EndOfFrame}; }
inline detail::RoutineAwait NextPhysicsStep() { return {RoutineWait::NextPhysicsStep}; }

}  // namespace platform
