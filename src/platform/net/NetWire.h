/*
 * Chooses at compile time how a C++ type travels: each specialisation pairs a wire tag with a
 * Write and a Read over NetWriter and NetReader. The list form calls the element type's own
 * specialisation, so lists nest and inherit the element's checks. A Read returns false as soon as
 * the reader refuses something, and the caller must stop there. The resolver is handed down
 * through lists to component references, which use it to turn an id into a local object; plain
 * values ignore it.
 */
#pragma once
// How each argument and synchronised value type travels. int32, bytes and enums are packed
// unsigned 32-bit numbers (signed ones as their two's-complement pattern); float32; text; bool;
// vector2/3 and quaternion as floats; NetId as a packed number; Ref<SceneObject> and Ref<Component
// type> as the net id of the referenced networked object (0 for none), resolved on arrival; a
// std::vector as its packed element count followed by the elements.
// Specialise NetWire for another type to let it travel.
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetWriter.h"
#include "platform/scene/Ref.h"

namespace platform {
class Component;
class SceneObject;
class TypeRecord;
}  // namespace platform

namespace platform::net {

// The tag names the encoding, not the C++ type: an int32 and a byte enum both count as
// PackedUInt32. Written-out numbers keep existing tags unchanged when one is added in between.
enum class WireType : uint8_t {
  PackedUInt32 = 1,
  Float32 = 2,
  Text = 3,
  Bool = 4,
  Vector2 = 5,
  Vector3 = 6,
  Quaternion = 7,
  NetId = 8,
  ObjectRef = 9,
  List = 10,
};

// Finds this peer's object for a net id that arrived in a message.
class NetResolver {
 public:
  virtual ~NetResolver() = default;
  // May return null for an id this peer has no object for; the reference then ends up empty.
  virtual SceneObject* ObjectFor(NetId id) const = 0;
};

namespace detail {
NetId NetIdOfObject(const SceneObject* object);
NetId NetIdOfComponent(const Component* component);
Component* ComponentOn(SceneObject* object, const TypeRecord& type);

template <class T>
struct UnderlyingOf {
  using Type = T;
};
// Kept apart from the primary template because std::underlying_type_t is valid for enums only;
// integers pass through the primary one unchanged.
template <class T>
requires std::is_enum_v<T>
struct UnderlyingOf<T> {
  using Type = std::underlying_type_t<T>;
};

// bool is integral too but has its own one-byte encoding, so it is excluded. The size test keeps
// 64-bit integers and enums out, and they then hit the static_assert in NetWire.
template <class T>
concept PackedInteger = (std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool> &&
                        sizeof(T) <= 4;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {};
}  // namespace detail

template <class T>
struct NetWire {
  // The condition depends on T, so it fails only when an unsupported type is actually used, not
  // when the header is parsed.
  static_assert(sizeof(T) == 0, "this type cannot travel in a network message; specialise NetWire");
};

template <class T>
requires detail::PackedInteger<T>
struct NetWire<T> {
  static constexpr WireType kWire = WireType::PackedUInt32;
  using Raw = typename detail::UnderlyingOf<T>::Type;
  static void Write(NetWriter& writer, const T& value) {
    // Signed values widen to int32 first so the sign is extended: an int8 of -1 becomes
    // 0xFFFFFFFF, which Read turns back into -1.
    if constexpr (std::is_signed_v<Raw>)
      writer.WritePackedUInt32(static_cast<uint32_t>(static_cast<int32_t>(static_cast<Raw>(value))));
    else
      writer.WritePackedUInt32(static_cast<uint32_t>(static_cast<Raw>(value)));
  }
  static bool Read(NetReader& reader, T& value, const NetResolver*) {
    uint32_t raw = 0;
    if (!reader.ReadPackedUInt32(raw)) return false;
    if constexpr (std::is_signed_v<Raw>) {
      const int32_t number = static_cast<int32_t>(raw);
      // Narrow types are checked before the cast, since the cast would wrap: 200 sent for an int8
      // exceeds 127 and fails the reader rather than becoming -56. `value` stays untouched on
      // failure. An enum is held to its underlying type's range only, so a number without an
      // enumerator passes.
      if (number < std::numeric_limits<Raw>::min() || number > std::numeric_limits<Raw>::max())
        return reader.Fail("number out of range");
      value = static_cast<T>(static_cast<Raw>(number));
    } else {
      if (raw > std::numeric_limits<Raw>::max()) return reader.Fail("number out of range");
      value = static_cast<T>(static_cast<Raw>(raw));
    }
    return true;
  }
};

template <>
struct NetWire<bool> {
  static constexpr WireType kWire = WireType::Bool;
  static void Write(NetWriter& writer, bool value) { writer.WriteBool(value); }
  static bool Read(NetReader& reader, bool& value, const NetResolver*) { return reader.ReadBool(value); }
};

template <>
struct NetWire<float> {
  static constexpr WireType kWire = WireType::Float32;
  static void Write(NetWriter& writer, float value) { writer.WriteFloat(value); }
  static bool Read(NetReader& reader, float& value, const NetResolver*) { return reader.ReadFloat(value); }
};

template <>
struct NetWire<std::string> {
  static constexpr WireType kWire = WireType::Text;
  static void Write(NetWriter& writer, const std::string& value) { writer.WriteText(value); }
  static bool Read(NetReader& reader, std::string& value, const NetResolver*) {
    return reader.ReadText(value);
  }
};

template <>
struct NetWire<Vector2> {
  static constexpr WireType kWire = WireType::Vector2;
  static void Write(NetWriter& writer, const Vector2& value) { writer.WriteVector2(value); }
  static bool Read(NetReader& reader, Vector2& value, const NetResolver*) {
    return reader.ReadVector2(value);
  }
};

template <>
struct NetWire<Vector3> {
  static constexpr WireType kWire = WireType::Vector3;
  static void Write(NetWriter& writer, const Vector3& value) { writer.WriteVector3(value); }
  static bool Read(NetReader& reader, Vector3& value, const NetResolver*) {
    return reader.ReadVector3(value);
  }
};

template <>
struct NetWire<Quaternion> {
  static constexpr WireType kWire = WireType::Quaternion;
  static void Write(NetWriter& writer, const Quaternion& value) { writer.WriteQuaternion(value); }
  static bool Read(NetReader& reader, Quaternion& value, const NetResolver*) {
    return reader.ReadQuaternion(value);
  }
};

template <>
struct NetWire<NetId> {
  static constexpr WireType kWire = WireType::NetId;
  static void Write(NetWriter& writer, NetId value) { writer.WriteNetId(value); }
  static bool Read(NetReader& reader, NetId& value, const NetResolver*) { return reader.ReadNetId(value); }
};

template <>
struct NetWire<Ref<SceneObject>> {
  static constexpr WireType kWire = WireType::ObjectRef;
  static void Write(NetWriter& writer, const Ref<SceneObject>& value);
  static bool Read(NetReader& reader, Ref<SceneObject>& value, const NetResolver* resolver);
  static void Resolve(Ref<SceneObject>& value, NetId id, const NetResolver& resolver);
};

// A component reference travels as its object's net id and resolves to that object's component
// of the referenced type.
template <class C>
struct NetWire<Ref<C>> {
  static constexpr WireType kWire = WireType::ObjectRef;
  static void Write(NetWriter& writer, const Ref<C>& value) { writer.WriteNetId(IdOf(value)); }
  // The id is consumed even without a resolver, which keeps the reader in step for what follows;
  // the reference is then left empty.
  static bool Read(NetReader& reader, Ref<C>& value, const NetResolver* resolver) {
    NetId id;
    if (!reader.ReadNetId(id)) return false;
    if (resolver)
      Resolve(value, id, *resolver);
    else
      value = nullptr;
    return true;
  }
  static NetId IdOf(const Ref<C>& value) { return detail::NetIdOfComponent(value.Get()); }
  static void Resolve(Ref<C>& value, NetId id, const NetResolver& resolver) {
    // An id of 0 skips the lookup. An id the resolver does not know gives an empty reference and
    // no read failure, so the rest of the message still decodes.
    SceneObject* object = id.IsNone() ? nullptr : resolver.ObjectFor(id);
    value = object ? static_cast<C*>(detail::ComponentOn(object, C::StaticType())) : nullptr;
  }
};

// Every element takes at least one byte, so a count beyond the bytes left is refused before anything
// is reserved; a declared bound (`ReadAtMost`) is checked first.
template <class E>
struct NetWire<std::vector<E>> {
  static constexpr WireType kWire = WireType::List;
  static void Write(NetWriter& writer, const std::vector<E>& value) {
    writer.WritePackedUInt32(static_cast<uint32_t>(value.size()));
    for (const E& element : value) NetWire<E>::Write(writer, element);
  }
  // With the largest uint32 as its bound, only the bytes-left check can refuse the count.
  static bool Read(NetReader& reader, std::vector<E>& value, const NetResolver* resolver) {
    return ReadAtMost(reader, value, resolver, std::numeric_limits<uint32_t>::max(), "list too long");
  }
  static bool ReadAtMost(NetReader& reader, std::vector<E>& value, const NetResolver* resolver,
                         uint32_t maxElements, const char* overLimit) {
    uint32_t count = 0;
    if (!reader.ReadPackedUInt32(count)) return false;
    // With a bound of 10 and 3 bytes left, a count of 11 fails with `overLimit`, 5 fails as
    // truncated, and 3 goes on to the elements.
    if (count > maxElements) return reader.Fail(overLimit);
    if (count > reader.Remaining()) return reader.Fail("truncated");
    value.clear();
    value.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      E element{};
      // A failing element leaves the ones before it in `value`, so the list is to be used only
      // after a true result.
      if (!NetWire<E>::Read(reader, element, resolver)) return false;
      value.push_back(std::move(element));
    }
    return true;
  }
};

}  // namespace platform::net
