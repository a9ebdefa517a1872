/*
 * Builds a request in one buffer, first up to the blank line that ends the head, then up to the
 * announced body length. Feed moves the state forward and calls ReadHead once, when the head is
 * complete; ReadHead checks the headers, rewrites the head and decides whether a body follows.
 * After Whole or Refused, Feed takes nothing more until Reset.
 */
#include "service/http/HttpRequestReader.h"

#include <algorithm>

#include "platform/core/Text.h"

namespace platform::net {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Setting bit 0x20 folds ASCII letters: 'E' (0x45) and 'e' (0x65) both become 0x65.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

constexpr std::string_view kHeadEnd = "\r\n\r\n";

}  // namespace

void HttpRequestReader::Reset() {
  state_ = State::Empty;
  buffer_.clear();
  bodyBytes_ = 0;
  headBytes_ = 0;
  wantsContinue_ = false;
  refusalStatus_ = 0;
  refusalReason_.clear();
}

void HttpRequestReader::Refuse(int status, std::string reason) {
  state_ = State::Refused;
  refusalStatus_ = status;
  refusalReason_ = std::move(reason);
  buffer_.clear();
}

// Bytes not counted in the result stay with the caller and must be offered again after Reset.
size_t HttpRequestReader::Feed(std::string_view bytes) {
  size_t taken = 0;
  if (state_ == State::Empty || state_ == State::Head) {
    state_ = State::Head;
    // The four-byte terminator may straddle two reads, so the search steps back three bytes: a
    // buffer ending in "\r\n\r" is completed by a lone "\n". Older bytes are not searched again.
    const size_t searchFrom = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
    // The subtraction cannot wrap, since a buffer that reaches maxHeadBytes without a terminator
    // is refused just below.
    const size_t take = std::min(bytes.size(), limits_.maxHeadBytes - buffer_.size());
    buffer_.append(bytes.substr(0, take));
    const size_t end = buffer_.find(kHeadEnd, searchFrom);
    if (end == std::string::npos) {
      if (buffer_.size() >= limits_.maxHeadBytes) Refuse(431, "Request headers too large");
      return take;
    }
    headBytes_ = end + kHeadEnd.size();
    // Gives back what lies past the head. With 10 bytes held, 50 appended and the head ending at
    // 40, 20 are surplus and taken is 30. It is worked out before ReadHead, which may shorten the
    // buffer.
    taken = take - (buffer_.size() - headBytes_);
    buffer_.resize(headBytes_);
    ReadHead();
    if (state_ != State::Body) return taken;
    bytes.remove_prefix(taken);
  }
  if (state_ == State::Body) {
    const size_t take = std::min(bytes.size(), headBytes_ + bodyBytes_ - buffer_.size());
    buffer_.append(bytes.substr(0, take));
    taken += take;
    if (buffer_.size() == headBytes_ + bodyBytes_) state_ = State::Whole;
  }
  return taken;
}

// Copies the head line by line into kept, leaving out Expect, and refuses at the first header that
// breaks a rule.
void HttpRequestReader::ReadHead() {
  // For "GET / HTTP/1.1\r\n\r\n" headBytes_ is 18 and head is the first 16 bytes, so the loop
  // starts at 16 and finds no headers. Every line in head therefore ends in CRLF and the finds
  // below succeed.
  const std::string_view head(buffer_.data(), headBytes_ - 2);  // ends with the last header's CRLF
  std::string kept;
  kept.reserve(head.size() + 2);
  size_t lineStart = head.find("\r\n");
  kept.append(head.substr(0, lineStart + 2));  // the request line; the service's parser reads it
  size_t headers = 0;
  bool lengthSeen = false;
  size_t length = 0;
  for (size_t at = lineStart + 2; at < head.size();) {
    const size_t lineEnd = head.find("\r\n", at);
    const std::string_view line = head.substr(at, lineEnd - at);
    at = lineEnd + 2;
    if (++headers > limits_.maxHeaders) return Refuse(431, "Too many request headers");
    const size_t colon = line.find(':');
    // A leading space or tab would continue the previous header, a folded form that is refused
    // here.
    if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t')
      return Refuse(400, "Malformed request header");
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameIgnoringCase(name, "Transfer-Encoding"))
      return Refuse(411, "Request bodies need a Content-Length (chunked bodies are not accepted)");
    if (SameIgnoringCase(name, "Content-Encoding") && !SameIgnoringCase(value, "identity"))
      return Refuse(415, "Encoded (compressed) request bodies are not accepted");
    if (SameIgnoringCase(name, "Content-Length")) {
      auto parsed =
          value.empty() || value.front() == '+' || value.front() == '-' ? std::nullopt : ParseInt(value);
      // A repeated Content-Length passes only if it gives the same number.
      if (!parsed || (lengthSeen && static_cast<size_t>(*parsed) != length))
        return Refuse(400, "Malformed Content-Length");
      lengthSeen = true;
      length = static_cast<size_t>(*parsed);
      if (length > limits_.maxBodyBytes) return Refuse(413, "Request body too large");
    }
    if (SameIgnoringCase(name, "Expect")) {
      if (!SameIgnoringCase(value, "100-continue")) return Refuse(417, "Unknown expectation");
      wantsContinue_ = true;
      continue;
    }
    kept.append(line);
    kept.append("\r\n");
  }
  kept.append("\r\n");
  buffer_ = std::move(kept);
  // Feed measures the body from here, so this must be the length of the rewritten head, not the
  // received one.
  headBytes_ = buffer_.size();
  bodyBytes_ = length;
  wantsContinue_ = wantsContinue_ && length > 0;
  state_ = length == 0 ? State::Whole : State::Body;
}

}  // namespace platform::net
