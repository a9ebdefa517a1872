/*
 * Push files a job under its key, and RotateLocked puts the key in the rotation when one of its
 * jobs may start. Workers take the front key, run one of its jobs without the lock, and then offer
 * the key again.
 */
#include "service/http/FairWorkQueue.h"

namespace platform::net {

FairWorkQueue::FairWorkQueue(int workers, size_t perKeyRunning)
    : perKeyRunning_(perKeyRunning < 1 ? 1 : perKeyRunning) {
  for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) workers_.emplace_back([this] { Work(); });
}

FairWorkQueue::~FairWorkQueue() { Stop(); }

void FairWorkQueue::Push(const std::string& key, std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  KeyJobs& keyJobs = keys_[key];
  keyJobs.jobs.push_back(std::move(job));
  RotateLocked(key, keyJobs);
}

void FairWorkQueue::RotateLocked(const std::string& key, KeyJobs& keyJobs) {
  // Keeps a key in the rotation at most once and only with a job to give, which is why Work can
  // take the front job unchecked.
  if (keyJobs.inRotation || keyJobs.jobs.empty() || keyJobs.running >= perKeyRunning_) return;
  keyJobs.inRotation = true;
  rotation_.push_back(key);
  ready_.notify_one();
}

void FairWorkQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    ready_.notify_all();
  }
  // Joined without the lock, which workers need to finish a job and see stopping_. A job must not
  // call Stop, as its thread would join itself.
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  std::lock_guard lock(mutex_);
  keys_.clear();  // the dropped jobs' captures clean up here, outside any worker
  rotation_.clear();
}

void FairWorkQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return stopping_ || !rotation_.empty(); });
    if (stopping_) return;
    const std::string key = std::move(rotation_.front());
    rotation_.pop_front();
    KeyJobs* keyJobs = &keys_[key];
    keyJobs->inRotation = false;
    std::function<void()> job = std::move(keyJobs->jobs.front());
    keyJobs->jobs.pop_front();
    ++keyJobs->running;
    // Offers the key again while this job runs: with a limit of 2 and three jobs queued, two can
    // run and the third waits for one to end.
    RotateLocked(key, *keyJobs);
    lock.unlock();
    job();
    // Destroys the captures before the lock is taken again, so their cleanup cannot hold up the
    // queue.
    job = nullptr;
    lock.lock();
    keyJobs = &keys_[key];  // the map may have rehashed meanwhile
    --keyJobs->running;
    // A key with a running job is never erased here, so its count survives until the last job
    // ends.
    if (keyJobs->jobs.empty() && keyJobs->running == 0) {
      keys_.erase(key);
    } else {
      RotateLocked(key, *keyJobs);
    }
  }
}

}  // namespace platform::net
