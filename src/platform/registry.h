#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace rovendal::platform {

enum class Hive { local_machine, current_user, users };

// Which registry view a key is opened in. On 64-bit Windows the 32-bit view of
// HKEY_LOCAL_MACHINE\SOFTWARE is SOFTWARE\WOW6432Node; HKEY_CURRENT_USER has no separate view.
enum class RegistryView { view64, view32 };

enum class ValueType : std::uint32_t {
  none = 0,
  sz = 1,
  expand_sz = 2,
  binary = 3,
  dword = 4,
  dword_big_endian = 5,
  link = 6,
  multi_sz = 7,
  qword = 11,
};

// A value as Windows stores it: its type and raw bytes (strings are UTF-16LE with a final NUL).
struct RegistryValue {
  ValueType type = ValueType::none;
  std::string data;

  static RegistryValue string(std::string_view utf8, ValueType type = ValueType::sz);
  static RegistryValue multi_string(const std::vector<std::string>& utf8_strings);
  static RegistryValue dword(std::uint32_t value);
  static RegistryValue dword_big_endian(std::uint32_t value);
  static RegistryValue qword(std::uint64_t value);

  // REG_SZ and REG_EXPAND_SZ (not expanded) as UTF-8 with trailing NULs dropped; REG_MULTI_SZ's
  // strings joined by line feeds. Other types fail with the platform's bad-value-type error.
  Result<std::string> as_text() const;
  // REG_DWORD (and REG_DWORD_BIG_ENDIAN); other types fail with the bad-value-type error.
  Result<std::uint32_t> as_dword() const;
  // REG_QWORD; other types fail with the bad-value-type error.
  Result<std::uint64_t> as_qword() const;
  // REG_MULTI_SZ's strings, up to the empty string that ends the list.
  Result<std::vector<std::string>> as_strings() const;

  bool operator==(const RegistryValue&) const = default;
};

// The Windows registry. Key paths are relative to the hive, "\"-separated; names compare ignoring
// case. A missing key or value gives an error of ErrorKind::not_found with Windows' code 2 ("The
// system cannot find the file specified. (os error 2)"). Writes are atomic and safe across
// processes.
class Registry {
 public:
  virtual ~Registry() = default;

  virtual Result<bool> key_exists(Hive hive, std::string_view key, RegistryView view) = 0;
  virtual Result<void> create_key(Hive hive, std::string_view key, RegistryView view) = 0;
  // Deletes a key with all its subkeys and values; a missing key gives not_found.
  virtual Result<void> delete_key_tree(Hive hive, std::string_view key, RegistryView view) = 0;

  // The unnamed (default) value has the empty name.
  virtual Result<RegistryValue> get_value(Hive hive, std::string_view key, std::string_view name,
                                          RegistryView view) = 0;
  // Creates the key when it is missing.
  virtual Result<void> set_value(Hive hive, std::string_view key, std::string_view name,
                                 const RegistryValue& value, RegistryView view) = 0;
  virtual Result<void> delete_value(Hive hive, std::string_view key, std::string_view name,
                                    RegistryView view) = 0;

  virtual Result<std::vector<std::string>> subkey_names(Hive hive, std::string_view key,
                                                        RegistryView view) = 0;
  virtual Result<std::vector<std::string>> value_names(Hive hive, std::string_view key,
                                                       RegistryView view) = 0;
};

}  // namespace rovendal::platform
