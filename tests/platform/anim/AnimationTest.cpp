/*
 * Drives an animation state machine with hand-picked time steps and checks which clip events fire
 * and which state results. A fixture puts a probe and a controller on one object; each test fills
 * in parameters, states and transitions and has them rebuilt before advancing time. Events travel
 * from the controller to the probe's named handlers, which log them in order and may call back
 * into the controller. Most tests call Update directly for exact timing, while the frame-order
 * test steps the whole world so that the component hooks take part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/AnimationController.h"
#include "platform/scene/Registration.h"
#include "support/TestWorld.h"

namespace anim_test {

// Records the clip events and, in the pose pass, the state it sees.
class AnimEventProbe : public platform::Component {
  QUELLAN_COMPONENT(AnimEventProbe, platform::Component)
  static void Describe(platform::TypeInfo<AnimEventProbe>& t) {
    // Clip events carry a handler name as text, so a method can be reached from an event only
    // under the name registered here.
    t.Handler("Step", &AnimEventProbe::Step);
    t.Handler("Say", &AnimEventProbe::Say);
    t.Handler("Stop", &AnimEventProbe::Stop);
  }
  std::vector<std::string> heard;
  std::string stateInPose;
  bool attackInFrame = false;
  void Step() { heard.push_back("Step@" + std::to_string(Clock())); }
  void Say(const std::string& word) { heard.push_back(word); }
  // Changes the state from inside event delivery, so the controller is re-entered while it is
  // still working through the old clip's events.
  void Stop() {
    heard.push_back("Stop");
    Get<platform::AnimationController>()->Play("Idle");
  }
  void OnFrame() override {
    if (attackInFrame) Get<platform::AnimationController>()->SetTrigger("Attack");
  }
  void OnPose() override { stateInPose = Get<platform::AnimationController>()->CurrentState(); }
  // Gives the position in the clip as a whole percentage, adding 0.5 before the cast so that it
  // rounds: a normalized time of 1 becomes 100.5, then 100, and Step logs "Step@100".
  int Clock() const {
    return static_cast<int>(Get<platform::AnimationController>()->NormalizedTime() * 100 + 0.5f);
  }
};
QUELLAN_REGISTER(AnimEventProbe)

}  // namespace anim_test

namespace {

using anim_test::AnimEventProbe;
using platform::AnimationController;
using platform::AnimationState;
using platform::AnimationTransition;
using testing_support::TestWorld;

// The default exitTime of -1 leaves a transition to its conditions alone; passing 1.0 makes it
// wait for the end of the clip.
AnimationTransition Transition(std::string from, std::string to,
                               std::vector<platform::AnimationCondition> conditions, float exitTime = -1) {
  AnimationTransition t;
  t.From = std::move(from);
  t.To = std::move(to);
  t.Conditions = std::move(conditions);
  t.ExitTime = exitTime;
  return t;
}

struct AnimationFixture : ::testing::Test {
  AnimationFixture() {
    auto& object = world.CreateObject("Zombie");
    probe = &object.Add<AnimEventProbe>();
    controller = &object.Add<AnimationController>();
  }
  // Replaces all three lists, so a test that omits transitions has none. Rebuild comes last
  // because it has to see the complete new set; afterwards the tests find the first state in the
  // list current.
  void Build(std::vector<platform::AnimationParameter> parameters, std::vector<AnimationState> states,
             std::vector<AnimationTransition> transitions = {}) {
    controller->Parameters = std::move(parameters);
    controller->States = std::move(states);
    controller->Transitions = std::move(transitions);
    controller->Rebuild();
  }
  TestWorld world;
  AnimEventProbe* probe = nullptr;
  AnimationController* controller = nullptr;
};

TEST_F(AnimationFixture, EveryEventCrossedSinceTheLastUpdateFiresEvenWhenAFrameSkipsPastIt) {
  AnimationState walk;
  walk.Name = "Walk";
  walk.Length = 1;
  // Listed with the later event first, so the expected "left", "right" order has to come from the
  // event times and not from the list.
  walk.Events = {{0.6f, "Say", "right"}, {0.3f, "Say", "left"}};
  Build({}, {walk});
  controller->Update(0.2f);
  EXPECT_TRUE(probe->heard.empty());
  controller->Update(0.9f);  // 0.2 .. 1.1 crosses both, in time order
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"left", "right"}));
  probe->heard.clear();
  controller->Update(2.5f);  // 1.1 .. 3.6: 1.3, 1.6, 2.3, 2.6, 3.3
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"left", "right", "left", "right", "left"}));
}

TEST_F(AnimationFixture, AOneShotStateStopsAtItsEndAndFiresAnEventPlacedThereOnce) {
  AnimationState close;
  close.Name = "Close";
  close.Length = 0.5f;
  close.Loop = false;
  // The event sits exactly at the clip's Length, the edge where it could be missed or fire again
  // on each update spent at the end.
  close.Events = {{0.5f, "Step", ""}};
  Build({}, {close});
  controller->Update(0.3f);
  EXPECT_TRUE(probe->heard.empty());
  // From 0.3 s this overshoots the 0.5 s clip by far; time holds at the end and the event fires.
  // The second call starts at the end already and must add nothing.
  controller->Update(5);
  controller->Update(5);
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"Step@100"}));
  EXPECT_FLOAT_EQ(controller->NormalizedTime(), 1);
}

TEST_F(AnimationFixture, ConditionsTriggersAndExitTimesMoveBetweenStates) {
  AnimationState idle, walk, attack, recover;
  idle.Name = "Idle";
  walk.Name = "Walk";
  attack.Name = "Attack";
  attack.Length = 0.5f;
  attack.Loop = false;
  recover.Name = "Recover";
  // "Any" as a source matches whichever state is current, which is how Attack is reached from Walk
  // below. Attack has no conditions on its way out and leaves by exit time only, while Recover
  // waits for the Open flag.
  Build({{"Velocity", "Float", 0}, {"Attack", "Trigger", 0}, {"Open", "Bool", 0}},
        {idle, walk, attack, recover},
        {Transition("Idle", "Walk", {{"Velocity", "Greater", 0.4f}}),
         Transition("Walk", "Idle", {{"Velocity", "Less", 0.4f}}),
         Transition("Any", "Attack", {{"Attack", "If", 0}}), Transition("Attack", "Recover", {}, 1.0f),
         Transition("Recover", "Idle", {{"Open", "If", 0}})});
  EXPECT_EQ(controller->CurrentState(), "Idle");

  controller->SetFloat("Velocity", 1);
  controller->Update(0.1f);
  EXPECT_EQ(controller->CurrentState(), "Walk");
  controller->SetTrigger("Attack");
  controller->Update(0.1f);
  EXPECT_EQ(controller->CurrentState(), "Attack");
  controller->Update(0.1f);
  EXPECT_EQ(controller->CurrentState(), "Attack") << "the trigger was used up, the exit time is not reached";
  // Attack has run for at most 0.2 s of its 0.5 s, so another 0.5 s takes it past normalized time
  // 1 and the exit time is met.
  controller->Update(0.5f);
  EXPECT_EQ(controller->CurrentState(), "Recover");
  controller->SetBool("Open", true);
  controller->Update(0.1f);
  // Velocity is still 1, which would also satisfy Idle to Walk. Staying in Idle shows that this
  // update took one transition and did not chain into the next.
  EXPECT_EQ(controller->CurrentState(), "Idle");
  // Unlike the trigger, a bool and a float keep their values after a transition has used them.
  EXPECT_TRUE(controller->GetBool("Open"));
  EXPECT_FLOAT_EQ(controller->GetFloat("Velocity"), 1);
}

TEST_F(AnimationFixture, AHandlerThatChangesTheStateStopsTheRestOfTheOldClipsEvents) {
  AnimationState run, idle;
  run.Name = "Run";
  run.Events = {{0.1f, "Stop", ""}, {0.2f, "Say", "late"}};
  idle.Name = "Idle";
  Build({}, {run, idle});
  // One update spans both events at 0.1 and 0.2. Stop runs first and plays Idle, so "late", which
  // belongs to Run, must be dropped.
  controller->Update(0.5f);
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"Stop"}));
  EXPECT_EQ(controller->CurrentState(), "Idle");
}

TEST_F(AnimationFixture, AParameterSetInOnFrameActsBeforeTheIkPassOfTheSameFrame) {
  AnimationState idle, attack;
  idle.Name = "Idle";
  attack.Name = "Attack";
  Build({{"Attack", "Trigger", 0}}, {idle, attack}, {Transition("Any", "Attack", {{"Attack", "If", 0}})});
  world.Step(0.02f);
  EXPECT_EQ(probe->stateInPose, "Idle");
  // The probe raises the trigger in OnFrame and reads the state in OnPose, so seeing Attack after
  // a single step means the controller updated between those two hooks.
  probe->attackInFrame = true;
  world.Step(0.02f);
  EXPECT_EQ(probe->stateInPose, "Attack");
}

TEST_F(AnimationFixture, UnknownNamesWarnOnceAndChangeNothing) {
  AnimationState idle;
  idle.Name = "Idle";
  Build({{"Speed", "Float", 2}, {"Broken", "Vector", 0}}, {idle});
  EXPECT_TRUE(world.Logs().Contains("Animation parameter 'Broken' on 'Zombie' has unknown kind 'Vector'"));
  controller->SetBool("Speed", true);  // a float is not a bool
  controller->SetTrigger("Jump");
  controller->SetTrigger("Jump");
  // Still 2, so the SetBool call of the wrong kind did not overwrite the float.
  EXPECT_FLOAT_EQ(controller->GetFloat("Speed"), 2);
  EXPECT_EQ(world.Logs().Count("Animation parameter 'Jump' does not exist on 'Zombie'"), 1u);
  EXPECT_FALSE(controller->Play("Dance"));
  EXPECT_EQ(controller->CurrentState(), "Idle");
}

}  // namespace
