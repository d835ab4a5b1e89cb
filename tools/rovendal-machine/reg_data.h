#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/registry.h"

namespace rovendal::machine_tool {

// The type names reg.exe uses ("REG_SZ", "REG_DWORD", ...), ignoring case when read.
std::optional<platform::ValueType> parse_value_type(std::string_view name);
std::string value_type_name(platform::ValueType type);

// A value from reg.exe's /t and /d: REG_SZ and REG_EXPAND_SZ take the text, REG_MULTI_SZ splits
// it at `separator` ("\0" by default), REG_DWORD, REG_DWORD_BIG_ENDIAN and REG_QWORD take a
// decimal or 0x-prefixed hexadecimal number, REG_BINARY and REG_NONE hexadecimal digits.
Result<platform::RegistryValue> parse_value_data(platform::ValueType type, std::string_view data,
                                                 std::string_view separator = "\\0");

// A value as reg query shows it: text as is, REG_MULTI_SZ joined with "\0", numbers as 0x...,
// bytes as upper-case hexadecimal.
std::string format_value_data(const platform::RegistryValue& value);

}  // namespace rovendal::machine_tool
