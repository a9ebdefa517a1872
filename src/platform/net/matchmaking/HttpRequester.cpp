/*
 * Wraps one httplib client and turns each outcome into an HttpReply, so callers check fields and
 * need not handle library errors. The constructor either leaves a configured client or a stored
 * error text, and each request looks for the client first. Cancel stops the client from another
 * thread, which makes the blocked request return as failed.
 */
#include "platform/net/matchmaking/HttpRequester.h"

#include <httplib.h>

#include <chrono>
#include <exception>

#include "platform/core/Text.h"

namespace platform::net {

struct HttpRequester::Impl {
  std::string baseUrl;
  std::unique_ptr<httplib::Client> client;
  std::string setupError;

  HttpReply Finish(const httplib::Result& result) const {
    HttpReply reply;
    // No result means no HTTP reply arrived, so status stays 0. A 404 or 500 is still a reply: its
    // status and body are passed on and error stays empty.
    if (!result) {
      reply.error = Cat("Could not reach the match-making service at ", baseUrl, " (",
                        httplib::to_string(result.error()), ")");
      return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    return reply;
  }

  HttpReply Unusable() const {
    HttpReply reply;
    reply.error = setupError;
    return reply;
  }

  httplib::Headers Headers(const std::string& bearerToken) const {
    httplib::Headers headers;
    if (!bearerToken.empty()) headers.emplace("Authorization", "Bearer " + bearerToken);
    return headers;
  }
};

HttpRequester::HttpRequester(const std::string& baseUrl, float connectSeconds, float replySeconds,
                             const std::string& caFile)
    : impl_(std::make_unique<Impl>()) {
  impl_->baseUrl = baseUrl;
  try {
    impl_->client = std::make_unique<httplib::Client>(baseUrl);
  } catch (const std::exception&) {
    impl_->client.reset();
  }
  // A malformed address can throw or yield an invalid client; both end with a null client, the
  // state the requests test for.
  if (!impl_->client || !impl_->client->is_valid()) {
    impl_->client.reset();
    impl_->setupError =
        Cat("The match-making service address \"", baseUrl, "\" is not an http:// or https:// URL");
    return;
  }
  using Seconds = std::chrono::duration<float>;
  // Converting through microseconds keeps fractions of a second: 2.5 becomes 2500000.
  auto toMicros = [](float seconds) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Seconds(seconds));
  };
  impl_->client->set_connection_timeout(toMicros(connectSeconds));
  impl_->client->set_read_timeout(toMicros(replySeconds));
  impl_->client->set_write_timeout(toMicros(replySeconds));
  impl_->client->set_keep_alive(false);
  // A redirect comes back as its own 3xx status, so the bearer token is not carried on to another
  // address.
  impl_->client->set_follow_location(false);
  impl_->client->enable_server_certificate_verification(true);
  if (!caFile.empty()) impl_->client->set_ca_cert_path(caFile);
}

// Defined here because Impl is complete only in this file, and unique_ptr needs the whole type to
// delete it.
HttpRequester::~HttpRequester() = default;

HttpReply HttpRequester::Get(const std::string& path, const std::string& bearerToken) {
  if (!impl_->client) return impl_->Unusable();
  return impl_->Finish(impl_->client->Get(path, impl_->Headers(bearerToken)));
}

HttpReply HttpRequester::Post(const std::string& path, const std::string& jsonBody,
                              const std::string& bearerToken) {
  if (!impl_->client) return impl_->Unusable();
  return impl_->Finish(impl_->client->Post(path, impl_->Headers(bearerToken), jsonBody, "application/json"));
}

HttpReply HttpRequester::Delete(const std::string& path, const std::string& bearerToken) {
  if (!impl_->client) return impl_->Unusable();
  return impl_->Finish(impl_->client->Delete(path, impl_->Headers(bearerToken)));
}

void HttpRequester::Cancel() {
  if (impl_->client) impl_->client->stop();
}

}  // namespace platform::net
