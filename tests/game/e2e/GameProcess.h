#pragma once
// A real game or service process for end-to-end tests: started with a pipe to its standard input
// and one from its standard output and error. Every wait is bounded; the destructor kills what is
// still running.
#include <sys/types.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace game_testing {

class GameProcess {
 public:
  GameProcess(const std::string& binary, std::vector<std::string> arguments);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return output_; }

  // Reads until `pattern` matches the output after `from` (its first group, or the whole match).
  std::optional<std::string> WaitFor(const std::regex& pattern, double seconds = 30, size_t from = 0);
  // Reads until `text` occurs `count` times in the output.
  bool WaitForCount(const std::string& text, size_t count, double seconds = 30);
  size_t Count(const std::string& text) const;
  // Writes one line to the process's standard input.
  void Send(const std::string& line);
  // Closes its input (and sends `signal` when not 0), then reads to the end; the exit status, or
  // nothing when it did not end in time.
  std::optional<int> Finish(int signal = 0, double seconds = 20);

 private:
  bool ReadSome(int waitMilliseconds);  // false at the end of output

  pid_t pid_ = -1;
  int input_ = -1;
  int outputPipe_ = -1;
  std::string output_;
};

}  // namespace game_testing
