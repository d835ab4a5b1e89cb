/*
 * Turns KeyValues text into a stream of events that callers pull one at a time through next().
 * next_token() splits the text into braces and texts, and next() pairs the texts up. The first
 * text waits in pending_key_ until a second becomes its value, while braces push or pop sections_,
 * naming a new section after the pending key. Between calls the reader keeps only its position,
 * the open sections and any pending key.
 */
#include "steam_files/key_values.h"

#include "base/utf8.h"
#include "base/white_space.h"

namespace rovendal::steam_files {

std::optional<KeyValuesEvent> KeyValuesReader::next() {
  while (std::optional<Token> token = next_token()) {
    switch (token->kind) {
      case Token::Kind::open:
        // For example, `"a" {` pushes "a", and a `{` with no key before it pushes "".
        sections_.push_back(pending_key_.value_or(""));
        pending_key_.reset();
        return KeyValuesEvent{KeyValuesEvent::Kind::section_opened, {}, {}};
      case Token::Kind::close:
        pending_key_.reset();
        // A "}" with nothing open produces no event; the loop goes on to the next token.
        if (sections_.empty())
          break;
        sections_.pop_back();
        return KeyValuesEvent{KeyValuesEvent::Kind::section_closed, {}, {}};
      case Token::Kind::text:
        if (!pending_key_) {
          pending_key_ = std::move(token->text);
          break;
        }
        KeyValuesEvent pair{KeyValuesEvent::Kind::pair, std::move(*pending_key_),
                            std::move(token->text)};
        pending_key_.reset();
        return pair;
    }
  }
  return std::nullopt;
}

std::optional<KeyValuesReader::Token> KeyValuesReader::next_token() {
  while (pos_ < text_.size()) {
    std::size_t after = pos_;
    const char32_t c = decode_utf8_at(text_, after);
    // Decoding into `after` only peeks, so pos_ moves only past consumed characters. In the
    // bare-text branch pos_ stays put, so bare() includes this character.
    if (is_unicode_white_space(c)) {
      pos_ = after;
    } else if (c == '"') {
      pos_ = after;
      return Token{Token::Kind::text, quoted()};
    } else if (c == '/') {
      // Called with pos_ still on the solidus; the search for the line feed starts there.
      skip_comment();
    } else if (c == '{' || c == '}') {
      pos_ = after;
      return Token{c == '{' ? Token::Kind::open : Token::Kind::close, {}};
    } else {
      return Token{Token::Kind::text, bare()};
    }
  }
  return std::nullopt;
}

std::string KeyValuesReader::quoted() {
  std::string out;
  while (pos_ < text_.size()) {
    const char32_t c = decode_utf8_at(text_, pos_);
    if (c == '"')
      return out;
    if (c != '\\') {
      append_utf8(out, c);
      continue;
    }
    if (pos_ >= text_.size())
      return out;  // a reverse solidus at the very end is dropped
    // Only the escapes n and t change meaning; for example, \" yields a quotation mark without
    // ending the text.
    const char32_t escaped = decode_utf8_at(text_, pos_);
    append_utf8(out, escaped == 'n' ? U'\n' : escaped == 't' ? U'\t' : escaped);
  }
  return out;
}

std::string KeyValuesReader::bare() {
  const std::size_t start = pos_;
  while (pos_ < text_.size()) {
    std::size_t after = pos_;
    const char32_t c = decode_utf8_at(text_, after);
    // Stops before the delimiter and leaves it for next_token to read.
    if (is_unicode_white_space(c) || c == '"' || c == '{' || c == '}')
      break;
    pos_ = after;
  }
  return std::string(text_.substr(start, pos_ - start));
}

void KeyValuesReader::skip_comment() {
  const std::size_t line_end = text_.find('\n', pos_);
  pos_ = line_end == std::string_view::npos ? text_.size() : line_end + 1;
}

}  // namespace rovendal::steam_files
