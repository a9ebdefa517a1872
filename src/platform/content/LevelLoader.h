#pragma once
// Levels: content/levels/<name>.json holds {settings, objects}. A load destroys the scene objects
// that do not survive level loads, builds the level's objects, runs their creation hooks (types
// created early first) and tells the World's facilities. Loads requested during a frame complete
// at its end; a background load parses off the main thread and shows its progress.
#include <atomic>
#include <future>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ContentError;
class SceneObject;
class World;

class LevelLoadProgress {
 public:
  float Progress() const { return progress_.load(); }
  bool IsDone() const { return done_.load(); }
  bool Failed() const { return failed_.load(); }
  const std::string& Level() const { return level_; }

 private:
  friend class LevelLoader;
  explicit LevelLoadProgress(std::string level) : level_(std::move(level)) {}
  std::string level_;
  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
};

class LevelLoader {
 public:
  explicit LevelLoader(World& world);
  ~LevelLoader();

  // Loads at once; false (with the reason logged) when the level is missing or not readable.
  bool LoadNow(std::string_view name);
  // Completes at the end of the current frame.
  void Load(std::string_view name);
  std::shared_ptr<const LevelLoadProgress> LoadInBackground(std::string_view name);

  const std::string& ActiveLevel() const { return activeLevel_; }
  bool IsLoading() const { return !requested_.empty() || background_ != nullptr; }
  // True while the previous level's objects are being destroyed: their OnDestroyed can tell a
  // teardown from a destruction in play (and leave nothing behind for the next level).
  bool IsUnloading() const { return unloading_; }
  // The level's "settings" object (lighting, fog, navigation...); an empty object when none.
  const nlohmann::json& Settings() const;
  const std::vector<std::string>& LastErrors() const { return lastErrors_; }

  void CompleteRequestedLoad();  // frame phase 8

 private:
  struct Background;
  bool Build(const std::string& name, const nlohmann::json& level);
  void ReportReadProblems(std::string_view name, const std::vector<ContentError>& errors);

  World& world_;
  std::string activeLevel_;
  std::string requested_;
  std::unique_ptr<nlohmann::json> settings_;
  std::unique_ptr<Background> background_;
  std::vector<std::string> lastErrors_;
  bool unloading_ = false;
};

}  // namespace platform
