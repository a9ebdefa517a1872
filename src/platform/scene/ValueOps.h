#pragma once
// Operations on described values through their ValueType: text form (developer console, method
// arguments) and reference remapping (template cloning).
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scene/ValueType.h"

namespace platform {

// Where the references of a cloned tree must point: source object or component -> its copy.
struct RemapTable {
  std::unordered_map<const SceneObject*, SceneObject*> objects;
  std::unordered_map<const Component*, Component*> components;
};

namespace ValueOps {
std::string ToText(const ValueType& type, const void* value);
// False with `error` set when the text is not a value of that type.
bool FromText(const ValueType& type, void* value, std::string_view text, std::string& error);
// Rewrites references (also inside lists and records) that point into the source tree.
void Remap(const ValueType& type, void* value, const RemapTable& table);
bool HasReferences(const ValueType& type);
}  // namespace ValueOps

}  // namespace platform
