#pragma once
// Builds scene objects (or prototypes) from the JSON object format:
//   {name, tag, layer, active, transform: {position, rotation, scale},
//    components: [{type, enabled, <field>: value, ...}], children: [...]}
// In a level, {template: "<group>/<name>", ...} places a copy of that template; the other keys then
// rename, place or extend the copy.
// Reference fields are resolved after the whole file is built: {"path": "Body/Head", "component": "T"}
// points inside the same template (or, in a level, starts with a root object's name).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/content/ContentError.h"

namespace platform {

class SceneObject;
class Transform;
class World;
struct ValueType;

class ContentReader {
 public:
  enum class Output {
    Prototypes,  // a template's tree, outside the scene
    Scene,       // a level's objects
    LevelCheck,  // a level's objects as prototypes, only to find its problems
  };
  ContentReader(World& world, std::string file, Output output);
  ~ContentReader();

  SceneObject* Build(const nlohmann::json& description, Transform* parent, const std::string& jsonPath);
  // Resolves the references collected while building. A template's paths start below its root; a
  // level's start with the name of one of its root objects.
  void ResolveReferences(const std::vector<SceneObject*>& roots, bool levelPaths);
  const std::vector<ContentError>& Errors() const { return errors_; }
  void AddError(std::string path, std::string message);

  // Reads and parses a file; null with an error when it cannot be read or is not JSON.
  static bool ReadJson(const std::string& file, nlohmann::json& out, std::vector<ContentError>& errors);

 private:
  struct PendingReference;
  void ReadValue(const ValueType& type, void* value, const nlohmann::json& json, const std::string& path);
  void ReadComponent(SceneObject& object, const nlohmann::json& description, const std::string& path);

  World& world_;
  std::string file_;
  Output output_;
  std::vector<ContentError> errors_;
  std::vector<PendingReference> pending_;
};

}  // namespace platform
