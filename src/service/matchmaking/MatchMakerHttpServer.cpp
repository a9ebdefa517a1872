/*
 * Turns HTTP requests into MatchMaker calls and their results into JSON replies. A route handler
 * takes the match id from the path, the token from a header and the rest from the body or query,
 * answers malformed input itself, and otherwise lets the MatchMaker's result decide the HTTP
 * status. Exceptions from those calls end in one handler that writes the error reply. Start binds,
 * starts the intake and then runs the accept loop on its own thread; Stop undoes this and has to
 * finish before Impl is destroyed.
 */
#include "service/matchmaking/MatchMakerHttpServer.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/matchmaking/MatchApiCodec.h"
#include "service/core/RateLimitedLog.h"
#include "service/http/BoundedHttpServer.h"
#include "service/matchmaking/MatchMaker.h"

namespace platform::net {
namespace {

constexpr const char* kJson = "application/json";
// The one capture group is what MatchIdOf reads. Twenty digits are enough for the largest
// uint64_t; a path with letters or more digits matches no route and gets the error handler's 404.
constexpr const char* kIdRoute = R"(/matches/(\d{1,20}))";

void Reply(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, kJson);
}

void Refuse(httplib::Response& response, MatchMakerStatus status, std::string info) {
  Reply(response, MatchApiCodec::HttpStatus(status), MatchApiCodec::EncodeReply({status, std::move(info)}));
}

// Element 0 of the matches is the whole path and element 1 the captured digits, so
// "/matches/42/join" gives 42. Zero and numbers ParseInt rejects give nullopt, which callers
// answer as NotFound, just like an id no match has.
std::optional<uint64_t> MatchIdOf(const httplib::Request& request) {
  if (request.matches.size() < 2) return std::nullopt;
  auto id = ParseInt(request.matches[1].str());
  if (!id || *id <= 0) return std::nullopt;
  return static_cast<uint64_t>(*id);
}

// "Authorization: Bearer <token>"; empty when absent or malformed.
std::string BearerToken(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  // The prefix is seven characters, so a header must have at least eight to carry a token. The
  // comparison is case-sensitive: "bearer abc" counts as no token.
  if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return header.substr(kPrefix.size());
}

// Fills the list request from the query; empty on success, else what was wrong.
std::string ReadListQuery(const httplib::Request& request, ListMatchesRequest& list) {
  // An absent parameter leaves the field alone, so the default in ListMatchesRequest stands.
  auto readInt = [&](const char* key, int32_t& out) -> std::string {
    if (!request.has_param(key)) return {};
    auto value = ParseInt32(request.get_param_value(key));
    if (!value) return Cat("Parameter '", key, "' must be an integer");
    out = *value;
    return {};
  };
  // The four reads all run before the loop looks at their errors, and the first error in this
  // order is returned. With page=x&skill=5 the skill is stored, yet the page error comes back, so
  // a caller must drop the list after an error.
  for (std::string error : {readInt("page", list.page), readInt("pageSize", list.pageSize),
                            readInt("skill", list.skill), readInt("domain", list.domain)}) {
    if (!error.empty()) return error;
  }
  if (request.has_param("filterOutPrivate")) {
    auto value = ParseBool(request.get_param_value("filterOutPrivate"));
    if (!value) return "Parameter 'filterOutPrivate' must be true or false";
    list.filterOutPrivate = *value;
  }
  if (request.has_param("name")) list.nameFilter = request.get_param_value("name");
  return {};
}

HttpLimits LimitsWithWorkers(int workerThreads) {
  HttpLimits limits;
  limits.workerThreads = workerThreads;
  return limits;
}

}  // namespace

// Holds the MatchMaker by reference, so that object must outlive the server. The handlers capture
// this Impl's address, which stays fixed because it lives behind a unique_ptr.
struct MatchMakerHttpServer::Impl {
  MatchMaker& matchMaker;
  RateLimitedLog storeLog{"Match-making", 2};
  BoundedHttpServer server;
  std::thread thread;
  // Written by the serving thread and read by Stop, hence atomic. It lets Stop give up waiting
  // when the accept loop ended without Stop having seen it run.
  std::atomic<bool> listenEnded{false};
  uint16_t port = 0;

  Impl(MatchMaker& owner, const HttpLimits& limits)
      : matchMaker(owner), server(limits, [](int status, const std::string& reason) {
          // Refusals made before a request reaches a route have only an HTTP status: 503 becomes
          // ServiceFull, and others, such as 413, become BadRequest in the body.
          const MatchMakerStatus kind =
              status == 503 ? MatchMakerStatus::ServiceFull : MatchMakerStatus::BadRequest;
          return MatchApiCodec::EncodeReply({kind, reason});
        }) {
    // The library's default shares the port with any later listener (SO_REUSEPORT), so a second
    // service would silently take half the requests. Reusing an address in TIME_WAIT is enough.
    server.set_socket_options([](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(limits.maxBodyBytes);
    // Errors the library raises itself (no route, body too large) get a JSON body too.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
          // The library also calls this for error statuses the routes set themselves. A body means
          // the route has already explained the failure, for example "Match not found", and that
          // text must be kept.
          if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          const MatchMakerStatus status =
              response.status == 404 ? MatchMakerStatus::NotFound : MatchMakerStatus::BadRequest;
          response.set_content(MatchApiCodec::EncodeReply({status, Cat("HTTP ", response.status)}), kJson);
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([this](const httplib::Request&, httplib::Response& response,
                                        std::exception_ptr failure) {
      // An exception_ptr can't be inspected directly; rethrowing it lets the catch clauses pick by
      // type. A store outage can fail many requests in a row, so it goes through the rate-limited
      // log. Other failures give the client a bare 500 without details.
      try {
        std::rethrow_exception(failure);
      } catch (const MatchStoreUnavailable& unavailable) {
        storeLog.Write(LogLevel::Error, Cat("Match store unavailable: ", unavailable.what()));
        Refuse(response, MatchMakerStatus::ServiceFull, "The match store is unavailable; try again shortly");
      } catch (...) {
        Log::Error("Match-making request failed inside the service");
        Reply(response, 500, MatchApiCodec::EncodeReply({MatchMakerStatus::BadRequest, "Internal error"}));
      }
    });
    Routes();
  }

  void Routes() {
    server.Post("/matches", [this](const httplib::Request& request, httplib::Response& response) {
      CreateMatchRequest create;
      if (std::string error = MatchApiCodec::DecodeCreateRequest(request.body, create); !error.empty())
        return Refuse(response, MatchMakerStatus::BadRequest, error);
      // The caller's address goes along because the MatchMaker limits live matches per creator
      // address.
      const GrantResult result = matchMaker.Create(create, request.remote_addr);
      Reply(response, MatchApiCodec::HttpStatus(result.status), MatchApiCodec::EncodeGrantReply(result));
    });
    server.Get("/matches", [this](const httplib::Request& request, httplib::Response& response) {
      ListMatchesRequest list;
      if (std::string error = ReadListQuery(request, list); !error.empty())
        return Refuse(response, MatchMakerStatus::BadRequest, error);
      const ListResult result = matchMaker.List(list);
      Reply(response, MatchApiCodec::HttpStatus(result.status), MatchApiCodec::EncodeListReply(result));
    });
    server.Post(std::string(kIdRoute) + "/join", [this](const httplib::Request& request,
                                                        httplib::Response& response) {
      JoinMatchRequest join;
      auto id = MatchIdOf(request);
      if (!id) return Refuse(response, MatchMakerStatus::NotFound, "Match not found");
      // The id comes from the path and the remaining fields from the body, both into the same
      // request.
      join.networkId = *id;
      if (std::string error = MatchApiCodec::DecodeJoinRequest(request.body, join); !error.empty())
        return Refuse(response, MatchMakerStatus::BadRequest, error);
      const GrantResult result = matchMaker.Join(join, request.remote_addr);
      Reply(response, MatchApiCodec::HttpStatus(result.status), MatchApiCodec::EncodeGrantReply(result));
    });
    server.Post(std::string(kIdRoute) + "/refresh",
                [this](const httplib::Request& request, httplib::Response& response) {
                  HostOperation(request, response, &MatchMaker::Refresh);
                });
    server.Delete(kIdRoute, [this](const httplib::Request& request, httplib::Response& response) {
      HostOperation(request, response, &MatchMaker::Destroy);
    });
  }

  // Refresh and Destroy share a signature, so a member pointer selects between them. A missing
  // token is answered here; whether a given token belongs to the host is left to the MatchMaker.
  void HostOperation(const httplib::Request& request, httplib::Response& response,
                     MatchMakerResult (MatchMaker::*operation)(uint64_t, std::string_view)) {
    auto id = MatchIdOf(request);
    if (!id) return Refuse(response, MatchMakerStatus::NotFound, "Match not found");
    const std::string token = BearerToken(request);
    if (token.empty())
      return Refuse(response, MatchMakerStatus::Unauthorized, "The host's access token is missing");
    const MatchMakerResult result = (matchMaker.*operation)(*id, token);
    Reply(response, MatchApiCodec::HttpStatus(result.status), MatchApiCodec::EncodeReply(result));
  }
};

MatchMakerHttpServer::MatchMakerHttpServer(MatchMaker& matchMaker, int workerThreads)
    : MatchMakerHttpServer(matchMaker, LimitsWithWorkers(workerThreads)) {}

MatchMakerHttpServer::MatchMakerHttpServer(MatchMaker& matchMaker, const HttpLimits& limits)
    : impl_(std::make_unique<Impl>(matchMaker, limits)) {}

// Destroying a std::thread that is still joinable terminates the process, so the serving thread is
// joined before impl_ goes.
MatchMakerHttpServer::~MatchMakerHttpServer() { Stop(); }

bool MatchMakerHttpServer::UseTls(const std::string& certificateFile, const std::string& keyFile) {
  std::string error;
  if (impl_->server.UseTls(certificateFile, keyFile, error)) return true;
  Log::Error(error);
  return false;
}

uint16_t MatchMakerHttpServer::Start(const std::string& bindAddress, uint16_t port) {
  // While serving, a second call returns the current port and ignores its arguments.
  if (impl_->thread.joinable()) return impl_->port;
  int bound = 0;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(bindAddress);
  } else if (impl_->server.bind_to_port(bindAddress, port)) {
    bound = port;
  }
  if (bound <= 0) {
    Log::Error(Cat("Match-making service could not listen on ", bindAddress, ":", port));
    return 0;
  }
  if (!impl_->server.StartIntake()) {
    Log::Error("Match-making service could not start reading connections");
    return 0;
  }
  impl_->port = static_cast<uint16_t>(bound);
  // Must be reset before the thread starts. Reset afterwards, it could erase the true set by a
  // loop that ended at once, and Stop would then wait forever.
  impl_->listenEnded = false;
  impl_->thread = std::thread([this] {
    impl_->server.listen_after_bind();
    impl_->listenEnded = true;
  });
  Log::Info(Cat("Match-making service listening on port ", impl_->port));
  return impl_->port;
}

void MatchMakerHttpServer::Stop() {
  // Covers a server that never started or has already stopped, so the destructor can follow an
  // explicit Stop.
  if (!impl_->thread.joinable()) return;
  // The library ignores stop() until its accept loop runs, so a stop right after Start waits for it.
  while (!impl_->server.is_running() && !impl_->listenEnded) std::this_thread::yield();
  impl_->server.stop();
  // The join returns once listen_after_bind has, so Shutdown runs with the accept loop over. It
  // also makes the thread unjoinable, which is what lets a later Start go ahead.
  impl_->thread.join();
  impl_->server.Shutdown();
  impl_->port = 0;
}

uint16_t MatchMakerHttpServer::Port() const { return impl_->port; }

}  // namespace platform::net
