/*
 * Turns match-making requests and replies into JSON text and back, for the client that asks and
 * the service that answers. Decoding runs from Parse through the Read helpers, which check one
 * field each and hand back an error text, to FirstError, which keeps the earliest of those texts.
 * Replies pass through DecodeCommon first, where the HTTP status and the body's success flag merge
 * into one status; the grant and list decoders look at their own fields only after that has
 * succeeded. Malformed JSON ends as an error text or a BadRequest result, not as a parser
 * exception. No state is kept between calls.
 */
#include "platform/net/matchmaking/MatchApiCodec.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Text.h"

namespace platform::net {
namespace {

using Json = nlohmann::json;

// These limits count bytes, not characters: a two-byte UTF-8 letter uses up two. A longer text is
// refused by ReadString, not cut.
constexpr size_t kMaxInfoBytes = 512;
constexpr size_t kMaxAddressBytes = 255;
constexpr size_t kMaxTokenBytes = 128;
constexpr size_t kMaxListedMatches = 1000;

// The last argument turns parser exceptions off: broken JSON yields a discarded value instead.
// That value is not an object, so the is_object tests in the decoders catch bad syntax and wrong
// top-level types alike.
Json Parse(std::string_view body) { return Json::parse(body.begin(), body.end(), nullptr, false); }

// Each reader leaves `out` alone when the field is absent and returns what was wrong, if anything.
std::string ReadString(const Json& object, const char* key, size_t maxBytes, std::string& out,
                       bool required) {
  // Calling find with a key needs care about the type: callers establish that they hold an object
  // before they use the readers.
  auto it = object.find(key);
  if (it == object.end()) return required ? Cat("Missing field '", key, "'") : std::string();
  if (!it->is_string()) return Cat("Field '", key, "' must be a string");
  // Takes a reference to the stored string, so an oversized text is measured and refused without
  // being copied.
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > maxBytes) return Cat("Field '", key, "' is longer than ", maxBytes, " bytes");
  out = text;
  return {};
}

// Accepts whole numbers from low to high, both included; `high` must not be negative, because it
// is converted to unsigned for the first comparison. A number written as 5.0 is stored as floating
// point and is refused as not an integer.
std::string ReadInteger(const Json& object, const char* key, int64_t low, int64_t high, int64_t& out,
                        bool required) {
  auto it = object.find(key);
  if (it == object.end()) return required ? Cat("Missing field '", key, "'") : std::string();
  bool inRange = false;
  int64_t value = 0;
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this test has to come first. It compares before converting: 9223372036854775808
  // exceeds the largest int64_t, so it is reported as out of range rather than wrapping to a
  // negative value.
  if (it->is_number_unsigned()) {
    const uint64_t unsignedValue = it->get<uint64_t>();
    inRange = unsignedValue <= static_cast<uint64_t>(high);
    value = inRange ? static_cast<int64_t>(unsignedValue) : 0;
  } else if (it->is_number_integer()) {
    value = it->get<int64_t>();
    inRange = true;
  } else {
    return Cat("Field '", key, "' must be an integer");
  }
  if (!inRange || value < low || value > high) return Cat("Field '", key, "' is out of range");
  out = value;
  return {};
}

std::string ReadInt32(const Json& object, const char* key, int32_t& out, bool required) {
  // Starts from the caller's value, so an absent optional field writes the same number back and
  // the default survives.
  int64_t value = out;
  std::string error = ReadInteger(object, key, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max(), value, required);
  if (error.empty()) out = static_cast<int32_t>(value);
  return error;
}

// Ids are always required and stop at the largest int64_t, although they are held unsigned. Zero
// passes here; GrantFromJson is stricter about the grant's networkId.
std::string ReadId(const Json& object, const char* key, uint64_t& out) {
  int64_t value = 0;
  std::string error = ReadInteger(object, key, 0, std::numeric_limits<int64_t>::max(), value, true);
  if (error.empty()) out = static_cast<uint64_t>(value);
  return error;
}

std::string ReadBool(const Json& object, const char* key, bool& out, bool required) {
  auto it = object.find(key);
  if (it == object.end()) return required ? Cat("Missing field '", key, "'") : std::string();
  if (!it->is_boolean()) return Cat("Field '", key, "' must be true or false");
  out = it->get<bool>();
  return {};
}

// Returns the first non-empty text in argument order, or an empty one when there is none. The
// arguments are ordinary function arguments, so all the readers have already run: with a bad
// "name" and a good "size", the size is still written. A decoder's output may therefore be partly
// filled when an error is returned.
template <class... Errors>
std::string FirstError(const Errors&... errors) {
  std::string first;
  ((first.empty() ? (void)(first = errors) : (void)0), ...);
  return first;
}

// Reverses HttpStatus, with some loss: WrongPassword travels as 403 and comes back as Forbidden,
// and 500 comes back as BadRequest. Only 200 counts as success, so another 2xx code also ends as
// BadRequest.
MatchMakerStatus StatusOf(int httpStatus) {
  switch (httpStatus) {
    case 200:
      return MatchMakerStatus::Ok;
    case 401:
      return MatchMakerStatus::Unauthorized;
    case 403:
      return MatchMakerStatus::Forbidden;
    case 404:
      return MatchMakerStatus::NotFound;
    case 409:
      return MatchMakerStatus::Full;
    case 429:
      return MatchMakerStatus::TooManyAttempts;
    case 503:
      return MatchMakerStatus::ServiceFull;
    default:
      return MatchMakerStatus::BadRequest;
  }
}

// The common part of every reply; `object` is the parsed body when it is an object.
MatchMakerResult DecodeCommon(int status, const Json& object) {
  MatchMakerResult result;
  result.status = StatusOf(status);
  bool success = false;
  if (object.is_object()) {
    // The error texts of these two reads are dropped on purpose of the defaults: a missing or
    // mistyped flag leaves success false, and a mistyped or overlong info text leaves extendedInfo
    // empty for the fallback below.
    ReadBool(object, "success", success, false);
    ReadString(object, "extendedInfo", kMaxInfoBytes, result.extendedInfo, false);
  }
  if (status == 200 && !object.is_object()) {
    result.status = MatchMakerStatus::BadRequest;
    result.extendedInfo = "The match-making service sent a malformed reply";
  } else if (status == 200 && !success) {
    result.status = MatchMakerStatus::BadRequest;
  }
  // The text reaches logs and screens: no control characters from the other end.
  for (char& c : result.extendedInfo)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  // Gives a failure some text to show or log. A 503 with an empty body, for example, reads "The
  // match-making service answered HTTP 503".
  if (!result.Succeeded() && result.extendedInfo.empty())
    result.extendedInfo = Cat("The match-making service answered HTTP ", status);
  return result;
}

// Each inner pair starts with a string, which is what makes the JSON library build an object here
// rather than an array of arrays. The keys must match those read in GrantFromJson.
Json GrantToJson(const MatchGrant& grant) {
  return Json{{"networkId", grant.networkId}, {"address", grant.address}, {"port", grant.port},
              {"domain", grant.domain},       {"nodeId", grant.nodeId},   {"accessToken", grant.accessToken},
              {"isHost", grant.isHost}};
}

std::string GrantFromJson(const Json& object, MatchGrant& grant) {
  if (!object.is_object()) return "Field 'grant' must be an object";
  // Read into a wide integer first, so that the range 1 to 65535 is checked before narrowing:
  // 70000 is refused instead of becoming 4464. After a failed read it is still 0, and the cast
  // below keeps that.
  int64_t port = 0;
  std::string error =
      FirstError(ReadId(object, "networkId", grant.networkId),
                 ReadString(object, "address", kMaxAddressBytes, grant.address, true),
                 ReadInteger(object, "port", 1, 65535, port, true),
                 ReadInt32(object, "domain", grant.domain, false), ReadId(object, "nodeId", grant.nodeId),
                 ReadString(object, "accessToken", kMaxTokenBytes, grant.accessToken, true),
                 ReadBool(object, "isHost", grant.isHost, false));
  // Presence and type are not enough: an id of 0, an empty address or an empty token is refused as
  // well. A missing domain or isHost is accepted and keeps the value the grant came with.
  if (error.empty() && (grant.networkId == 0 || grant.address.empty() || grant.accessToken.empty()))
    error = "The grant is incomplete";
  grant.port = static_cast<uint16_t>(port);
  return error;
}

Json EntryToJson(const MatchEntry& entry) {
  return Json{{"networkId", entry.networkId}, {"hostNodeId", entry.hostNodeId},
              {"name", entry.name},           {"averageSkill", entry.averageSkill},
              {"maxSize", entry.maxSize},     {"currentSize", entry.currentSize},
              {"isPrivate", entry.isPrivate}};
}

// The two ids, the name and both sizes must be present; averageSkill and isPrivate may be missing
// and then keep the entry's defaults.
std::string EntryFromJson(const Json& object, MatchEntry& entry) {
  if (!object.is_object()) return "A match must be an object";
  return FirstError(ReadId(object, "networkId", entry.networkId),
                    ReadId(object, "hostNodeId", entry.hostNodeId),
                    ReadString(object, "name", kMaxMatchNameBytes, entry.name, true),
                    ReadInt32(object, "averageSkill", entry.averageSkill, false),
                    ReadInt32(object, "maxSize", entry.maxSize, true),
                    ReadInt32(object, "currentSize", entry.currentSize, true),
                    ReadBool(object, "isPrivate", entry.isPrivate, false));
}

// Percent-encodes each byte outside the unreserved set, so a name cannot end its own query
// parameter: "a b&c" becomes "a%20b%26c".
std::string EncodeQueryText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters for bytes from 0x80 up, which could otherwise give a negative index
  // into kHex. Byte 0xC3 splits into 12 and 3 and is written as %C3.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

// Here and in the other encoders, dump writes compact text, and the replace handler swaps invalid
// UTF-8 for the replacement character. The default handler would throw on such a name.
std::string MatchApiCodec::EncodeCreateRequest(const CreateMatchRequest& request) {
  return Json{{"name", request.name},
              {"size", request.size},
              {"advertised", request.advertised},
              {"password", request.password},
              {"publicAddress", request.publicAddress},
              {"privateAddress", request.privateAddress},
              {"skill", request.skill},
              {"domain", request.domain}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// networkId is left out of the body because it belongs to the URL path.
std::string MatchApiCodec::EncodeJoinRequest(const JoinMatchRequest& request) {
  return Json{{"password", request.password},
              {"publicAddress", request.publicAddress},
              {"privateAddress", request.privateAddress},
              {"skill", request.skill},
              {"domain", request.domain}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only the name filter needs encoding; the other values are numbers or fixed words.
std::string MatchApiCodec::ListPath(const ListMatchesRequest& request) {
  return Cat("/matches?page=", request.page, "&pageSize=", request.pageSize,
             "&name=", EncodeQueryText(request.nameFilter),
             "&filterOutPrivate=", request.filterOutPrivate ? "true" : "false", "&skill=", request.skill,
             "&domain=", request.domain);
}

MatchMakerResult MatchApiCodec::DecodeReply(int status, std::string_view body) {
  return DecodeCommon(status, Parse(body));
}

GrantResult MatchApiCodec::DecodeGrantReply(int status, std::string_view body) {
  const Json object = Parse(body);
  GrantResult result;
  // Assigns just the base part, so the grant and refreshSeconds keep their defaults until they are
  // decoded below.
  static_cast<MatchMakerResult&>(result) = DecodeCommon(status, object);
  if (!result.Succeeded()) return result;
  auto grant = object.find("grant");
  std::string error = grant == object.end() ? "The reply has no grant" : GrantFromJson(*grant, result.grant);
  // Zero, negative values and 86400 or more are refused, while a missing field leaves the default.
  // EncodeGrantReply matches this by leaving out values that are not positive.
  if (auto refresh = object.find("refreshSeconds"); error.empty() && refresh != object.end()) {
    if (refresh->is_number() && refresh->get<double>() > 0 && refresh->get<double>() < 86400)
      result.refreshSeconds = refresh->get<float>();
    else
      error = "Field 'refreshSeconds' is out of range";
  }
  if (!error.empty()) {
    // Starts from a new result, so a half-read grant does not reach the caller.
    GrantResult failed;
    failed.status = MatchMakerStatus::BadRequest;
    failed.extendedInfo = Cat("Malformed match-making reply: ", error);
    return failed;
  }
  return result;
}

ListResult MatchApiCodec::DecodeListReply(int status, std::string_view body) {
  const Json object = Parse(body);
  ListResult result;
  static_cast<MatchMakerResult&>(result) = DecodeCommon(status, object);
  if (!result.Succeeded()) return result;
  std::string error;
  auto matches = object.find("matches");
  // A list of 1000 entries is accepted and one of 1001 is refused whole, before an entry is
  // decoded.
  if (matches == object.end() || !matches->is_array() || matches->size() > kMaxListedMatches) {
    error = "Field 'matches' must be a list";
  } else {
    for (const auto& item : *matches) {
      MatchEntry entry;
      error = EntryFromJson(item, entry);
      // One bad entry fails the whole reply; the entries collected so far are discarded with
      // `result`.
      if (!error.empty()) break;
      result.matches.push_back(std::move(entry));
    }
  }
  if (error.empty()) error = ReadInt32(object, "total", result.total, false);
  if (!error.empty()) {
    ListResult failed;
    failed.status = MatchMakerStatus::BadRequest;
    failed.extendedInfo = Cat("Malformed match-making reply: ", error);
    return failed;
  }
  return result;
}

// Checks types, int32_t range and text lengths only, so whether a size or domain makes sense is
// still for the caller to judge. Optional fields that are missing keep what `request` held on
// entry.
std::string MatchApiCodec::DecodeCreateRequest(std::string_view body, CreateMatchRequest& request) {
  const Json object = Parse(body);
  if (!object.is_object()) return "The body must be a JSON object";
  return FirstError(
      ReadString(object, "name", kMaxMatchNameBytes, request.name, true),
      ReadInt32(object, "size", request.size, true),
      ReadBool(object, "advertised", request.advertised, false),
      ReadString(object, "password", kMaxMatchPasswordBytes, request.password, false),
      ReadString(object, "publicAddress", kMaxClientAddressBytes, request.publicAddress, false),
      ReadString(object, "privateAddress", kMaxClientAddressBytes, request.privateAddress, false),
      ReadInt32(object, "skill", request.skill, false), ReadInt32(object, "domain", request.domain, false));
}

// Every field is optional here, so "{}" is a valid body. request.networkId is not touched, since
// it is not part of the body.
std::string MatchApiCodec::DecodeJoinRequest(std::string_view body, JoinMatchRequest& request) {
  const Json object = Parse(body);
  if (!object.is_object()) return "The body must be a JSON object";
  return FirstError(
      ReadString(object, "password", kMaxMatchPasswordBytes, request.password, false),
      ReadString(object, "publicAddress", kMaxClientAddressBytes, request.publicAddress, false),
      ReadString(object, "privateAddress", kMaxClientAddressBytes, request.privateAddress, false),
      ReadInt32(object, "skill", request.skill, false), ReadInt32(object, "domain", request.domain, false));
}

// The success flag must agree with the HTTP status sent alongside: DecodeCommon takes a reply as
// successful only for a 200 with success true.
std::string MatchApiCodec::EncodeReply(const MatchMakerResult& result) {
  return Json{{"success", result.Succeeded()}, {"extendedInfo", result.extendedInfo}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::string MatchApiCodec::EncodeGrantReply(const GrantResult& result) {
  Json object{{"success", result.Succeeded()}, {"extendedInfo", result.extendedInfo}};
  // A failed result is sent without a grant, so no access token leaves with it.
  if (result.Succeeded()) {
    object["grant"] = GrantToJson(result.grant);
    if (result.refreshSeconds > 0) object["refreshSeconds"] = result.refreshSeconds;
  }
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string MatchApiCodec::EncodeListReply(const ListResult& result) {
  Json object{{"success", result.Succeeded()}, {"extendedInfo", result.extendedInfo}};
  if (result.Succeeded()) {
    Json matches = Json::array();
    for (const auto& entry : result.matches) matches.push_back(EntryToJson(entry));
    object["matches"] = std::move(matches);
    object["total"] = result.total;
  }
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The switch has no default, which lets compilers warn when an enumerator is added but not mapped.
// A value outside the enumeration falls through to 500.
int MatchApiCodec::HttpStatus(MatchMakerStatus status) {
  switch (status) {
    case MatchMakerStatus::Ok:
      return 200;
    case MatchMakerStatus::BadRequest:
      return 400;
    case MatchMakerStatus::Unauthorized:
      return 401;
    case MatchMakerStatus::Forbidden:
    case MatchMakerStatus::WrongPassword:
      return 403;
    case MatchMakerStatus::NotFound:
      return 404;
    case MatchMakerStatus::Full:
      return 409;
    case MatchMakerStatus::ServiceFull:
      return 503;
    case MatchMakerStatus::TooManyAttempts:
      return 429;
  }
  return 500;
}

}  // namespace platform::net
