#pragma once
// A redis-server of the test's own: a free loopback port, a temporary directory, nothing saved.
// Tests that need one skip with a message when redis-server is not installed.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "service/ChildProcess.h"

namespace testing_support {

class RedisServer {
 public:
  // The redis-server binary on PATH, or empty.
  static std::string Binary() {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/usr/sbin";
    for (size_t start = 0; start <= directories.size();) {
      const size_t end = std::min(directories.find(':', start), directories.size());
      const std::filesystem::path candidate =
          std::filesystem::path(directories.substr(start, end - start)) / "redis-server";
      if (std::filesystem::exists(candidate)) return candidate.string();
      start = end + 1;
    }
    return {};
  }

  RedisServer() : port_(FreePort()) {
    directory_ = std::filesystem::temp_directory_path() / ("quellan-redis-" + std::to_string(port_));
    std::filesystem::create_directories(directory_);
  }
  ~RedisServer() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  // Starts (again) on the same port; false when it did not come up within the bound.
  bool Start() {
    const std::string binary = Binary();
    if (binary.empty() || port_ == 0) return false;
    process_ = std::make_unique<ChildProcess>(
        binary, std::vector<std::string>{"--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir",
                                         directory_.string(), "--save", "", "--appendonly", "no",
                                         "--daemonize", "no", "--protected-mode", "yes"});
    return process_->Started() && process_->WaitFor(std::regex("Ready to accept connections"));
  }
  void Stop() {
    if (process_) process_->Finish(SIGTERM);
    process_.reset();
  }
  uint16_t Port() const { return port_; }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

 private:
  static uint16_t FreePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(probe);
    return port;
  }

  uint16_t port_;
  std::filesystem::path directory_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
