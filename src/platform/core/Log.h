#pragma once
// The debug log. Game texts pass through unchanged; each line also lands in the current World's
// capture, so a test can read what one peer logged.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Process-wide output (console always; a file when set). Not game state: it is the terminal.
  static void SetOutputFile(const std::string& path);
  static void SetConsoleEnabled(bool enabled);
};

// One World's captured lines. Thread-safe because background loaders may log.
class WorldLog {
 public:
  void Append(LogLevel level, std::string_view text);
  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();
  void SetCaptureEnabled(bool enabled) { captureEnabled_ = enabled; }

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  bool captureEnabled_ = true;
};

}  // namespace platform
