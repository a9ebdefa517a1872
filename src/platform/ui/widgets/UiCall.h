#pragma once
// A call a widget makes when the user acts: a described method (or a named handler) of a component
// on an object, with an optional constant argument. Content:
//   {"Object": "MainMenu", "Component": "MainMenuManager", "Method": "OpenPanelByName", "Argument":
//   "FindGame"}
// or {"Target": {"path": "Row"}, ...} inside a template. No object: the widget's own. No component:
// the first component of the object that has the method. Methods with one parameter get Argument,
// or the widget's value (an input field's text) when Argument is empty.
#include <string>
#include <string_view>

#include "platform/scene/Ref.h"
#include "platform/scene/ValueType.h"

namespace platform {

class SceneObject;

struct UiCall {
  Ref<SceneObject> Target;
  std::string TargetName;     // "Object"
  std::string ComponentType;  // "Component"
  std::string MethodName;     // "Method"
  std::string Argument;
  static void Describe(RecordInfo<UiCall>& r);

  // False (with the reason logged) when the target, component or method is missing or the
  // argument does not parse.
  bool Invoke(SceneObject& self, const std::string* value = nullptr) const;
};

}  // namespace platform
