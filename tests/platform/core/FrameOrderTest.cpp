// The frame order is the contract every facility and game system relies on.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/scene/Registration.h"
#include "support/TestWorld.h"

namespace platform {
namespace {

// Services and components write to this one list, so the order of its entries is the order in
// which the world called them. A service hook adds a fixed "service:" label; TestRecorder adds
// labels that begin with its object's name. The tests compare the list as a whole, so an extra,
// missing or swapped call shows up as a difference.
struct FrameJournal : WorldService {
  std::vector<std::string> entries;
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
  void PollInput() override { Add("service:PollInput"); }
  void DispatchNetwork() override { Add("service:DispatchNetwork"); }
  void Simulate(float) override { Add("service:Simulate"); }
  void AfterSimulate() override { Add("service:AfterSimulate"); }
  void Draw() override { Add("service:Draw"); }
  void AfterGui() override { Add("service:AfterGui"); }
  void FlushNetwork() override { Add("service:FlushNetwork"); }
};

// The service pointer is dereferenced directly, so the current world must hold a FrameJournal
// before a recorder is created: OnCreate already writes an entry.
FrameJournal& Journal() { return *World::Current().FindService<FrameJournal>(); }

}  // namespace

// Turns its lifecycle hooks into journal entries such as "A:Frame". The object name in front lets
// a test with two recorders tell whose hook ran.
class TestRecorder : public Component {
  QUELLAN_COMPONENT(TestRecorder, Component)
  static void Describe(TypeInfo<TestRecorder>& t) { t.Timer("Tick", &TestRecorder::Tick); }
  // What the recorder does during its next OnFrame.
  std::function<void(TestRecorder&)> onFrame;

  void Note(std::string_view what) { Journal().Add(Object().Name() + ":" + std::string(what)); }
  void OnCreate() override { Note("Create"); }
  void OnEnabled() override { Note("Enabled"); }
  void OnFirstRun() override { Note("FirstRun"); }
  void OnPhysicsStep() override { Note("PhysicsStep"); }
  void OnFrame() override {
    Note("Frame");
    // The exchange empties onFrame before the action runs, so the action runs in one frame only,
    // and an action that sets onFrame again is kept for a later frame. An empty function tests
    // false and is skipped.
    if (auto action = std::exchange(onFrame, nullptr)) action(*this);
  }
  void OnLateFrame() override { Note("LateFrame"); }
  void OnPose() override { Note("Pose"); }
  void OnGui() override {
    // OnGui runs once per GUI event, so one frame can add several entries. The label separates the
    // repaint pass from input events such as a queued mouse press.
    Note(World::Current().Gui().Current().type == GuiEventType::Repaint ? "Gui:Repaint" : "Gui:Event");
  }
  void OnDisabled() override { Note("Disabled"); }
  void OnDestroyed() override { Note("Destroyed"); }
  void Tick() { Note("Timer"); }
  // Each co_await suspends the routine until the world reaches that point of the frame, and the
  // note after it records where the routine was resumed. Since the end of the frame comes before
  // NextFrame is awaited, the last note falls in the frame after the first two.
  Routine Waits() {
    co_await NextPhysicsStep();
    Note("Routine:PhysicsStep");
    co_await EndOfFrame();
    Note("Routine:EndOfFrame");
    co_await NextFrame();
    Note("Routine:NextFrame");
  }
};
QUELLAN_REGISTER(TestRecorder)

namespace {

class FrameOrder : public ::testing::Test {
 protected:
  testing_support::TestWorld world;
  // Initialised after world, which it uses; members are set up in declaration order, so these two
  // must not be swapped. The service is thereby in place before a test body makes its first
  // recorder.
  FrameJournal& journal = world.AddService<FrameJournal>();

  // The recorder's Create and Enabled entries are written during this call, not in the next frame,
  // so tests clear the journal afterwards when they want to see a frame alone.
  TestRecorder& MakeRecorder(const std::string& label) {
    return world.CreateObject(label).Add<TestRecorder>();
  }
};

TEST_F(FrameOrder, OneFrameRunsEveryPhaseInOrder) {
  auto& a = MakeRecorder("A");
  // Due after 0.01 s, within the 0.02 s frame below, so the timer entry belongs to that same
  // frame.
  a.StartTimerOnce("Tick", 0.01f);
  a.StartRoutine(a.Waits());
  GuiEvent press;
  press.type = GuiEventType::MouseDown;
  // Without a queued event the frame would show just the repaint pass; the press adds the
  // "Gui:Event" entry ahead of it.
  world.Gui().Queue(press);
  journal.entries.clear();

  world.Step(0.02f);

  // A 0.02 s frame holds exactly one fixed step, so the physics entries appear once. The routine
  // resumes after the component's own physics hook but before the services simulate, and its
  // end-of-frame part runs after AfterGui yet before the network is flushed.
  const std::vector<std::string> expected = {"service:PollInput",
                                             "service:DispatchNetwork",
                                             "A:FirstRun",
                                             "A:PhysicsStep",
                                             "A:Routine:PhysicsStep",
                                             "service:Simulate",
                                             "service:AfterSimulate",
                                             "A:Frame",
                                             "A:Timer",
                                             "A:LateFrame",
                                             "A:Pose",
                                             "service:Draw",
                                             "A:Gui:Event",
                                             "A:Gui:Repaint",
                                             "service:AfterGui",
                                             "A:Routine:EndOfFrame",
                                             "service:FlushNetwork"};
  EXPECT_EQ(journal.entries, expected);

  journal.entries.clear();
  world.Step(0.02f);
  // Checks that the routine resumed in the second frame, without fixing its place in the order.
  EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(), "A:Routine:NextFrame"),
            journal.entries.end());
}

TEST_F(FrameOrder, ObjectsCreatedMidFrameStartNextFrameAndDestroyedOnesLiveUntilTheEnd) {
  auto& a = MakeRecorder("A");
  // Uses up A's first frame, so FirstRun does not appear in the frame under test.
  world.Step(0.02f);
  Ref<TestRecorder> created;
  a.onFrame = [&](TestRecorder&) {
    created = &MakeRecorder("B");  // creation hooks run at once
    world.Destroy(a.Object());
  };
  journal.entries.clear();
  world.Step(0.02f);

  // B gets its creation hooks inside A's OnFrame and nothing more in this frame, not even
  // LateFrame. A, though already marked for destruction, still goes through late frame, pose and
  // repaint; its Disabled and Destroyed come just before the network flush.
  const std::vector<std::string> expected = {"service:PollInput",
                                             "service:DispatchNetwork",
                                             "A:PhysicsStep",
                                             "service:Simulate",
                                             "service:AfterSimulate",
                                             "A:Frame",
                                             "B:Create",
                                             "B:Enabled",
                                             "A:LateFrame",
                                             "A:Pose",
                                             "service:Draw",
                                             "A:Gui:Repaint",
                                             "service:AfterGui",
                                             "A:Disabled",
                                             "A:Destroyed",
                                             "service:FlushNetwork"};
  EXPECT_EQ(journal.entries, expected);

  journal.entries.clear();
  world.Step(0.02f);
  ASSERT_TRUE(created);
  // Entries 0 and 1 are the services' PollInput and DispatchNetwork, so index 2 is the first
  // component entry of the frame.
  EXPECT_EQ(journal.entries[2], "B:FirstRun");
  // With a start position of 0, rfind can match at the beginning alone, which makes this a prefix
  // test: no entry of the destroyed A may remain.
  for (const auto& entry : journal.entries) EXPECT_NE(entry.rfind("A:", 0), 0u) << entry;
}

TEST_F(FrameOrder, FixedStepsPerFrameFollowTheAccumulatorUpToFive) {
  MakeRecorder("A");
  struct Case {
    float frame;
    int physicsSteps;
  };
  // The cases share one world, so their order matters. 0.01 s runs no step, the next 0.01 s
  // completes 0.02 and runs one, and 0.05 s runs two with 0.01 left over. 0.5 s would be worth 25
  // steps but stops at five. The last 0.02 s runs one step, not five, so the time beyond the limit
  // is dropped and not caught up later.
  for (const Case& c : {Case{0.01f, 0}, Case{0.01f, 1}, Case{0.05f, 2}, Case{0.5f, 5}, Case{0.02f, 1}}) {
    journal.entries.clear();
    world.Step(c.frame);
    EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "A:PhysicsStep"), c.physicsSteps)
        << "frame " << c.frame;
  }
}

class ClockProbe : public Component {
  QUELLAN_COMPONENT(ClockProbe, Component)
  static void Describe(TypeInfo<ClockProbe>&) {}
  // Starting at -1, which no frame time equals, makes the test fail if a hook did not run.
  float frameTimeInPhysics = -1, frameTimeInFrame = -1;
  void OnPhysicsStep() override { frameTimeInPhysics = Clock::FrameTime(); }
  void OnFrame() override { frameTimeInFrame = Clock::FrameTime(); }
};

}  // namespace
QUELLAN_REGISTER(ClockProbe)
namespace {

TEST_F(FrameOrder, FrameTimeReadsAsTheFixedStepInsidePhysicsSteps) {
  auto& probe = world.CreateObject("probe").Add<ClockProbe>();
  // 0.05 s gives two fixed steps of 0.02 s and then one OnFrame, so the same call to FrameTime
  // must answer 0.02 in the first hook and 0.05 in the second. Now still advances by the whole
  // frame, including the 0.01 s not yet simulated.
  world.Step(0.05f);
  EXPECT_FLOAT_EQ(probe.frameTimeInPhysics, 0.02f);
  EXPECT_FLOAT_EQ(probe.frameTimeInFrame, 0.05f);
  EXPECT_EQ(Clock::FrameCount(), 1);
  EXPECT_FLOAT_EQ(Clock::Now(), 0.05f);
}

}  // namespace
}  // namespace platform
