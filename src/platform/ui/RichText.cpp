/*
 * Turns tagged text into lines of styled runs, and back into plain or literal text. Run walks the
 * text once: Tag handles what it understands at an opening bracket, and other bytes go through
 * Append under the innermost style. Parser keeps a stack of styles beside a stack of tag names,
 * with the base style always at the bottom. Strip is built on Parse, and Escape writes the noparse
 * section that Tag reads back.
 */
#include "platform/ui/RichText.h"

#include <optional>

#include "platform/core/Text.h"

namespace platform {
namespace {

struct Style {
  Color color;
  float size = 0;
  bool bold = false;
  bool italic = false;
};

class Parser {
 public:
  // The base style and a first line keep both back() calls valid, so empty text gives one line
  // without runs.
  Parser(std::string_view text, const Color& base) : text_(text) {
    styles_.push_back({base});
    lines_.emplace_back();
  }

  std::vector<RichTextLine> Run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        lines_.emplace_back();
        ++at_;
      } else if (c == '<' && Tag()) {
        // consumed
      } else {
        // Going byte by byte keeps multi-byte characters whole, since bytes of one style join the
        // same run.
        Append(std::string_view(&text_[at_], 1));
        ++at_;
      }
    }
    // Moves the lines out, so a Parser serves for one Run.
    return std::move(lines_);
  }

 private:
  void Append(std::string_view piece) {
    const Style& style = styles_.back();
    auto& runs = lines_.back().runs;
    if (runs.empty() || runs.back().color != style.color || runs.back().size != style.size ||
        runs.back().bold != style.bold || runs.back().italic != style.italic)
      runs.push_back({"", style.color, style.size, style.bold, style.italic});
    runs.back().text.append(piece);
  }

  void PushStyle(const Style& style, std::string_view name) {
    styles_.push_back(style);
    names_.emplace_back(name);
  }

  void PopStyle(std::string_view name) {
    // Closing a tag that is not the innermost one closes everything opened after it.
    for (size_t i = names_.size(); i-- > 0;) {
      if (names_[i] != name) continue;
      names_.resize(i);
      // One more than the names, because the base style has no name.
      styles_.resize(i + 1);
      return;
    }
  }

  static std::optional<Color> ColorValue(std::string_view value) {
    // The length check stops a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return Color::ParseHtml(value);
  }

  // At a '<': consumes a tag it understands and returns true; otherwise leaves it as text.
  bool Tag() {
    const size_t close = text_.find('>', at_);
    if (close == std::string_view::npos) return false;
    const std::string_view body = text_.substr(at_ + 1, close - at_ - 1);
    const size_t next = close + 1;
    Style style = styles_.back();
    if (body == "br") {
      lines_.emplace_back();
    } else if (body == "b" || body == "i") {
      (body == "b" ? style.bold : style.italic) = true;
      PushStyle(style, body);
    } else if (body == "/b" || body == "/i" || body == "/color" || body == "/size") {
      PopStyle(body.substr(1));
    } else if (body.starts_with("color=")) {
      auto color = ColorValue(body.substr(6));
      // Returning false leaves at_ unmoved, so Run appends just the bracket and later tags still
      // parse.
      if (!color) return false;
      style.color = *color;
      PushStyle(style, "color");
    } else if (body.starts_with("size=")) {
      auto size = ParseFloat(body.substr(5));
      if (!size || *size <= 0) return false;
      style.size = *size;
      PushStyle(style, "size");
    } else if (body == "noparse") {
      constexpr std::string_view kEnd = "</noparse>";
      const size_t end = text_.find(kEnd, next);
      // Without an end tag, the rest of the text is literal.
      const size_t stop = end == std::string_view::npos ? text_.size() : end;
      for (size_t i = next; i < stop; ++i) {
        if (text_[i] == '\n')
          lines_.emplace_back();
        else
          Append(text_.substr(i, 1));
      }
      // Skips the whole section, where next would land at its start.
      at_ = end == std::string_view::npos ? stop : stop + kEnd.size();
      return true;
    } else {
      return false;
    }
    at_ = next;
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::vector<Style> styles_;
  std::vector<std::string> names_;
  std::vector<RichTextLine> lines_;
};

}  // namespace

std::string RichTextLine::PlainText() const {
  std::string plain;
  for (const auto& run : runs) plain += run.text;
  return plain;
}

std::vector<RichTextLine> RichText::Parse(std::string_view text, const Color& baseColor) {
  return Parser(text, baseColor).Run();
}

std::string RichText::Strip(std::string_view text) {
  std::string plain;
  const auto lines = Parse(text, Color::White());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) plain += '\n';
    plain += lines[i].PlainText();
  }
  return plain;
}

std::string RichText::Escape(std::string_view text) {
  std::string escaped = "<noparse>";
  constexpr std::string_view kEnd = "</noparse>";
  for (size_t at = 0; at < text.size();) {
    if (text.substr(at, kEnd.size()) == kEnd) {
      // The added space keeps the text from closing the section early.
      escaped += "</ noparse>";
      at += kEnd.size();
    } else {
      escaped += text[at++];
    }
  }
  return escaped + std::string(kEnd);
}

}  // namespace platform
