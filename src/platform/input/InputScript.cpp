/*
 * Plays a timed list of input events, written as text, into the World's scripted input. Parse
 * turns each line into an event and sorts the result by time; PollInput then hands over the events
 * that have come due, each one once. Apply translates an event into a call on the ScriptedInput,
 * which Input reads in its own PollInput. Nothing here touches key or axis state directly.
 */
#include "platform/input/InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"

namespace platform {

namespace {

// Splits on any run of whitespace, so a blank line gives an empty list. There is no quoting, so a
// name in a script is a single word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Needs at least one word, since the time is read before the count is checked; Parse skips blank
// lines for that reason. For example, 1.5 tap Space becomes a Tap of that key at 1.5 seconds.
bool ParseEvent(const std::vector<std::string>& words, InputScript::Event& event, std::string& problem) {
  using Action = InputScript::Action;
  const auto at = ParseFloat(words[0]);
  if (!at || *at < 0) {
    problem = "the time is not a number of seconds";
    return false;
  }
  event.at = *at;
  if (words.size() < 3) {
    problem = "expects a time, an action and its arguments";
    return false;
  }
  const std::string& action = words[1];
  if (action == "press" || action == "release" || action == "tap") {
    const auto key = KeyCodeFromName(words[2]);
    if (!key || words.size() != 3) {
      problem = "unknown key " + words[2];
      return false;
    }
    event.key = *key;
    event.action = action == "press" ? Action::Press : action == "release" ? Action::Release : Action::Tap;
    return true;
  }
  if (action == "mouse" || action == "click") {
    // The count is tested first so that words[3] is never read from a shorter line.
    const auto x = words.size() == 4 ? ParseFloat(words[2]) : std::nullopt;
    const auto y = words.size() == 4 ? ParseFloat(words[3]) : std::nullopt;
    if (!x || !y) {
      problem = action + " expects two numbers of pixels";
      return false;
    }
    event.action = action == "mouse" ? Action::Mouse : Action::Click;
    // The same field carries two meanings: an offset for mouse and a position for click.
    event.value = {*x, *y};
    return true;
  }
  if (action == "axis" && words.size() == 4) {
    event.name = words[2];
    // Tested before the number, as clear would otherwise fail to parse as a value.
    if (words[3] == "clear") {
      event.action = Action::ClearAxis;
      return true;
    }
    const auto value = ParseFloat(words[3]);
    if (!value || *value < -1 || *value > 1) {
      problem = "an axis value runs from -1 to 1";
      return false;
    }
    event.action = Action::Axis;
    event.value = {*value, 0};
    return true;
  }
  if (action == "button" && words.size() == 4) {
    event.name = words[2];
    const std::string& how = words[3];
    if (how != "press" && how != "release" && how != "tap") {
      problem = "a button is pressed, released or tapped";
      return false;
    }
    event.action = how == "press"     ? Action::ButtonPress
                   : how == "release" ? Action::ButtonRelease
                                      : Action::ButtonTap;
    return true;
  }
  problem = "unknown action " + action;
  return false;
}

}  // namespace

// The events must be in time order, as Parse leaves them, because PollInput stops at the first one
// not yet due.
InputScript::InputScript(World& world, std::vector<Event> events)
    : world_(world), events_(std::move(events)) {}

bool InputScript::Parse(std::string_view text, std::vector<Event>& events, std::string& error) {
  std::vector<Event> parsed;
  std::istringstream stream{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the text.
    ++number;
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0].starts_with('#')) continue;
    Event event;
    std::string problem;
    if (!ParseEvent(words, event, problem)) {
      error = Cat("line ", number, ": ", problem);
      return false;
    }
    parsed.push_back(std::move(event));
  }
  // A stable sort keeps the written order for equal times, so a press and a release both at 2
  // seconds stay in that order.
  std::stable_sort(parsed.begin(), parsed.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  // The caller's list is replaced only after every line has parsed.
  events = std::move(parsed);
  return true;
}

bool InputScript::LoadFile(const std::string& file, std::vector<Event>& events, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (Parse(text.str(), events, error)) return true;
  error = file + ": " + error;
  return false;
}

// Applies all events up to the current time, so a long frame skips none: if time jumps from 1.0 to
// 1.5, events at 1.1 and 1.4 go out together. The index only moves forward, so the script runs
// once.
void InputScript::PollInput() {
  const float now = world_.Time().now;
  while (next_ < events_.size() && events_[next_].at <= now) Apply(events_[next_++]);
}

void InputScript::Apply(const Event& event) {
  ScriptedInput& script = Input::Of(world_).Script();
  switch (event.action) {
    case Action::Press:
      script.PressKey(event.key);
      break;
    case Action::Release:
      script.ReleaseKey(event.key);
      break;
    case Action::Tap:
      script.TapKey(event.key);
      break;
    case Action::Mouse:
      script.MovePointerBy(event.value);
      break;
    case Action::Click:
      script.Click(event.value);
      break;
    case Action::Axis:
      // An axis event keeps its value in x; y is unused.
      script.SetAxis(event.name, event.value.x);
      break;
    case Action::ClearAxis:
      script.ClearAxis(event.name);
      break;
    case Action::ButtonPress:
      script.PressButton(event.name);
      break;
    case Action::ButtonRelease:
      script.ReleaseButton(event.name);
      break;
    case Action::ButtonTap:
      script.TapButton(event.name);
      break;
  }
}

}  // namespace platform
