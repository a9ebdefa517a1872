/*
 * Maps content names such as "items/rifle" to files under root_ and loads templates into prototype
 * trees. Find parses a file, has a ContentReader build and link the tree, and keeps the result in
 * loaded_, null included, so a second lookup does not read the disk again. Names that lead to a
 * file pass SafeName before the disk is queried. CheckAll runs the same reader over the listed
 * templates and levels and gathers the problems in one list; the trees it builds itself do not
 * enter loaded_.
 */
#include "platform/content/ContentLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/content/ContentReader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
// Names are content-relative paths; anything that could leave the content folder is refused.
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The test is <= and not <, so that a trailing slash yields an empty last part: in "items/"
  // start becomes 6, equal to the size, and the empty part is refused. "items/rifle" passes, with
  // start going 0, 6, 12.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Walks subfolders too and returns names in the form TemplateFile and LevelFile take:
// items/rifle.json below the folder gives "items/rifle". An absent folder gives an empty list.
std::vector<std::string> ListJson(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return names;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    if (it->is_regular_file() && it->path().extension() == ".json") {
      std::string name = fs::relative(it->path(), folder).replace_extension().generic_string();
      names.push_back(std::move(name));
    }
  }
  // Directory order is unspecified; sorting gives CheckAll the same order of problems on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// Mesh names that AssetExists accepts without a file behind them.
const char* kPrimitiveMeshes[] = {"box", "sphere", "capsule", "cylinder", "plane", "terrain"};
}  // namespace

ContentLibrary::ContentLibrary(World& world, fs::path root)
    : world_(world), root_(root.empty() ? DefaultRoot() : std::move(root)) {}

// The environment variable wins when it is set and not empty; otherwise the path is fixed at build
// time.
fs::path ContentLibrary::DefaultRoot() {
  if (const char* configured = std::getenv("QUELLAN_CONTENT"); configured && *configured) return configured;
  return fs::path(QUELLAN_SOURCE_DIR) / "content";
}

fs::path ContentLibrary::TemplateFile(std::string_view name) const {
  return root_ / "templates" / (std::string(name) + ".json");
}

fs::path ContentLibrary::LevelFile(std::string_view name) const {
  return root_ / "levels" / (std::string(name) + ".json");
}

// Only joins the path, without checking the name or the disk. The kind picks both folder and
// extension, so "sfx/shot" as a sound becomes sounds/sfx/shot.wav.
fs::path ContentLibrary::AssetFile(AssetKind kind, std::string_view path) const {
  switch (kind) {
    case AssetKind::Sound:
      return root_ / "sounds" / (std::string(path) + ".wav");
    case AssetKind::Picture:
      return root_ / "pictures" / (std::string(path) + ".png");
    case AssetKind::Mesh:
      return root_ / "meshes" / (std::string(path) + ".json");
  }
  return {};
}

bool ContentLibrary::AssetExists(AssetKind kind, std::string_view path) const {
  if (kind == AssetKind::Mesh &&
      std::find(std::begin(kPrimitiveMeshes), std::end(kPrimitiveMeshes), path) != std::end(kPrimitiveMeshes))
    return true;
  // With the error_code overload a failed disk query answers false instead of throwing.
  std::error_code error;
  return SafeName(path) && fs::is_regular_file(AssetFile(kind, path), error);
}

bool ContentLibrary::TemplateExists(std::string_view name) const {
  std::error_code error;
  return SafeName(name) && fs::is_regular_file(TemplateFile(name), error);
}

bool ContentLibrary::LevelExists(std::string_view name) const {
  std::error_code error;
  return SafeName(name) && fs::is_regular_file(LevelFile(name), error);
}

std::vector<std::string> ContentLibrary::TemplateNames() const { return ListJson(root_ / "templates"); }
std::vector<std::string> ContentLibrary::LevelNames() const { return ListJson(root_ / "levels"); }

SceneObject* ContentLibrary::Find(std::string_view name) {
  // A null entry counts as found, so a failed name is logged at its first lookup only.
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  SceneObject*& slot = loaded_[std::string(name)];  // set before building: a template may name itself
  if (!SafeName(name)) {
    Log::Error(std::string("Template name refused: ") + std::string(name));
    return nullptr;
  }
  const std::string file = TemplateFile(name).string();
  nlohmann::json description;
  std::vector<ContentError> errors;
  if (ContentReader::ReadJson(file, description, errors)) {
    ContentReader reader(world_, file, ContentReader::Output::Prototypes);
    SceneObject* root = reader.Build(description, nullptr, "");
    if (root) {
      // Linking needs the finished tree, and false makes reference paths start at its root. It can
      // add errors of its own, so the reader's errors are copied afterwards.
      reader.ResolveReferences({root}, false);
      root->templateName_ = std::string(name);
    }
    errors.insert(errors.end(), reader.Errors().begin(), reader.Errors().end());
    loaded_[std::string(name)] = root;
  } else {
    slot = nullptr;
  }
  // A missing file is a dangling name, which the content check reports where it is written.
  std::error_code missing;
  if (fs::is_regular_file(file, missing))
    ReportLoadProblems(errors);
  else
    for (const auto& error : errors) Log::Error(error.ToString());
  return loaded_[std::string(name)];
}

void ContentLibrary::ReportLoadProblems(const std::vector<ContentError>& problems) {
  for (const auto& problem : problems) {
    Log::Error(problem.ToString());
    loadProblems_.push_back(problem);
  }
}

// Builds templates anew even when Find already holds them. Templates placed by a level still go
// through Find, so this call can add to loaded_ and to the load problems.
std::vector<ContentError> ContentLibrary::CheckAll() {
  std::vector<ContentError> errors;
  for (const std::string& name : TemplateNames()) {
    const std::string file = TemplateFile(name).string();
    nlohmann::json description;
    // ReadJson has already added the reason to errors, so skipping the file loses nothing.
    if (!ContentReader::ReadJson(file, description, errors)) continue;
    ContentReader reader(world_, file, ContentReader::Output::Prototypes);
    if (SceneObject* root = reader.Build(description, nullptr, "")) reader.ResolveReferences({root}, false);
    errors.insert(errors.end(), reader.Errors().begin(), reader.Errors().end());
  }
  for (const std::string& name : LevelNames()) {
    const std::string file = LevelFile(name).string();
    nlohmann::json level;
    if (!ContentReader::ReadJson(file, level, errors)) continue;
    // In this mode placed templates are looked up but not cloned, and no scene objects are
    // created.
    ContentReader reader(world_, file, ContentReader::Output::LevelCheck);
    if (!level.is_object()) {
      reader.AddError("", "a level must be a JSON object");
    } else {
      for (auto it = level.begin(); it != level.end(); ++it)
        if (it.key() != "settings" && it.key() != "objects") reader.AddError("/" + it.key(), "unknown key");
      std::vector<SceneObject*> roots;
      if (auto objects = level.find("objects"); objects != level.end()) {
        if (!objects->is_array()) {
          reader.AddError("/objects", "must be an array");
        } else {
          for (size_t i = 0; i < objects->size(); ++i)
            if (SceneObject* root = reader.Build((*objects)[i], nullptr, "/objects/" + std::to_string(i)))
              roots.push_back(root);
        }
      }
      // Runs after the last root is built, because a reference may point at a later entry of the
      // array. With true, the first part of a path names a root.
      reader.ResolveReferences(roots, true);
    }
    errors.insert(errors.end(), reader.Errors().begin(), reader.Errors().end());
  }
  return errors;
}

}  // namespace platform
