/*
 * Turns a component class into a type record, partly at compile time and partly at start-up. The
 * macro defines StaticType around a static local, and a namespace-scope constant calls it so that
 * the type registers even if no other code asks for it. RegisterType calls the base's StaticType
 * while building the record, so bases register before their subclasses whatever order the .cpp
 * files initialise in.
 */
#pragma once
// Included by component .cpp files: QUELLAN_REGISTER(HitMark) builds the type's record from its
// Describe and adds it to the registry at start-up.
#include <memory>
#include <type_traits>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRecord.h"

namespace platform::detail {

// The type of &T::OnFrame names the class that declares the hook, so it differs from the Component
// form once T or a base between them overrides it. A type overriding only OnFrame and OnGui gets
// kHookFrame | kHookGui. Overrides must be accessible here and not overloaded.
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFirstRun), void (Component::*)()>) mask |= kHookFirstRun;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) mask |= kHookFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) mask |= kHookPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>) mask |= kHookLateFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnPose), void (Component::*)()>) mask |= kHookPose;
  if constexpr (!std::is_same_v<decltype(&T::OnGui), void (Component::*)()>) mask |= kHookGui;
  return mask;
}

// Extracts the parameter type from Describe's signature. The primary template has no body, so any
// other signature fails to compile.
template <class F>
struct DescribeArgument;
template <class Info>
struct DescribeArgument<void (*)(Info&)> {
  using Type = Info;
};

template <class T>
const TypeRecord& RegisterType(const char* name) {
  static_assert(std::is_base_of_v<Component, T>);
  static_assert(std::is_same_v<decltype(T::StaticType()), const TypeRecord&>, "QUELLAN_COMPONENT missing");
  using Info = typename DescribeArgument<decltype(&T::Describe)>::Type;
  TypeRecord::Factory factory = nullptr;
  // An abstract type keeps a null factory, since make_unique could not instantiate it.
  if constexpr (!std::is_abstract_v<T>)
    factory = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  TypeRecord& record =
      TypeRegistry::Add(std::make_unique<TypeRecord>(name, &T::Base::StaticType(), factory, HookMaskOf<T>()));
  // A type without its own Describe inherits its base's description unchanged.
  if constexpr (std::is_same_v<typename Info::Owner, T>) {
    Info info(record);
    T::Describe(info);
  }
  return record;
}

}  // namespace platform::detail

// Type is also pasted into an identifier, so it must be a plain name, used inside the class's own
// namespace.
#define QUELLAN_REGISTER(Type)                                                                   \
  const ::platform::TypeRecord& Type::StaticType() {                                             \
    static const ::platform::TypeRecord& record = ::platform::detail::RegisterType<Type>(#Type); \
    return record;                                                                               \
  }                                                                                              \
  namespace {                                                                                    \
  [[maybe_unused]] const bool kQuellanRegistered##Type = (Type::StaticType(), true);             \
  }
