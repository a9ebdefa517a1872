/*
 * Runs text commands that inspect and change a World. Text from scripts, standard input or callers
 * is split by Queue into single commands, and PollInput takes them from the queue in order,
 * holding back while a wait is pending. Execute splits a command into words, lets Run act on it
 * and logs the reply lines. Object commands go through Resolve, which finds the object and
 * component, and then read or write fields through the type registry. The input thread only adds
 * lines under a lock; commands run on the thread that calls PollInput.
 */
#include "platform/console/DevConsole.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/content/LevelLoader.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/ValueOps.h"

namespace platform {

// Shared with a detached reader thread, which may outlive the console while blocked on a read.
struct DevConsole::StandardInput {
  // Guards both lines and closed, which the reader thread writes.
  std::mutex mutex;
  std::deque<std::string> lines;
  bool closed = false;
};

DevConsole::DevConsole(World& world) : world_(world) {}
DevConsole::~DevConsole() = default;

// Splits at spaces and tabs outside quotes and removes the quotes. A quote may open in the middle
// of a word, so a"b c"d is the one word ab cd. There is no escape character, and an unclosed quote
// runs to the end of the text.
std::vector<std::string> DevConsole::Tokenize(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      // Marks that a word has begun even if it stays empty, so "" yields an empty argument, for
      // instance to set a text field to nothing.
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(std::exchange(word, {}));
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Splits at semicolons and newlines outside quotes, so echo "a;b" stays one command. The quotes
// are kept because Tokenize needs them later. Pieces with nothing but whitespace are dropped.
void DevConsole::Queue(std::string_view commands) {
  std::string current;
  bool quoted = false;
  for (char c : commands) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ';' || c == '\n')) {
      if (current.find_first_not_of(" \t\r") != std::string::npos) queue_.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (current.find_first_not_of(" \t\r") != std::string::npos) queue_.push_back(current);
}

bool DevConsole::QueueFile(const std::filesystem::path& file) {
  std::ifstream stream(file);
  if (!stream) {
    WorldScope scope(world_);
    Log::Error("Console script cannot be read: " + file.string());
    return false;
  }
  std::string line;
  // Every line is queued separately, so a quote left open does not carry over to the next line.
  // Only a # in the first column makes a comment; an indented one would be queued as a command.
  while (std::getline(stream, line))
    if (!line.empty() && line.front() != '#') Queue(line);
  return true;
}

void DevConsole::ReadStandardInput() {
  // A second call keeps the existing reader; two threads would compete for the same input lines.
  if (input_) return;
  input_ = std::make_shared<StandardInput>();
  // The thread holds its own reference to the shared state, so it stays valid after the console is
  // gone. It is detached because joining would block until the pending read returns.
  std::thread([input = input_] {
    std::string line;
    while (std::getline(std::cin, line)) {
      // Locked only while a line is added, not during the read, so PollInput does not stall while
      // the user types nothing.
      std::lock_guard lock(input->mutex);
      input->lines.push_back(line);
    }
    std::lock_guard lock(input->mutex);
    input->closed = true;
  }).detach();
}

// Takes in typed lines first, even during a wait, so they line up behind the commands already
// queued. Then at most one kind of wait is checked before commands run.
void DevConsole::PollInput() {
  if (input_) {
    std::lock_guard lock(input_->mutex);
    while (!input_->lines.empty()) {
      Queue(input_->lines.front());
      input_->lines.pop_front();
    }
  }
  // After waitframes 2, the next two calls only count down and the third resumes the queue.
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (waiting_) {
    if (world_.Time().now < waitUntil_) return;
    waiting_ = false;
  }
  // The wait state is tested again after each command, so a wait inside a script holds back the
  // commands behind it until a later call.
  while (!queue_.empty() && !waiting_ && waitFrames_ == 0) {
    std::string command = std::move(queue_.front());
    queue_.pop_front();
    Execute(command);
  }
}

// Runs at once, regardless of queued commands or a pending wait. A wait given here only sets the
// state that PollInput obeys.
std::vector<std::string> DevConsole::Execute(std::string_view command) {
  WorldScope scope(world_);
  auto lines = Run(Tokenize(command));
  for (const auto& line : lines) Log::Info(line);
  return lines;
}

namespace {

// Check error before component: a null component stands for the transform only when error is
// empty.
struct Target {
  SceneObject* object = nullptr;
  Component* component = nullptr;  // none for the object's transform
  std::string member;
  std::string error;
};

const char* const kTransform = "Transform";

// The component of a "<Type>" name on the object, or why there is none.
Component* ComponentNamed(SceneObject& object, std::string_view typeName, std::string& error) {
  const TypeRecord* type = TypeRegistry::Find(std::string(typeName));
  if (!type) {
    error = Cat("No component type '", typeName, "'");
    return nullptr;
  }
  Component* component = object.Get(*type);
  if (!component) error = Cat("'", object.Name(), "' has no ", typeName);
  return component;
}

// "<name>" is the first object of that name; "<name>[<Type>.<field>=<value>]" the first of them whose
// field reads <value> as `get` shows it, which tells apart objects that share a name.
SceneObject* FindObject(World& world, const std::string& selector, std::string& error) {
  const size_t open = selector.find('[');
  // back() is reached only after a bracket was found, so the selector cannot be empty there. A
  // name with an opening bracket but no closing one at the end is looked up as a plain name.
  if (open == std::string::npos || selector.back() != ']') {
    SceneObject* object = world.FindByName(selector, true);
    if (!object) error = "No object named '" + selector + "'";
    return object;
  }
  // For Door[Lock.code=7] the bracket is at 4 and the condition is Lock.code=7, with its dot at 4
  // and equals sign at 9. That gives type Lock, field code and value 7. The first equals sign ends
  // the field name, so the value may contain more of them.
  const std::string name = selector.substr(0, open);
  const std::string condition = selector.substr(open + 1, selector.size() - open - 2);
  const size_t dot = condition.find('.'), equals = condition.find('=');
  if (dot == std::string::npos || equals == std::string::npos || equals < dot) {
    error = "Object selector '" + selector + "' is not <name>[<Type>.<field>=<value>]";
    return nullptr;
  }
  const std::string typeName = condition.substr(0, dot);
  const std::string fieldName = condition.substr(dot + 1, equals - dot - 1);
  const std::string wanted = condition.substr(equals + 1);
  const TypeRecord* type = TypeRegistry::Find(typeName);
  if (!type) {
    error = "No component type '" + typeName + "'";
    return nullptr;
  }
  const FieldInfo* field = type->FindField(fieldName);
  if (!field) {
    error = Cat(typeName, " has no field '", fieldName, "'");
    return nullptr;
  }
  // Type and field are known to exist by now, so a failure after this loop means that no object of
  // that name had the component with that value. Objects lacking the component are passed over.
  for (SceneObject* object : world.Objects()) {
    if (object->Name() != name) continue;
    const Component* component = object->Get(*type);
    if (component &&
        ValueOps::ToText(*field->type, field->Address(static_cast<const void*>(component))) == wanted)
      return object;
  }
  error = "No object matches '" + selector + "'";
  return nullptr;
}

// "<object>" and "<Type>.<member>" into the object, its component of that type and the member.
Target Resolve(World& world, const std::string& selector, const std::string& typeAndMember) {
  Target target;
  target.object = FindObject(world, selector, target.error);
  if (!target.object) return target;
  const size_t dot = typeAndMember.find('.');
  // Without a dot, substr takes the whole text as the type and member stays empty, which get uses
  // to list all fields.
  const std::string typeName = typeAndMember.substr(0, dot);
  if (dot != std::string::npos) target.member = typeAndMember.substr(dot + 1);
  if (typeName != kTransform) target.component = ComponentNamed(*target.object, typeName, target.error);
  return target;
}

// The transform is no described component; the console reads and places it in world space.
std::vector<std::string> TransformMember(SceneObject& object, const std::string& member,
                                         const std::string* text) {
  // A bare Transform has an empty member and ends here too, so the reply tells the user which
  // fields there are. A null text means read only.
  if (member != "position" && member != "euler")
    return {Cat(kTransform, " has no field '", member, "' (position, euler)")};
  platform::Transform& transform = object.Transform();
  const ValueType& type = ValueTypeOf<Vector3>();
  // Parsing works on a local copy, so text that cannot be parsed leaves the transform as it was.
  Vector3 value = member == "position" ? transform.Position() : transform.EulerAngles();
  if (text) {
    std::string error;
    if (!ValueOps::FromText(type, &value, *text, error)) return {Cat(kTransform, ".", member, ": ", error)};
    if (member == "position")
      transform.SetPosition(value);
    else
      transform.SetEulerAngles(value);
  }
  // Shows the parsed value, not one read back from the transform.
  return {Cat(kTransform, ".", member, " = ", ValueOps::ToText(type, &value))};
}

}  // namespace

// Carries out one command and returns its reply lines. Mistakes by the user come back as text in
// the same way as results, so callers cannot tell them apart except by reading the lines.
std::vector<std::string> DevConsole::Run(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  const std::string& verb = words[0];
  auto usage = [](std::string_view text) { return std::vector<std::string>{Cat("usage: ", text)}; };

  if (verb == "help") {
    return {
        "commands: list [filter] | get <object> <Type>[.<field>] | set <object> <Type>.<field> <value> | "
        "call <object> <Type>.<method> [args] | wait <seconds> | waitframes <n> | load <level> | echo <text> "
        "| "
        "quit"};
  }
  if (verb == "echo") {
    std::string text;
    // Words are joined by single spaces, so runs of spaces survive only inside quotes.
    for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
    return {text};
  }
  if (verb == "quit") {
    world_.Quit();
    return {"quit"};
  }
  if (verb == "wait") {
    // A wrong number of words gives an empty value, so it gets the same usage reply as text that
    // is no number.
    auto seconds = words.size() == 2 ? ParseFloat(words[1]) : std::nullopt;
    if (!seconds || *seconds < 0) return usage("wait <seconds>");
    waiting_ = true;
    // Stored as a point in time: wait 2.5 given at 10 resumes at the first poll where the time is
    // 12.5 or more.
    waitUntil_ = world_.Time().now + *seconds;
    return {};
  }
  if (verb == "waitframes") {
    auto frames = words.size() == 2 ? ParseInt32(words[1]) : std::nullopt;
    if (!frames || *frames < 0) return usage("waitframes <count>");
    waitFrames_ = *frames;
    return {};
  }
  if (verb == "load") {
    if (words.size() != 2) return usage("load <level>");
    world_.Levels().Load(words[1]);
    return {"loading " + words[1]};
  }
  if (verb == "list") {
    std::vector<std::string> lines;
    for (SceneObject* object : world_.Objects()) {
      if (words.size() > 1 && object->Name().find(words[1]) == std::string::npos) continue;
      std::string line = Cat(object->Name(), object->ActiveInHierarchy() ? "" : " (inactive)", ":");
      for (const auto& c : object->Components()) line += " " + c->Type().Name();
      lines.push_back(line);
    }
    // The size is read before this line is added, so it counts only the objects listed.
    lines.push_back(Cat(lines.size(), " object(s)"));
    return lines;
  }
  if (verb == "get" || verb == "set" || verb == "call") {
    // set needs exactly four words, so a value with spaces must be quoted. call accepts any number
    // of further words as arguments. This check also makes words[2], and words[3] for set, valid
    // below.
    if (words.size() < 3 || (verb == "set" && words.size() != 4))
      return usage(verb == "get"   ? "get <object> <Type>[.<field>]"
                   : verb == "set" ? "set <object> <Type>.<field> <value>"
                                   : "call <object> <Type>.<method> [arguments...]");
    Target target = Resolve(world_, words[1], words[2]);
    if (!target.error.empty()) return {target.error};
    // No error and no component means the Transform type was named; it has its own path because it
    // has no type record to look up.
    if (!target.component) {
      if (verb == "call") return {Cat(kTransform, " has no callable methods")};
      return TransformMember(*target.object, target.member, verb == "set" ? &words[3] : nullptr);
    }
    const TypeRecord& type = target.component->Type();
    if (verb == "call") {
      const MethodInfo* method = type.FindMethod(target.member);
      if (!method) return {Cat(type.Name(), " has no callable method '", target.member, "'")};
      // Everything after the member is an argument; with exactly three words this range is empty.
      std::vector<std::string> arguments(words.begin() + 3, words.end());
      std::string result, error;
      if (!method->invoke(*target.component, arguments, result, error))
        return {Cat(type.Name(), ".", method->name, ": ", error)};
      return {Cat(words[1], " ", type.Name(), ".", method->name, method->result ? " -> " + result : "")};
    }
    if (verb == "get" && target.member.empty()) {
      std::vector<std::string> lines;
      for (const FieldInfo& field : type.Fields())
        lines.push_back(
            Cat(type.Name(), ".", field.name, " = ",
                ValueOps::ToText(*field.type, field.Address(static_cast<const void*>(target.component)))));
      if (lines.empty()) lines.push_back(type.Name() + " has no described fields");
      return lines;
    }
    const FieldInfo* field = type.FindField(target.member);
    if (!field) return {Cat(type.Name(), " has no field '", target.member, "'")};
    // Points into the live component, so set changes the field in place and the reply below shows
    // what the field now holds.
    void* value = field->Address(static_cast<void*>(target.component));
    if (verb == "set") {
      std::string error;
      if (!ValueOps::FromText(*field->type, value, words[3], error))
        return {Cat(type.Name(), ".", field->name, ": ", error)};
    }
    return {Cat(type.Name(), ".", field->name, " = ", ValueOps::ToText(*field->type, value))};
  }
  return {"Unknown command '" + verb + "' (try help)"};
}

}  // namespace platform
