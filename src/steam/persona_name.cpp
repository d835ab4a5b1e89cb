#include "steam/persona_name.h"

#include "base/utf8.h"
#include "base/white_space.h"
#include "files/plain_file_read.h"

namespace rovendal::steam {

namespace {

struct Token {
  enum class Kind { open, close, text };
  Kind kind = Kind::text;
  std::string text;
};

// Splits KeyValues text into braces and texts (quoted, with \n, \t and \<any> escapes, or bare),
// skipping white space and comments that begin with "/".
class KeyValuesTokens {
 public:
  explicit KeyValuesTokens(std::string_view text) : text_(text) {}

  std::optional<Token> next() {
    while (pos_ < text_.size()) {
      std::size_t after = pos_;
      const char32_t c = decode_utf8_at(text_, after);
      if (is_unicode_white_space(c)) {
        pos_ = after;
      } else if (c == '"') {
        pos_ = after;
        return Token{Token::Kind::text, quoted()};
      } else if (c == '/') {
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

 private:
  std::string quoted() {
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
      const char32_t escaped = decode_utf8_at(text_, pos_);
      append_utf8(out, escaped == 'n' ? U'\n' : escaped == 't' ? U'\t' : escaped);
    }
    return out;
  }

  std::string bare() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      std::size_t after = pos_;
      const char32_t c = decode_utf8_at(text_, after);
      if (is_unicode_white_space(c) || c == '"' || c == '{' || c == '}')
        break;
      pos_ = after;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  void skip_comment() {
    const std::size_t line_end = text_.find('\n', pos_);
    pos_ = line_end == std::string_view::npos ? text_.size() : line_end + 1;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
    (void)decode_utf8_at(text, pos);
  return std::string(text.substr(0, pos));
}

}  // namespace

std::optional<std::string> parse_persona_name(std::string_view text, std::string_view steam_id) {
  KeyValuesTokens tokens(text);
  std::vector<std::string> sections;
  std::optional<std::string> pending_key;
  while (std::optional<Token> token = tokens.next()) {
    switch (token->kind) {
      case Token::Kind::open:
        sections.push_back(pending_key.value_or(""));
        pending_key.reset();
        break;
      case Token::Kind::close:
        if (!sections.empty())
          sections.pop_back();
        pending_key.reset();
        break;
      case Token::Kind::text:
        if (!pending_key) {
          pending_key = std::move(token->text);
          break;
        }
        if (sections.size() == 2 && equals_ignoring_ascii_case(sections[0], "users") &&
            sections[1] == steam_id && equals_ignoring_ascii_case(*pending_key, "personaname") &&
            !trim_unicode_white_space(token->text).empty()) {
          return first_characters(token->text, kPersonaNameMaxCharacters);
        }
        pending_key.reset();
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_persona_name(platform::FileSystem& files,
                                             const std::vector<platform::WinPath>& roots,
                                             std::string_view steam_id) {
  for (const platform::WinPath& root : roots) {
    const PlainFileRead read =
        read_plain_file(files, root.join("config").join("loginusers.vdf"), kLoginUsersCap);
    if (read.outcome != PlainFileRead::Outcome::bytes || !is_valid_utf8(read.bytes))
      continue;
    if (auto name = parse_persona_name(read.bytes, steam_id))
      return name;
  }
  return std::nullopt;
}

std::optional<std::string> lookup_persona_name(platform::Machine& machine,
                                               std::string_view steam_id) {
  std::vector<platform::WinPath> roots;
  auto value = machine.registry().get_value(platform::Hive::current_user, "Software\\Valve\\Steam",
                                            "SteamPath", platform::RegistryView::view64);
  if (value.ok() &&
      (value->type == platform::ValueType::sz || value->type == platform::ValueType::expand_sz)) {
    if (auto text = value->as_text(); text.ok())
      roots.emplace_back(*text);
  }
  roots.emplace_back("C:\\Program Files (x86)\\Steam");
  return find_persona_name(machine.files(), roots, steam_id);
}

}  // namespace rovendal::steam
