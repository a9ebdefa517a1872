#pragma once
// Text that another peer sent, made fit to show: well-formed UTF-8 with no character that can
// change how the texts around it read. Removed: invalid or overlong UTF-8 and surrogates, C0 and
// C1 controls and DEL, line and paragraph separators (U+2028, U+2029; U+0085 is C1), and the bidi
// marks, embeddings, overrides and isolates (U+200E, U+200F, U+061C, U+202A-U+202E,
// U+2066-U+2069), and the invisible spaces that make two texts look alike (zero-width space
// U+200B, word joiner U+2060, byte-order mark U+FEFF). Everything else is kept as it came.
// Separators and markup of the text the result is embedded in are the caller's to neutralise.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// At most `maxBytes` bytes of the cleaned text, cut between whole characters.
std::string CleanPeerText(std::string_view text, size_t maxBytes = std::string::npos);

}  // namespace platform
