/*
 * Drives a running game process by writing console commands to its standard input and matching its
 * growing output against patterns. Host and Join put their mode in front of the arguments, and the
 * constructor adds the fixed ones and starts the process. Questions go through Ask, which looks
 * only at output newer than the command, and the readers cut or parse the line it returns. State
 * that reaches a peer late is polled through Until. Failures come back as an empty string, -1, no
 * value or false, so callers have to check.
 */
#include "game/e2e/ConsolePeer.h"

#include <cmath>
#include <cstdio>
#include <regex>

#include "platform/core/Text.h"
#include "support/Process.h"

namespace game_testing {

const std::string& GameBinary() {
  static const std::string binary = testing_support::BuiltBinary("apps/quellan/quellan");
  return binary;
}

// Picks one character by its network id: "7" gives "Farmer[DamageManager.NetID=7]", with the
// quotes included.
std::string CharacterSelector(const std::string& netId) {
  return "\"Farmer[DamageManager.NetID=" + netId + "]\"";
}

ConsolePeer::ConsolePeer(std::vector<std::string> arguments, const std::filesystem::path& profile) {
  // Without a given profile the peer makes a temporary one and keeps it for its own lifetime; a
  // given one stays the caller's.
  if (profile.empty()) ownProfile_ = std::make_unique<testing_support::TempDirectory>();
  // --profile has to come last, as the path pushed next is its value.
  for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
  arguments.push_back((profile.empty() ? ownProfile_->Path() : profile).string());
  process_ = std::make_unique<GameProcess>(GameBinary(), std::move(arguments));
}

ConsolePeer ConsolePeer::Host(std::vector<std::string> more, const std::filesystem::path& profile) {
  more.insert(more.begin(), {"--host-lan", "--port", "0"});
  ConsolePeer host(std::move(more), profile);
  // Port 0 leaves the choice to the system, so the number is read from the output; it stays empty
  // if no such line comes within 30 s.
  host.port_ = host.process_->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30).value_or("");
  return host;
}

ConsolePeer ConsolePeer::Join(const std::string& port, std::vector<std::string> more,
                              const std::filesystem::path& profile) {
  more.insert(more.begin(), {"--join", "127.0.0.1:" + port});
  return ConsolePeer(std::move(more), profile);
}

// The wait happens in the peer's console; this call does not wait for it to end.
void ConsolePeer::Pause(double seconds) { Send("wait " + std::to_string(seconds)); }

std::string ConsolePeer::Ask(const std::string& command, const std::string& answer, double seconds) {
  // Measured before sending: an equal line from an earlier question is not taken for the answer,
  // and a quick answer is not missed.
  const size_t from = Output().size();
  Send(command);
  // WaitFor hands back the first group, so the outer parentheses make that the whole answer.
  return process_->WaitFor(std::regex("(" + answer + ")"), seconds, from).value_or("");
}

std::string ConsolePeer::Value(const std::string& command, const std::string& answer) {
  const std::string line = Ask(command, answer);
  // "HP = 40" gives "40", and "GenStickerTextData -> 1,-1," gives what follows the arrow.
  for (const std::string mark : {" = ", " -> "})
    if (const size_t at = line.find(mark); at != std::string::npos) return line.substr(at + mark.size());
  return "";
}

bool ConsolePeer::AskUntil(const std::string& command, const std::string& answer, const std::string& expected,
                           int attempts) {
  // "No object" also counts as an answer, so a try made before the object exists ends at once
  // instead of using up its time.
  return Until([&] { return Ask(command, answer + "|No object[^\n]*").find(expected) != std::string::npos; },
               attempts);
}

std::string ConsolePeer::Get(const std::string& object, const std::string& field) {
  // The console answers with the field's name without its component: "DamageManager.HP" is asked
  // and "HP = ..." awaited. Without a dot, npos + 1 wraps to 0 and the whole name is used.
  return Value("get " + object + " " + field, field.substr(field.find('.') + 1) + " = [^\n]*");
}

std::string ConsolePeer::Set(const std::string& object, const std::string& field, const std::string& value) {
  return Value("set " + object + " " + field + " " + value, field.substr(field.find('.') + 1) + " = [^\n]*");
}

bool ConsolePeer::GetUntil(const std::string& object, const std::string& field, const std::string& expected) {
  return Until([&] { return Get(object, field) == expected; });
}

std::string ConsolePeer::Call(const std::string& object, const std::string& method,
                              const std::string& arguments) {
  const std::string command = "call " + object + " " + method + (arguments.empty() ? "" : " " + arguments);
  // Returns the line from the method's name onward, such as "AddItemByIndex -> True", and not just
  // the value.
  return Ask(command, method.substr(method.find('.') + 1) + "[^\n]*");
}

namespace {
int NumberOr(const std::string& text, int fallback) {
  // Takes the text up to the first space, so "3 object(s)" gives 3; empty text gives the fallback.
  return platform::ParseInt32(text.substr(0, text.find(' '))).value_or(fallback);
}
}  // namespace

int ConsolePeer::List(const std::string& name) {
  // -1 means no answer came, which differs from a count of 0.
  return NumberOr(Ask("list " + name, R"(\d+ object\(s\))"), -1);
}

int ConsolePeer::Hp(const std::string& object) { return NumberOr(Get(object, "DamageManager.HP"), -1); }

std::optional<platform::Vector3> ConsolePeer::Where(const std::string& object) {
  platform::Vector3 at;
  // An empty answer fills no numbers, so it ends here as no value instead of as the origin.
  if (std::sscanf(Get(object, "Transform.position").c_str(), "(%f, %f, %f)", &at.x, &at.y, &at.z) != 3)
    return std::nullopt;
  return at;
}

std::string ConsolePeer::OwnId() {
  std::string id;
  // Until the host has given this peer a character the id is empty or -1, so both mean ask again.
  Until([&] { return !(id = Get("Game", "GameManager.PlayerNetID")).empty() && id != "-1"; }, 80);
  return id == "-1" ? "" : id;
}

bool ConsolePeer::Place(const std::string& character, platform::Vector3 at) {
  // Set down half a metre high, so that there is a fall to observe.
  const float placedY = at.y + 0.5f;
  char text[96];
  std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", at.x, placedY, at.z);
  Call(character, "CharacterSystem.CmdOnSpawned", text);
  // Landed: fallen from the placed height, then still.
  std::optional<platform::Vector3> last;
  return Until([&] {
    const std::optional<platform::Vector3> seen = Where(character);
    // Two readings in a row must agree in height to 5 mm, and the character must be over 1 cm
    // below where it was placed; otherwise two equal readings taken before the fall began would
    // pass for a landing.
    const bool landed = seen && last && std::abs(seen->x - at.x) < 0.05f &&
                        std::abs(seen->z - at.z) < 0.05f && placedY - seen->y > 0.01f &&
                        std::abs(seen->y - last->y) < 0.005f;
    // Stored even when the reading failed, so a gap starts the comparison anew.
    last = seen;
    return landed;
  });
}

void ConsolePeer::LookAt(const std::string& character, platform::Vector3 eye, platform::Vector3 point) {
  constexpr float kDegrees = 57.29578f;
  const platform::Vector3 line = point - eye;
  // Yaw is measured from +z toward +x: a point straight along +x gives 90. Pitch is positive
  // upward, so a point as high above the eye as it is far away gives 45.
  const std::string yaw = std::to_string(std::atan2(line.x, line.z) * kDegrees);
  const std::string pitch = std::to_string(std::atan2(line.y, std::hypot(line.x, line.z)) * kDegrees);
  // Each angle lives in two fields of the controller; both get the same value so that they agree.
  for (const char* field : {"FPSController.rotationX", "FPSController.rotationXtemp"})
    Set(character, field, yaw);
  for (const char* field : {"FPSController.rotationY", "FPSController.rotationYtemp"})
    Set(character, field, pitch);
  Pause();
}

bool ConsolePeer::Quit() {
  Send("quit");
  // True only if the process ends by itself with status 0; no signal is sent to help it.
  return process_->Finish(0, 20) == 0;
}

}  // namespace game_testing
