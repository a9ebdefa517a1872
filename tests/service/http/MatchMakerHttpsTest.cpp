// The service over HTTPS with a certificate the test makes: the client verifies it, a client
// without its authority or speaking plain HTTP gets nothing, and a handshake that never ends is
// cut like a slow head.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "service/MatchMakingTestSupport.h"
#include "service/RawHttp.h"
#include "service/TestCertificate.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"

namespace platform::net {
namespace {

using testing_support::TestCertificate;

// Serves the match-making API over TLS with a certificate made for each test, then connects with
// clients that trust it, don't trust it or don't speak TLS. SetUp skips when no certificate could
// be made; otherwise it hands certificate and key to the server before starting it.
class MatchMakerHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!certificate.Made()) GTEST_SKIP() << "the openssl tool is missing (scripts/install-deps installs it)";
    HttpLimits limits;
    limits.headSeconds = 0.4;
    server = std::make_unique<MatchMakerHttpServer>(matchMaker, limits);
    ASSERT_TRUE(server->UseTls(certificate.Certificate(), certificate.Key()));
    port = server->Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
  }

  // Declared first and so destroyed last: the certificate's directory is removed only after the
  // server is gone.
  TestCertificate certificate;
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  std::unique_ptr<MatchMakerHttpServer> server;
  uint16_t port = 0;
};

TEST_F(MatchMakerHttpsTest, ClientsThatVerifyTheCertificateAreServed) {
  // The certificate is self-signed, so the same file serves as the authority the client checks
  // against.
  HttpRequester verified(Cat("https://127.0.0.1:", port), 2, 5, certificate.Certificate());
  EXPECT_EQ(verified.Post("/matches", R"({"name":"Sealed","size":4,"password":"secret"})").status, 200);
  const HttpReply listed = verified.Get("/matches");
  EXPECT_EQ(listed.status, 200) << listed.error;
  EXPECT_NE(listed.body.find("Sealed"), std::string::npos);

  HttpRequester untrusting(Cat("https://127.0.0.1:", port), 2, 5);
  const HttpReply refused = untrusting.Get("/matches");
  // Status 0 means no HTTP reply came at all, unlike an error status from the service.
  EXPECT_EQ(refused.status, 0) << "a certificate no trusted authority signed was accepted";
  EXPECT_FALSE(refused.error.empty());

  HttpRequester plain(Cat("http://127.0.0.1:", port), 2, 2);
  EXPECT_EQ(plain.Get("/matches").status, 0) << "plain HTTP was answered on the HTTPS port";
}

TEST_F(MatchMakerHttpsTest, AHandshakeThatNeverEndsIsCut) {
  const int socket = testing_support::ConnectFrom("127.0.0.2", port);
  ASSERT_GE(socket, 0);
  // The socket sends nothing, so the handshake never begins; the 2 s wait is five times the 0.4 s
  // head limit.
  EXPECT_TRUE(testing_support::ClosedWithin(socket, 2));
  ::close(socket);
  // A proper client is served afterwards, so the cut ended one connection and not the listener.
  HttpRequester verified(Cat("https://127.0.0.1:", port), 2, 5, certificate.Certificate());
  EXPECT_EQ(verified.Get("/matches").status, 200);
}

}  // namespace
}  // namespace platform::net
