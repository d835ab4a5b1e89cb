#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/registry.h"

namespace rovendal::platform {

// The emulated registry on disk. Every key is a host folder; its subkeys are subfolders and its
// values live in the file ".values.json" inside it:
//
//   {"values": [{"name": "InstallLocation", "type": 1, "data": "43003a005c000000"}, ...]}
//
// `type` is the Windows value type number and `data` the raw bytes in lower-case hexadecimal, so
// every type keeps its exact bytes. Values keep the order they were created in. Key folder names
// are the key names with "%", "/" and a leading "." written as %25, %2F and %2E, so no key can
// clash with the values file. Names keep the case they were created with; lookups ignore case.
// The values file is replaced atomically (temporary file, fsync, rename); callers serialise
// writers with a lock (see host_registry.h).
struct NamedValue {
  std::string name;
  RegistryValue value;
};

std::string encode_key_folder_name(std::string_view key_name);
std::string decode_key_folder_name(std::string_view folder_name);

// The folder of subkey `name` of the key at `folder`, found ignoring case, if it exists.
std::optional<std::string> find_subkey_folder(const std::string& folder, std::string_view name);
// The names of the subkeys of the key at `folder`, sorted ignoring case as Windows lists them.
Result<std::vector<std::string>> list_subkeys(const std::string& folder);

// The values of the key at `folder` (none when it has no values file).
Result<std::vector<NamedValue>> read_key_values(const std::string& folder);
Result<void> write_key_values(const std::string& folder, const std::vector<NamedValue>& values);

}  // namespace rovendal::platform
