/*
 * Gives a test a World with a disposable profile folder and a fixed random seed, advanced only
 * when the test asks. The folder is created before the World and removed after it, through the
 * order of the base classes.
 */
#include "support/TestWorld.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>

namespace testing_support {
namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
  // The process id separates parallel runs and the counter separates folders within one run; the
  // random part makes a clash with a leftover folder unlikely.
  static std::atomic<int> counter{0};
  path_ =
      fs::temp_directory_path() / ("quellan-test-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(path_);
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  fs::remove_all(path_, ignored);
}

void TempDirectory::Write(std::string_view relativePath, std::string_view text) const {
  const fs::path file = path_ / relativePath;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

platform::WorldOptions TestOptions(const fs::path& contentRoot) {
  platform::WorldOptions options;
  options.contentRoot = contentRoot.empty() ? fs::path(QUELLAN_TEST_CONTENT) : contentRoot;
  options.randomSeed = 1;
  return options;
}

TestWorld::TestWorld(const fs::path& contentRoot) : TestWorld(TestOptions(contentRoot)) {}

TestWorld::TestWorld(platform::WorldOptions options)
    : platform::World([&] {
        // A profile directory chosen by the caller is kept.
        if (options.profileDirectory.empty()) options.profileDirectory = profile.Path();
        return options;
      }()),
      scope_(*this) {}

void TestWorld::Frames(int count, float seconds) {
  for (int i = 0; i < count; ++i) Step(seconds);
}

bool TestWorld::StepUntil(const std::function<bool()>& condition, int maxFrames, float seconds) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step(seconds);
  }
  return condition();
}

}  // namespace testing_support
