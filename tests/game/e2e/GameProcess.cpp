/*
 * Starts a child process with its standard input and its combined output on two pipes, and lets a
 * test talk to it from a single thread. No background reader exists: output reaches the buffer
 * only while a wait or Finish runs, through ReadSome. The waits search that buffer, which is kept
 * after the child has ended, so a test can still examine it. Finish closes the input, drains the
 * output and collects the exit status, in that order; the destructor kills and reaps a child that
 * was not collected.
 */
#include "game/e2e/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace game_testing {

namespace {
using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}
}  // namespace

// When a pipe cannot be made, pid_ and both descriptors stay -1 and the other methods return early
// or report failure.
GameProcess::GameProcess(const std::string& binary, std::vector<std::string> arguments) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  // The child reaches the pipes through its standard descriptors after the dup2 steps, so the
  // original numbers are closed there. This must come after the duplications, which read from
  // them.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  std::string program = binary;
  argv.push_back(program.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. If it kept the write end of the output pipe open, read
  // would never report the end of output.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  outputPipe_ = out[0];
  signal(SIGPIPE, SIG_IGN);  // a child that ended must not end the test with it
}

GameProcess::~GameProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (outputPipe_ >= 0) close(outputPipe_);
}

bool GameProcess::ReadSome(int waitMilliseconds) {
  if (outputPipe_ < 0) return false;
  pollfd fd{outputPipe_, POLLIN, 0};
  // A quiet interval returns true: nothing arrived, but the stream is not known to have ended, so
  // callers go on until their own deadline.
  if (poll(&fd, 1, waitMilliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(outputPipe_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

std::optional<std::string> GameProcess::WaitFor(const std::regex& pattern, double seconds, size_t from) {
  const auto start = SteadyClock::now();
  for (;;) {
    std::smatch match;
    // The match refers to this copy, so the result is copied out before the copy goes. The search
    // comes before the deadline check, so text already buffered is found even with no time left.
    const std::string tail = output_.substr(std::min(from, output_.size()));
    if (std::regex_search(tail, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
    if (SecondsSince(start) > seconds || !ReadSome(100)) return std::nullopt;
  }
}

size_t GameProcess::Count(const std::string& text) const {
  size_t count = 0;
  // Occurrences do not overlap: "aa" is counted twice in "aaaa". The text must not be empty, since
  // the search advances by its length.
  for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + text.size()))
    ++count;
  return count;
}

bool GameProcess::WaitForCount(const std::string& text, size_t count, double seconds) {
  const auto start = SteadyClock::now();
  while (Count(text) < count)
    if (SecondsSince(start) > seconds || !ReadSome(100)) return false;
  return true;
}

void GameProcess::Send(const std::string& line) {
  if (input_ < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = write(input_, text.data(), text.size());
}

std::optional<int> GameProcess::Finish(int signal, double seconds) {
  if (pid_ <= 0) return std::nullopt;
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  if (signal) kill(pid_, signal);
  const auto start = SteadyClock::now();
  // Draining comes before waitpid because a child blocked on a full output pipe could not exit.
  // Both loops share one time limit.
  while (SecondsSince(start) < seconds && ReadSome(100)) {
  }
  while (SecondsSince(start) < seconds) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the process id may be reused by the system; forgetting it keeps the
      // destructor from killing a stranger. After a timeout it is kept, so the destructor still
      // ends the child.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    poll(nullptr, 0, 50);
  }
  return std::nullopt;
}

}  // namespace game_testing
