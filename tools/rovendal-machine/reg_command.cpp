/*
 * Emulates reg.exe's add, query and delete on a platform Registry. run_reg_command normalises the
 * verb with name_case_key and parses KEY into a hive and path. It then parses the remaining
 * arguments against that verb's lists of options with values and flags, and any unknown, repeated
 * or clashing option gives reg's syntax error. add, query and remove act through the registry,
 * print reg-style messages and return 0 or 1. Without /f they ask on standard input before
 * overwriting or deleting, and errors of kind not_found print reg's fixed "unable to find"
 * message.
 */
#include "reg_command.h"

#include <map>
#include <optional>

#include "platform/name_case.h"
#include "platform/registry_key_path.h"
#include "reg_data.h"

namespace rovendal::machine_tool {

using platform::Hive;
using platform::Registry;
using platform::RegistryValue;
using platform::RegistryView;
using platform::ValueType;

namespace {

constexpr const char* kCompleted = "The operation completed successfully.\n";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

struct KeyName {
  Hive hive;
  std::string path;   // below the hive, as given
  std::string shown;  // "HKEY_LOCAL_MACHINE\..."
};

// The hive is the text before the first backslash, or the whole text when there is none. Trailing
// backslashes are dropped, so "HKCU\Software\\" gives path "Software" and shown name hive_name +
// "\Software", while a bare "HKLM" gives an empty path.
std::optional<KeyName> parse_key(const std::string& text) {
  const std::size_t slash = text.find('\\');
  const std::string root = platform::name_case_key(text.substr(0, slash));
  std::optional<Hive> hive;
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE")
    hive = Hive::local_machine;
  if (root == "HKCU" || root == "HKEY_CURRENT_USER")
    hive = Hive::current_user;
  if (root == "HKU" || root == "HKEY_USERS")
    hive = Hive::users;
  if (!hive)
    return std::nullopt;
  std::string path = slash == std::string::npos ? "" : text.substr(slash + 1);
  while (!path.empty() && path.back() == '\\')
    path.pop_back();
  std::string shown(platform::hive_name(*hive));
  if (!path.empty())
    shown += "\\" + path;
  return KeyName{*hive, path, shown};
}

// The options after KEY; flags map to "", the others to their value.
struct Options {
  // Keys are the lowercased option names with a leading '-' turned into '/'.
  std::map<std::string, std::string> values;
  bool valid = true;

  bool has(const std::string& key) const { return values.count(key) != 0; }
  const std::string& get(const std::string& key) const { return values.at(key); }
};

// Example: {"/V", "Path", "-F"} gives {"/v": "Path", "/f": ""}. A value is taken verbatim, even
// when it begins with '/'. Naming an option twice, an unknown option, or a value option with
// nothing after it all clear `valid`.
Options parse_options(const std::vector<std::string>& arguments, std::size_t first,
                      const std::vector<std::string>& with_value,
                      const std::vector<std::string>& flags) {
  Options options;
  const auto listed = [](const std::vector<std::string>& list, const std::string& key) {
    for (const std::string& item : list) {
      if (item == key)
        return true;
    }
    return false;
  };
  for (std::size_t i = first; i < arguments.size(); ++i) {
    std::string key = arguments[i];
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    if (!key.empty() && key[0] == '-')
      key[0] = '/';
    if (options.has(key))
      options.valid = false;
    if (listed(flags, key)) {
      options.values[key] = "";
    } else if (listed(with_value, key) && i + 1 < arguments.size()) {
      options.values[key] = arguments[++i];
    } else {
      options.valid = false;
    }
  }
  // Naming a value and the default value together, or both registry views together, is a syntax
  // error.
  if (options.has("/v") && options.has("/ve"))
    options.valid = false;
  if (options.has("/reg:32") && options.has("/reg:64"))
    options.valid = false;
  return options;
}

// The 64-bit view applies unless /reg:32 is given.
RegistryView view_of(const Options& options) {
  return options.has("/reg:32") ? RegistryView::view32 : RegistryView::view64;
}

int syntax_error(const ToolIo& io, const char* verb) {
  io.error(std::string("ERROR: Invalid syntax.\nType \"REG ") + verb + " /?\" for usage.\n");
  return 1;
}

// not_found errors get reg's fixed message. Other errors show only their text, not full_text.
int failure(const ToolIo& io, const Error& error) {
  if (error.kind() == ErrorKind::not_found) {
    io.error(kNotFound);
  } else {
    io.error("ERROR: " + error.text() + "\n");
  }
  return 1;
}

// The prompt is flushed so it shows before the read blocks. Only an answer beginning with y or Y
// counts as yes, so an empty line or end of input means no.
bool confirmed(const ToolIo& io, const std::string& question) {
  io.print(question + " (Yes/No)? ");
  std::fflush(io.out);
  char answer[64] = {};
  if (std::fgets(answer, sizeof answer, io.in) == nullptr)
    return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// An empty name is shown as "(Default)". Each line is indented four spaces and its fields are
// separated by four spaces.
std::string value_line(const std::string& name, const RegistryValue& value) {
  return "    " + (name.empty() ? std::string("(Default)") : name) + "    " +
         value_type_name(value.type) + "    " + format_value_data(value) + "\n";
}

// With neither /v nor /ve, add only creates the key, so /t or /d there is a syntax error.
// Otherwise the type defaults to REG_SZ and the separator to the two characters backslash and
// zero.
int add(Registry& registry, const KeyName& key, const Options& options, const ToolIo& io) {
  const RegistryView view = view_of(options);
  if (!options.has("/v") && !options.has("/ve")) {
    if (options.has("/t") || options.has("/d"))
      return syntax_error(io, "ADD");
    if (Result<void> created = registry.create_key(key.hive, key.path, view); !created.ok()) {
      return failure(io, created.error());
    }
    io.print(kCompleted);
    return 0;
  }
  const std::string name = options.has("/v") ? options.get("/v") : "";
  const std::optional<ValueType> type =
      parse_value_type(options.has("/t") ? options.get("/t") : "REG_SZ");
  if (!type) {
    io.error("ERROR: Invalid syntax.\n");
    return 1;
  }
  const std::string data = options.has("/d") ? options.get("/d") : "";
  const std::string separator = options.has("/s") ? options.get("/s") : "\\0";
  Result<RegistryValue> value = parse_value_data(*type, data, separator);
  if (!value.ok()) {
    io.error("ERROR: Invalid syntax.\n");
    return 1;
  }
  // The value counts as existing whenever get_value succeeds. Declining the overwrite prints a
  // cancel message but still returns 0.
  const bool exists = registry.get_value(key.hive, key.path, name, view).ok();
  if (exists && !options.has("/f") &&
      !confirmed(
          io, "Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite")) {
    io.print("The operation was canceled by the user.\n");
    return 0;
  }
  if (Result<void> set = registry.set_value(key.hive, key.path, name, *value, view); !set.ok()) {
    return failure(io, set.error());
  }
  io.print(kCompleted);
  return 0;
}

// Prints one key with its values; answers false when the key is missing.
Result<void> print_key(Registry& registry, const KeyName& key, RegistryView view, bool recurse,
                       const ToolIo& io) {
  // Both value and subkey names are fetched before anything is printed, so a missing key fails
  // with no partial output.
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<std::string> names,
                            registry.value_names(key.hive, key.path, view));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<std::string> subkeys,
                            registry.subkey_names(key.hive, key.path, view));
  io.print("\n" + key.shown + "\n");
  for (const std::string& name : names) {
    ROVENDAL_ASSIGN_OR_RETURN(RegistryValue value,
                              registry.get_value(key.hive, key.path, name, view));
    io.print(value_line(name, value));
  }
  // With /s each subkey is printed in full, depth first, instead of being listed by name.
  if (recurse) {
    for (const std::string& subkey : subkeys) {
      const std::string path = key.path.empty() ? subkey : key.path + "\\" + subkey;
      ROVENDAL_TRY(
          print_key(registry, {key.hive, path, key.shown + "\\" + subkey}, view, true, io));
    }
    return success();
  }
  // The blank line between values and the subkey list appears only when both are present.
  if (!names.empty() && !subkeys.empty())
    io.print("\n");
  for (const std::string& subkey : subkeys)
    io.print(key.shown + "\\" + subkey + "\n");
  return success();
}

// The value's name in the case it was created with.
std::string stored_name(Registry& registry, const KeyName& key, RegistryView view,
                        const std::string& name) {
  // The name is compared ignoring case. A failed listing counts as no names, and then the name is
  // returned as the caller typed it.
  for (const std::string& stored : registry.value_names(key.hive, key.path, view).value_or({})) {
    if (platform::names_equal_ignoring_case(stored, name))
      return stored;
  }
  return name;
}

int query(Registry& registry, const KeyName& key, const Options& options, const ToolIo& io) {
  const RegistryView view = view_of(options);
  if (options.has("/v") || options.has("/ve")) {
    const std::string name = options.has("/v") ? options.get("/v") : "";
    Result<RegistryValue> value = registry.get_value(key.hive, key.path, name, view);
    // Like reg, /ve on an existing key with no default value succeeds and reports "(value not
    // set)" instead of an error.
    if (!value.ok() && options.has("/ve") && value.error().kind() == ErrorKind::not_found &&
        registry.key_exists(key.hive, key.path, view).value_or(false)) {
      io.print("\n" + key.shown + "\n    (Default)    REG_SZ    (value not set)\n\n");
      return 0;
    }
    if (!value.ok())
      return failure(io, value.error());
    io.print("\n" + key.shown + "\n" + value_line(stored_name(registry, key, view, name), *value) +
             "\n");
    return 0;
  }
  if (Result<void> printed = print_key(registry, key, view, options.has("/s"), io); !printed.ok()) {
    return failure(io, printed.error());
  }
  // A recursive listing ends with one extra blank line.
  if (options.has("/s"))
    io.print("\n");
  return 0;
}

int remove(Registry& registry, const KeyName& key, const Options& options, const ToolIo& io) {
  const RegistryView view = view_of(options);
  const bool force = options.has("/f");
  // /va is checked first and deletes every value while keeping the key. The names are read before
  // asking, so a missing key fails without a prompt.
  if (options.has("/va")) {
    Result<std::vector<std::string>> names = registry.value_names(key.hive, key.path, view);
    if (!names.ok())
      return failure(io, names.error());
    // Declining here returns 0 without printing a message, unlike add.
    if (!force && !confirmed(io, "Delete all values under the registry key " + key.shown)) {
      return 0;
    }
    for (const std::string& name : *names) {
      if (Result<void> removed = registry.delete_value(key.hive, key.path, name, view);
          !removed.ok()) {
        return failure(io, removed.error());
      }
    }
  } else if (options.has("/v") || options.has("/ve")) {
    const std::string name = options.has("/v") ? options.get("/v") : "";
    if (!force && !confirmed(io, "Delete the registry value " +
                                     (name.empty() ? std::string("(Default)") : name))) {
      return 0;
    }
    if (Result<void> removed = registry.delete_value(key.hive, key.path, name, view);
        !removed.ok()) {
      return failure(io, removed.error());
    }
  } else {
    if (!force && !confirmed(io, "Permanently delete the registry key " + key.shown))
      return 0;
    // Without /va, /v or /ve, the whole key tree goes.
    if (Result<void> removed = registry.delete_key_tree(key.hive, key.path, view); !removed.ok()) {
      return failure(io, removed.error());
    }
  }
  io.print(kCompleted);
  return 0;
}

}  // namespace

int run_reg_command(Registry& registry, const std::vector<std::string>& arguments,
                    const ToolIo& io) {
  // Both a verb and a key are required.
  if (arguments.size() < 2) {
    io.error("ERROR: Invalid syntax.\nType \"REG /?\" for usage.\n");
    return 1;
  }
  const std::string verb = platform::name_case_key(arguments[0]);
  // The usage name falls back to DELETE, but it is used only after the verb has passed the check
  // below.
  const char* usage = verb == "ADD" ? "ADD" : verb == "QUERY" ? "QUERY" : "DELETE";
  if (verb != "ADD" && verb != "QUERY" && verb != "DELETE") {
    io.error("ERROR: Invalid syntax.\nType \"REG /?\" for usage.\n");
    return 1;
  }
  const std::optional<KeyName> key = parse_key(arguments[1]);
  if (!key) {
    io.error("ERROR: Invalid key name.\nType \"REG " + std::string(usage) + " /?\" for usage.\n");
    return 1;
  }
  const std::vector<std::string> views = {"/reg:32", "/reg:64"};
  if (verb == "ADD") {
    // /s takes a separator value in add, while in query it is the recurse flag.
    const Options options =
        parse_options(arguments, 2, {"/v", "/t", "/s", "/d"}, {"/ve", "/f", "/reg:32", "/reg:64"});
    if (!options.valid)
      return syntax_error(io, usage);
    return add(registry, *key, options, io);
  }
  if (verb == "QUERY") {
    const Options options =
        parse_options(arguments, 2, {"/v"}, {"/ve", "/s", "/reg:32", "/reg:64"});
    if (!options.valid)
      return syntax_error(io, usage);
    return query(registry, *key, options, io);
  }
  const Options options =
      parse_options(arguments, 2, {"/v"}, {"/ve", "/va", "/f", "/reg:32", "/reg:64"});
  if (!options.valid)
    return syntax_error(io, usage);
  return remove(registry, *key, options, io);
}

}  // namespace rovendal::machine_tool
