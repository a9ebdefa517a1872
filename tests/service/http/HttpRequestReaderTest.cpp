// A request is whole at the same byte however its bytes are split, and the rest is left for the next.
#include <gtest/gtest.h>

#include <string>

#include "service/http/HttpRequestReader.h"

namespace platform::net {
namespace {

// Feeds byte streams to HttpRequestReader and compares the request text it gathers: one stream cut
// into chunks of several sizes, and one request whose expectation is answered between head and
// body.
TEST(HttpRequestReader, FindsTheRequestEndHoweverTheBytesArrive) {
  const HttpLimits limits;
  const std::string first = "POST /matches HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello";
  const std::string next = "GET /matches HTTP/1.1\r\n\r\n";
  const std::string stream = first + next;
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, stream.size()}) {
    HttpRequestReader reader(limits);
    size_t at = 0;
    // Feed returns how many bytes it took, so the position moves only past those. The first
    // request is 59 bytes: in chunks of 7, eight feeds take 56 and the ninth may take just 3 of
    // the 7 offered.
    while (at < stream.size() && reader.Current() != HttpRequestReader::State::Whole)
      at += reader.Feed(std::string_view(stream).substr(at, chunk));
    EXPECT_EQ(reader.Current(), HttpRequestReader::State::Whole) << chunk;
    EXPECT_EQ(reader.Request(), first) << chunk;
    EXPECT_EQ(stream.substr(at), next) << "left for the next request, in chunks of " << chunk;
    reader.Reset();
    reader.Feed(stream.substr(at));
    EXPECT_EQ(reader.Request(), next);
  }
}

TEST(HttpRequestReader, AnsweredExpectationIsLeftOutOfTheRequest) {
  const HttpLimits limits;
  HttpRequestReader reader(limits);
  // The head goes in alone, because WantsContinue is asked before the body arrives.
  reader.Feed("POST /m HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  EXPECT_TRUE(reader.WantsContinue());
  reader.Feed("{}");
  EXPECT_EQ(reader.Request(), "POST /m HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
}

}  // namespace
}  // namespace platform::net
