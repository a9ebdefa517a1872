/*
 * Checks decoded arguments against their declared bound, and describes bounds and refusals as
 * text. `kind` decides which fields count: a check that does not concern the kind admits the
 * value, so callers can apply it without looking at the kind first. Fits is the counterpart at
 * declaration time, testing the bound itself against the wire type.
 */
#include "platform/net/ArgLimit.h"

#include <cmath>

#include "platform/core/Text.h"
#include "platform/net/NetWire.h"

namespace platform::net {
namespace {

// Whole bounds print as integers ("range 0..3"), others in their shortest float form.
std::string BoundText(double value) {
  // The limit lies below 2^53, up to which doubles hold every whole number exactly, so the cast
  // loses nothing.
  if (value == std::trunc(value) && std::abs(value) < 9.0e15) return Cat(static_cast<int64_t>(value));
  return FormatDouble(value);
}

}  // namespace

size_t CountRecordEntries(std::string_view text, char separator) {
  size_t entries = 0;
  for (char c : text)
    if (c == separator) ++entries;
  // Counts a last entry that has no separator after it. Empty entries count too: "||" holds two.
  if (!text.empty() && text.back() != separator) ++entries;
  return entries;
}

bool ArgLimit::AdmitsNumber(double value) const {
  // Both ends are admitted; NaN fails both comparisons and is refused.
  return kind != Kind::Range || (value >= min && value <= max);
}

bool ArgLimit::AdmitsText(std::string_view text) const {
  if (kind != Kind::Text && kind != Kind::Record) return true;
  // The length is tested first, so entries are counted only in texts within the limit.
  if (text.size() > maxBytes) return false;
  return kind != Kind::Record || CountRecordEntries(text, separator) <= maxEntries;
}

bool ArgLimit::AdmitsComponents(const float* components, int count) const {
  // The reader has refused non-finite components already; what is left is the magnitude.
  if (kind != Kind::Finite || std::isinf(maxMagnitude)) return true;
  // Summed in double because squares can overflow a float: 1e20 squared is 1e40, past the float
  // maximum of about 3.4e38.
  double squared = 0;
  for (int i = 0; i < count; ++i) squared += static_cast<double>(components[i]) * components[i];
  return std::sqrt(squared) <= maxMagnitude;
}

const char* ArgLimit::Violation() const {
  switch (kind) {
    case Kind::Range:
      return "a number outside its declared range";
    case Kind::Text:
      return "a text longer than its declared limit";
    case Kind::Record:
      return "a record past its declared length or entry count";
    case Kind::List:
      return "a list longer than its declared limit";
    case Kind::Finite:
      return "a vector past its declared magnitude";
    case Kind::None:
      break;
  }
  return "bad arguments";
}

bool ArgLimit::Fits(WireType wire) const {
  switch (kind) {
    case Kind::None:
      return true;
    case Kind::Range:
      return (wire == WireType::PackedUInt32 || wire == WireType::Float32) && std::isfinite(min) &&
             std::isfinite(max) && min <= max;
    case Kind::Text:
      return wire == WireType::Text;
    case Kind::Record:
      return wire == WireType::Text && separator != 0;
    case Kind::List:
      return wire == WireType::List;
    case Kind::Finite:
      // Zero and infinity are valid magnitudes; infinity means no limit. NaN needs its own test
      // because it passes the negated comparison.
      return (wire == WireType::Vector2 || wire == WireType::Vector3 || wire == WireType::Quaternion) &&
             !(maxMagnitude < 0) && !std::isnan(maxMagnitude);
  }
  return false;
}

std::string ArgLimit::ToText() const {
  switch (kind) {
    case Kind::None:
      return "none";
    case Kind::Range:
      return Cat("range ", BoundText(min), "..", BoundText(max));
    case Kind::Text:
      return Cat("text ", maxBytes, " bytes");
    case Kind::Record:
      return Cat("record ", maxBytes, " bytes, ", maxEntries, " entries split on '", separator, "'");
    case Kind::List:
      return Cat("list ", maxEntries);
    case Kind::Finite:
      // An infinite magnitude is no limit, so none is printed.
      if (std::isinf(maxMagnitude)) return "finite";
      return Cat("finite, magnitude ", FormatFloat(maxMagnitude));
  }
  return "none";
}

}  // namespace platform::net
