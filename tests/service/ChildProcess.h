#pragma once
// Child processes of end-to-end tests (the service, redis-server), with every wait bounded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// A child process whose standard output and error are read through a pipe. Every wait is bounded;
// the destructor kills what is still running.
class ChildProcess {
 public:
  ChildProcess(const std::string& binary, std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    arguments.insert(arguments.begin(), binary);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
  }

  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return text_; }

  // Reads output until `pattern` matches (its first group returned) or about ten seconds pass.
  std::optional<std::string> WaitFor(const std::regex& pattern) {
    for (int i = 0; i < 100; ++i) {
      std::smatch match;
      if (std::regex_search(text_, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
      if (!ReadSome(100)) break;
    }
    std::smatch match;
    if (std::regex_search(text_, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
    return std::nullopt;
  }

  // Sends `signal` (if any) and reads to the end of output; the exit status, or nullopt when it
  // did not end within about ten seconds.
  std::optional<int> Finish(int signal = 0) {
    if (pid_ <= 0) return std::nullopt;
    if (signal) kill(pid_, signal);
    for (int i = 0; i < 100 && ReadSome(100); ++i) {
    }
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      poll(nullptr, 0, 100);
    }
    return std::nullopt;
  }

 private:
  // False at the end of output.
  bool ReadSome(int waitMilliseconds) {
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, waitMilliseconds) <= 0) return true;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    text_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
};

}  // namespace testing_support
