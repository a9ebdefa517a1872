/*
 * Turns a level's JSON into live scene objects. Immediate, deferred and background loads differ
 * only in when and on which thread the JSON is read; they all end in Build on the thread that
 * drives the World. Build rejects a non-object document before it touches the running level, so a
 * failed read or a wrong root leaves that level in place.
 */
#include "platform/content/LevelLoader.h"

#include <nlohmann/json.hpp>

#include "platform/content/ContentLibrary.h"
#include "platform/content/ContentReader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

struct LevelLoader::Background {
  std::shared_ptr<LevelLoadProgress> progress;
  std::future<std::pair<bool, nlohmann::json>> parsed;
  std::vector<ContentError> errors;
};

LevelLoader::LevelLoader(World& world)
    : world_(world), settings_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

LevelLoader::~LevelLoader() {
  // The worker writes to errors through a raw pointer. Members are destroyed in reverse order, so
  // without this wait errors would be gone before the future's own destructor blocks.
  if (background_ && background_->parsed.valid()) background_->parsed.wait();
}

const nlohmann::json& LevelLoader::Settings() const { return *settings_; }

bool LevelLoader::LoadNow(std::string_view name) {
  const std::string file = world_.Content().LevelFile(name).string();
  nlohmann::json level;
  std::vector<ContentError> errors;
  if (!ContentReader::ReadJson(file, level, errors)) {
    ReportReadProblems(name, errors);
    Log::Error("Level '" + std::string(name) + "' could not be loaded");
    return false;
  }
  return Build(std::string(name), level);
}

void LevelLoader::ReportReadProblems(std::string_view name, const std::vector<ContentError>& errors) {
  // A missing level is a wrong name, not broken content.
  if (world_.Content().LevelExists(name))
    world_.Content().ReportLoadProblems(errors);
  else
    for (const auto& error : errors) Log::Error(error.ToString());
}

// Only the last name requested before completion is loaded; an empty name counts as no request.
void LevelLoader::Load(std::string_view name) { requested_ = std::string(name); }

std::shared_ptr<const LevelLoadProgress> LevelLoader::LoadInBackground(std::string_view name) {
  auto progress = std::shared_ptr<LevelLoadProgress>(new LevelLoadProgress(std::string(name)));
  if (background_ && background_->parsed.valid()) background_->parsed.wait();
  background_ = std::make_unique<Background>();
  background_->progress = progress;
  // The path is resolved here so that the worker needs no access to the World.
  const std::string file = world_.Content().LevelFile(name).string();
  background_->parsed = std::async(std::launch::async, [file, progress, background = background_.get()] {
    nlohmann::json level;
    progress->progress_ = 0.1f;
    const bool ok = ContentReader::ReadJson(file, level, background->errors);
    progress->progress_ = 0.9f;  // building the objects is the last step, on the main thread
    return std::make_pair(ok, std::move(level));
  });
  return progress;
}

void LevelLoader::CompleteRequestedLoad() {
  if (!requested_.empty()) {
    // Cleared before loading, so a Load called from a creation hook stays queued for the next
    // completion.
    const std::string name = std::exchange(requested_, {});
    LoadNow(name);
  }
  if (background_ && background_->parsed.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    // Taken out of the member first, so a hook that starts another background load during Build
    // cannot destroy the one being finished.
    auto background = std::move(background_);
    auto [ok, level] = background->parsed.get();
    ReportReadProblems(background->progress->Level(), background->errors);
    const bool built = ok && Build(background->progress->Level(), level);
    background->progress->failed_ = !built;
    background->progress->progress_ = 1.0f;
    // Set last: a poller that sees IsDone also sees the final Failed and a progress of 1.
    background->progress->done_ = true;
  }
}

bool LevelLoader::Build(const std::string& name, const nlohmann::json& level) {
  if (!level.is_object()) {
    world_.Content().ReportLoadProblems(
        {{world_.Content().LevelFile(name).string(), "", "a level must be a JSON object"}});
    return false;
  }
  WorldScope scope(world_);
  // Services are told while the old objects still exist.
  for (auto* service : world_.ServicesInOrder()) service->LevelUnloading();
  unloading_ = true;
  world_.DestroyLevelObjects();
  unloading_ = false;

  const std::string file = world_.Content().LevelFile(name).string();
  ContentReader reader(world_, file, ContentReader::Output::Scene);
  auto settings = level.find("settings");
  *settings_ = settings != level.end() && settings->is_object() ? *settings : nlohmann::json::object();
  std::vector<SceneObject*> roots;
  if (auto objects = level.find("objects"); objects != level.end() && objects->is_array()) {
    // An entry that yields no object is skipped and the rest still load. The index gives the error
    // path: the third entry is "/objects/2".
    for (size_t i = 0; i < objects->size(); ++i)
      if (SceneObject* root = reader.Build((*objects)[i], nullptr, "/objects/" + std::to_string(i)))
        roots.push_back(root);
  } else if (objects != level.end()) {
    reader.AddError("/objects", "must be an array");
  }
  // Runs once all roots exist, so entry 0 can refer to entry 5.
  reader.ResolveReferences(roots, true);
  lastErrors_.clear();
  for (const auto& error : reader.Errors()) lastErrors_.push_back(error.ToString());
  world_.Content().ReportLoadProblems(reader.Errors());
  activeLevel_ = name;
  world_.Time().levelLoadedAt = world_.Time().now;
  // Errors, level name and load time are already set, so hooks read the new level's values.
  world_.RunCreationHooks(roots);
  for (auto* service : world_.ServicesInOrder()) service->LevelLoaded();
  return true;
}

}  // namespace platform
