#pragma once
// Worker threads that run jobs round robin between their keys (the peers' addresses), each key at
// most `perKeyRunning` jobs at once: a few busy or slow peers leave the other workers to everyone
// else. Jobs still queued at Stop() are dropped, so a job's captures must clean up after
// themselves.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::net {

class FairWorkQueue {
 public:
  FairWorkQueue(int workers, size_t perKeyRunning);
  ~FairWorkQueue();
  FairWorkQueue(const FairWorkQueue&) = delete;
  FairWorkQueue& operator=(const FairWorkQueue&) = delete;

  void Push(const std::string& key, std::function<void()> job);
  void Stop();

 private:
  struct KeyJobs {
    std::deque<std::function<void()>> jobs;
    size_t running = 0;
    bool inRotation = false;
  };
  void Work();
  void RotateLocked(const std::string& key, KeyJobs& keyJobs);

  size_t perKeyRunning_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool stopping_ = false;
  std::deque<std::string> rotation_;  // keys with a job that may start, in turn order
  std::unordered_map<std::string, KeyJobs> keys_;
  std::vector<std::thread> workers_;
};

}  // namespace platform::net
