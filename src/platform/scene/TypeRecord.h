#pragma once
// The registry entry of one component type: its name, base, factory, described fields, named
// handlers, timer handlers and console-callable methods. Built once from the type's Describe and
// immutable afterwards; facilities (the network layer) attach their own extension records.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/ValueType.h"

namespace platform {

class Component;

// Bits of the per-frame hooks a type overrides, so the World only calls what does something.
enum HookBits : uint32_t {
  kHookFirstRun = 1u << 0,
  kHookFrame = 1u << 1,
  kHookPhysicsStep = 1u << 2,
  kHookLateFrame = 1u << 3,
  kHookPose = 1u << 4,
  kHookGui = 1u << 5,
};

struct HandlerInfo {
  std::string name;
  const std::type_info* argument = nullptr;  // null for a handler without argument
  void (*invoke)(Component&, const void* argument, const void* function) = nullptr;
  const void* function = nullptr;  // the member function pointer, in static storage
};

struct MethodInfo {
  std::string name;
  std::vector<const ValueType*> parameters;
  const ValueType* result = nullptr;  // null for void
  // Arguments arrive as texts; false with `error` set when one does not parse.
  std::function<bool(Component&, std::span<const std::string> arguments, std::string& result,
                     std::string& error)>
      invoke;
};

// Lets handler lookups by string_view avoid building a std::string per call.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class TypeRecord {
 public:
  using Factory = std::unique_ptr<Component> (*)();

  TypeRecord(std::string name, const TypeRecord* base, Factory factory, uint32_t hooks);

  const std::string& Name() const { return name_; }
  const TypeRecord* Base() const { return base_; }
  bool IsA(const TypeRecord& other) const;
  bool IsAbstract() const { return factory_ == nullptr; }
  std::unique_ptr<Component> Create() const;
  uint32_t Hooks() const { return hooks_; }
  bool CreatedEarly() const { return createdEarly_; }

  // Inherited entries come first; a redeclared name replaces the inherited one.
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;
  const HandlerInfo* FindHandler(std::string_view name) const;
  const HandlerInfo* FindTimer(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const std::vector<MethodInfo>& Methods() const { return methods_; }

  // Facility data attached to this class level only (not inherited).
  template <class E>
  E& Extension() {
    auto& slot = extensions_[std::type_index(typeid(E))];
    if (!slot) slot = std::make_shared<E>();
    return *static_cast<E*>(slot.get());
  }
  template <class E>
  const E* FindExtension() const {
    auto it = extensions_.find(std::type_index(typeid(E)));
    return it == extensions_.end() ? nullptr : static_cast<const E*>(it->second.get());
  }

  void AddField(FieldInfo field);
  void AddHandler(HandlerInfo handler);
  void AddTimer(HandlerInfo timer);
  void AddMethod(MethodInfo method);
  void SetCreatedEarly() { createdEarly_ = true; }

 private:
  std::string name_;
  const TypeRecord* base_;
  Factory factory_;
  uint32_t hooks_;
  bool createdEarly_ = false;
  std::vector<FieldInfo> fields_;
  std::unordered_map<std::string, HandlerInfo, TextHash, std::equal_to<>> handlers_;
  std::unordered_map<std::string, HandlerInfo, TextHash, std::equal_to<>> timers_;
  std::vector<MethodInfo> methods_;
  std::map<std::type_index, std::shared_ptr<void>> extensions_;
};

// Every registered component type by name (content files name types this way).
class TypeRegistry {
 public:
  static const TypeRecord* Find(std::string_view name);
  static std::vector<const TypeRecord*> All();
  static TypeRecord& Add(std::unique_ptr<TypeRecord> record);
};

}  // namespace platform
