/*
 * Parses and serialises URLs by the URL Standard's rules, and encodes and decodes form-urlencoded
 * text. Url::parse hands its input to UrlParser. UrlParser preprocesses the input and takes the
 * scheme, then either resolves the input against a base in parse_relative or reads the authority,
 * path, query and fragment in turn, filling the Url's fields. Hosts go through parse_special_host
 * (percent-decoding, IDNA through ICU, IPv4) or parse_opaque_host, and both use parse_ipv6 for
 * bracketed text. The percent-encode set predicates decide which bytes each part escapes, and
 * serialize joins the stored parts, which are already encoded.
 */
#include "base/url.h"

#include <array>
#include <memory>

#include <fmt/format.h>
#include <unicode/uidna.h>

#include "base/hex.h"
#include "base/utf8.h"

namespace rovendal {

namespace {

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return std::nullopt;
}

// Special schemes treat backslashes as slashes, require a host, and have their hosts
// percent-decoded and IDNA-mapped.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

// The standard's percent-encode sets, as byte predicates.
bool in_c0_control_set(unsigned char c) {
  // Every byte above 0x7E is in this set and so in every set built on it, so each byte of
  // non-ASCII UTF-8 is escaped in whichever part it appears.
  return c < 0x20 || c > 0x7E;
}
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) {
  return in_query_set(c) || c == '\'';
}
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  // The range from '[' to '^' covers '[', '\\', ']' and '^'.
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}
// Everything but unreserved characters and the sub-delimiters that are plain data in a path.
bool in_single_segment_set(unsigned char c) {
  // push_path_segment uses this set, so '/', '?' and '#' inside a segment become %2F, %3F and %23
  // and cannot split the path.
  if (is_ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)))
    return false;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return false;
    default:
      return true;
  }
}

template <typename Predicate>
std::string percent_encode(std::string_view text, Predicate in_set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (in_set(byte)) {
      // Hex digits are uppercase: a space becomes "%20" and the byte 0xC3 becomes "%C3".
      out += fmt::format("%{:02X}", byte);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A decoded byte can have any value, so callers that need text pass the result through
    // utf8_lossy, as parse_special_host and form_decode do.
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(text[i + 1]) &&
        is_ascii_hex(text[i + 2])) {
      out.push_back(
          static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool is_single_dot(std::string_view segment) {
  // The match ignores case, so "%2E" counts as "." just as "%2e" does.
  return segment == "." || ascii_lowercase(segment) == "%2e";
}
bool is_double_dot(std::string_view segment) {
  const std::string lower = ascii_lowercase(segment);
  // Any mix of "." and "%2e", in either case, counts as "..", for example ".%2E".
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
bool is_forbidden_domain_code_point(unsigned char c) {
  // Domains also reject every C0 control, '%' and DEL. The check runs after percent-decoding and
  // IDNA, so a forbidden byte that arrived encoded is still caught.
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// --- IPv4 -------------------------------------------------------------------------------------

std::vector<std::string_view> split(std::string_view text, char separator) {
  // There is always at least one part: "" gives one empty part, and "a." gives "a" and "".
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty())
    return std::nullopt;
  unsigned radix = 10;
  // A "0x" or "0X" prefix means hexadecimal, and a leading 0 on a longer part means octal. So
  // "0x7f" is 127, "017" is 15, and "08" fails because 8 is not an octal digit. A bare "0x" leaves
  // no digits and reads as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = static_cast<unsigned>(hex_digit_value(c));
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping at 2^40 keeps the value from wrapping on long input; any value this large already
    // fails parse_ipv4's range checks.
    if (value > (std::uint64_t{1} << 40))
      value = std::uint64_t{1} << 40;  // certainly too big
  }
  return value;
}

bool ends_in_a_number(std::string_view host) {
  std::vector<std::string_view> parts = split(host, '.');
  // An empty host has a single empty part and is not a number. Otherwise one trailing dot is
  // ignored, so "a.1." is judged by its "1".
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last)
      all_digits = all_digits && is_ascii_digit(c);
    if (all_digits)
      return true;
  }
  // Hex and octal forms count too, so "example.0x1" ends in a number and must then parse as IPv4,
  // which it fails to do.
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view host) {
  const Error failure("invalid IPv4 address");
  std::vector<std::string_view> parts = split(host, '.');
  // The trailing-dot rule is the same as in ends_in_a_number, so "1.2.3.4." has four parts.
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return failure;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number)
      return failure;
    numbers.push_back(*number);
  }
  // Every part but the last must fit in a byte; the last part fills the bytes that remain.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255)
      return failure;
  }
  const std::size_t n = numbers.size();
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - n))))
    return failure;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < n; ++i)
    address += numbers[i] << (8 * (3 - i));
  return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                     (address >> 8) & 0xFF, address & 0xFF);
}

// --- IPv6 -------------------------------------------------------------------------------------

Result<std::string> parse_ipv6(std::string_view input) {
  const Error failure("invalid IPv6 address");
  // Pieces that are never written stay zero; a "::" is expanded by moving the pieces after it to
  // the end of this array.
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto c = [&]() -> int { return p < input.size() ? static_cast<unsigned char>(input[p]) : -1; };
  // A leading colon must be "::". compress holds the index where the pieces after "::" begin, here
  // 1.
  if (c() == ':') {
    if (p + 1 >= input.size() || input[p + 1] != ':')
      return failure;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (c() != -1) {
    if (piece == 8)
      return failure;
    if (c() == ':') {
      // A second "::" fails.
      if (compress != -1)
        return failure;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // A piece has at most four hex digits; a fifth is left under c(), and the colon-or-end check
    // below rejects it.
    while (length < 4 && c() != -1 && is_ascii_hex(static_cast<char>(c()))) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(static_cast<char>(c())));
      ++p;
      ++length;
    }
    // A '.' means the digits just read begin an embedded IPv4 address, so the pointer steps back
    // and they are read again as decimal. The address needs two free pieces, which is why piece >
    // 6 fails.
    if (c() == '.') {
      if (length == 0)
        return failure;
      p -= static_cast<std::size_t>(length);
      if (piece > 6)
        return failure;
      int numbers_seen = 0;
      while (c() != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return failure;
          }
        }
        if (c() == -1 || !is_ascii_digit(static_cast<char>(c())))
          return failure;
        while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
          // A decimal part with a leading zero, such as "01", fails, and so does any value above
          // 255.
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return failure;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255)
            return failure;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece;
      }
      if (numbers_seen != 4)
        return failure;
      // The embedded IPv4 address must end the input, so the outer loop stops here.
      break;
    }
    if (c() == ':') {
      ++p;
      // A single trailing colon, as in "1:", fails.
      if (c() == -1)
        return failure;
    } else if (c() != -1) {
      return failure;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // The pieces written after "::" are swapped to the end. For "1::2", compress is 2 and piece is
    // 3, so one swap moves address[2] to address[7], which gives 1:0:0:0:0:0:0:2.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return failure;
  }
  // Serialise, compressing the first longest run of two or more zero pieces.
  int best_start = -1;
  // Because best_length starts at 1, a lone zero piece is never compressed. On a tie the first run
  // wins, since only a longer run replaces it.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    if (best_start == i) {
      // The piece before the run already ended with ':', so one more colon makes "::"; a run at
      // the start needs both colons. ignore0 then skips the rest of the run's zeros.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7)
      out += ':';
  }
  out += ']';
  return out;
}

// --- Domains ----------------------------------------------------------------------------------

bool needs_idna(std::string_view domain) {
  // A domain with any non-ASCII byte or an "xn--" label goes through ICU; any other domain is only
  // lowercased.
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return true;
  }
  const std::string lower = ascii_lowercase(domain);
  return lower.starts_with("xn--") || lower.find(".xn--") != std::string::npos;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  if (!needs_idna(domain))
    return ascii_lowercase(domain);
  const Error failure("invalid international domain name");
  UErrorCode status = U_ZERO_ERROR;
  // UTS #46 nontransitional processing with the bidi and CONTEXTJ checks; the unique_ptr closes
  // the UIDNA object on every return.
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII,
                      &status),
      &uidna_close);
  if (U_FAILURE(status))
    return failure;
  // This size is a first guess. If ICU reports an overflow, length holds the size it needs, and
  // the call is repeated with that much room plus one.
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length =
      uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                             out.data(), static_cast<int32_t>(out.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    out.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                                    out.data(), static_cast<int32_t>(out.size()), &info, &status);
  }
  if (U_FAILURE(status))
    return failure;
  // The URL Standard checks neither hyphen placement nor DNS lengths.
  const uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                           UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                           UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Any error outside these ignored ones, such as a disallowed code point, rejects the domain.
  if ((info.errors & ~ignored) != 0)
    return failure;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

Result<std::string> parse_special_host(std::string_view input) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']'))
      return Error("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Percent-decoding comes before IDNA, so "%41.com" and "A.com" both end up as the host "a.com".
  const std::string domain = utf8_lossy(percent_decode(input));
  ROVENDAL_ASSIGN_OR_RETURN(std::string ascii, domain_to_ascii(domain));
  if (ascii.empty())
    return Error("empty host");
  for (char c : ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return Error("invalid domain character");
    }
  }
  if (ends_in_a_number(ascii))
    return parse_ipv4(ascii);
  return ascii;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']'))
      return Error("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // An opaque host is neither decoded nor lowercased. Only forbidden host characters fail it, and
  // other bytes outside printable ASCII are percent-encoded.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return Error("invalid domain character");
    }
  }
  return percent_encode(input, in_c0_control_set);
}

}  // namespace

// Builds a Url from preprocessed input. Not a state machine: the input is split into its parts
// first and each part is parsed by the standard's rules for it.
class UrlParser {
 public:
  // With no scheme the input needs a base. A special scheme equal to the base's and not followed
  // by two slashes, such as "http:foo" against an http base, resolves relative to that base.
  // Otherwise a special URL skips any slashes or backslashes before its authority. A non-special
  // URL has an authority only after "//", an absolute path after "/", and an opaque path in any
  // other case.
  static Result<Url> parse(std::string_view raw, const Url* base) {
    const std::string input = preprocess(raw);
    std::string_view rest = input;
    std::optional<std::string> scheme = take_scheme(rest);
    if (!scheme) {
      if (base == nullptr)
        return Error("relative URL without a base");
      return parse_relative(rest, *base);
    }
    if (is_special_scheme(*scheme)) {
      if (base != nullptr && base->scheme_ == *scheme && !starts_with_two_slashes(rest, true)) {
        return parse_relative(rest, *base);
      }
      Url url;
      url.scheme_ = *scheme;
      while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
      ROVENDAL_TRY(parse_authority(url, rest));
      parse_path_query_fragment(url, rest, {});
      return url;
    }
    Url url;
    url.scheme_ = *scheme;
    if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      ROVENDAL_TRY(parse_authority(url, rest));
      parse_path_query_fragment(url, rest, {});
    } else if (rest.starts_with('/')) {
      parse_path_query_fragment(url, rest, {});
    } else {
      parse_opaque_path(url, rest);
    }
    return url;
  }

 private:
  static std::string preprocess(std::string_view raw) {
    // Leading and trailing C0 controls and spaces are trimmed, then every tab, LF and CR is
    // removed wherever it is, so a newline inside "http" is dropped.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20)
      raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20)
      raw.remove_suffix(1);
    std::string out;
    for (char c : raw) {
      if (c != '\t' && c != '\n' && c != '\r')
        out.push_back(c);
    }
    return out;
  }

  static std::optional<std::string> take_scheme(std::string_view& rest) {
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', ending in ':'. In any
    // other case there is no scheme and `rest` is left untouched.
    if (rest.empty() || !is_ascii_alpha(rest.front()))
      return std::nullopt;
    std::size_t i = 1;
    while (i < rest.size() && (is_ascii_alpha(rest[i]) || is_ascii_digit(rest[i]) ||
                               rest[i] == '+' || rest[i] == '-' || rest[i] == '.')) {
      ++i;
    }
    if (i >= rest.size() || rest[i] != ':')
      return std::nullopt;
    std::string scheme = ascii_lowercase(rest.substr(0, i));
    rest.remove_prefix(i + 1);
    return scheme;
  }

  // A backslash counts as a slash only in special URLs.
  static bool is_slash(char c, bool special) { return c == '/' || (special && c == '\\'); }
  static bool starts_with_two_slashes(std::string_view text, bool special) {
    return text.size() >= 2 && is_slash(text[0], special) && is_slash(text[1], special);
  }

  static Result<Url> parse_relative(std::string_view rest, const Url& base) {
    Url url;
    url.scheme_ = base.scheme_;
    const bool special = base.is_special();
    // A base with an opaque path, such as "mailto:x", accepts only a fragment: "#f" copies the
    // base and replaces its fragment, and anything else fails.
    if (base.opaque_path_) {
      if (!rest.starts_with('#'))
        return Error("relative URL without a base");
      url = base;
      url.fragment_ = percent_encode(rest.substr(1), in_fragment_set);
      return url;
    }
    if (!rest.empty() && is_slash(rest.front(), special)) {
      if (rest.size() >= 2 && is_slash(rest[1], special)) {
        // A special URL skips every following slash, while a non-special one drops exactly "//":
        // the loop removes one slash and the check after it removes the other.
        while (!rest.empty() && is_slash(rest.front(), special)) {
          rest.remove_prefix(1);
          if (!special)
            break;
        }
        if (!special && !rest.empty() && rest.front() == '/')
          rest.remove_prefix(1);
        ROVENDAL_TRY(parse_authority(url, rest));
        parse_path_query_fragment(url, rest, {});
        return url;
      }
      // A single leading slash keeps the base's authority and replaces the whole path.
      copy_authority(url, base);
      parse_path_query_fragment(url, rest, {});
      return url;
    }
    copy_authority(url, base);
    // An empty reference keeps the base's path and query but drops its fragment.
    if (rest.empty()) {
      url.path_ = base.path_;
      url.query_ = base.query_;
      return url;
    }
    // "?q" keeps the base path and replaces the query; "#f" also keeps the base query.
    if (rest.front() == '?' || rest.front() == '#') {
      url.path_ = base.path_;
      if (rest.front() == '#')
        url.query_ = base.query_;
      parse_query_fragment(url, rest);
      return url;
    }
    // A relative path replaces the base's last segment: "c" against "/a/b" gives "/a/c", and
    // "../c" against "/a/b" gives "/c".
    std::vector<std::string> path = base.path_;
    if (!path.empty())
      path.pop_back();
    parse_path_query_fragment(url, rest, std::move(path));
    return url;
  }

  static void copy_authority(Url& url, const Url& base) {
    url.username_ = base.username_;
    url.password_ = base.password_;
    url.host_ = base.host_;
    url.port_ = base.port_;
  }

  // Reads the authority up to the path, query or fragment and leaves `rest` after it.
  static Result<void> parse_authority(Url& url, std::string_view& rest) {
    const bool special = url.is_special();
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#' &&
           !(special && rest[end] == '\\')) {
      ++end;
    }
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    // The last '@' ends the userinfo, so an '@' inside a password stays in the userinfo and is
    // encoded as %40. The first ':' in the userinfo separates the username from the password.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      const std::size_t colon = userinfo.find(':');
      url.username_ = percent_encode(userinfo.substr(0, colon), in_userinfo_set);
      if (colon != std::string_view::npos) {
        url.password_ = percent_encode(userinfo.substr(colon + 1), in_userinfo_set);
      }
      authority.remove_prefix(at + 1);
      // "user@" with nothing after it is an error.
      if (authority.empty())
        return Error("empty host");
    }
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // A colon inside brackets belongs to an IPv6 host, so the port colon is the first one outside
    // them.
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[')
        in_brackets = true;
      if (authority[i] == ']')
        in_brackets = false;
      if (authority[i] == ':' && !in_brackets) {
        colon = i;
        break;
      }
    }
    const std::string_view host_text = authority.substr(0, colon);
    if (host_text.empty()) {
      if (special || colon != std::string_view::npos || at != std::string_view::npos) {
        return Error("empty host");
      }
      url.host_ = "";
    } else if (special) {
      ROVENDAL_ASSIGN_OR_RETURN(url.host_, parse_special_host(host_text));
    } else {
      ROVENDAL_ASSIGN_OR_RETURN(url.host_, parse_opaque_host(host_text));
    }
    if (colon != std::string_view::npos) {
      const std::string_view port_text = authority.substr(colon + 1);
      std::uint32_t port = 0;
      for (char c : port_text) {
        if (!is_ascii_digit(c))
          return Error("invalid port number");
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535)
          return Error("invalid port number");
      }
      if (!port_text.empty() && default_port(url.scheme_) != port) {
        url.port_ = static_cast<std::uint16_t>(port);
      }
    }
    return success();
  }

  static void parse_path_query_fragment(Url& url, std::string_view rest,
                                        std::vector<std::string> path) {
    const bool special = url.is_special();
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '?' && rest[end] != '#')
      ++end;
    std::string_view path_text = rest.substr(0, end);
    rest.remove_prefix(end);
    if (special || !path_text.empty()) {
      // The leading slash is dropped before splitting so that it does not make an empty first
      // segment. A trailing slash still gives a final empty segment: "/a/" gives "a" and "".
      if (!path_text.empty() && is_slash(path_text.front(), special))
        path_text.remove_prefix(1);
      std::vector<std::string_view> segments;
      std::size_t start = 0;
      for (std::size_t i = 0; i <= path_text.size(); ++i) {
        if (i == path_text.size() || is_slash(path_text[i], special)) {
          segments.push_back(path_text.substr(start, i - start));
          start = i + 1;
        }
      }
      for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        // ".." pops one segment, if there is one, and "." is dropped. Either one at the end leaves
        // an empty segment, so the path keeps its trailing slash: "/a/./b/../c" gives "a" and "c",
        // and "/a/.." gives "".
        if (is_double_dot(segments[i])) {
          if (!path.empty())
            path.pop_back();
          if (last)
            path.emplace_back();
        } else if (is_single_dot(segments[i])) {
          if (last)
            path.emplace_back();
        } else {
          path.push_back(percent_encode(segments[i], in_path_set));
        }
      }
    }
    url.path_ = std::move(path);
    parse_query_fragment(url, rest);
  }

  static void parse_query_fragment(Url& url, std::string_view rest) {
    if (rest.starts_with('?')) {
      const std::size_t hash = rest.find('#');
      // The query runs up to the first '#'; any later '#' belongs to the fragment as data.
      const std::string_view query =
          rest.substr(1, hash == std::string_view::npos ? hash : hash - 1);
      // Special URLs also escape the apostrophe in queries.
      url.query_ = url.is_special() ? percent_encode(query, in_special_query_set)
                                    : percent_encode(query, in_query_set);
      rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
    }
    if (rest.starts_with('#'))
      url.fragment_ = percent_encode(rest.substr(1), in_fragment_set);
  }

  static void parse_opaque_path(Url& url, std::string_view rest) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '?' && rest[end] != '#')
      ++end;
    // An opaque path is kept as one string, with only controls and non-ASCII bytes escaped.
    url.opaque_path_ = percent_encode(rest.substr(0, end), in_c0_control_set);
    parse_query_fragment(url, rest.substr(end));
  }
};

Result<Url> Url::parse(std::string_view input) {
  return UrlParser::parse(input, nullptr);
}

Result<Url> Url::parse(std::string_view input, const Url& base) {
  return UrlParser::parse(input, &base);
}

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

Result<void> Url::push_path_segment(std::string_view segment) {
  // Literal dot segments are refused because reading the serialised URL back would remove them.
  if (segment == "." || segment == "..")
    return Error("a path segment cannot be a dot segment");
  if (opaque_path_)
    return Error("the URL cannot take path segments");
  std::string encoded = percent_encode(segment, in_single_segment_set);
  if (!path_.empty() && path_.back().empty()) {
    path_.back() = std::move(encoded);
  } else {
    path_.push_back(std::move(encoded));
  }
  return success();
}

void Url::set_query_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // Any existing query is replaced; an empty list gives an empty query, which serialises as a lone
  // "?".
  query_ = form_urlencode_pairs(pairs);
}

std::string Url::serialize() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    // The '@' appears only when there is a username or a password; an empty username with a
    // password gives ":pw@".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty())
        out += ":" + password_;
      out += '@';
    }
    out += *host_;
    if (port_)
      out += ":" + std::to_string(*port_);
  }
  if (opaque_path_) {
    out += *opaque_path_;
  } else {
    // Without a host, a path whose first segment is empty would serialise as "//...", which reads
    // back as an authority. "/." is put in front instead, so the path "", "x" gives "s:/.//x".
    if (!host_ && path_.size() > 1 && path_.front().empty())
      out += "/.";
    for (const std::string& segment : path_)
      out += "/" + segment;
  }
  if (query_)
    out += "?" + *query_;
  if (fragment_)
    out += "#" + *fragment_;
  return out;
}

std::string form_urlencode(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII letters, digits and "*-._" pass unchanged, a space becomes '+', and everything
    // else is escaped, so "a b&c" gives "a+b%26c".
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

namespace {

// "+" as a blank, then percent-decoding; a "%" without two hexadecimal digits stays as it is.
std::string form_decode(std::string_view text) {
  std::string plus_as_blank(text);
  for (char& c : plus_as_blank) {
    if (c == '+')
      c = ' ';
  }
  // '+' becomes a space before decoding, so a literal plus must arrive as "%2B". Ill-formed UTF-8
  // left after decoding becomes U+FFFD.
  return utf8_lossy(percent_decode(plus_as_blank));
}

}  // namespace

std::string form_urlencode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string form;
  for (const auto& [key, value] : pairs) {
    // Pairs are joined with '&', and each key and value is encoded on its own, so an '&' or '='
    // inside one is escaped.
    if (!form.empty())
      form += '&';
    form += form_urlencode(key);
    form += '=';
    form += form_urlencode(value);
  }
  return form;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The `<=` lets the piece after the last '&' be read even when it is empty. Empty pieces are
  // skipped, so "" gives no pairs and "a=1&&b" gives ("a", "1") and ("b", "").
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first '=' splits, so "k=a=b" has the value "a=b"; a piece without '=' has an
      // empty value.
      const std::size_t equals = piece.find('=');
      const std::string_view name = piece.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      pairs.emplace_back(form_decode(name), form_decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace rovendal
