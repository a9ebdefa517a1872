/*
 * Runs a shell command through a pipe with a time limit, and builds paths under the build
 * directory.
 */
#include "support/Process.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testing_support {

CommandResult RunCommand(const std::string& commandLine, int timeoutSeconds) {
  const std::string command = "timeout " + std::to_string(timeoutSeconds) + " " + commandLine + " 2>&1";
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // GNU timeout exits with 124 on expiry, which arrives here as a normal exit code; -1 means a
  // signal ended the shell.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string BuiltBinary(const std::string& relativePath) {
  return std::string(QUELLAN_BINARY_DIR) + "/" + relativePath;
}

}  // namespace testing_support
