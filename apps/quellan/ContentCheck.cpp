/*
 * Gathers the problems of the content library and the input map before printing any, so that one
 * run reports them all, and derives the exit status from whether the list is empty.
 */
#include "ContentCheck.h"

#include <cstdio>
#include <filesystem>

#include "platform/content/ContentLibrary.h"
#include "platform/core/World.h"
#include "platform/input/InputMap.h"

int CheckContent(platform::World& world) {
  std::vector<std::string> problems;
  for (const auto& error : world.Content().CheckAll()) problems.push_back(error.ToString());
  // A broken map would leave players with the built-in controls without a word.
  const auto inputFile = world.Content().Root() / "input.json";
  // With an error code, exists() does not throw. A missing input.json is no problem.
  std::error_code missing;
  if (std::filesystem::exists(inputFile, missing)) {
    platform::InputMap map;
    std::string error;
    if (!map.LoadFile(inputFile, error)) problems.push_back(error);
  }
  for (const auto& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  std::fprintf(stderr, "content check: %zu problem(s)\n", problems.size());
  return problems.empty() ? 0 : 1;
}
