// What the cleaning of another peer's text keeps and removes.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/PeerText.h"

namespace {

// The cleaning drops single characters, not whole sequences: removing the escape character leaves
// "[31m" behind as ordinary text. The row of neighbours pins the range ends, for example U+2027
// stays while U+2028 goes. Broken UTF-8 loses its bad bytes, and good characters beside them
// survive.
TEST(PeerText, RemovesWhatChangesTheTextAroundAndKeepsTheRest) {
  struct Case {
    const char* name;
    // A std::string and not a C string, so that a row can carry a NUL in its middle with its full
    // length of three.
    std::string text;
    std::string clean;
  };
  const Case cases[] = {
      {"plain", "Ann Bo-7", "Ann Bo-7"},
      {"letters of other scripts", "Zo\u00eb \u65e5\u672c \U0001F600", "Zo\u00eb \u65e5\u672c \U0001F600"},
      {"C0 controls, DEL", std::string("a\tb\nc\rd\x1b[31me\x7f") + "f", "abcd[31mef"},
      {"a NUL inside", std::string("a\0b", 3), "ab"},
      {"C1 controls", "a\u0085b\u009bc\u0080d\u009fe", "abcde"},
      {"line and paragraph separators", "a\u2028b\u2029c", "abc"},
      {"bidi marks", "a\u200eb\u200fc\u061cd", "abcd"},
      {"bidi embeddings and overrides", "a\u202ab\u202bc\u202cd\u202de\u202ef", "abcdef"},
      {"bidi isolates", "a\u2066b\u2067c\u2068d\u2069e", "abcde"},
      {"zero-width space, word joiner, byte-order mark", "\ufeffa\u200bb\u2060c", "abc"},
      {"neighbours of the removed ranges stay", "\u200d\u2027\u202f\u2065\u206a",
       "\u200d\u2027\u202f\u2065\u206a"},
      {"a stray continuation byte", "a\x80z", "az"},
      {"a lead byte without its end", "a\xe2\x80", "a"},
      {"an overlong slash", "a\xc0\xafz", "az"},
      {"an overlong NUL", "a\xe0\x80\x80z", "az"},
      {"a surrogate", "a\xed\xa0\x80z", "az"},
      {"past Unicode", "a\xf4\x90\x80\x80z", "az"},
      {"a bad byte before a good character", "\xff\u00e9", "\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CleanPeerText(c.text), c.clean) << c.name;
}

TEST(PeerText, CutsBetweenWholeCharactersAfterCleaning) {
  // The limit counts bytes left after cleaning: the removed override took three bytes itself, yet
  // all of "abc" still fits.
  EXPECT_EQ(platform::CleanPeerText("\u202eabc", 3), "abc");
  // Cutting at byte three would split the last character, so it is left out whole and the result
  // is shorter than the limit.
  EXPECT_EQ(platform::CleanPeerText("ab\u00e9", 3), "ab");  // é takes two bytes
  // The emoji takes four bytes and fills the limit exactly.
  EXPECT_EQ(platform::CleanPeerText("\U0001F600x", 4), "\U0001F600");
  EXPECT_EQ(platform::CleanPeerText("abc", 0), "");
}

}  // namespace
