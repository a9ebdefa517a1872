#pragma once
// The bound one argument of a command or call must respect, declared beside the message in
// Describe, one entry per argument:
//   t.Command("CmdChangeState", 878930889, 0, &CharacterSystem::CmdChangeState, {ArgLimit::Range(0, 3)});
// The decoder refuses a message whose argument falls outside its bound before any handler runs, and
// the layer counts it as malformed. Texts and lists are refused on their length before anything is
// allocated. A record is a text of entries, each ended (or, for the last one, separated) by the
// separator: "a|b|c" and "a|b|c|" both hold three entries, the empty text none. Every float on the
// wire is finite whatever its bound; `Finite` adds a maximum magnitude to a vector or quaternion.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace platform::net {

enum class WireType : uint8_t;

struct ArgLimit {
  enum class Kind : uint8_t { None, Range, Text, Record, List, Finite };

  Kind kind = Kind::None;
  double min = 0;  // Range, inclusive
  double max = 0;
  uint32_t maxBytes = 0;                                        // Text, Record
  char separator = 0;                                           // Record
  uint32_t maxEntries = 0;                                      // Record: entries; List: elements
  float maxMagnitude = std::numeric_limits<float>::infinity();  // Finite

  static constexpr ArgLimit None() { return {}; }
  static constexpr ArgLimit Range(double min, double max) {
    ArgLimit limit;
    limit.kind = Kind::Range;
    limit.min = min;
    limit.max = max;
    return limit;
  }
  static constexpr ArgLimit Text(uint32_t maxBytes) {
    ArgLimit limit;
    limit.kind = Kind::Text;
    limit.maxBytes = maxBytes;
    return limit;
  }
  static constexpr ArgLimit Record(uint32_t maxBytes, char separator, uint32_t maxEntries) {
    ArgLimit limit;
    limit.kind = Kind::Record;
    limit.maxBytes = maxBytes;
    limit.separator = separator;
    limit.maxEntries = maxEntries;
    return limit;
  }
  static constexpr ArgLimit List(uint32_t maxElements) {
    ArgLimit limit;
    limit.kind = Kind::List;
    limit.maxEntries = maxElements;
    return limit;
  }
  static constexpr ArgLimit Finite(float maxMagnitude = std::numeric_limits<float>::infinity()) {
    ArgLimit limit;
    limit.kind = Kind::Finite;
    limit.maxMagnitude = maxMagnitude;
    return limit;
  }

  // The longest text the reader may accept for this argument (no bound of its own: the largest).
  uint32_t TextBound() const {
    return kind == Kind::Text || kind == Kind::Record ? maxBytes : std::numeric_limits<uint32_t>::max();
  }
  // The most list elements the reader may accept for this argument.
  uint32_t ListBound() const {
    return kind == Kind::List ? maxEntries : std::numeric_limits<uint32_t>::max();
  }

  // Checks on a decoded value; lengths were bounded while reading.
  bool AdmitsNumber(double value) const;
  bool AdmitsText(std::string_view text) const;
  bool AdmitsComponents(const float* components, int count) const;
  // Why a value is refused, for the malformed-message log.
  const char* Violation() const;

  // Whether the bound applies to an argument of this wire type, and is itself sound (a range with
  // min <= max, a record with a separator); Describe refuses one that is not.
  bool Fits(WireType wire) const;
  // The bound as a short text for the console: "range 0..3", "text 200 bytes", "record 4096 bytes,
  // 64 entries split on '|'", "list 16", "finite", "finite, magnitude 100", "none".
  std::string ToText() const;
};

// Entries of a record text, counted as ArgLimit describes.
size_t CountRecordEntries(std::string_view text, char separator);

}  // namespace platform::net
