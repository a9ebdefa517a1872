#pragma once
// What a component search looks for. A component type is matched by its type record (subclasses
// included), the same pointer walk as ever; an interface (an abstract class a component derives
// from besides Component, such as a hit finder) is matched by a cast, since the type records know
// only component bases. Searches take either, so every lookup has one form: Get<I>().
#include <type_traits>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRecord.h"

namespace platform {

class ComponentMatch {
 public:
  explicit ComponentMatch(const TypeRecord& type) : type_(&type) {}

  template <class T>
  static ComponentMatch For() {
    static_assert(std::is_class_v<T>, "searches look for component types or interfaces");
    if constexpr (std::is_base_of_v<Component, T>)
      return ComponentMatch(T::StaticType());
    else
      return ComponentMatch(&Implements<T>);
  }

  // A matched component seen as T.
  template <class T>
  static T* Cast(Component* component) {
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(component);
    else
      return dynamic_cast<T*>(component);
  }

  bool Matches(const Component& component) const {
    return type_ ? component.Type().IsA(*type_) : implements_(component);
  }

 private:
  explicit ComponentMatch(bool (*implements)(const Component&)) : implements_(implements) {}

  template <class I>
  static bool Implements(const Component& component) {
    return dynamic_cast<const I*>(&component) != nullptr;
  }

  const TypeRecord* type_ = nullptr;
  bool (*implements_)(const Component&) = nullptr;
};

}  // namespace platform
