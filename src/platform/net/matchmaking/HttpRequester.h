#pragma once
// A blocking HTTP client with bounded time-outs, for worker threads. One request at a time;
// Cancel() may be called from any thread to end the one in flight.
#include <memory>
#include <string>

namespace platform::net {

struct HttpReply {
  int status = 0;  // 0: no reply arrived; `error` says why
  std::string body;
  std::string error;
};

class HttpRequester {
 public:
  // `baseUrl` is "http://host:port" (or https). An unusable URL makes every request fail readably.
  // For https the service's certificate is verified, against `caFile` (PEM) when given, else the
  // system's trusted authorities; a certificate that does not verify fails the request.
  HttpRequester(const std::string& baseUrl, float connectSeconds, float replySeconds,
                const std::string& caFile = {});
  ~HttpRequester();
  HttpRequester(const HttpRequester&) = delete;
  HttpRequester& operator=(const HttpRequester&) = delete;

  // `bearerToken`, when not empty, travels in the Authorization header, never in the URL.
  HttpReply Get(const std::string& path, const std::string& bearerToken = {});
  HttpReply Post(const std::string& path, const std::string& jsonBody, const std::string& bearerToken = {});
  HttpReply Delete(const std::string& path, const std::string& bearerToken = {});
  void Cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
