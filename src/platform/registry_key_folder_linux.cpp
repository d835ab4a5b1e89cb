/*
 * Stores registry keys as host folders and each key's values in a JSON file inside the folder.
 * encode_key_folder_name and decode_key_folder_name convert between key names and folder names;
 * find_subkey_folder and list_subkeys walk one level of subfolders, skipping entries that start
 * with '.', which is how the values file stays out of key listings. read_key_values and
 * write_key_values convert the values file to and from NamedValue lists, with value bytes written
 * as hexadecimal.
 */
#include "platform/registry_key_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "platform/host_errors_linux.h"
#include "platform/host_file_io.h"
#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

constexpr const char* kValuesFile = ".values.json";
// Reported as invalid_data with the file's path, for any flaw in the JSON or in one of its
// entries.
Error corrupt_values_file(const std::string& path) {
  return Error("The registry key's values file is damaged: " + path, ErrorKind::invalid_data);
}

// An entry needs a string name, an unsigned number type and a hexadecimal data string; anything
// else gives nothing. The type number is cast without checking it against the listed ValueType
// members.
std::optional<NamedValue> parse_value(const nlohmann::json& entry) {
  if (!entry.is_object())
    return std::nullopt;
  const auto name = entry.find("name");
  const auto type = entry.find("type");
  const auto data = entry.find("data");
  if (name == entry.end() || !name->is_string() || type == entry.end() ||
      !type->is_number_unsigned() || data == entry.end() || !data->is_string()) {
    return std::nullopt;
  }
  std::optional<std::string> bytes = from_hex(data->get<std::string>());
  if (!bytes)
    return std::nullopt;
  return NamedValue{name->get<std::string>(),
                    {static_cast<ValueType>(type->get<std::uint32_t>()), std::move(*bytes)}};
}

}  // namespace

// Example: "a/b%c" becomes "a%2Fb%25c", and ".x" becomes "%2Ex"; only a dot in the first position
// is encoded.
std::string encode_key_folder_name(std::string_view key_name) {
  std::string out;
  for (std::size_t i = 0; i < key_name.size(); ++i) {
    const char c = key_name[i];
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else if (c == '.' && i == 0)
      out += "%2E";
    else
      out.push_back(c);
  }
  return out;
}

std::string decode_key_folder_name(std::string_view folder_name) {
  std::string out;
  for (std::size_t i = 0; i < folder_name.size(); ++i) {
    // Any '%' followed by two hexadecimal digits becomes that byte ("%2F" gives '/'); a '%'
    // without two digits after it is kept as written.
    if (folder_name[i] == '%' && i + 2 < folder_name.size()) {
      const int high = hex_digit_value(folder_name[i + 1]);
      const int low = hex_digit_value(folder_name[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(folder_name[i]);
  }
  return out;
}

std::optional<std::string> find_subkey_folder(const std::string& folder, std::string_view name) {
  const std::string exact = folder + "/" + encode_key_folder_name(name);
  struct stat info;
  // The exact encoded name is tried first with lstat, which does not follow a symbolic link; the
  // folder is scanned ignoring case only when that test fails.
  if (lstat(exact.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir)
    return std::nullopt;
  const std::string wanted = name_case_key(name);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    // Entries starting with '.' are skipped: ".", "..", the values file, and no encoded key name
    // starts with '.'.
    if (candidate.empty() || candidate[0] == '.')
      continue;
    // DT_UNKNOWN is accepted because some file systems do not report the entry type.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
      continue;
    if (name_case_key(decode_key_folder_name(candidate)) == wanted) {
      return folder + "/" + std::string(candidate);
    }
  }
  return std::nullopt;
}

Result<std::vector<std::string>> list_subkeys(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // Unlike find_subkey_folder, a folder that cannot be opened is an error here.
  if (!dir)
    return last_host_error();
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate.empty() || candidate[0] == '.')
      continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
      continue;
    names.push_back(decode_key_folder_name(candidate));
  }
  // Ordered by case key, so "b", "A", "C" lists as "A", "b", "C".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return name_case_key(a) < name_case_key(b);
  });
  return names;
}

Result<std::vector<NamedValue>> read_key_values(const std::string& folder) {
  const std::string path = folder + "/" + kValuesFile;
  Result<std::string> content = read_host_file(path);
  if (!content.ok()) {
    // A key with no values file simply has no values; any other read error is passed on.
    if (content.error().os_code() == ENOENT)
      return std::vector<NamedValue>{};
    return std::move(content).error();
  }
  // Parsing with exceptions turned off marks bad JSON as discarded instead of throwing.
  const nlohmann::json document = nlohmann::json::parse(*content, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    return corrupt_values_file(path);
  const auto list = document.find("values");
  if (list == document.end() || !list->is_array())
    return corrupt_values_file(path);
  std::vector<NamedValue> values;
  for (const nlohmann::json& entry : *list) {
    std::optional<NamedValue> value = parse_value(entry);
    // One bad entry makes the whole file count as damaged.
    if (!value)
      return corrupt_values_file(path);
    values.push_back(std::move(*value));
  }
  return values;
}

Result<void> write_key_values(const std::string& folder, const std::vector<NamedValue>& values) {
  // ordered_json keeps the fields in the order name, type, data, and the array follows the order
  // of `values`.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const NamedValue& value : values) {
    list.push_back({{"name", value.name},
                    {"type", static_cast<std::uint32_t>(value.value.type)},
                    {"data", to_hex(value.value.data)}});
  }
  nlohmann::ordered_json document = {{"values", std::move(list)}};
  // Windows names are UTF-16, so bytes that are not UTF-8 could not be stored there either.
  const std::string text =
      document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  return replace_host_file(folder + "/" + kValuesFile, text);
}

}  // namespace rovendal::platform
