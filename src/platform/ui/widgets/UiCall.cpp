/*
 * Resolves an object, then an optional component type, then a method or handler by name, and
 * invokes it with text. The lookup is repeated at each call, so a target may appear or be replaced
 * between two calls. The first component that answers the name ends the search, and each failing
 * path logs before it returns false.
 */
#include "platform/ui/widgets/UiCall.h"

#include <vector>

#include "platform/core/Text.h"
#include "platform/core/World.h"

namespace platform {

void UiCall::Describe(RecordInfo<UiCall>& r) {
  r.Field("Target", &UiCall::Target);
  r.Field("Object", &UiCall::TargetName);
  r.Field("Component", &UiCall::ComponentType);
  r.Field("Method", &UiCall::MethodName);
  r.Field("Argument", &UiCall::Argument);
}

bool UiCall::Invoke(SceneObject& self, const std::string* value) const {
  SceneObject* object = Target.Get();
  // The name is looked up only when the reference gives no object.
  if (!object && !TargetName.empty()) object = self.OwnerWorld().FindByName(TargetName, true);
  if (!object && TargetName.empty() && !Target.Get()) object = &self;
  if (!object) {
    Log::Error(Cat("UI call on '", self.Name(), "': object '", TargetName, "' not found"));
    return false;
  }
  // Stays null when no type is named, which lets components of any type match.
  const TypeRecord* wanted = nullptr;
  if (!ComponentType.empty()) {
    wanted = TypeRegistry::Find(ComponentType);
    if (!wanted) {
      Log::Error(Cat("UI call on '", self.Name(), "': unknown component type '", ComponentType, "'"));
      return false;
    }
  }
  // A constant Argument wins over the widget's value: "3" is passed even if the value is "0.5".
  // With neither, the text is empty.
  const std::string argument = !Argument.empty() || !value ? Argument : *value;
  for (const auto& owned : object->Components()) {
    Component& component = *owned;
    if (wanted && !component.Type().IsA(*wanted)) continue;
    if (const MethodInfo* method = component.Type().FindMethod(MethodName)) {
      std::vector<std::string> arguments;
      if (method->parameters.size() == 1) arguments.push_back(argument);
      std::string result, error;
      if (!method->invoke(component, arguments, result, error)) {
        Log::Error(
            Cat("UI call ", component.Type().Name(), ".", MethodName, " on '", object->Name(), "': ", error));
        // A method that was found but failed ends the call; later components are not tried.
        return false;
      }
      return true;
    }
    // Named handlers serve too, without an argument or with a text one.
    if (const HandlerInfo* handler = component.Type().FindHandler(MethodName)) {
      if (!handler->argument) {
        handler->invoke(component, nullptr, handler->function);
        return true;
      }
      // The argument is handed over by address, so the type must match exactly. A handler taking
      // something else is passed over and the search continues.
      if (*handler->argument == typeid(std::string)) {
        handler->invoke(component, &argument, handler->function);
        return true;
      }
    }
  }
  Log::Error(Cat("UI call on '", self.Name(), "': no method '", MethodName, "'",
                 ComponentType.empty() ? "" : " on " + ComponentType, " of '", object->Name(), "'"));
  return false;
}

}  // namespace platform
