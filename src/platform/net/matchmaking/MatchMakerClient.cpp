/*
 * Carries out match-making calls on one worker thread and brings their outcomes back to the main
 * thread. Each request is split in two closures: the job does the HTTP exchange and decodes the
 * reply on the worker, then returns a second closure that DispatchNetwork runs later. The second
 * one updates hosted_ and calls the user's callback, so hosted_ and localReplies_ stay on the main
 * thread and need no lock. The queue, the finished replies and the worker's flags are shared under
 * the Worker's mutex. After the replies, each dispatch queues refreshes for hosted matches that
 * are due.
 */
#include "platform/net/matchmaking/MatchMakerClient.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "platform/net/matchmaking/MatchApiCodec.h"

namespace platform::net {
namespace {

// Upper bound on the wait after a failed refresh, in seconds.
constexpr float kRetrySeconds = 1;

std::string MatchPath(uint64_t networkId) { return Cat("/matches/", networkId); }

}  // namespace

// Owns the thread and all that it shares with the main thread. Jobs run one at a time, in the
// order queued.
struct MatchMakerClient::Worker {
  using Job = std::function<std::function<void()>(HttpRequester&)>;
  // Holds the connection settings as they were when the request was made, so the worker does not
  // read the client's members while the main thread may be changing them.
  struct Queued {
    std::string baseUrl;
    std::string caFile;
    float connectSeconds;
    float replySeconds;
    Job job;
  };

  // Guards the queue, the replies, `current`, `busy` and `stopping`. `wake` tells the worker about
  // new jobs or a stop; `idle` tells WaitForReplies that a job has ended.
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Queued> jobs;
  std::vector<std::function<void()>> replies;
  HttpRequester* current = nullptr;
  bool busy = false;
  bool stopping = false;
  std::thread thread;  // last: starts once the rest exists

  Worker() : thread([this] { Run(); }) {}

  ~Worker() {
    {
      // The flag is set under the mutex so that the worker cannot check it, find it false and then
      // miss the wake-up. Cancelling the current requester keeps join from waiting on an exchange
      // in progress for longer than it needs to.
      std::lock_guard lock(mutex);
      stopping = true;
      jobs.clear();
      if (current) current->Cancel();
    }
    wake.notify_all();
    thread.join();
  }

  void Run() {
    for (;;) {
      Queued next;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (stopping) return;
        next = std::move(jobs.front());
        jobs.pop_front();
        // Set under the same lock that takes the job from the queue; otherwise WaitForReplies
        // could see an empty queue and an idle worker while a request is still in hand.
        busy = true;
      }
      HttpRequester requester(next.baseUrl, next.connectSeconds, next.replySeconds, next.caFile);
      {
        std::lock_guard lock(mutex);
        current = &requester;
        // Covers a stop that came after the job was taken but before `current` was set: the
        // destructor then found nothing to cancel.
        if (stopping) requester.Cancel();
      }
      // Runs without the lock, so the main thread can queue more requests during a slow exchange.
      std::function<void()> reply = next.job(requester);
      {
        std::lock_guard lock(mutex);
        // Cleared before the requester goes out of scope, so the destructor cannot cancel one that
        // is gone. The reply is stored under the same lock that clears `busy`, so a waiter that
        // sees the worker idle also finds the reply in place.
        current = nullptr;
        busy = false;
        if (!stopping && reply) replies.push_back(std::move(reply));
      }
      idle.notify_all();
    }
  }
};

MatchMakerClient::MatchMakerClient(World& world) : world_(world) {}

// Defined here because Worker is a complete type only in this file, which destroying worker_
// requires.
MatchMakerClient::~MatchMakerClient() { Stop(); }

// Adds the service to the world on first use, but does not start it.
MatchMakerClient& MatchMakerClient::Of(World& world) {
  if (auto* client = world.FindService<MatchMakerClient>()) return *client;
  return world.AddService<MatchMakerClient>(world);
}

void MatchMakerClient::Start() {
  if (!worker_) worker_ = std::make_unique<Worker>();
}

// Blocks until the worker thread has ended. Clearing hosted_ forgets the host tokens without
// sending a delete, so those matches simply get no more refreshes from here. Calling it again does
// no harm, which Shutdown and the destructor rely on.
void MatchMakerClient::Stop() {
  worker_.reset();
  hosted_.clear();
}

bool MatchMakerClient::IsStarted() const { return worker_ != nullptr; }

void MatchMakerClient::SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }

void MatchMakerClient::SetTimeouts(float connectSeconds, float replySeconds) {
  // The limit comes first so that a NaN also gives 0.1: std::max returns its first argument when
  // the comparison is false.
  connectSeconds_ = std::max(0.1f, connectSeconds);
  replySeconds_ = std::max(0.1f, replySeconds);
}

double MatchMakerClient::Now() const { return world_.Time().realTime; }

bool MatchMakerClient::IsHosting(uint64_t networkId) const {
  return std::any_of(hosted_.begin(), hosted_.end(),
                     [&](const HostedMatch& m) { return m.networkId == networkId; });
}

void MatchMakerClient::Enqueue(std::function<std::function<void()>(HttpRequester&)> job,
                               std::function<void()> whenStopped) {
  // Even this failure waits for the next dispatch, so a callback does not run inside the call that
  // requested it.
  if (!worker_) {
    localReplies_.push_back(std::move(whenStopped));
    return;
  }
  {
    std::lock_guard lock(worker_->mutex);
    worker_->jobs.push_back({baseUrl_, caFile_, connectSeconds_, replySeconds_, std::move(job)});
  }
  worker_->wake.notify_one();
}

void MatchMakerClient::CreateMatch(const std::string& name, int32_t size, bool advertised,
                                   const std::string& password, const std::string& publicAddress,
                                   const std::string& privateAddress, int32_t skill, int32_t domain,
                                   GrantCallback callback) {
  CreateMatchRequest request{name, size, advertised, password, publicAddress, privateAddress, skill, domain};
  // Encoded on the calling thread and shared, so copies of the job do not copy the text.
  auto body = std::make_shared<std::string>(MatchApiCodec::EncodeCreateRequest(request));
  Enqueue(
      [this, body, callback](HttpRequester& http) -> std::function<void()> {
        const HttpReply reply = http.Post("/matches", *body);
        // Status 0 stands for an exchange that brought no HTTP reply; its text comes from the
        // requester instead of the body. The other requests use the same convention.
        GrantResult result = reply.status == 0
                                 ? GrantResult{{MatchMakerStatus::BadRequest, reply.error}, {}, 0}
                                 : MatchApiCodec::DecodeGrantReply(reply.status, reply.body);
        return [this, callback, result] {
          if (result.Succeeded()) {
            HostedMatch hosted;
            hosted.networkId = result.grant.networkId;
            hosted.hostToken = result.grant.accessToken;
            if (result.refreshSeconds > 0) hosted.refreshSeconds = result.refreshSeconds;
            // Counted from the dispatch, not from the arrival of the reply: handled at 100 with an
            // interval of 30, the first refresh is due at 130.
            hosted.nextRefresh = Now() + hosted.refreshSeconds;
            hosted_.push_back(std::move(hosted));
          } else {
            Log::Warning(Cat("Match-making: creating a match failed: ", result.extendedInfo));
          }
          // Called after the match is recorded, so the callback can already use IsHosting or
          // DestroyMatch on it.
          if (callback) callback(result.Succeeded(), result.extendedInfo, result.grant);
        };
      },
      [callback] {
        if (callback) callback(false, "Match-making client is not started", MatchGrant{});
      });
}

void MatchMakerClient::ListMatches(int32_t page, int32_t pageSize, const std::string& nameFilter,
                                   bool filterOutPrivate, int32_t skill, int32_t domain,
                                   ListCallback callback) {
  // The path is complete before queuing, so the job needs nothing from the client itself.
  const std::string path = MatchApiCodec::ListPath(
      ListMatchesRequest{page, pageSize, nameFilter, filterOutPrivate, skill, domain});
  Enqueue(
      [path, callback](HttpRequester& http) -> std::function<void()> {
        const HttpReply reply = http.Get(path);
        ListResult result = reply.status == 0 ? ListResult{{MatchMakerStatus::BadRequest, reply.error}, {}, 0}
                                              : MatchApiCodec::DecodeListReply(reply.status, reply.body);
        return [callback, result] {
          if (!result.Succeeded())
            Log::Warning(Cat("Match-making: listing matches failed: ", result.extendedInfo));
          if (callback) callback(result.Succeeded(), result.extendedInfo, result.matches);
        };
      },
      [callback] {
        if (callback) callback(false, "Match-making client is not started", {});
      });
}

void MatchMakerClient::JoinMatch(uint64_t networkId, const std::string& password,
                                 const std::string& publicAddress, const std::string& privateAddress,
                                 int32_t skill, int32_t domain, GrantCallback callback) {
  JoinMatchRequest request{networkId, password, publicAddress, privateAddress, skill, domain};
  auto body = std::make_shared<std::string>(MatchApiCodec::EncodeJoinRequest(request));
  const std::string path = MatchPath(networkId) + "/join";
  Enqueue(
      [path, body, callback](HttpRequester& http) -> std::function<void()> {
        const HttpReply reply = http.Post(path, *body);
        GrantResult result = reply.status == 0
                                 ? GrantResult{{MatchMakerStatus::BadRequest, reply.error}, {}, 0}
                                 : MatchApiCodec::DecodeGrantReply(reply.status, reply.body);
        // A joined match is not added to hosted_, so this client neither refreshes it nor can
        // destroy it.
        return [callback, result] {
          if (!result.Succeeded())
            Log::Warning(Cat("Match-making: joining a match failed: ", result.extendedInfo));
          if (callback) callback(result.Succeeded(), result.extendedInfo, result.grant);
        };
      },
      [callback] {
        if (callback) callback(false, "Match-making client is not started", MatchGrant{});
      });
}

void MatchMakerClient::DestroyMatch(uint64_t networkId, DoneCallback callback) {
  auto hosted = std::find_if(hosted_.begin(), hosted_.end(),
                             [&](const HostedMatch& m) { return m.networkId == networkId; });
  // While running, an unknown id is answered locally without contacting the service. While
  // stopped, the call goes on to Enqueue instead, so the caller hears that the client is not
  // started.
  if (worker_ && hosted == hosted_.end()) {
    localReplies_.push_back([callback, networkId] {
      if (callback) callback(false, Cat("Match ", networkId, " was not created by this client"));
    });
    return;
  }
  const std::string token = hosted == hosted_.end() ? std::string() : hosted->hostToken;
  Enqueue(
      [this, networkId, token, callback](HttpRequester& http) -> std::function<void()> {
        const HttpReply reply = http.Delete(MatchPath(networkId), token);
        MatchMakerResult result = reply.status == 0
                                      ? MatchMakerResult{MatchMakerStatus::BadRequest, reply.error}
                                      : MatchApiCodec::DecodeReply(reply.status, reply.body);
        return [this, networkId, callback, result] {
          // NotFound also ends hosting, though the callback still receives false. After other
          // failures the entry stays, so refreshes continue and the destroy can be tried again.
          if (result.Succeeded() || result.status == MatchMakerStatus::NotFound)
            std::erase_if(hosted_, [&](const HostedMatch& m) { return m.networkId == networkId; });
          if (!result.Succeeded())
            Log::Warning(Cat("Match-making: destroying match ", networkId, " failed: ", result.extendedInfo));
          if (callback) callback(result.Succeeded(), result.extendedInfo);
        };
      },
      [callback] {
        if (callback) callback(false, "Match-making client is not started");
      });
}

void MatchMakerClient::RefreshHostedMatches() {
  const double now = Now();
  for (auto& hosted : hosted_) {
    // The flag keeps a slow refresh from being queued again at every dispatch; it is cleared when
    // the reply is handled.
    if (hosted.refreshInFlight || now < hosted.nextRefresh) continue;
    hosted.refreshInFlight = true;
    const uint64_t networkId = hosted.networkId;
    const std::string token = hosted.hostToken;
    Enqueue(
        [this, networkId, token](HttpRequester& http) -> std::function<void()> {
          const HttpReply reply = http.Post(MatchPath(networkId) + "/refresh", "{}", token);
          MatchMakerResult result = reply.status == 0
                                        ? MatchMakerResult{MatchMakerStatus::BadRequest, reply.error}
                                        : MatchApiCodec::DecodeReply(reply.status, reply.body);
          return [this, networkId, result] {
            // Looked up again by id because hosted_ may have grown or lost entries since the
            // request, which would invalidate a reference or iterator.
            auto it = std::find_if(hosted_.begin(), hosted_.end(),
                                   [&](const HostedMatch& m) { return m.networkId == networkId; });
            if (it == hosted_.end()) return;
            it->refreshInFlight = false;
            if (result.Succeeded()) {
              it->nextRefresh = Now() + it->refreshSeconds;
            } else if (result.status == MatchMakerStatus::NotFound ||
                       result.status == MatchMakerStatus::Forbidden) {
              Log::Warning(Cat("Match-making: match ", networkId,
                               " is no longer on the service: ", result.extendedInfo));
              hosted_.erase(it);
            } else {
              Log::Warning(
                  Cat("Match-making: refreshing match ", networkId, " failed: ", result.extendedInfo));
              // Retries after at most a second: an interval of 10 gives 1, an interval of 0.5
              // gives 0.5.
              it->nextRefresh = Now() + std::min(kRetrySeconds, it->refreshSeconds);
            }
          };
        },
        [] {});
  }
}

// Only waits, without running callbacks; DispatchNetwork must follow for that. The wait releases
// the mutex, so the worker can finish its jobs meanwhile.
bool MatchMakerClient::WaitForReplies(float maxSeconds) {
  if (!worker_) return true;
  std::unique_lock lock(worker_->mutex);
  return worker_->idle.wait_for(lock, std::chrono::duration<float>(maxSeconds),
                                [&] { return worker_->jobs.empty() && !worker_->busy; });
}

void MatchMakerClient::DispatchNetwork() {
  WorldScope scope(world_);
  std::vector<std::function<void()>> ready;
  // Swapped into a local list because callbacks may make new calls that append to localReplies_;
  // those are answered at the next dispatch.
  ready.swap(localReplies_);
  if (worker_) {
    std::lock_guard lock(worker_->mutex);
    for (auto& reply : worker_->replies) ready.push_back(std::move(reply));
    worker_->replies.clear();
  }
  // The lock is released by now: a callback that makes a request goes through Enqueue, which locks
  // the same non-recursive mutex.
  for (auto& reply : ready) reply();
  // Tested again because a callback may have stopped the client. Running after the replies means a
  // match just destroyed is not refreshed once more.
  if (worker_) RefreshHostedMatches();
}

void MatchMakerClient::Shutdown() { Stop(); }

}  // namespace platform::net
