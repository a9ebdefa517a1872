#pragma once
// The World's content: object templates from content/templates/<group>/<name>.json loaded on first
// use into prototype trees outside the scene, plus lookups of levels and assets. Bad content is
// reported with file and JSON path and never crashes the loader.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/AssetRef.h"
#include "platform/content/ContentError.h"

namespace platform {

class SceneObject;
class World;

class ContentLibrary {
 public:
  ContentLibrary(World& world, std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }
  static std::filesystem::path DefaultRoot();

  // The prototype of a template ("items/rifle"); null (errors logged once) when missing or unreadable.
  SceneObject* Find(std::string_view templateName);
  bool TemplateExists(std::string_view templateName) const;
  bool LevelExists(std::string_view levelName) const;
  std::vector<std::string> TemplateNames() const;
  std::vector<std::string> LevelNames() const;
  std::filesystem::path TemplateFile(std::string_view templateName) const;
  std::filesystem::path LevelFile(std::string_view levelName) const;
  std::filesystem::path AssetFile(AssetKind kind, std::string_view path) const;
  bool AssetExists(AssetKind kind, std::string_view path) const;

  // Loads every template and level as prototypes and returns every problem found.
  std::vector<ContentError> CheckAll();

  // Problems of templates and levels that exist but are not valid, met while loading them since
  // the World began: a run that meets one plays incomplete content, so the app ends on it.
  const std::vector<ContentError>& LoadProblems() const { return loadProblems_; }
  // Logs each problem and keeps it.
  void ReportLoadProblems(const std::vector<ContentError>& problems);

 private:
  World& world_;
  std::filesystem::path root_;
  std::map<std::string, SceneObject*, std::less<>> loaded_;  // null entries remember failures
  std::vector<ContentError> loadProblems_;
};

}  // namespace platform
