// Foundation costs: template cloning, per-frame dispatch and named handlers.
#include <benchmark/benchmark.h>

#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace platform {

// Does almost no work per call, so the figures reflect the engine's cloning and dispatch rather
// than the component.
class BenchTicker : public Component {
  QUELLAN_COMPONENT(BenchTicker, Component)
  static void Describe(TypeInfo<BenchTicker>& t) {
    t.Field("Speed", &BenchTicker::Speed);
    t.Field("Name", &BenchTicker::Name);
    t.Field("Peer", &BenchTicker::Peer);
    // NamedHandlerSend finds the method by this string, so the two names must stay the same.
    t.Handler("Ping", &BenchTicker::Ping);
  }
  float Speed = 1;
  std::string Name = "ticker";
  Ref<BenchTicker> Peer;
  float value = 0;
  int pings = 0;
  void OnFrame() override { value += Speed; }
  void Ping(int amount) { pings += amount; }
};
QUELLAN_REGISTER(BenchTicker)

namespace {

WorldOptions BenchOptions() {
  WorldOptions options;
  options.randomSeed = 1;
  options.captureLog = false;
  return options;
}

// A prototype tree of `count` objects (a root with a spine of children), each with one ticker.
SceneObject& MakePrototype(World& world, int count) {
  SceneObject& root = world.CreatePrototype("Root");
  Transform* parent = &root.Transform();
  auto& rootTicker = static_cast<BenchTicker&>(world.AttachComponent(root, BenchTicker::StaticType(), false));
  // Starts at 1 because the root is the first of the `count` objects.
  for (int i = 1; i < count; ++i) {
    SceneObject& child = world.CreatePrototype("Part" + std::to_string(i));
    child.Transform().SetParent(parent, false);
    auto& ticker = static_cast<BenchTicker&>(world.AttachComponent(child, BenchTicker::StaticType(), false));
    // Every child refers to the root's ticker, so a clone also has references between objects to
    // deal with.
    ticker.Peer = &rootTicker;
    // Every fifth part ends a chain and the next hangs from the root again. With a count of 50,
    // parts 1 to 45 form nine chains of five and 46 to 49 one of four.
    parent = (i % 5 == 0) ? &root.Transform() : &child.Transform();
  }
  return root;
}

void InstantiateAndDestroyTemplate(benchmark::State& state) {
  World world(BenchOptions());
  WorldScope scope(world);
  SceneObject& prototype = MakePrototype(world, 50);
  for (auto _ : state) {
    SceneObject& copy = world.Instantiate(prototype, {}, Quaternion::Identity());
    world.Destroy(copy);
    // Inside the timed loop, so the cost includes whatever the world does in the frame after a
    // create and a destroy.
    world.Step(0.0f);
  }
  // The 50 must match the count given to MakePrototype.
  state.counters["objects/s"] =
      benchmark::Counter(50.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(InstantiateAndDestroyTemplate);

void FrameDispatch(benchmark::State& state) {
  World world(BenchOptions());
  WorldScope scope(world);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) world.CreateObject("Ticker").Add<BenchTicker>();
  world.Step(0.0f);  // first runs
  for (auto _ : state) world.Step(0.0f);
  // The inverted rate is in seconds per component: 1,000 iterations over 10,000 components in 0.05
  // s give 5e-9, or 5 ns.
  state.counters["ns/component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameDispatch)->Arg(10000);

void NamedHandlerSend(benchmark::State& state) {
  World world(BenchOptions());
  WorldScope scope(world);
  SceneObject& object = world.CreateObject("Target");
  // Five components with the same handler on one object, so a single send has five possible
  // receivers.
  for (int i = 0; i < 5; ++i) object.Add<BenchTicker>();
  // DoNotOptimize keeps the compiler from discarding the unused result.
  for (auto _ : state) benchmark::DoNotOptimize(object.Send("Ping", 1));
}
BENCHMARK(NamedHandlerSend);

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
