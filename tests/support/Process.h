#pragma once
// Running the real binaries from tests, bounded in time.
#include <string>

namespace testing_support {

struct CommandResult {
  int exitCode = -1;   // -1 when killed or not started
  std::string output;  // standard output and error together
};

// Runs a shell command line under `timeout`, collecting its output.
CommandResult RunCommand(const std::string& commandLine, int timeoutSeconds = 60);

// The path of a built binary: "apps/quellan/quellan" -> <build>/apps/quellan/quellan.
std::string BuiltBinary(const std::string& relativePath);

}  // namespace testing_support
