/*
 * Turns a JSON object description into a tree of scene objects or prototypes and collects problems
 * instead of stopping at the first. Build creates an object, applies its own keys, then hands
 * components to ReadComponent and calls itself for children; ReadComponent passes each described
 * field to ReadValue, which writes into the component's memory. References cannot be settled while
 * the tree is incomplete, so ReadValue queues them in pending_, and the caller must run
 * ResolveReferences once the last root is built. The JSON path grows along with the calls, so each
 * error can name its exact place.
 */
#include "platform/content/ContentReader.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/ContentLibrary.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/TypeRecord.h"

namespace platform {

using nlohmann::json;

// A reference field waiting for its target. It holds the raw address of the field, so the
// component, and any list the field lies in, must stay where it is until ResolveReferences has
// run.
struct ContentReader::PendingReference {
  const ValueType* type;
  void* value;
  std::string objectPath;
  std::string componentType;  // empty: the field's own target type
  std::string jsonPath;
};

namespace {

std::string KindName(const json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a bool";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a text";
  if (value.is_array()) return "an array";
  return "an object";
}

// Reads exactly count numbers, from an array of that length or from an object with the first count
// of the keys x, y, z, w. Integers are accepted as well. On failure some of out may already be
// overwritten, so callers use it only after true. The array form has no upper limit: out must have
// room for count values.
bool ReadFloats(const json& value, size_t count, float* out) {
  if (value.is_array() && value.size() == count) {
    for (size_t i = 0; i < count; ++i) {
      if (!value[i].is_number()) return false;
      out[i] = value[i].get<float>();
    }
    return true;
  }
  static const char* kNames[] = {"x", "y", "z", "w"};
  if (value.is_object() && count <= 4) {
    for (size_t i = 0; i < count; ++i) {
      auto it = value.find(kNames[i]);
      if (it == value.end() || !it->is_number()) return false;
      out[i] = it->get<float>();
    }
    return true;
  }
  return false;
}

const char* AssetKey(AssetKind kind) {
  switch (kind) {
    case AssetKind::Sound:
      return "sound";
    case AssetKind::Picture:
      return "picture";
    case AssetKind::Mesh:
      return "mesh";
  }
  return "asset";
}

}  // namespace

ContentReader::ContentReader(World& world, std::string file, Output output)
    : world_(world), file_(std::move(file)), output_(output) {}

// Defined here, where PendingReference is complete, because destroying pending_ needs the full
// type.
ContentReader::~ContentReader() = default;

void ContentReader::AddError(std::string path, std::string message) {
  errors_.push_back({file_, std::move(path), std::move(message)});
}

bool ContentReader::ReadJson(const std::string& file, json& out, std::vector<ContentError>& errors) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    errors.push_back({file, "", "cannot be read"});
    return false;
  }
  std::stringstream text;
  text << stream.rdbuf();
  // The false turns exceptions off, so broken text, an empty file included, comes back as a
  // discarded value.
  out = json::parse(text.str(), nullptr, false);
  if (out.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    std::string where = "not valid JSON";
    try {
      const json reparsed = json::parse(text.str());
      (void)reparsed;
    } catch (const json::parse_error& e) {
      where = e.what();
    }
    errors.push_back({file, "", where});
    return false;
  }
  return true;
}

// Returns null only when the description is not a JSON object. Other problems are recorded and
// building goes on, so one pass can report many errors. A failed or merely checked template is
// replaced by a plain object that takes the remaining keys.
SceneObject* ContentReader::Build(const json& description, Transform* parent, const std::string& path) {
  if (!description.is_object()) {
    AddError(path, "an object description must be a JSON object, not " + KindName(description));
    return nullptr;
  }
  std::string name = "Object";
  if (auto it = description.find("name"); it != description.end()) {
    if (it->is_string())
      name = it->get<std::string>();
    else
      AddError(path + "/name", "must be a text");
  }
  SceneObject* instance = nullptr;
  if (auto it = description.find("template"); it != description.end()) {
    // The lookup comes before the output mode is examined, so a template that names another one
    // loads it too, even though the placement is then rejected.
    SceneObject* source = it->is_string() ? world_.Content().Find(it->get<std::string>()) : nullptr;
    if (output_ == Output::Prototypes)
      AddError(path + "/template", "only a level places templates");
    else if (!source)
      AddError(path + "/template",
               it->is_string() ? "unknown template '" + it->get<std::string>() + "'" : "must be a text");
    else if (output_ == Output::Scene)
      instance = &world_.CloneUnstarted(*source, parent);
    // A clone is renamed only when the description has a name; otherwise the default "Object"
    // would replace the name it came with.
    if (instance && description.contains("name")) instance->SetName(name);
  }
  SceneObject& object = instance                   ? *instance
                        : output_ == Output::Scene ? world_.CreateObject(name)
                                                   : world_.CreatePrototype(name);
  // A clone was already given its parent by CloneUnstarted, so only newly created objects are
  // attached here.
  if (parent && !instance) object.Transform().SetParent(parent, false);

  for (auto it = description.begin(); it != description.end(); ++it) {
    const std::string& key = it.key();
    const json& value = it.value();
    const std::string here = path + "/" + key;
    // These four keys have their own steps before and after the loop; without this line they would
    // be reported as unknown.
    if (key == "name" || key == "template" || key == "components" || key == "children") continue;
    if (key == "tag") {
      if (value.is_string())
        object.SetTag(value.get<std::string>());
      else
        AddError(here, "must be a text");
    } else if (key == "layer") {
      if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() <= 31)
        object.SetLayer(value.get<int>());
      else
        AddError(here, "must be an integer from 0 to 31");
    } else if (key == "active") {
      if (value.is_boolean())
        object.SetActive(value.get<bool>());
      else
        AddError(here, "must be a bool");
    } else if (key == "keepAcrossLevels") {
      if (value.is_boolean() && value.get<bool>()) object.KeepAcrossLevels();
    } else if (key == "transform") {
      if (!value.is_object()) {
        AddError(here, "must be an object");
        continue;
      }
      for (auto t = value.begin(); t != value.end(); ++t) {
        float f[4] = {0, 0, 0, 0};
        const std::string tHere = here + "/" + t.key();
        // A known key with a bad value fails its ReadFloats test and falls through to the branch
        // that asks for 3 numbers, so only truly unknown names reach the last one. Rotation is
        // given as Euler angles.
        if (t.key() == "position" && ReadFloats(t.value(), 3, f)) {
          object.Transform().SetLocalPosition({f[0], f[1], f[2]});
        } else if (t.key() == "rotation" && ReadFloats(t.value(), 3, f)) {
          object.Transform().SetLocalRotation(Quaternion::Euler(f[0], f[1], f[2]));
        } else if (t.key() == "scale" && ReadFloats(t.value(), 3, f)) {
          object.Transform().SetLocalScale({f[0], f[1], f[2]});
        } else if (t.key() == "position" || t.key() == "rotation" || t.key() == "scale") {
          AddError(tHere, "must be an array of 3 numbers");
        } else {
          AddError(tHere, "unknown transform key");
        }
      }
    } else {
      AddError(here, "unknown key");
    }
  }

  if (auto it = description.find("components"); it != description.end()) {
    if (!it->is_array()) {
      AddError(path + "/components", "must be an array");
    } else {
      // Components are attached in array order, after the object's own keys are set. On a template
      // instance they come on top of those the clone already has.
      for (size_t i = 0; i < it->size(); ++i)
        ReadComponent(object, (*it)[i], path + "/components/" + std::to_string(i));
    }
  }
  if (auto it = description.find("children"); it != description.end()) {
    if (!it->is_array()) {
      AddError(path + "/children", "must be an array");
    } else {
      // The result is not needed: a child that could not be built has recorded its error, and its
      // siblings are still read.
      for (size_t i = 0; i < it->size(); ++i)
        Build((*it)[i], &object.Transform(), path + "/children/" + std::to_string(i));
    }
  }
  return &object;
}

// The type must be known and not abstract before anything is attached, so a bad entry leaves the
// object unchanged. After that each bad key is reported and skipped, and fields not mentioned keep
// the values the component was created with.
void ContentReader::ReadComponent(SceneObject& object, const json& description, const std::string& path) {
  if (!description.is_object()) {
    AddError(path, "a component must be a JSON object");
    return;
  }
  auto typeIt = description.find("type");
  if (typeIt == description.end() || !typeIt->is_string()) {
    AddError(path + "/type", "missing component type");
    return;
  }
  const std::string typeName = typeIt->get<std::string>();
  const TypeRecord* type = TypeRegistry::Find(typeName);
  if (!type) {
    AddError(path + "/type", "unknown component type '" + typeName + "'");
    return;
  }
  if (type->IsAbstract()) {
    AddError(path + "/type", "component type '" + typeName + "' is abstract");
    return;
  }
  Component& component = world_.AttachComponent(object, *type, false);
  for (auto it = description.begin(); it != description.end(); ++it) {
    const std::string& key = it.key();
    const std::string here = path + "/" + key;
    // "type" and "enabled" are taken before the field lookup, so a described field with either
    // name could not be set from content.
    if (key == "type") continue;
    if (key == "enabled") {
      if (it->is_boolean())
        component.SetEnabled(it->get<bool>());
      else
        AddError(here, "must be a bool");
      continue;
    }
    const FieldInfo* field = type->FindField(key);
    if (!field) {
      AddError(here, "unknown field of " + typeName);
      continue;
    }
    ReadValue(*field->type, field->Address(static_cast<void*>(&component)), it.value(), here);
  }
}

// Writes j into the memory at value, whose real type must match type.kind, since the casts are
// unchecked. A value of the wrong JSON kind is reported and leaves the target as it was. Lists and
// records call this method again for their parts, with the index or key added to the path.
void ContentReader::ReadValue(const ValueType& type, void* value, const json& j, const std::string& path) {
  auto wrong = [&](std::string_view expected) {
    AddError(path, Cat("expected ", expected, ", found ", KindName(j)));
  };
  float f[4] = {0, 0, 0, 0};
  switch (type.kind) {
    case ValueKind::Bool:
      if (j.is_boolean())
        *static_cast<bool*>(value) = j.get<bool>();
      else
        wrong("a bool");
      return;
    case ValueKind::Int:
      if (j.is_number_integer()) {
        // Unsigned numbers above INT64_MAX are clamped first. Converted directly,
        // 18446744073709551615 would become -1 and could pass the range check; clamped, it is out
        // of range for any field whose maxInt is lower. A number written as 3.0 is a float in JSON
        // and is refused as an integer.
        const int64_t n =
            j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : j.get<int64_t>();
        if (n < type.minInt || n > type.maxInt)
          AddError(path, Cat("integer ", n, " out of range [", type.minInt, ", ", type.maxInt, "]"));
        else
          type.setInt(value, n);
      } else {
        wrong("an integer");
      }
      return;
    case ValueKind::Float:
      if (j.is_number())
        type.setFloat(value, j.get<double>());
      else
        wrong("a number");
      return;
    case ValueKind::Text:
      if (j.is_string())
        *static_cast<std::string*>(value) = j.get<std::string>();
      else
        wrong("a text");
      return;
    case ValueKind::Vector2:
      if (ReadFloats(j, 2, f))
        *static_cast<Vector2*>(value) = Vector2(f[0], f[1]);
      else
        wrong("[x, y]");
      return;
    case ValueKind::Vector3:
      if (ReadFloats(j, 3, f))
        *static_cast<Vector3*>(value) = Vector3(f[0], f[1], f[2]);
      else
        wrong("[x, y, z]");
      return;
    case ValueKind::Quaternion:
      // An array of three numbers is taken as Euler angles and one of four as a quaternion, which
      // is normalized because written values rarely have exact unit length: [0, 0, 0, 2] becomes
      // (0, 0, 0, 1).
      if (ReadFloats(j, 3, f))
        *static_cast<Quaternion*>(value) = Quaternion::Euler(f[0], f[1], f[2]);
      else if (ReadFloats(j, 4, f))
        *static_cast<Quaternion*>(value) = Quaternion(f[0], f[1], f[2], f[3]).Normalized();
      else
        wrong("Euler angles [x, y, z] or a quaternion [x, y, z, w]");
      return;
    case ValueKind::Color:
      if (j.is_string()) {
        // Text that does not parse as a colour gets its own message, as its JSON kind is right and
        // only the content is wrong.
        if (auto c = Color::ParseHtml(j.get<std::string>()))
          *static_cast<Color*>(value) = *c;
        else
          AddError(path, "'" + j.get<std::string>() + "' is not a colour");
      } else if (j.is_array() && (j.size() == 3 || j.size() == 4) && ReadFloats(j, j.size(), f)) {
        *static_cast<Color*>(value) = Color(f[0], f[1], f[2], j.size() == 4 ? f[3] : 1.0f);
      } else {
        wrong("a colour (\"#RRGGBB\" or [r, g, b, a])");
      }
      return;
    case ValueKind::Curve: {
      if (!j.is_array()) return wrong("an array of keys [time, value, inTangent, outTangent]");
      std::vector<KeyedCurve::Key> keys;
      for (size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        // Limiting the size to 2 or 4 keeps ReadFloats inside f. f is shared by all keys, so a
        // short key must not read its tangents from there: after [0, 0, 5, 5], the key [1, 2]
        // would inherit 5 and 5 instead of 0 and 0. A bad key is reported and dropped while the
        // others are kept.
        if (k.is_array() && (k.size() == 2 || k.size() == 4) && ReadFloats(k, k.size(), f))
          keys.push_back({f[0], f[1], k.size() == 4 ? f[2] : 0.0f, k.size() == 4 ? f[3] : 0.0f});
        else
          AddError(path + "/" + std::to_string(i),
                   "a key is [time, value] or [time, value, inTangent, outTangent]");
      }
      *static_cast<KeyedCurve*>(value) = KeyedCurve(std::move(keys));
      return;
    }
    case ValueKind::Template: {
      std::string name;
      // contains has to come before the brackets, because the const operator[] of nlohmann::json
      // must not be used with an absent key. Plain text is accepted as a short form, and null
      // gives an empty reference.
      if (j.is_object() && j.contains("template") && j["template"].is_string())
        name = j["template"].get<std::string>();
      else if (j.is_string())
        name = j.get<std::string>();
      else if (!j.is_null())
        return wrong("{\"template\": \"group/name\"}");
      // Checks only that the file exists and does not load it, so templates may refer to each
      // other in a circle without recursion here. The name is stored even when the check fails.
      if (!name.empty() && !world_.Content().TemplateExists(name))
        AddError(path, "template '" + name + "' does not exist");
      *static_cast<TemplateRef*>(value) = TemplateRef(name);
      return;
    }
    case ValueKind::Asset: {
      // The key follows the field's asset kind, so a sound field given {"mesh": "box"} is refused.
      // Text and null work as they do for templates.
      const char* key = AssetKey(type.assetKind);
      std::string assetPath;
      if (j.is_object() && j.contains(key) && j[key].is_string())
        assetPath = j[key].get<std::string>();
      else if (j.is_string())
        assetPath = j.get<std::string>();
      else if (!j.is_null())
        return wrong(Cat("{\"", key, "\": \"path\"}"));
      if (!assetPath.empty() && !world_.Content().AssetExists(type.assetKind, assetPath))
        AddError(path, Cat(key, " '", assetPath, "' does not exist"));
      static_cast<AssetRef<AssetKind::Sound>*>(value)->path = assetPath;
      return;
    }
    case ValueKind::ComponentRef:
    case ValueKind::ObjectRef: {
      // Null queues nothing, so the field keeps the value it has.
      if (j.is_null()) return;
      if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
        return wrong("a reference {\"path\": \"Child/Name\"}");
      // The target may be a later child or another root, so only the path is noted now. The
      // optional component name narrows the search when the target has several components that
      // fit.
      PendingReference pending{&type, value, j["path"].get<std::string>(), "", path};
      if (auto c = j.find("component"); c != j.end()) {
        if (c->is_string())
          pending.componentType = c->get<std::string>();
        else
          AddError(path + "/component", "must be a text");
      }
      pending_.push_back(std::move(pending));
      return;
    }
    case ValueKind::List: {
      if (!j.is_array()) return wrong("an array");
      // The list gets its full size before any element is read. Growing it step by step could move
      // the elements and leave addresses already stored in pending_ dangling.
      type.resize(value, j.size());
      for (size_t i = 0; i < j.size(); ++i)
        ReadValue(*type.element, type.at(value, i), j[i], path + "/" + std::to_string(i));
      return;
    }
    case ValueKind::Record: {
      if (!j.is_object()) return wrong("an object");
      const auto& fields = type.recordFields();
      // Walks the keys of the JSON, not the fields, so misspelled names are reported and absent
      // fields keep their values.
      for (auto it = j.begin(); it != j.end(); ++it) {
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const FieldInfo& fi) { return fi.name == it.key(); });
        if (field == fields.end()) {
          AddError(path + "/" + it.key(), "unknown field");
          continue;
        }
        ReadValue(*field->type, field->Address(value), it.value(), path + "/" + it.key());
      }
      return;
    }
  }
}

// Call once the trees in roots are complete. Without levelPaths and with a single root, a path
// starts below that root and leaves out its name; otherwise its first part selects a root by name.
// References that fail are reported and their fields stay unchanged.
void ContentReader::ResolveReferences(const std::vector<SceneObject*>& roots, bool levelPaths) {
  for (const PendingReference& ref : pending_) {
    SceneObject* target = nullptr;
    if (!levelPaths && roots.size() == 1) {
      Transform* found = roots.front()->Transform().Find(ref.objectPath);
      target = found ? &found->Object() : nullptr;
    } else {
      // "Tank/Turret/Gun" splits at 4 into the root "Tank" and the rest "Turret/Gun"; "Tank" alone
      // has no slash, so substr takes all of it and the root itself is the target. Roots may share
      // a name: they are tried in order until one contains the rest.
      const size_t slash = ref.objectPath.find('/');
      const std::string first = ref.objectPath.substr(0, slash);
      for (SceneObject* root : roots)
        if (root->Name() == first) {
          Transform* found = slash == std::string::npos
                                 ? &root->Transform()
                                 : root->Transform().Find(ref.objectPath.substr(slash + 1));
          if (found) {
            target = &found->Object();
            break;
          }
        }
    }
    if (!target) {
      AddError(ref.jsonPath, "reference '" + ref.objectPath + "' points at no object in this file");
      continue;
    }
    // An object field needs no component, so it is done as soon as the object is found.
    if (ref.type->kind == ValueKind::ObjectRef) {
      ref.type->setObject(ref.value, target);
      continue;
    }
    // Starts from the type the field declares. A component name in the content may only narrow it:
    // the named type must be that type or derive from it, or the field would receive a pointer of
    // a wrong type.
    const TypeRecord* wanted = &ref.type->refTarget();
    if (!ref.componentType.empty()) {
      const TypeRecord* named = TypeRegistry::Find(ref.componentType);
      if (!named || !named->IsA(*wanted)) {
        AddError(ref.jsonPath, "'" + ref.componentType + "' is not a " + wanted->Name());
        continue;
      }
      wanted = named;
    }
    Component* component = target->Get(*wanted);
    if (!component) {
      AddError(ref.jsonPath, "object '" + ref.objectPath + "' has no " + wanted->Name());
      continue;
    }
    ref.type->setComponent(ref.value, component);
  }
  // The entries hold raw addresses, so they are dropped once used; a second call would otherwise
  // write through them and repeat the errors.
  pending_.clear();
}

}  // namespace platform
