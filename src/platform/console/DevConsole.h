#pragma once
// The developer console: reads and sets described fields and calls described methods of scene
// objects by name. Commands come from --exec, a script file, standard input or the in-game prompt;
// output goes to the log. Bad names or values answer with a message, never a crash.
//
//   list [filter]                        objects with their components
//   get <object> <Type>[.<field>]        one field, or every field of the component
//   set <object> <Type>.<field> <value>
//   call <object> <Type>.<method> [arguments...]
//   wait <seconds> | waitframes <count>  later commands wait
//   load <level> | echo <text> | quit | help
// <object> is a name, or name[Type.field=value] for the first object of that name whose field reads
// value; the pseudo type Transform has the world-space members position and euler (degrees).
// Names with spaces go in double quotes; commands are separated by ';' or new lines.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldService.h"

namespace platform {

class World;

class DevConsole : public WorldService {
 public:
  explicit DevConsole(World& world);
  ~DevConsole() override;

  void Queue(std::string_view commands);
  bool QueueFile(const std::filesystem::path& file);
  void ReadStandardInput();
  bool Idle() const { return queue_.empty() && waitFrames_ == 0 && !waiting_; }

  // Runs one command at once; returns its output lines (also logged).
  std::vector<std::string> Execute(std::string_view command);

  void PollInput() override;

  static std::vector<std::string> Tokenize(std::string_view command);

 private:
  struct StandardInput;
  std::vector<std::string> Run(const std::vector<std::string>& words);

  World& world_;
  std::deque<std::string> queue_;
  bool waiting_ = false;
  float waitUntil_ = 0;
  int waitFrames_ = 0;
  std::shared_ptr<StandardInput> input_;
};

}  // namespace platform
