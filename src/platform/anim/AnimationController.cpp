/*
 * Keeps one current state and the seconds spent in it, and moves both forward on each late frame.
 * Rebuild turns the template lists into runtime values and poses and enters the start state; after
 * that, Update advances the time, fires the clip events it passed, then tries the transitions.
 * Enter is the single way into a state, shared by Rebuild, Play and TryTransition, and it starts
 * the blend that Pose reports. Parameters are stored as floats whatever their kind, so conditions
 * compare plain numbers.
 */
#include "platform/anim/AnimationController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(AnimationController)

namespace {

// Matches the exact spelling. On false `kind` is left unset, so the caller must not read it.
bool KindFromName(std::string_view name, AnimationParameterKind& kind) {
  if (name == "Float")
    kind = AnimationParameterKind::Float;
  else if (name == "Int")
    kind = AnimationParameterKind::Int;
  else if (name == "Bool")
    kind = AnimationParameterKind::Bool;
  else if (name == "Trigger")
    kind = AnimationParameterKind::Trigger;
  else
    return false;
  return true;
}

// CurrentState returns a reference, so the "no state" answer needs a string that outlives the
// call.
const std::string kNoState;

// Time through one cycle in [0, 1]; a finished non-looping state stays at 1.
float Phase(double time, const AnimationState& state) {
  // A state without length counts as finished, which also avoids the division below. With Length
  // 0.5 and time 1.25, cycles is 2.5: a looping state gives 0.5, a one-shot gives 1.
  if (state.Length <= 0) return 1;
  const double cycles = time / state.Length;
  if (!state.Loop) return static_cast<float>(std::min(cycles, 1.0));
  return static_cast<float>(cycles - std::floor(cycles));
}

}  // namespace

void AnimationController::Describe(TypeInfo<AnimationController>& t) {
  t.Field("Parameters", &AnimationController::Parameters);
  t.Field("States", &AnimationController::States);
  t.Field("Transitions", &AnimationController::Transitions);
  t.Field("DefaultState", &AnimationController::DefaultState);
  t.Field("Speed", &AnimationController::Speed);
  t.Method("SetFloat", &AnimationController::SetFloat);
  t.Method("SetInteger", &AnimationController::SetInteger);
  t.Method("SetBool", &AnimationController::SetBool);
  t.Method("SetTrigger", &AnimationController::SetTrigger);
  t.Method("Play", &AnimationController::Play);
  t.Method("CurrentState", &AnimationController::CurrentState);
}

void AnimationController::OnCreate() { Rebuild(); }

void AnimationController::OnLateFrame() { Update(Object().OwnerWorld().Time().frameTime); }

// Must run after States changes, because poses_ is indexed by state number and has to stay
// parallel to it. The machine restarts from the default state.
void AnimationController::Rebuild() {
  values_.clear();
  for (const auto& p : Parameters) {
    AnimationParameterKind kind;
    if (!KindFromName(p.Kind, kind)) {
      Log::Error(Cat("Animation parameter '", p.Name, "' on '", Object().Name(), "' has unknown kind '",
                     p.Kind, "'"));
      continue;
    }
    float value = p.Default;
    if (kind == AnimationParameterKind::Bool || kind == AnimationParameterKind::Trigger)
      value = p.Default != 0 ? 1 : 0;
    if (kind == AnimationParameterKind::Int) value = std::trunc(value);
    values_.push_back({p.Name, kind, value});
  }
  poses_.clear();
  for (const auto& s : States) {
    bool known = true;
    // Pushed even when the name is unknown (the pose is then None), so that later states keep
    // their index.
    poses_.push_back(ProceduralPose::KindFromName(s.Pose, known));
    if (!known)
      Log::Error(
          Cat("Animation state '", s.Name, "' on '", Object().Name(), "' has unknown pose '", s.Pose, "'"));
  }
  // Cleared before Enter, which would otherwise sample a previous pose through an index that
  // belonged to the old lists.
  state_ = -1;
  time_ = 0;
  previousPose_ = {};
  blendElapsed_ = blendDuration_ = 0;
  if (States.empty()) return;
  // An unknown default gives -1, which is logged and then raised to 0, so the machine still starts
  // in the first state.
  const int start = DefaultState.empty() ? 0 : StateIndex(DefaultState);
  if (start < 0)
    Log::Error(Cat("Animation default state '", DefaultState, "' on '", Object().Name(), "' does not exist"));
  Enter(std::max(start, 0), 0, 0);
}

AnimationController::Value* AnimationController::Find(std::string_view name, AnimationParameterKind kind,
                                                      bool report) {
  // The cast is legal because this overload runs only on a non-const controller, whose values are
  // not const either.
  return const_cast<Value*>(static_cast<const AnimationController*>(this)->Find(name, kind, report));
}

const AnimationController::Value* AnimationController::Find(std::string_view name,
                                                            AnimationParameterKind kind, bool report) const {
  bool wrongKind = false;
  for (const auto& v : values_)
    if (v.name == name) {
      // Ints and floats read each other; bools and triggers are their own kinds.
      const bool numeric = kind == AnimationParameterKind::Float || kind == AnimationParameterKind::Int;
      const bool valueNumeric =
          v.kind == AnimationParameterKind::Float || v.kind == AnimationParameterKind::Int;
      if (v.kind == kind || (numeric && valueNumeric)) return &v;
      wrongKind = true;
      // The first parameter with the name decides; a later duplicate of a fitting kind is not
      // considered.
      break;
    }
  // One warning per name for this controller, even if later calls ask for another kind; otherwise
  // a setter called every frame would flood the log. Rebuild keeps the list.
  if (report && std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
    reported_.emplace_back(name);
    Log::Warning(Cat("Animation parameter '", name, wrongKind ? "' has another kind" : "' does not exist",
                     " on '", Object().Name(), "'"));
  }
  return nullptr;
}

void AnimationController::SetFloat(const std::string& name, float value) {
  // An int parameter stays whole when set as a float: 2.7 is stored as 2.
  if (Value* v = Find(name, AnimationParameterKind::Float, true))
    v->value = v->kind == AnimationParameterKind::Int ? std::trunc(value) : value;
}
float AnimationController::GetFloat(const std::string& name) const {
  const Value* v = Find(name, AnimationParameterKind::Float, true);
  return v ? v->value : 0;
}
void AnimationController::SetInteger(const std::string& name, int value) {
  if (Value* v = Find(name, AnimationParameterKind::Int, true)) v->value = static_cast<float>(value);
}
int AnimationController::GetInteger(const std::string& name) const {
  const Value* v = Find(name, AnimationParameterKind::Int, true);
  return v ? static_cast<int>(v->value) : 0;
}
void AnimationController::SetBool(const std::string& name, bool value) {
  if (Value* v = Find(name, AnimationParameterKind::Bool, true)) v->value = value ? 1 : 0;
}
bool AnimationController::GetBool(const std::string& name) const {
  const Value* v = Find(name, AnimationParameterKind::Bool, true);
  return v && v->value != 0;
}
void AnimationController::SetTrigger(const std::string& name) {
  // Stays set until a transition that tests it is taken or ResetTrigger clears it, so it can be
  // set well before the transition becomes possible.
  if (Value* v = Find(name, AnimationParameterKind::Trigger, true)) v->value = 1;
}
void AnimationController::ResetTrigger(const std::string& name) {
  if (Value* v = Find(name, AnimationParameterKind::Trigger, true)) v->value = 0;
}
bool AnimationController::HasParameter(const std::string& name) const {
  return std::any_of(values_.begin(), values_.end(), [&](const Value& v) { return v.name == name; });
}

int AnimationController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < States.size(); ++i)
    if (States[i].Name == name) return static_cast<int>(i);
  return -1;
}

const std::string& AnimationController::CurrentState() const {
  return state_ >= 0 && state_ < static_cast<int>(States.size()) ? States[state_].Name : kNoState;
}

float AnimationController::NormalizedTime() const {
  if (state_ < 0) return 0;
  const float length = States[state_].Length;
  // Not wrapped, so an exit time of 2 means two full cycles of a looping state. A state without
  // length reports 1 and meets exit times up to 1 at once.
  return length > 0 ? static_cast<float>(time_ / length) : 1.0f;
}

bool AnimationController::Play(const std::string& name, float normalizedTime) {
  const int index = StateIndex(name);
  if (index < 0) {
    Log::Warning(Cat("Animation state '", name, "' does not exist on '", Object().Name(), "'"));
    return false;
  }
  // Negative start times count as 0. The blend duration of 0 makes the pose switch at once, unlike
  // a transition with a Duration.
  Enter(index, std::max(normalizedTime, 0.0f) * States[index].Length, 0);
  return true;
}

void AnimationController::Enter(int state, float seconds, float blendDuration) {
  // Sampled before state_ and time_ are overwritten. The old pose is frozen at this phase for the
  // whole blend; if another blend was still running, its mix is not carried over.
  if (state_ >= 0) previousPose_ = {poses_[state_], Phase(time_, States[state_])};
  state_ = state;
  time_ = seconds;
  blendElapsed_ = 0;
  blendDuration_ = blendDuration;
}

void AnimationController::Update(float seconds) {
  // With no time passing nothing happens at all, not even a transition whose conditions already
  // hold.
  if (state_ < 0 || seconds <= 0) return;
  // Blends run on unscaled seconds, so a fade completes even while the state's own speed is zero.
  blendElapsed_ += seconds;
  const AnimationState& state = States[state_];
  float rate = Speed * state.Speed;
  if (!state.SpeedParameter.empty()) rate *= GetFloat(state.SpeedParameter);
  // A zero or negative rate holds the clip where it is, since time never runs backwards, but
  // transitions are still tried below. A missing speed parameter reads as 0 and so holds the clip
  // too.
  if (rate > 0) {
    const double from = time_;
    double to = time_ + static_cast<double>(seconds) * rate;
    // A one-shot stops exactly at its length; from then on `from` equals `to` and no more events
    // fire.
    if (!state.Loop && state.Length > 0) to = std::min(to, static_cast<double>(state.Length));
    time_ = to;
    FireEvents(from, to);
  }
  // Runs after the events, so the clip's last events fire before it is left. If a handler called
  // Play, the transitions are tested from the new state.
  TryTransition();
}

void AnimationController::FireEvents(double from, double to) {
  const int firing = state_;
  const AnimationState& state = States[firing];
  // The interval includes `from` but not `to`, so consecutive updates fire an event on the
  // boundary once, in the later one.
  if (state.Events.empty() || to <= from) return;
  struct Due {
    double at;
    const AnimationEvent* event;
  };
  std::vector<Due> due;
  const double length = state.Length;
  if (state.Loop && length > 0) {
    // Every cycle the interval touches, so a long frame fires each crossed event once per cycle.
    for (double cycle = std::floor(from / length); cycle * length < to; cycle += 1)
      for (const auto& e : state.Events) {
        // With Length 1 and an event at 0.25, going from 0.9 to 2.3 visits cycles 0, 1 and 2; 0.25
        // is already past, while 1.25 and 2.25 fire.
        const double at = cycle * length + e.Time;
        if (at >= from && at < to) due.push_back({at, &e});
      }
  } else {
    for (const auto& e : state.Events) {
      // A one-shot state's end is reached exactly, so an event placed at the end fires too.
      const bool atEnd = length > 0 && e.Time >= length && to >= length && from < length;
      if ((e.Time >= from && e.Time < to) || atEnd) due.push_back({e.Time, &e});
    }
  }
  // Stable, so events at the same time fire in the order the state lists them.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  for (const Due& d : due) {
    const AnimationEvent event = *d.event;  // a handler may rebuild the lists
    if (event.Handler.empty()) continue;
    if (event.Argument.empty())
      Object().Send(event.Handler);
    else
      Object().Send(event.Handler, event.Argument);
    if (state_ != firing) return;  // a handler changed the state: the old clip stops here
  }
}

bool AnimationController::ConditionHolds(const AnimationCondition& c) const {
  auto it =
      std::find_if(values_.begin(), values_.end(), [&](const Value& v) { return v.name == c.Parameter; });
  // An unknown parameter, like an unknown mode below, makes the condition fail without a log
  // entry, so its transition is not taken.
  if (it == values_.end()) return false;
  const float v = it->value;
  if (c.Mode == "If") return v != 0;
  if (c.Mode == "IfNot") return v == 0;
  if (c.Mode == "Greater") return v > c.Threshold;
  if (c.Mode == "Less") return v < c.Threshold;
  if (c.Mode == "Equals") return v == c.Threshold;
  if (c.Mode == "NotEqual") return v != c.Threshold;
  return false;
}

bool AnimationController::TryTransition() {
  // List order is priority: the first transition that passes every test wins, and at most one is
  // taken per call.
  for (const auto& t : Transitions) {
    const bool fromAny = t.From.empty() || t.From == "Any";
    if (!fromAny && t.From != CurrentState()) continue;
    const int target = StateIndex(t.To);
    if (target < 0) continue;
    if (target == state_ && !t.CanTransitionToSelf) continue;
    // With neither an exit time nor a condition, a transition would fire on every update, so it is
    // ignored.
    if (t.ExitTime < 0 && t.Conditions.empty()) continue;
    if (t.ExitTime >= 0 && NormalizedTime() < t.ExitTime) continue;
    // True for an empty list, so an exit time alone is enough.
    if (!std::all_of(t.Conditions.begin(), t.Conditions.end(),
                     [&](const auto& c) { return ConditionHolds(c); }))
      continue;
    // Triggers are used up only once the whole transition has passed; one that fails on another
    // condition leaves them set for later.
    for (const auto& c : t.Conditions)
      for (auto& v : values_)
        if (v.name == c.Parameter && v.kind == AnimationParameterKind::Trigger) v.value = 0;
    // Starts at 0 whatever the old state overshot by, so events at time 0 fire in the next
    // advancing update.
    Enter(target, 0, t.Duration);
    return true;
  }
  return false;
}

ProceduralPoseState AnimationController::Pose() const {
  ProceduralPoseState pose;
  if (state_ < 0) return pose;
  pose.current = {poses_[state_], Phase(time_, States[state_])};
  pose.previous = previousPose_;
  // With a duration of 0.4, 0.1 seconds in gives a weight of 0.25. No duration means the current
  // pose shows fully.
  pose.blend = blendDuration_ > 0 ? std::min(blendElapsed_ / blendDuration_, 1.0f) : 1.0f;
  return pose;
}

platform::Transform* AnimationController::Bone(std::string_view name) const {
  std::vector<platform::Transform*> pending = {&Transform()};
  while (!pending.empty()) {
    platform::Transform* t = pending.front();
    pending.erase(pending.begin());
    if (t != &Transform() && t->Object().Name() == name) return t;
    const auto& children = t->Children();
    // Children go to the front of the list, before the siblings still waiting, which makes the
    // search depth-first. The controller's own object is skipped even if its name matches.
    pending.insert(pending.begin(), children.begin(), children.end());
  }
  return nullptr;
}

}  // namespace platform
