/*
 * Serves the Registry interface from folders on the host. Each call turns its hive, key and view
 * into a KeyPlace and takes that hive's lock file: shared for lookups, exclusive for changes. It
 * then walks the key's names one folder at a time and reads or rewrites the key's whole value
 * list. Host errors come out as Windows' not-found and access-denied codes. make_host_registry
 * must run first: it creates the folders, clears trash left by an earlier crash and creates the
 * current user's root key.
 */
#include "platform/host_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/host_errors_linux.h"
#include "platform/host_file_io.h"
#include "platform/host_remove_tree.h"
#include "platform/name_case.h"
#include "platform/registry_key_folder.h"
#include "platform/registry_key_path.h"
#include "platform/windows_errors.h"

namespace rovendal::platform {

namespace {

// Host failures as the registry reports them: Windows' codes for missing and refused keys.
Error registry_error(Error host) {
  // ENOENT and ENOTDIR both mean some level of the key path is missing (ENOTDIR when a file stands
  // where a folder should be), so both read as not found; any other code passes through unchanged.
  switch (host.os_code()) {
    case ENOENT:
    case ENOTDIR:
      return windows_file_not_found();
    case EACCES:
    case EPERM:
    case EROFS:
      return windows_access_denied();
    default:
      return host;
  }
}

// EEXIST counts as success, so calling this on a folder that is already there does nothing; the
// 0777 mode is still narrowed by the process umask.
Result<void> make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    return last_host_error();
  return success();
}

// The hive's lock, held for one registry operation.
Result<HostFileLock> lock_hive(const std::string& lock_path, bool exclusive) {
  // A lock file the process may not open, for example in a read-only registry folder, comes back
  // as access denied through registry_error.
  Result<HostFileLock> lock = HostFileLock::acquire(lock_path, exclusive);
  if (!lock.ok())
    return registry_error(std::move(lock).error());
  return lock;
}

// Where a key lives on the host: the hive's folder, lock file and trash, and the list of key names
// to walk below the hive folder.
struct KeyPlace {
  std::string hive_folder;
  std::string lock_path;
  std::string trash_folder;
  std::vector<std::string> names;
  std::size_t fixed_names = 0;  // leading names that form the hive's root (HKCU's SID)
};

// Keeps nothing between calls but two strings: every method finds its key afresh while holding the
// hive lock, so changes made by other processes show up at the next call.
class HostRegistry final : public Registry {
 public:
  HostRegistry(std::string folder, std::string current_user_sid)
      : folder_(std::move(folder)), current_user_sid_(std::move(current_user_sid)) {}

  Result<bool> key_exists(Hive hive, std::string_view key, RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    // The lock is kept in a local, so it stays held until the method returns; a key missing at any
    // level gives false, not an error.
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, false));
    return find_key(place).has_value();
  }

  Result<void> create_key(Hive hive, std::string_view key, RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, true));
    // Creates each missing level from the hive down, so an existing key is not an error; the
    // folder path it answers is not needed here.
    ROVENDAL_ASSIGN_OR_RETURN(std::string created, make_key(place));
    return success();
  }

  Result<void> delete_key_tree(Hive hive, std::string_view key, RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, true));
    const std::optional<std::string> found = find_key(place);
    if (!found)
      return windows_file_not_found();
    // Refuses to delete a hive's root. With an empty key, HKLM has 0 names (0 <= 0) and HKCU has
    // only the SID (1 <= 1), so both are access denied. A missing key is reported as not found
    // before this check.
    if (place.names.size() <= place.fixed_names)
      return windows_access_denied();
    // The process id keeps trash names apart between processes and the counter keeps them apart
    // within this one, e.g. "4711-0" then "4711-1"; the rename alone takes the tree out of every
    // reader's view.
    static std::atomic<unsigned> counter{0};
    const std::string doomed =
        place.trash_folder + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (rename(found->c_str(), doomed.c_str()) != 0)
      return registry_error(last_host_error());
    // If deleting the renamed tree fails, it stays in the trash and empty_trash clears it at the
    // next start.
    return remove_host_tree(doomed);
  }

  Result<RegistryValue> get_value(Hive hive, std::string_view key, std::string_view name,
                                  RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, false));
    const std::optional<std::string> found = find_key(place);
    if (!found)
      return windows_file_not_found();
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<NamedValue> values, read_values(*found));
    // The first value whose name matches without regard to case is answered; a missing key and a
    // missing value are both not found.
    for (NamedValue& value : values) {
      if (names_equal_ignoring_case(value.name, name))
        return std::move(value.value);
    }
    return windows_file_not_found();
  }

  Result<void> set_value(Hive hive, std::string_view key, std::string_view name,
                         const RegistryValue& value, RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, true));
    // Setting a value creates its key when needed. The exclusive lock spans both the read and the
    // write, so another writer cannot add a value in between and have it lost.
    ROVENDAL_ASSIGN_OR_RETURN(std::string folder, make_key(place));
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<NamedValue> values, read_values(folder));
    bool replaced = false;
    // The loop does not stop at the first match, so every value whose name matches without regard
    // to case gets the new data.
    for (NamedValue& existing : values) {
      if (names_equal_ignoring_case(existing.name, name)) {
        existing.value = value;  // the name keeps the case it was created with
        replaced = true;
      }
    }
    if (!replaced)
      values.push_back({std::string(name), value});
    return write_values(folder, values);
  }

  Result<void> delete_value(Hive hive, std::string_view key, std::string_view name,
                            RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, true));
    const std::optional<std::string> found = find_key(place);
    if (!found)
      return windows_file_not_found();
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<NamedValue> values, read_values(*found));
    const auto before = values.size();
    // Every value matching the name is removed; when none matched, the list is not rewritten and
    // the answer is not found.
    std::erase_if(values,
                  [&](const NamedValue& v) { return names_equal_ignoring_case(v.name, name); });
    if (values.size() == before)
      return windows_file_not_found();
    return write_values(*found, values);
  }

  Result<std::vector<std::string>> subkey_names(Hive hive, std::string_view key,
                                                RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, false));
    const std::optional<std::string> found = find_key(place);
    if (!found)
      return windows_file_not_found();
    // Listing errors go through registry_error like the other host failures.
    Result<std::vector<std::string>> names = list_subkeys(*found);
    if (!names.ok())
      return registry_error(std::move(names).error());
    return names;
  }

  Result<std::vector<std::string>> value_names(Hive hive, std::string_view key,
                                               RegistryView view) override {
    const KeyPlace place = locate(hive, key, view);
    ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock, lock_hive(place.lock_path, false));
    const std::optional<std::string> found = find_key(place);
    if (!found)
      return windows_file_not_found();
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<NamedValue> values, read_values(*found));
    std::vector<std::string> names;
    // Names come in the order read_values answers them.
    for (NamedValue& value : values)
      names.push_back(std::move(value.name));
    return names;
  }

 private:
  // Every hive other than local_machine lives under HKU. For current_user the SID goes first, so
  // HKCU\Software becomes HKU/<sid>/ followed by Software's folder. The remaining names come from
  // registry_key_names, which also receives the view.
  KeyPlace locate(Hive hive, std::string_view key, RegistryView view) const {
    KeyPlace place;
    const bool machine = hive == Hive::local_machine;
    place.hive_folder = folder_ + (machine ? "/HKLM" : "/HKU");
    place.lock_path = folder_ + (machine ? "/HKLM.lock" : "/HKU.lock");
    place.trash_folder = folder_ + (machine ? "/HKLM.trash" : "/HKU.trash");
    if (hive == Hive::current_user) {
      place.names.push_back(current_user_sid_);
      place.fixed_names = 1;
    }
    for (std::string& name : registry_key_names(hive, key, view)) {
      place.names.push_back(std::move(name));
    }
    return place;
  }

  // Walks down from the hive folder one name at a time and gives up at the first missing level;
  // with no names, the hive folder itself is the answer.
  static std::optional<std::string> find_key(const KeyPlace& place) {
    std::string folder = place.hive_folder;
    for (const std::string& name : place.names) {
      std::optional<std::string> next = find_subkey_folder(folder, name);
      if (!next)
        return std::nullopt;
      folder = std::move(*next);
    }
    return folder;
  }

  // Reuses each level that find_subkey_folder finds and makes the others under the name
  // encode_key_folder_name gives, so a level that is already there is never made twice.
  static Result<std::string> make_key(const KeyPlace& place) {
    std::string folder = place.hive_folder;
    for (const std::string& name : place.names) {
      std::optional<std::string> next = find_subkey_folder(folder, name);
      if (!next) {
        next = folder + "/" + encode_key_folder_name(name);
        if (Result<void> made = make_folder(*next); !made.ok()) {
          return registry_error(std::move(made).error());
        }
      }
      folder = std::move(*next);
    }
    return folder;
  }

  // Wraps read_key_values so its failures reach callers as registry errors.
  static Result<std::vector<NamedValue>> read_values(const std::string& folder) {
    Result<std::vector<NamedValue>> values = read_key_values(folder);
    if (!values.ok())
      return registry_error(std::move(values).error());
    return values;
  }

  // Wraps write_key_values so its failures reach callers as registry errors.
  static Result<void> write_values(const std::string& folder,
                                   const std::vector<NamedValue>& values) {
    Result<void> written = write_key_values(folder, values);
    if (!written.ok())
      return registry_error(std::move(written).error());
    return written;
  }

  // The registry folder given to make_host_registry; every hive path is built from it.
  std::string folder_;
  // The SID placed before every current_user key's names.
  std::string current_user_sid_;
};

// Empties the hive's trash of trees a crash left behind, under the hive's lock so no other
// process is deleting into it at the same time. The folder itself stays: every start of the
// program opens the machine, and taking an empty folder away only to make it again costs each
// start a folder's deletion and creation on disk.
Result<void> empty_trash(const std::string& registry_folder, const std::string& hive) {
  ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock,
                            lock_hive(registry_folder + "/" + hive + ".lock", true));
  const std::string trash = registry_folder + "/" + hive + ".trash";
  Result<void> emptied = empty_host_folder(trash);
  if (emptied.ok())
    return emptied;
  // No trash yet, or something other than a folder in its place (a link goes as a link).
  const int error = emptied.error().os_code();
  if (error != ENOENT && error != ELOOP && error != ENOTDIR)
    return emptied;
  // Whatever is in the trash's place is removed as an entry, so a link is deleted rather than
  // followed. A missing entry is fine, and a fresh folder is then made.
  Result<void> removed = remove_host_tree(trash);
  if (!removed.ok() && removed.error().os_code() != ENOENT)
    return removed;
  return make_folder(trash);
}

}  // namespace

Result<std::unique_ptr<Registry>> make_host_registry(const std::string& registry_folder,
                                                     const std::string& current_user_sid) {
  // The empty suffix makes the registry folder itself first, because mkdir does not create parents
  // and HKLM and HKU go inside it.
  for (const char* hive : {"", "/HKLM", "/HKU"}) {
    ROVENDAL_TRY(make_folder(registry_folder + hive));
  }
  // Trash is emptied before this process makes any registry call.
  for (const char* hive : {"HKLM", "HKU"})
    ROVENDAL_TRY(empty_trash(registry_folder, hive));
  auto registry = std::make_unique<HostRegistry>(registry_folder, current_user_sid);
  // Creates HKU/<sid>, the current user's root, so later HKCU calls find their hive.
  ROVENDAL_TRY(registry->create_key(Hive::current_user, "", RegistryView::view64));
  return std::unique_ptr<Registry>(std::move(registry));
}

}  // namespace rovendal::platform
