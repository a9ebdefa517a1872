#pragma once
// The match-making HTTP API's JSON bodies, for both ends. Every reply is an object with "success"
// and "extendedInfo"; create and join add "grant" (create also "refreshSeconds"), list adds "matches"
// and "total". Decoders check types and limits and never trust the other end.
//
//   POST   /matches                 {name, size, advertised, password, publicAddress, privateAddress,
//                                    skill, domain}                          -> grant
//   GET    /matches?page=&pageSize=&name=&filterOutPrivate=&skill=&domain=   -> matches
//   POST   /matches/{id}/join       {password, publicAddress, privateAddress, skill, domain} -> grant
//   POST   /matches/{id}/refresh    Authorization: Bearer <host token>
//   DELETE /matches/{id}            Authorization: Bearer <host token>
//
//   grant: {networkId, address, port, domain, nodeId, accessToken, isHost}
//   match: {networkId, hostNodeId, name, averageSkill, maxSize, currentSize, isPrivate}
#include <string>
#include <string_view>

#include "platform/net/matchmaking/MatchRequests.h"

namespace platform::net {

class MatchApiCodec {
 public:
  // Client side.
  static std::string EncodeCreateRequest(const CreateMatchRequest& request);
  static std::string EncodeJoinRequest(const JoinMatchRequest& request);
  static std::string ListPath(const ListMatchesRequest& request);  // path and query
  // `status` is the HTTP status of a reply that arrived.
  static GrantResult DecodeGrantReply(int status, std::string_view body);
  static ListResult DecodeListReply(int status, std::string_view body);
  static MatchMakerResult DecodeReply(int status, std::string_view body);

  // Service side. Decoders return an empty text on success, else what was wrong.
  static std::string DecodeCreateRequest(std::string_view body, CreateMatchRequest& request);
  static std::string DecodeJoinRequest(std::string_view body, JoinMatchRequest& request);
  static std::string EncodeGrantReply(const GrantResult& result);
  static std::string EncodeListReply(const ListResult& result);
  static std::string EncodeReply(const MatchMakerResult& result);
  static int HttpStatus(MatchMakerStatus status);
};

}  // namespace platform::net
