#pragma once
// A reference to an object template by name ("items/rifle"). The prototype is loaded on first use
// and lives outside the scene; its components double as catalogue records.
#include <string>
#include <string_view>

#include "platform/scene/Ref.h"

namespace platform {

class SceneObject;

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  bool Empty() const { return name_.empty(); }
  // The prototype root in the current World's content library; null when the template is missing.
  SceneObject* Prototype() const;
  explicit operator bool() const { return Prototype() != nullptr; }
  friend bool operator==(const TemplateRef& a, const TemplateRef& b) { return a.name_ == b.name_; }

 private:
  std::string name_;
  mutable Ref<SceneObject> cached_;
};

}  // namespace platform
