#pragma once
// Gathers one HTTP/1.1 request from the bytes of a connection and says when it is whole, bounded as
// HttpLimits say before anything is kept past a bound. Bodies come only with a Content-Length:
// chunked or encoded (compressed) bodies are refused, so nothing inflates or grows without a
// bound, and a request has one body length (no smuggling between two framings).
#include <cstddef>
#include <string>
#include <string_view>

#include "service/http/HttpLimits.h"

namespace platform::net {

class HttpRequestReader {
 public:
  enum class State { Empty, Head, Body, Whole, Refused };

  explicit HttpRequestReader(const HttpLimits& limits) : limits_(limits) {}

  // Takes bytes until the request is whole or refused and returns how many it took; the rest belongs
  // to the next request.
  size_t Feed(std::string_view bytes);
  State Current() const { return state_; }
  // The whole request, as received (Whole).
  const std::string& Request() const { return buffer_; }
  // Refused: the HTTP status and why.
  int RefusalStatus() const { return refusalStatus_; }
  const std::string& RefusalReason() const { return refusalReason_; }
  // The head is whole, the body is yet to come and the peer waits for a "100 Continue" to send it.
  // The Expect header itself is left out of Request(): the continue has been answered here.
  bool WantsContinue() const { return state_ == State::Body && wantsContinue_; }
  // Starts the next request of a kept-alive connection.
  void Reset();

 private:
  void ReadHead();
  void Refuse(int status, std::string reason);

  const HttpLimits& limits_;
  State state_ = State::Empty;
  std::string buffer_;
  size_t bodyBytes_ = 0;
  size_t headBytes_ = 0;
  bool wantsContinue_ = false;
  int refusalStatus_ = 0;
  std::string refusalReason_;
};

}  // namespace platform::net
