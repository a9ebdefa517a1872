#pragma once
#include <string>

namespace platform {

// One problem in a content file, located by file and JSON path ("/components/2/Damage").
struct ContentError {
  std::string file;
  std::string path;
  std::string message;
  std::string ToString() const { return file + ": " + (path.empty() ? "/" : path) + ": " + message; }
};

}  // namespace platform
