#pragma once
// Kind-erased descriptions of the value types a described field may have. One static ValueType per
// C++ type drives content loading, template cloning, the developer console and reference remapping,
// so those stay in one place (ValueOps.cpp) and headers stay light.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Color.h"
#include "platform/math/KeyedCurve.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {

class Component;
class SceneObject;
class TypeRecord;
struct ValueType;

enum class ValueKind {
  Bool,
  Int,
  Float,
  Text,
  Vector2,
  Vector3,
  Quaternion,
  Color,
  Curve,
  Template,
  Asset,
  ComponentRef,
  ObjectRef,
  List,
  Record
};

// One described field: a name and how to reach the value inside its owner (a component or a record).
struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  void* (*address)(void* owner, const void* member) = nullptr;
  const void* member = nullptr;  // the member pointer, kept alive in static storage
  void* Address(void* owner) const { return address(owner, member); }
  const void* Address(const void* owner) const { return address(const_cast<void*>(owner), member); }
};

struct ValueType {
  ValueKind kind;
  void (*assign)(void* destination, const void* source) = nullptr;
  // Int and Float
  int64_t (*getInt)(const void*) = nullptr;
  void (*setInt)(void*, int64_t) = nullptr;
  int64_t minInt = 0, maxInt = 0;
  double (*getFloat)(const void*) = nullptr;
  void (*setFloat)(void*, double) = nullptr;
  // Asset
  AssetKind assetKind = AssetKind::Sound;
  // ComponentRef (target type resolved lazily: registration order is not known) and ObjectRef
  const TypeRecord& (*refTarget)() = nullptr;
  Component* (*getComponent)(const void*) = nullptr;
  void (*setComponent)(void*, Component*) = nullptr;  // caller checks the type first
  SceneObject* (*getObject)(const void*) = nullptr;
  void (*setObject)(void*, SceneObject*) = nullptr;
  // List
  const ValueType* element = nullptr;
  size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, size_t) = nullptr;
  void* (*at)(void*, size_t) = nullptr;
  // Record
  const std::vector<FieldInfo>& (*recordFields)() = nullptr;
};

template <class M>
const ValueType& ValueTypeOf();

// Describes a plain record used as a field value (a struct inside a list, for example):
//   static void Describe(RecordInfo<LevelPreset>& r) { r.Field("SceneName", &LevelPreset::SceneName); }
template <class R>
class RecordInfo {
 public:
  explicit RecordInfo(std::vector<FieldInfo>& fields) : fields_(fields) {}
  template <class M>
  void Field(std::string_view name, M R::*member);

 private:
  std::vector<FieldInfo>& fields_;
};

namespace detail {

template <class Owner, class M>
FieldInfo MakeField(std::string_view name, M Owner::*member, void* (*toOwner)(void*)) {
  // Member pointers cannot live in a void*, so each field keeps its own static copy per member.
  struct Holder {
    M Owner::*member;
    void* (*toOwner)(void*);
  };
  auto* holder = new Holder{member, toOwner};  // lives as long as the type registry: the process
  FieldInfo field;
  field.name = std::string(name);
  field.type = &ValueTypeOf<M>();
  field.member = holder;
  field.address = [](void* owner, const void* raw) -> void* {
    auto* h = static_cast<const Holder*>(raw);
    return &(static_cast<Owner*>(h->toOwner(owner))->*(h->member));
  };
  return field;
}

template <class T>
void Assign(void* destination, const void* source) {
  *static_cast<T*>(destination) = *static_cast<const T*>(source);
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsAsset : std::false_type {};
template <AssetKind K>
struct IsAsset<AssetRef<K>> : std::true_type {};

template <class T>
concept DescribedRecord = requires(RecordInfo<T>& info) {
  T::Describe(info);
};

template <class T>
ValueType MakeValueType() {
  ValueType type{};
  type.assign = &Assign<T>;
  if constexpr (std::is_same_v<T, bool>) {
    type.kind = ValueKind::Bool;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    using I =
        typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    type.kind = ValueKind::Int;
    type.getInt = [](const void* v) { return static_cast<int64_t>(*static_cast<const T*>(v)); };
    type.setInt = [](void* v, int64_t x) { *static_cast<T*>(v) = static_cast<T>(static_cast<I>(x)); };
    type.minInt = static_cast<int64_t>(std::numeric_limits<I>::min());
    type.maxInt = std::numeric_limits<I>::max() > std::numeric_limits<int64_t>::max()
                      ? std::numeric_limits<int64_t>::max()
                      : static_cast<int64_t>(std::numeric_limits<I>::max());
  } else if constexpr (std::is_floating_point_v<T>) {
    type.kind = ValueKind::Float;
    type.getFloat = [](const void* v) { return static_cast<double>(*static_cast<const T*>(v)); };
    type.setFloat = [](void* v, double x) { *static_cast<T*>(v) = static_cast<T>(x); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    type.kind = ValueKind::Text;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    type.kind = ValueKind::Vector2;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    type.kind = ValueKind::Vector3;
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    type.kind = ValueKind::Quaternion;
  } else if constexpr (std::is_same_v<T, Color>) {
    type.kind = ValueKind::Color;
  } else if constexpr (std::is_same_v<T, KeyedCurve>) {
    type.kind = ValueKind::Curve;
  } else if constexpr (std::is_same_v<T, TemplateRef>) {
    type.kind = ValueKind::Template;
  } else if constexpr (IsAsset<T>::value) {
    type.kind = ValueKind::Asset;
    type.assetKind = T::kKind;
  } else if constexpr (IsRef<T>::value && std::is_same_v<T, Ref<SceneObject>>) {
    type.kind = ValueKind::ObjectRef;
    type.getObject = [](const void* v) { return static_cast<const T*>(v)->Get(); };
    type.setObject = [](void* v, SceneObject* o) { *static_cast<T*>(v) = o; };
  } else if constexpr (IsRef<T>::value) {
    using Target = std::remove_pointer_t<decltype(std::declval<T>().Get())>;
    type.kind = ValueKind::ComponentRef;
    type.refTarget = []() -> const TypeRecord& { return Target::StaticType(); };
    type.getComponent = [](const void* v) -> Component* { return static_cast<const T*>(v)->Get(); };
    type.setComponent = [](void* v, Component* c) { *static_cast<T*>(v) = static_cast<Target*>(c); };
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    type.kind = ValueKind::List;
    type.element = &ValueTypeOf<E>();
    type.size = [](const void* v) { return static_cast<const T*>(v)->size(); };
    type.resize = [](void* v, size_t n) { static_cast<T*>(v)->resize(n); };
    type.at = [](void* v, size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
  } else if constexpr (DescribedRecord<T>) {
    type.kind = ValueKind::Record;
    type.recordFields = []() -> const std::vector<FieldInfo>& {
      // Never destroyed, like the type registry: its field holders stay reachable at exit.
      static const auto* fields = [] {
        auto* built = new std::vector<FieldInfo>();
        RecordInfo<T> info(*built);
        T::Describe(info);
        return built;
      }();
      return *fields;
    };
  } else {
    static_assert(sizeof(T) == 0, "this type cannot be a described field");
  }
  return type;
}

}  // namespace detail

template <class M>
const ValueType& ValueTypeOf() {
  static const ValueType type = detail::MakeValueType<M>();
  return type;
}

template <class R>
template <class M>
void RecordInfo<R>::Field(std::string_view name, M R::*member) {
  fields_.push_back(detail::MakeField<R, M>(name, member, [](void* owner) { return owner; }));
}

}  // namespace platform
