/*
 * Sends each line to the process-wide spdlog logger and, when a World is current, offers it to
 * that World's own capture too. Info, Warning and Error all go through Write; the capture gets the
 * plain text, while a World's prefix is added only to the output.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/core/World.h"

namespace platform {
namespace {

spdlog::logger& Output() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto created = std::make_shared<spdlog::logger>("quellan", console);
    created->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    created->set_level(spdlog::level::info);
    // Info is the lowest level let through, so each line is flushed as it is written.
    created->flush_on(spdlog::level::info);
    return created;
  }();
  return *logger;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  World* world = World::CurrentOrNull();
  if (world) {
    world->Logs().Append(level, text);
    if (!world->Options().logPrefix.empty()) {
      Output().log(ToSpdlog(level), "[{}] {}", world->Options().logPrefix, text);
      return;
    }
  }
  // The text is an argument, not the format, so braces in it print as they are.
  Output().log(ToSpdlog(level), "{}", text);
}

void Log::SetOutputFile(const std::string& path) {
  // True empties an existing file.
  auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
  file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
  // Added behind the console sink, which SetConsoleEnabled expects at the front.
  Output().sinks().push_back(file);
}

void Log::SetConsoleEnabled(bool enabled) {
  auto& sinks = Output().sinks();
  if (!sinks.empty()) sinks.front()->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

void WorldLog::Append(LogLevel level, std::string_view text) {
  if (!captureEnabled_) return;
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

// Returns a copy, so the caller can read it while other threads append.
std::vector<LogLine> WorldLog::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock itself: Count locks the mutex, which is not recursive.
bool WorldLog::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not hits: one line with the fragment twice adds 1.
size_t WorldLog::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) ++count;
  return count;
}

void WorldLog::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace platform
