/*
 * Pins down how scene objects and components are found, messaged, activated, parented, timed and
 * destroyed. Each test builds a small hierarchy in the fixture's world, acts on it and reads back
 * pointers, counters or logs. Destruction and timers take effect when the world steps, so those
 * tests call Step between acting and checking, whereas activation, messages and reparenting show
 * at once. Two components defined here, a lamp with an extra interface and a probe with a timer
 * and a coroutine, supply behaviour for the interface and timer tests.
 */
#include <gtest/gtest.h>

#include "platform/scene/Registration.h"
#include "support/SampleComponents.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::TestFloatListener;
using testing_support::TestHealth;
using testing_support::TestPlayerHealth;

// An interface beside Component, as game code declares them (an armour slot, a hit finder).
class Glowing {
 public:
  virtual ~Glowing() = default;
  virtual float Glow() const = 0;
};

// Glowing is a second base that knows nothing of Component, so a search for it has to cross from
// one base to the other, and the two pointers to one lamp generally differ in address.
class TestLamp : public Component, public Glowing {
  QUELLAN_COMPONENT(TestLamp, Component)
  static void Describe(TypeInfo<TestLamp>&) {}
  float Glow() const override { return 1; }
};
QUELLAN_REGISTER(TestLamp)

class SceneObjects : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture for each test, so objects, timers and logs do not carry
  // over.
  testing_support::TestWorld world;
};

TEST_F(SceneObjects, SearchesReturnLiveActiveObjectsInCreationOrder) {
  auto& first = world.CreateObject("Zombie");
  auto& second = world.CreateObject("Zombie");
  auto& hidden = world.CreateObject("Zombie");
  for (auto* o : {&first, &second, &hidden}) {
    o->SetTag("Enemy");
    o->Add<TestHealth>();
  }
  hidden.SetActive(false);
  // Three objects share the name; the earliest created one wins.
  EXPECT_EQ(world.FindByName("Zombie"), &first);
  EXPECT_EQ(world.FindAllByTag("Enemy"), (std::vector<SceneObject*>{&first, &second}));
  EXPECT_EQ(world.FindAll<TestHealth>().size(), 2u);
  // Passing true includes components on inactive objects, which the plain search above leaves out.
  EXPECT_EQ(world.FindAll<TestHealth>(true).size(), 3u);

  world.Destroy(first);
  EXPECT_EQ(world.FindByName("Zombie"), &first) << "live until the end of the frame";
  world.Step(0.02f);
  EXPECT_EQ(world.FindByName("Zombie"), &second);
}

TEST_F(SceneObjects, BaseClassSearchesFindSubclassesAndChildSearchesArePreOrder) {
  auto& root = world.CreateObject("Root");
  auto& childA = world.CreateObject("A", &root.Transform());
  auto& grandchild = world.CreateObject("A1", &childA.Transform());
  auto& childB = world.CreateObject("B", &root.Transform());
  auto& player = grandchild.Add<TestPlayerHealth>();
  auto& plain = childB.Add<TestHealth>();
  // Added last on purpose: the root's component still comes first below, so results follow the
  // hierarchy and not the order of adding.
  auto& self = root.Add<TestHealth>();

  EXPECT_EQ(grandchild.Get<TestHealth>(), &player);
  // The match works in one direction: a subclass answers for its base, but a plain TestHealth is
  // no TestPlayerHealth.
  EXPECT_EQ(childB.Get<TestPlayerHealth>(), nullptr);
  // Pre-order visits Root, A, A1 and then B, so the player two levels down precedes the component
  // on B.
  EXPECT_EQ(root.GetAllInChildren<TestHealth>(), (std::vector<TestHealth*>{&self, &player, &plain}));
  // The upward search begins at the object itself, not at its parent.
  EXPECT_EQ(grandchild.GetInParent<TestHealth>(), &player);
  childA.SetActive(false);
  // Switching off A also hides A1 beneath it, which removes the player from the result.
  EXPECT_EQ(root.GetAllInChildren<TestHealth>(), (std::vector<TestHealth*>{&self, &plain}));
  EXPECT_EQ(root.GetAllInChildren<TestHealth>(true).size(), 3u)
      << "a dead body's inactive parts are reachable";
}

TEST_F(SceneObjects, InterfaceSearchesFindTheComponentsThatImplementThem) {
  auto& root = world.CreateObject("Root");
  auto& hidden = world.CreateObject("Hidden", &root.Transform());
  auto& shown = world.CreateObject("Shown", &root.Transform());
  auto& leaf = world.CreateObject("Leaf", &shown.Transform());
  root.Add<TestHealth>();
  auto& inHidden = hidden.Add<TestLamp>();
  shown.Add<TestHealth>();
  auto& first = shown.Add<TestLamp>();
  auto& second = shown.Add<TestLamp>();
  auto& inLeaf = leaf.Add<TestLamp>();
  // The cast adjusts the address to the Glowing part, giving the pointer that an interface search
  // returns.
  const auto glow = [](TestLamp& lamp) { return static_cast<Glowing*>(&lamp); };

  EXPECT_EQ(root.Get<Glowing>(), nullptr) << "absent on the object itself";
  EXPECT_EQ(root.GetImplementing<Glowing>(), nullptr);
  EXPECT_EQ(shown.Get<Glowing>(), glow(first)) << "the first implementer, in component order";
  // Get hands back the interface pointer, while GetImplementing hands back the component that
  // carries it.
  EXPECT_EQ(shown.GetImplementing<Glowing>(), &first);
  EXPECT_EQ(shown.GetAll<Glowing>(), (std::vector<Glowing*>{glow(first), glow(second)}));
  EXPECT_EQ(second.Get<Glowing>(), glow(first)) << "components search their object";
  EXPECT_EQ(leaf.GetInParent<Glowing>(), glow(inLeaf));
  // Hidden was created before Shown under the same parent, so its lamp is met first.
  EXPECT_EQ(root.GetInChildren<Glowing>(), glow(inHidden));

  hidden.SetActive(false);
  EXPECT_EQ(root.GetInChildren<Glowing>(), glow(first)) << "inactive children are skipped";
  EXPECT_EQ(root.GetInChildren<Glowing>(true), glow(inHidden));
  EXPECT_EQ(root.GetAllInChildren<Glowing>(),
            (std::vector<Glowing*>{glow(first), glow(second), glow(inLeaf)}));
  // One lamp on Hidden, two on Shown and one on Leaf.
  EXPECT_EQ(root.GetAllInChildren<Glowing>(true).size(), 4u);
  EXPECT_EQ(world.CreateObject("Empty").GetInChildren<Glowing>(true), nullptr);
}

TEST_F(SceneObjects, RefsTurnEmptyAfterDestruction) {
  auto& object = world.CreateObject("Crate");
  Ref<TestHealth> health = &object.Add<TestHealth>();
  Ref<SceneObject> objectRef = &object;
  // A reference to a derived component converts to one of its base and must turn empty together
  // with it.
  Ref<Component> asBase = health;
  world.Destroy(object, 1.0f);
  world.Destroy(object, 0.5f);  // the earliest deadline wins
  world.Step(0.3f);
  EXPECT_TRUE(health && objectRef && asBase);
  // 0.6 seconds have now passed, beyond the 0.5 deadline but short of 1.0, so empty references
  // prove that the shorter delay counted. At 0.3 neither was due.
  world.Step(0.3f);
  EXPECT_FALSE(health);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(asBase);
}

TEST_F(SceneObjects, DestroyingAComponentAloneKeepsItsObject) {
  auto& object = world.CreateObject("Box");
  Ref<TestHealth> health = &object.Add<TestHealth>();
  auto& listener = object.Add<TestFloatListener>();
  world.Destroy(*health);
  world.Step(0.02f);
  EXPECT_FALSE(health);
  // Only the listener is left, so the object's transform is not counted among its components.
  EXPECT_EQ(object.Components().size(), 1u);
  EXPECT_EQ(object.Get<TestFloatListener>(), &listener);
}

TEST_F(SceneObjects, NamedHandlersMatchNameAndArgumentTypeAndReachDisabledComponents) {
  auto& object = world.CreateObject("Target");
  auto& health = object.Add<TestHealth>();
  auto& listener = object.Add<TestFloatListener>();
  health.SetEnabled(false);

  // Send returns how many handlers ran, here one, although the component that has it is disabled.
  EXPECT_EQ(object.Send("TakeDamage", 7), 1);
  EXPECT_EQ(health.lastDamage, 7);
  EXPECT_EQ(listener.calls, 0) << "a float handler does not answer an int";
  // Now the float listener answers and the int handler stays silent, so no conversion happens in
  // either direction.
  EXPECT_EQ(object.Send("TakeDamage", 2.5f), 1);
  EXPECT_FLOAT_EQ(listener.received, 2.5f);
  EXPECT_EQ(object.Send("TakeDamage"), 0) << "no handler without argument";
  EXPECT_EQ(object.Send("Nobody"), 0);
  // The required form returns the same zero but also logs the missing receiver.
  EXPECT_EQ(object.SendRequired("Nobody"), 0);
  EXPECT_TRUE(world.Logs().Contains("SendMessage Nobody has no receiver on Target"));

  object.SetActive(false);
  EXPECT_EQ(object.Send("OnHit"), 0) << "inactive objects do not answer";
}

TEST_F(SceneObjects, SendUpwardsWalksTheAncestors) {
  auto& root = world.CreateObject("Car");
  auto& seat = world.CreateObject("Seat", &root.Transform());
  auto& rootHealth = root.Add<TestHealth>();
  auto& seatHealth = seat.Add<TestHealth>();
  // The walk includes the starting object, so the seat and the car each answer once.
  EXPECT_EQ(seat.SendUpwards("OnHit"), 2);
  EXPECT_EQ(rootHealth.hits + seatHealth.hits, 2);
}

TEST_F(SceneObjects, ActivationDrivesEnabledHooksThroughTheHierarchy) {
  auto& parent = world.CreateObject("Parent");
  auto& child = world.CreateObject("Child", &parent.Transform());
  auto& health = child.Add<TestHealth>();
  EXPECT_TRUE(health.IsActiveAndEnabled());
  parent.SetActive(false);
  // An object's own flag is untouched by its parent; whether it is active in the hierarchy also
  // depends on its ancestors.
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_FALSE(health.IsActiveAndEnabled());
  child.Transform().SetParent(nullptr);
  EXPECT_TRUE(child.ActiveInHierarchy()) << "leaving an inactive parent activates it again";
}

TEST_F(SceneObjects, ReparentingKeepsTheWorldPoseUnlessAskedNot) {
  auto& parent = world.CreateObject("Parent");
  parent.Transform().SetPosition({10, 0, 0});
  parent.Transform().SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  auto& child = world.CreateObject("Child");
  child.Transform().SetPosition({10, 0, 5});

  child.Transform().SetParent(&parent.Transform());
  EXPECT_EQ(child.Transform().Position(), Vector3(10, 0, 5));
  // The child is (0, 0, 5) away from the parent in world space. Undoing the parent's 90 degree
  // turn takes +Z to -X, which gives (-5, 0, 0).
  EXPECT_EQ(child.Transform().LocalPosition(), Vector3(-5, 0, 0)) << "+Z turned 90 degrees about +Y is +X";

  auto& other = world.CreateObject("Other");
  other.Transform().SetLocalPosition({0, 0, 1});
  // Passing false keeps the local position (0, 0, 1) instead. The parent turns it into (1, 0, 0)
  // and adds its own (10, 0, 0), so the object moves to (11, 0, 0).
  other.Transform().SetParent(&parent.Transform(), false);
  EXPECT_EQ(other.Transform().Position(), Vector3(11, 0, 0));
  EXPECT_EQ(parent.Transform().InverseTransformPoint({11, 0, 0}), Vector3(0, 0, 1));
  EXPECT_EQ(parent.Transform().Find("Child"), &child.Transform());
  // The child already hangs below the parent, so the call must refuse and report false.
  EXPECT_FALSE(parent.Transform().SetParent(&child.Transform())) << "no cycles";
}

// Counts the calls of a timer and the steps of a coroutine separately, since the two treat a long
// frame differently.
class TimerProbe : public Component {
  QUELLAN_COMPONENT(TimerProbe, Component)
  static void Describe(TypeInfo<TimerProbe>& t) { t.Timer("Tick", &TimerProbe::Tick); }
  int ticks = 0;
  int routineSteps = 0;
  void Tick() { ++ticks; }
  // Never returns by itself: each pass suspends for 0.1 seconds and counts after waking, so it
  // ends only when it is destroyed from outside.
  Routine Count() {
    for (;;) {
      co_await WaitSeconds(0.1f);
      ++routineSteps;
    }
  }
};

}  // namespace
QUELLAN_REGISTER(TimerProbe)
namespace {

TEST_F(SceneObjects, TimersCatchUpRunWhileDisabledAndStopWithTheComponent) {
  auto& object = world.CreateObject("Clock");
  auto& probe = object.Add<TimerProbe>();
  probe.StartTimer("Tick", 0.1f, 0.1f);
  probe.StartRoutine(probe.Count());
  probe.SetEnabled(false);
  world.Step(0.05f);
  EXPECT_EQ(probe.ticks, 0);
  world.Step(0.3f);  // three periods passed in one frame
  // The clock stands at 0.35, past the due times 0.1, 0.2 and 0.3, so the timer makes up for all
  // three.
  EXPECT_EQ(probe.ticks, 3);
  EXPECT_EQ(probe.routineSteps, 1) << "a routine resumes once per frame";
  probe.StopTimer("Tick");
  world.Step(0.3f);
  EXPECT_EQ(probe.ticks, 3);
  world.Destroy(object);
  world.Step(0.02f);
  // The coroutine loops forever, so a count of zero shows that destroying its component's object
  // removed it.
  EXPECT_EQ(world.Timers().RoutineCount(), 0u);
}

}  // namespace
}  // namespace platform
