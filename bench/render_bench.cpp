// Frame time of the sample level (256 m terrain, 5,000 trees, 100 capsules, the HUD canvas and an
// immediate-mode label) drawn at 1280 x 720. Without a display it restarts itself under Xvfb, and
// it uses Mesa's software renderer unless LIBGL_ALWAYS_SOFTWARE is set otherwise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/content/LevelLoader.h"
#include "platform/core/World.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Presentation.h"

namespace {

constexpr const char* kUnderXvfb = "QUELLAN_RENDER_BENCH_XVFB";

std::vector<double> frameMilliseconds;
long long triangles = 0;

void SampleLevelFrame(benchmark::State& state) {
  platform::WorldOptions options;
  options.captureLog = false;
  options.headless = false;
  options.randomSeed = 1;
  platform::World world(options);
  platform::WorldScope scope(world);
  platform::PresentationOptions presentation;
  presentation.headless = false;
  platform::AttachPresentation(world, presentation);
  auto* renderer = world.FindService<platform::GlRenderer>();
  if (!renderer || !world.Levels().LoadNow("render_sample")) {
    state.SkipWithError("no window or no sample level");
    return;
  }
  for (int i = 0; i < 10; ++i) world.Step(1 / 60.0f);  // first frames upload the buffers
  frameMilliseconds.clear();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    world.Step(1 / 60.0f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    frameMilliseconds.push_back(seconds * 1000);
  }
  triangles = renderer->LastTriangleCount();
  std::vector<double> sorted = frameMilliseconds;
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty()) state.counters["median_ms"] = sorted[sorted.size() / 2];
  state.counters["triangles"] = static_cast<double>(triangles);
}

// Restarts this program under a virtual X server when there is no display to draw on.
bool RestartUnderXvfb(int argc, char** argv) {
  if (std::getenv("DISPLAY") || std::getenv(kUnderXvfb)) return false;
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return false;
  setenv(kUnderXvfb, "1", 1);
  std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  words.push_back(n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]));
  for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
  std::vector<char*> arguments;
  for (auto& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  execvp("xvfb-run", arguments.data());
  return false;  // exec failed: carry on without
}

}  // namespace

int main(int argc, char** argv) {
  RestartUnderXvfb(argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::printf("render_bench: no display and no xvfb-run; nothing measured\n");
    return 0;
  }
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("SampleLevelFrame/1280x720", SampleLevelFrame)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(200);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!frameMilliseconds.empty()) {
    std::vector<double> sorted = frameMilliseconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "render_bench: sample level at 1280x720: median %.2f ms per frame over %zu frames (%lld triangles)\n",
        sorted[sorted.size() / 2], sorted.size(), triangles);
  }
  return 0;
}
