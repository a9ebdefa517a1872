#pragma once
// A headless World stepped by hand with fixed frames, seeded random, its own temporary profile and,
// optionally, content written by the test itself.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/World.h"

namespace testing_support {

// A temporary folder removed when the test ends.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // Writes a file below the folder, creating its directories.
  void Write(std::string_view relativePath, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

platform::WorldOptions TestOptions(const std::filesystem::path& contentRoot = {});

// Base first so the profile folder exists before the World opens anything in it.
struct TestProfile {
  TempDirectory profile;
};

class TestWorld : private TestProfile, public platform::World {
 public:
  explicit TestWorld(const std::filesystem::path& contentRoot = {});
  explicit TestWorld(platform::WorldOptions options);

  void Frames(int count, float seconds = 0.02f);
  // Steps until the condition holds; false when it did not within `maxFrames`.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 500, float seconds = 0.02f);

 private:
  platform::WorldScope scope_;
};

}  // namespace testing_support
