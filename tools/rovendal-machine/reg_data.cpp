/*
 * Converts between reg.exe's text forms and RegistryValue. One table maps type names in both
 * directions. parse_value_data turns data text into a value according to its type, and
 * format_value_data renders values back for query output. Numbers accept decimal or 0x hex,
 * byte-based types take an even count of hex digits, and multi-strings are split and joined on a
 * separator. Every parse failure is an invalid_data error.
 */
#include "reg_data.h"

#include <charconv>
#include <cstdio>

#include "platform/name_case.h"
#include "platform/utf16le.h"

namespace rovendal::machine_tool {

using platform::RegistryValue;
using platform::ValueType;

namespace {

struct TypeName {
  ValueType type;
  const char* name;
};

// value_type_name falls back to REG_UNKNOWN_ followed by the number for any type not listed here.
constexpr TypeName kTypeNames[] = {
    {ValueType::none, "REG_NONE"},           {ValueType::sz, "REG_SZ"},
    {ValueType::expand_sz, "REG_EXPAND_SZ"}, {ValueType::binary, "REG_BINARY"},
    {ValueType::dword, "REG_DWORD"},         {ValueType::dword_big_endian, "REG_DWORD_BIG_ENDIAN"},
    {ValueType::link, "REG_LINK"},           {ValueType::multi_sz, "REG_MULTI_SZ"},
    {ValueType::qword, "REG_QWORD"},
};

Error invalid_data(std::string_view data) {
  return Error("Invalid value data: " + std::string(data), ErrorKind::invalid_data);
}

// Example: "0x1F" gives 31 and "42" gives 42. "0x" alone keeps base 10 and fails on its "x", and
// for a DWORD, "4294967296" fails because it exceeds `maximum`. Empty text, signs and trailing
// characters are all rejected.
Result<std::uint64_t> parse_number(std::string_view data, std::uint64_t maximum) {
  int base = 10;
  if (data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X')) {
    base = 16;
    data.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), value, base);
  if (data.empty() || error != std::errc() || end != data.data() + data.size() || value > maximum) {
    return invalid_data(data);
  }
  return value;
}

// Each two hex digits make one byte, so "0aFF" gives 0x0A, 0xFF. An odd length, spaces or signs
// fail, and empty data gives no bytes.
Result<std::string> parse_hex_bytes(std::string_view data) {
  if (data.size() % 2 != 0)
    return invalid_data(data);
  std::string bytes;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(data.data() + i, data.data() + i + 2, value, 16);
    if (error != std::errc() || end != data.data() + i + 2)
      return invalid_data(data);
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Two uppercase digits per byte with no separators.
std::string hex_upper(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

// Lowercase hex with a "0x" prefix, so 255 becomes "0xff". 24 characters hold "0x", 16 digits and
// the terminator.
std::string hex_number(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// The name is normalised with name_case_key before it is compared with the table names.
std::optional<ValueType> parse_value_type(std::string_view name) {
  const std::string key = platform::name_case_key(name);
  for (const TypeName& entry : kTypeNames) {
    if (key == entry.name)
      return entry.type;
  }
  return std::nullopt;
}

std::string value_type_name(ValueType type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type)
      return entry.name;
  }
  return "REG_UNKNOWN_" + std::to_string(static_cast<std::uint32_t>(type));
}

Result<RegistryValue> parse_value_data(ValueType type, std::string_view data,
                                       std::string_view separator) {
  switch (type) {
    case ValueType::sz:
    case ValueType::expand_sz:
      return RegistryValue::string(data, type);
    case ValueType::multi_sz: {
      std::vector<std::string> strings;
      std::size_t start = 0;
      // Empty data gives no strings, and an empty separator keeps the whole text as one string.
      // Example: "a\0b" with the default two-character separator splits into "a" and "b", while
      // "a\0" gives "a" and a trailing "".
      while (start <= data.size() && !data.empty()) {
        std::size_t end = separator.empty() ? std::string_view::npos : data.find(separator, start);
        if (end == std::string_view::npos)
          end = data.size();
        strings.emplace_back(data.substr(start, end - start));
        start = end + separator.size();
        if (end == data.size())
          break;
      }
      return RegistryValue::multi_string(strings);
    }
    case ValueType::dword: {
      ROVENDAL_ASSIGN_OR_RETURN(std::uint64_t value, parse_number(data, 0xFFFFFFFFu));
      return RegistryValue::dword(static_cast<std::uint32_t>(value));
    }
    case ValueType::dword_big_endian: {
      ROVENDAL_ASSIGN_OR_RETURN(std::uint64_t value, parse_number(data, 0xFFFFFFFFu));
      return RegistryValue::dword_big_endian(static_cast<std::uint32_t>(value));
    }
    case ValueType::qword: {
      ROVENDAL_ASSIGN_OR_RETURN(std::uint64_t value, parse_number(data, UINT64_MAX));
      return RegistryValue::qword(value);
    }
    // REG_NONE, REG_BINARY, REG_LINK and any unlisted type take their data as hex bytes.
    default: {
      ROVENDAL_ASSIGN_OR_RETURN(std::string bytes, parse_hex_bytes(data));
      return RegistryValue{type, std::move(bytes)};
    }
  }
}

std::string format_value_data(const RegistryValue& value) {
  switch (value.type) {
    case ValueType::sz:
    case ValueType::expand_sz:
      return value.as_text().value_or("");
    case ValueType::multi_sz: {
      std::string joined;
      for (const std::string& text : value.as_strings().value_or({})) {
        // Strings are rejoined with the two characters backslash and zero, the same form add
        // accepts by default.
        if (!joined.empty())
          joined += "\\0";
        joined += text;
      }
      return joined;
    }
    case ValueType::dword:
    case ValueType::dword_big_endian:
      // When the data cannot be read as a number, the raw bytes are shown as hex instead.
      if (Result<std::uint32_t> number = value.as_dword(); number.ok())
        return hex_number(*number);
      return hex_upper(value.data);
    case ValueType::qword:
      if (Result<std::uint64_t> number = value.as_qword(); number.ok())
        return hex_number(*number);
      return hex_upper(value.data);
    default:
      return hex_upper(value.data);
  }
}

}  // namespace rovendal::machine_tool
