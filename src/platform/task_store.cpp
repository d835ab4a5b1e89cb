/*
 * Stores the emulated scheduled tasks as JSON in a host folder. Every access first creates the
 * folder and takes tasks.lock. read passes false to the lock and update passes true, the exclusive
 * lock the header describes. Both go through read_unlocked to load the list. update then hands the
 * list to the caller's change and writes the result back with replace_host_file. If change fails,
 * nothing is written.
 */
#include "platform/task_store.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/host_file_io.h"
#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

// Removes at most one leading "\". For example "\Foo" and "foo" compare equal.
std::string_view without_root_folder(std::string_view name) {
  if (!name.empty() && name[0] == '\\')
    name.remove_prefix(1);
  return name;
}

// A missing field, or one that is not a string, reads as empty.
std::string text_field(const nlohmann::json& entry, const char* name) {
  const auto found = entry.find(name);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

bool TaskStore::same_task_name(std::string_view a, std::string_view b) {
  return names_equal_ignoring_case(without_root_folder(a), without_root_folder(b));
}

Result<std::vector<ScheduledTask>> TaskStore::read() const {
  ROVENDAL_TRY(make_host_folders(folder_));
  ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock,
                            HostFileLock::acquire(folder_ + "/tasks.lock", false));
  return read_unlocked();
}

Result<void> TaskStore::update(
    const std::function<Result<void>(std::vector<ScheduledTask>&)>& change) {
  ROVENDAL_TRY(make_host_folders(folder_));
  ROVENDAL_ASSIGN_OR_RETURN(HostFileLock lock,
                            HostFileLock::acquire(folder_ + "/tasks.lock", true));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<ScheduledTask> tasks, read_unlocked());
  ROVENDAL_TRY(change(tasks));
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScheduledTask& task : tasks) {
    list.push_back({{"name", task.name},
                    {"schedule", task.schedule},
                    {"delay", task.delay},
                    {"run_level", task.run_level},
                    {"command", task.command}});
  }
  const nlohmann::ordered_json document = {{"tasks", std::move(list)}};
  // error_handler_t::replace makes dump write invalid UTF-8 in a field as U+FFFD instead of
  // throwing. ordered_json keeps the fields in the order they were inserted.
  return replace_host_file(
      folder_ + "/tasks.json",
      document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

Result<std::vector<ScheduledTask>> TaskStore::read_unlocked() const {
  Result<std::string> text = read_host_file(folder_ + "/tasks.json");
  if (!text.ok()) {
    // A tasks.json that does not exist yet is an empty list. Any other read failure is returned as
    // an error.
    if (text.error().os_code() == ENOENT)
      return std::vector<ScheduledTask>{};
    return std::move(text).error();
  }
  // Parsing with exceptions off yields a discarded value on bad JSON. The document counts as
  // damaged unless it is an object holding a "tasks" array.
  const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  const auto list = document.is_object() ? document.find("tasks") : document.end();
  if (document.is_discarded() || !document.is_object() || list == document.end() ||
      !list->is_array()) {
    return Error("The task store is damaged: " + folder_ + "/tasks.json", ErrorKind::invalid_data);
  }
  std::vector<ScheduledTask> tasks;
  for (const nlohmann::json& entry : *list) {
    // Entries that are not objects are skipped rather than treated as damage.
    if (!entry.is_object())
      continue;
    tasks.push_back({text_field(entry, "name"), text_field(entry, "schedule"),
                     text_field(entry, "delay"), text_field(entry, "run_level"),
                     text_field(entry, "command")});
  }
  return tasks;
}

}  // namespace rovendal::platform
