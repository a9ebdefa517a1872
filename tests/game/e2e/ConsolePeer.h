#pragma once
// A headless quellan process that the end-to-end tests drive through its developer console on
// standard input: started as a host, a client or with any arguments, asked console commands whose
// answers it reads back, asked where an object is and, as the host, to place a character. Every
// wait is bounded; an answer that did not come in time reads as "".
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "platform/math/Vector3.h"
#include "support/TestWorld.h"

namespace game_testing {

// The built game.
const std::string& GameBinary();

// The Farmer's camera above its feet.
constexpr float kEyeHeight = 1.6f;

// The console's selector of a player's character by its network id.
std::string CharacterSelector(const std::string& netId);

class ConsolePeer {
 public:
  // Headless with the console on standard input, on its own fresh profile or on `profile`.
  explicit ConsolePeer(std::vector<std::string> arguments, const std::filesystem::path& profile = {});

  // A host on the local network at a free port, with `more` arguments; Port() is "" when it reported
  // none in time.
  static ConsolePeer Host(std::vector<std::string> more = {}, const std::filesystem::path& profile = {});
  // A client that joins the host at `port` on loopback, with `more` arguments.
  static ConsolePeer Join(const std::string& port, std::vector<std::string> more = {},
                          const std::filesystem::path& profile = {});

  GameProcess& Process() { return *process_; }
  const std::string& Output() const { return process_->Output(); }
  const std::string& Port() const { return port_; }

  void Send(const std::string& line) { process_->Send(line); }
  // Holds its later commands for a moment, between polls.
  void Pause(double seconds = 0.1);
  // Runs one command; the text matching `answer` in the output it added.
  std::string Ask(const std::string& command, const std::string& answer, double seconds = 10);
  // What follows " = " or " -> " in that answer.
  std::string Value(const std::string& command, const std::string& answer);
  // Asks a moment apart until the answer contains `expected` (an object not there yet answers that
  // none matches); whether it did.
  bool AskUntil(const std::string& command, const std::string& answer, const std::string& expected,
                int attempts = 50);
  // The value `get object Type.field` prints.
  std::string Get(const std::string& object, const std::string& field);
  // `set object Type.field value`; the value it then reads.
  std::string Set(const std::string& object, const std::string& field, const std::string& value);
  // Reads it a moment apart until it is `expected`.
  bool GetUntil(const std::string& object, const std::string& field, const std::string& expected);
  // `call object Type.Method arguments`; its answer line from the method's name on.
  std::string Call(const std::string& object, const std::string& method, const std::string& arguments = "");
  // How many objects whose names contain `name` it has, and an object's health; -1 for no answer.
  int List(const std::string& name);
  int Hp(const std::string& object);
  std::optional<platform::Vector3> Where(const std::string& object);

  // Checks `condition` about every `pause` seconds, at most `tries` times more after the first.
  template <class Condition>
  bool Until(Condition condition, int tries = 50, double pause = 0.1) {
    for (int attempt = 0; attempt < tries; ++attempt) {
      if (condition()) return true;
      Pause(pause);
    }
    return condition();
  }

  // The id the game gave this peer's player, once it has one ("" when not in time).
  std::string OwnId();
  // As the host: puts the character a little above `at` to fall onto it (an owner's own move there
  // would be out of its reach); true once it has it there, landed and still.
  bool Place(const std::string& character, platform::Vector3 at);
  // As the character's owner: turns its first-person controls to look from `eye` at `point`, as a
  // player aims, and lets a frame pass for the camera to follow.
  void LookAt(const std::string& character, platform::Vector3 eye, platform::Vector3 point);
  // Asks it to quit; whether it ended with status 0.
  bool Quit();

 private:
  std::unique_ptr<testing_support::TempDirectory> ownProfile_;
  std::unique_ptr<GameProcess> process_;
  std::string port_;
};

}  // namespace game_testing
