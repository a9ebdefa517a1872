/*
 * Turns described values into text and back, and redirects the references inside them. Each
 * operation switches on the kind in the ValueType, then reaches the untyped value by a direct cast
 * or through the type's accessor functions. Lists and records are handled by recursing into their
 * elements and fields, except when reading text, which rejects them. The caller must pass a value
 * that really has the described type, since nothing here can check it.
 */
#include "platform/scene/ValueOps.h"

#include <vector>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRecord.h"

namespace platform::ValueOps {
namespace {

template <class T>
const T& As(const void* value) {
  // Unchecked cast: T has to be the C++ type that belongs to the kind just matched in the switch.
  return *static_cast<const T*>(value);
}
template <class T>
T& As(void* value) {
  return *static_cast<T*>(value);
}

// "1, 2, 3", "(1,2,3)" or "1 2 3" into floats.
std::optional<std::vector<float>> ParseNumbers(std::string_view text) {
  std::vector<float> numbers;
  std::string token;
  auto flush = [&]() -> bool {
    // Neighbouring separators produce empty tokens, which are skipped, so "(1, 2)" gives two
    // numbers. Empty text gives an empty list rather than a failure, which is why callers check
    // the count.
    if (token.empty()) return true;
    auto number = ParseFloat(token);
    token.clear();
    if (!number) return false;
    numbers.push_back(*number);
    return true;
  };
  for (char c : text) {
    if (c == '(' || c == ')' || c == ',' || c == ' ' || c == '\t') {
      if (!flush()) return std::nullopt;
    } else {
      token.push_back(c);
    }
  }
  // The last number may end with the text instead of a separator: in "1 2 3" the 3 is still
  // waiting in the token here.
  if (!flush()) return std::nullopt;
  return numbers;
}

std::string Join(std::initializer_list<float> numbers) {
  std::string text = "(";
  bool first = true;
  for (float n : numbers) {
    if (!first) text += ", ";
    text += FormatFloat(n);
    first = false;
  }
  return text + ")";
}

}  // namespace

std::string ToText(const ValueType& type, const void* value) {
  switch (type.kind) {
    case ValueKind::Bool:
      return FormatBool(As<bool>(value));
    case ValueKind::Int:
      // Enums are of this kind too and print as their underlying number.
      return std::to_string(type.getInt(value));
    case ValueKind::Float:
      return FormatDouble(type.getFloat(value));
    case ValueKind::Text:
      return As<std::string>(value);
    case ValueKind::Vector2: {
      const auto& v = As<Vector2>(value);
      return Join({v.x, v.y});
    }
    case ValueKind::Vector3: {
      const auto& v = As<Vector3>(value);
      return Join({v.x, v.y, v.z});
    }
    case ValueKind::Quaternion: {
      const auto& q = As<Quaternion>(value);
      return Join({q.x, q.y, q.z, q.w});
    }
    case ValueKind::Color: {
      const auto& c = As<Color>(value);
      return "RGBA" + Join({c.r, c.g, c.b, c.a});
    }
    case ValueKind::Curve:
      // Only a summary with the key count; FromText does not accept curves.
      return Cat("curve(", As<KeyedCurve>(value).Keys().size(), " keys)");
    case ValueKind::Template:
      return As<TemplateRef>(value).Name();
    case ValueKind::Asset:
      return static_cast<const AssetRef<AssetKind::Sound>*>(value)->path;
    case ValueKind::ComponentRef: {
      Component* c = type.getComponent(value);
      return c ? Cat(c->Object().Name(), " (", c->Type().Name(), ")") : "null";
    }
    case ValueKind::ObjectRef: {
      SceneObject* o = type.getObject(value);
      return o ? o->Name() : "null";
    }
    case ValueKind::List: {
      std::string text = "[";
      const size_t count = type.size(value);
      for (size_t i = 0; i < count; ++i) {
        if (i) text += ", ";
        // The accessor takes a mutable pointer because Remap also uses it; here the element is
        // only read.
        text += ToText(*type.element, type.at(const_cast<void*>(value), i));
      }
      return text + "]";
    }
    case ValueKind::Record: {
      std::string text = "{";
      bool first = true;
      for (const FieldInfo& field : type.recordFields()) {
        if (!first) text += ", ";
        first = false;
        text += field.name + ": " + ToText(*field.type, field.Address(value));
      }
      return text + "}";
    }
  }
  // Every listed kind has returned by now, so this is reached only with a value outside the enum.
  return "";
}

bool FromText(const ValueType& type, void* value, std::string_view text, std::string& error) {
  // Sets the message and returns false, so a case can reject in one statement. Each case parses
  // completely before it stores, so a rejected text leaves the old value untouched.
  auto fail = [&](std::string_view expected) {
    error = Cat("'", text, "' is not ", expected);
    return false;
  };
  switch (type.kind) {
    case ValueKind::Bool: {
      auto parsed = ParseBool(text);
      if (!parsed) return fail("a bool");
      As<bool>(value) = *parsed;
      return true;
    }
    case ValueKind::Int: {
      auto parsed = ParseInt(text);
      // The setter narrows with a plain cast, so the range has to be tested first: for an int8_t
      // field, 200 is above maxInt 127 and is refused instead of wrapping to -56. For an enum this
      // checks the underlying type's range, not whether an enumerator has that number.
      if (!parsed || *parsed < type.minInt || *parsed > type.maxInt) return fail("an integer in range");
      type.setInt(value, *parsed);
      return true;
    }
    case ValueKind::Float: {
      auto parsed = ParseFloat(text);
      if (!parsed) return fail("a number");
      type.setFloat(value, *parsed);
      return true;
    }
    case ValueKind::Text:
      As<std::string>(value) = std::string(text);
      return true;
    case ValueKind::Vector2: {
      auto n = ParseNumbers(text);
      if (!n || n->size() != 2) return fail("a vector of 2 numbers");
      As<Vector2>(value) = Vector2((*n)[0], (*n)[1]);
      return true;
    }
    case ValueKind::Vector3: {
      auto n = ParseNumbers(text);
      if (!n || n->size() != 3) return fail("a vector of 3 numbers");
      As<Vector3>(value) = Vector3((*n)[0], (*n)[1], (*n)[2]);
      return true;
    }
    case ValueKind::Quaternion: {
      auto n = ParseNumbers(text);
      // The count picks the meaning: three numbers are Euler angles, four are x, y, z, w in the
      // order ToText writes them.
      if (n && n->size() == 3) {
        As<Quaternion>(value) = Quaternion::Euler((*n)[0], (*n)[1], (*n)[2]);
        return true;
      }
      if (!n || n->size() != 4) return fail("Euler angles (3 numbers) or a quaternion (4 numbers)");
      // Typed components need not have unit length, so they are scaled to a rotation: "0 0 0 2"
      // becomes (0, 0, 0, 1).
      As<Quaternion>(value) = Quaternion((*n)[0], (*n)[1], (*n)[2], (*n)[3]).Normalized();
      return true;
    }
    case ValueKind::Color: {
      if (auto html = Color::ParseHtml(text)) {
        As<Color>(value) = *html;
        return true;
      }
      std::string_view numbers = text;
      // Drops the prefix ToText writes, so "RGBA(1, 0, 0, 1)" reads back. Left in place, the
      // letters would form a token that is not a number.
      if (numbers.starts_with("RGBA")) numbers.remove_prefix(4);
      auto n = ParseNumbers(numbers);
      if (!n || (n->size() != 3 && n->size() != 4)) return fail("a colour");
      // With three numbers the colour is opaque: alpha becomes 1.
      As<Color>(value) = Color((*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f);
      return true;
    }
    case ValueKind::Template:
      As<TemplateRef>(value) = TemplateRef(std::string(text));
      return true;
    case ValueKind::Asset:
      static_cast<AssetRef<AssetKind::Sound>*>(value)->path = std::string(text);
      return true;
    case ValueKind::ObjectRef:
    case ValueKind::ComponentRef: {
      // "null" is what ToText prints for an empty reference. It is tested before the name lookup,
      // so an object with that name cannot be chosen through text.
      if (text == "null" || text.empty()) {
        if (type.kind == ValueKind::ObjectRef)
          type.setObject(value, nullptr);
        else
          type.setComponent(value, nullptr);
        return true;
      }
      // Names can only be resolved in a current world; without one, any other text fails like an
      // unknown name.
      World* world = World::CurrentOrNull();
      SceneObject* object = world ? world->FindByName(text, true) : nullptr;
      if (!object) return fail("the name of a scene object");
      if (type.kind == ValueKind::ObjectRef) {
        type.setObject(value, object);
        return true;
      }
      // The text names the object, and the component is looked up on it by the field's target
      // type. The setter casts statically without a check, so it relies on this lookup to supply a
      // matching component.
      Component* c = object->Get(type.refTarget());
      if (!c) return fail(Cat("an object with a ", type.refTarget().Name()));
      type.setComponent(value, c);
      return true;
    }
    case ValueKind::Curve:
    case ValueKind::List:
    case ValueKind::Record:
      error = "lists, records and curves cannot be set from text";
      return false;
  }
  return false;
}

bool HasReferences(const ValueType& type) {
  switch (type.kind) {
    case ValueKind::ComponentRef:
    case ValueKind::ObjectRef:
      return true;
    case ValueKind::List:
      // Judged from the type alone, without a value, so a list type that can hold references
      // counts even when a particular list is empty.
      return HasReferences(*type.element);
    case ValueKind::Record:
      for (const FieldInfo& field : type.recordFields())
        if (HasReferences(*field.type)) return true;
      return false;
    default:
      return false;
  }
}

void Remap(const ValueType& type, void* value, const RemapTable& table) {
  switch (type.kind) {
    case ValueKind::ComponentRef: {
      auto it = table.components.find(type.getComponent(value));
      // A reference missing from the table keeps its target. If A was cloned to B, a reference to
      // A becomes B, while one to an object outside the cloned tree stays as it is. The setter
      // casts statically, so the table must pair a component with a copy of the same type.
      if (it != table.components.end()) type.setComponent(value, it->second);
      return;
    }
    case ValueKind::ObjectRef: {
      auto it = table.objects.find(type.getObject(value));
      if (it != table.objects.end()) type.setObject(value, it->second);
      return;
    }
    case ValueKind::List: {
      const size_t count = type.size(value);
      // Elements are rewritten in place, so the list's size and order do not change.
      for (size_t i = 0; i < count; ++i) Remap(*type.element, type.at(value, i), table);
      return;
    }
    case ValueKind::Record:
      for (const FieldInfo& field : type.recordFields()) Remap(*field.type, field.Address(value), table);
      return;
    default:
      return;
  }
}

}  // namespace platform::ValueOps
