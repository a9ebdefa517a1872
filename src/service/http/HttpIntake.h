#pragma once
// Where the HTTP service's connections wait while they are slow: one thread reads every connection
// without blocking until a whole request has arrived (HttpRequestReader), within the time limits,
// and only then hands it to a worker (FairWorkQueue, round robin between addresses). A peer that
// trickles its headers, idles on a kept-alive connection or sends a body past a bound therefore
// holds no worker, and is cut when its time runs out. Connections are bounded in all and per
// address; at the overall bound the longest-idle connection makes room.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/http/FairWorkQueue.h"
#include "service/http/HttpLimits.h"

struct ssl_ctx_st;

namespace platform::net {

class HttpConnection;

class HttpIntake {
 public:
  // Runs on a worker with a whole request; true keeps the connection open for the next one.
  using Answer = std::function<bool(HttpConnection&)>;
  // The JSON body of a refusal the intake sends itself.
  using RefusalBody = std::function<std::string(int status, const std::string& reason)>;

  HttpIntake(HttpLimits limits, Answer answer, RefusalBody refusalBody);
  ~HttpIntake();
  HttpIntake(const HttpIntake&) = delete;
  HttpIntake& operator=(const HttpIntake&) = delete;

  // HTTPS from here on: every connection's TLS handshake must end within the head time. Before Start.
  void UseTls(ssl_ctx_st* context) { tls_ = context; }
  bool Start();
  void Adopt(int socket);  // any thread: an accepted connection, owned by the intake from here
  void Stop();

 private:
  void Run();
  void Wake();
  void TakeInbox(double now);
  void Register(int socket, double now);
  void OnReadable(const std::shared_ptr<HttpConnection>& connection, double now);
  void Consume(const std::shared_ptr<HttpConnection>& connection, double now);
  void Dispatch(const std::shared_ptr<HttpConnection>& connection);
  void Resume(const std::shared_ptr<HttpConnection>& connection, double now);
  void Refuse(const std::shared_ptr<HttpConnection>& connection, int status, const std::string& reason,
              double now);
  void Close(const std::shared_ptr<HttpConnection>& connection);
  void Watch(int socket, bool on);
  void Sweep(double now);
  bool CloseLongestIdle(const HttpConnection& newcomer);
  void LeaveCounts(HttpConnection& connection);

  HttpLimits limits_;
  Answer answer_;
  RefusalBody refusalBody_;
  FairWorkQueue workers_;
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  std::mutex inboxMutex_;
  std::vector<int> adopted_;
  std::vector<std::pair<std::shared_ptr<HttpConnection>, bool>> answered_;  // and whether to keep it

  // The intake thread's own.
  std::unordered_map<int, std::shared_ptr<HttpConnection>> connections_;
  std::unordered_map<std::string, size_t> perAddress_;  // open connections, closing ones excluded
  size_t open_ = 0;
  ssl_ctx_st* tls_ = nullptr;
};

}  // namespace platform::net
