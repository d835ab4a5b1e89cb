#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovendal::steam_files {

// One step of a pass over KeyValues text, Steam's ".vdf" format.
struct KeyValuesEvent {
  enum class Kind {
    section_opened,  // a "{": the section's name is the last of KeyValuesReader::sections()
    section_closed,  // a "}" that closed an open section
    pair,            // a key followed by a text value, inside the sections open now
  };
  Kind kind = Kind::pair;
  std::string key;    // pair only
  std::string value;  // pair only
};

// Reads KeyValues text in one pass, never failing: whatever the text, it yields the sections and
// pairs a lenient reader sees in it.
//
// Tokens. Characters are decoded as UTF-8 (an ill-formed sequence reads as U+FFFD); Unicode
// White_Space separates tokens and is skipped. A quoted text runs to the next quotation mark or the
// end of the input, with \n giving a line feed, \t a tab and a reverse solidus before any other
// character giving that character (one at the very end is dropped). A solidus outside a text starts
// a comment that runs to the end of its line. "{" and "}" are braces. Anything else starts a bare
// text that runs up to white space, a quotation mark or a brace (a solidus inside it belongs to
// it).
//
// Structure. A text is a key, and the text after it is that key's value. A "{" opens a section
// named by the key before it (an empty name without one). A "}" closes the innermost section (and
// does nothing when none is open); either brace drops a key still waiting for its value.
class KeyValuesReader {
 public:
  explicit KeyValuesReader(std::string_view text) : text_(text) {}

  // The next section opened, section closed or pair, in text order; none at the end of the text.
  std::optional<KeyValuesEvent> next();

  // The names of the sections open now, outermost first.
  const std::vector<std::string>& sections() const { return sections_; }

 private:
  struct Token {
    enum class Kind { open, close, text };
    Kind kind = Kind::text;
    std::string text;
  };

  std::optional<Token> next_token();
  std::string quoted();
  std::string bare();
  void skip_comment();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string> sections_;
  std::optional<std::string> pending_key_;
};

}  // namespace rovendal::steam_files
