/*
 * Emulates schtasks.exe for the /Create, /Delete and /Query verbs over a TaskStore. run maps the
 * first argument through option_key to pick the verb, and an empty argument list is treated as a
 * query. Each verb parses its options with parse_options, checks the mandatory ones with
 * missing_option, and only then reads or edits the store. Results are ProcessOutcome values: exit
 * 0 with text on standard output, or exit 1 with Windows-worded, CRLF-ended text on standard
 * error. Create and delete do their edits inside TaskStore::update, so reading, changing and
 * writing the list happen under one exclusive lock.
 */
#include "platform/schtasks_stand_in.h"

#include <map>
#include <optional>
#include <string>

#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

constexpr const char* kNotFound = "ERROR: The system cannot find the file specified.\r\n";

ProcessOutcome succeeded(std::string output) {
  return {0, std::move(output), ""};
}
ProcessOutcome failed(std::string error) {
  return {1, "", std::move(error)};
}

std::string upper(std::string_view text) {
  return name_case_key(text);
}

// "/tn" for "/TN" or "-TN", as schtasks names options in its messages.
std::string option_key(std::string_view argument) {
  // Anything not starting with "/" or "-" maps to "". The empty key is in no option list, so
  // parse_options reports that argument as invalid. For example "-TN" gives "/tn".
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-'))
    return "";
  std::string key(argument);
  key[0] = '/';
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string usage_hint(std::string_view verb) {
  return "Type \"SCHTASKS /" + upper(verb) + " /?\" for usage.\r\n";
}

struct ParsedOptions {
  std::map<std::string, std::string> values;  // by option key
  std::optional<std::string> error;
};

// Reads "/X value" and flag options; `with_value` and `flags` list the verb's options.
ParsedOptions parse_options(const std::vector<std::string>& arguments, std::string_view verb,
                            const std::vector<std::string>& with_value,
                            const std::vector<std::string>& flags) {
  ParsedOptions parsed;
  const auto is_in = [](const std::vector<std::string>& list, const std::string& key) {
    for (const std::string& item : list) {
      if (item == key)
        return true;
    }
    return false;
  };
  // Starts at 1 because arguments[0] is the verb. Options are checked in this order: unknown,
  // repeated, then missing value. The first problem found ends parsing.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string key = option_key(arguments[i]);
    const bool takes_value = is_in(with_value, key);
    if (!takes_value && !is_in(flags, key)) {
      parsed.error =
          "ERROR: Invalid argument/option - '" + arguments[i] + "'.\r\n" + usage_hint(verb);
      return parsed;
    }
    if (parsed.values.count(key) != 0) {
      parsed.error = "ERROR: Invalid syntax. Option '" + key +
                     "' not allowed more than '1' "
                     "time(s).\r\n" +
                     usage_hint(verb);
      return parsed;
    }
    // A flag is recorded with an empty value, so callers test for its presence with count or find.
    if (!takes_value) {
      parsed.values[key] = "";
      continue;
    }
    if (i + 1 >= arguments.size()) {
      parsed.error =
          "ERROR: Invalid syntax. Value expected for '" + key + "'.\r\n" + usage_hint(verb);
      return parsed;
    }
    // Takes the next argument as the value even when it looks like an option. For example "/TN /F"
    // names the task "/F".
    parsed.values[key] = arguments[++i];
  }
  return parsed;
}

std::optional<std::string> missing_option(const ParsedOptions& parsed, std::string_view verb,
                                          const std::vector<std::string>& mandatory) {
  // Checks the mandatory keys in list order and reports only the first one that is absent.
  for (const std::string& key : mandatory) {
    if (parsed.values.count(key) == 0) {
      return "ERROR: Invalid syntax. Mandatory option '" + key + "' is missing.\r\n" +
             usage_hint(verb);
    }
  }
  return std::nullopt;
}

// Accepts exactly "mmmm:ss": seven characters, a colon at index 4, and digits everywhere else. The
// tens digit of the seconds must be at most 5. For example "0001:30" passes and "0001:60" fails.
bool is_delay(std::string_view text) {
  if (text.size() != 7 || text[4] != ':')
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && (text[i] < '0' || text[i] > '9'))
      return false;
  }
  return text[5] <= '5';
}

// create passes the schedule through upper() before this exact comparison, so "onlogon" is
// accepted as well.
bool is_schedule(const std::string& schedule) {
  for (const char* known : {"MINUTE", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "ONCE", "ONSTART",
                            "ONLOGON", "ONIDLE", "ONEVENT"}) {
    if (schedule == known)
      return true;
  }
  return false;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

// Column widths are fixed at 41, 23 and 15. Longer names are not cut, so they push the later
// columns right. Every row shows "N/A" and "Ready", and a leading root-folder "\" is dropped from
// the name.
std::string query_table(const std::vector<ScheduledTask>& tasks) {
  std::string out = "\r\nFolder: \\\r\n";
  out += padded("TaskName", 41) + padded("Next Run Time", 23) + padded("Status", 15) + "\r\n";
  out += std::string(40, '=') + " " + std::string(22, '=') + " " + std::string(15, '=') + "\r\n";
  for (const ScheduledTask& task : tasks) {
    std::string name = task.name;
    if (!name.empty() && name[0] == '\\')
      name.erase(0, 1);
    out += padded(name, 41) + padded("N/A", 23) + padded("Ready", 15) + "\r\n";
  }
  return out;
}

class SchtasksStandIn final : public StandInProgram {
 public:
  SchtasksStandIn(TaskStore store, Accounts& accounts)
      : store_(std::move(store)), accounts_(accounts) {}

  Result<ProcessOutcome> run(const StandInRun& run) override {
    const std::vector<std::string>& arguments = run.arguments;
    if (arguments.empty())
      return query(arguments);
    const std::string verb = option_key(arguments[0]);
    if (verb == "/create")
      return create(arguments);
    if (verb == "/delete")
      return remove(arguments);
    if (verb == "/query")
      return query(arguments);
    return failed("ERROR: Invalid argument/option - '" + arguments[0] + "'.\r\n" +
                  "Type \"SCHTASKS /?\" for usage.\r\n");
  }

 private:
  Result<ProcessOutcome> create(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed =
        parse_options(arguments, "create", {"/sc", "/tn", "/tr", "/delay", "/rl"}, {"/f"});
    if (parsed.error)
      return failed(*parsed.error);
    if (auto missing = missing_option(parsed, "create", {"/sc", "/tn", "/tr"})) {
      return failed(*missing);
    }
    // The at() calls cannot throw because missing_option has already confirmed /tn, /sc and /tr
    // are present. The schedule is stored upper-cased, while the name and command are stored as
    // given.
    ScheduledTask task{parsed.values.at("/tn"), upper(parsed.values.at("/sc")), "", "",
                       parsed.values.at("/tr")};
    if (!is_schedule(task.schedule))
      return failed("ERROR: Invalid value for the /SC option.\r\n");
    if (const auto delay = parsed.values.find("/delay"); delay != parsed.values.end()) {
      if (!is_delay(delay->second)) {
        return failed("ERROR: Invalid /DELAY value. Use the format \"mmmm:ss\".\r\n");
      }
      task.delay = delay->second;
    }
    if (const auto level = parsed.values.find("/rl"); level != parsed.values.end()) {
      task.run_level = upper(level->second);
      if (task.run_level != "LIMITED" && task.run_level != "HIGHEST") {
        return failed("ERROR: Invalid value for the /RL option.\r\n");
      }
      // /RL HIGHEST is refused unless Accounts reports the process as elevated. /RL LIMITED needs
      // no check.
      if (task.run_level == "HIGHEST" && !accounts_.is_elevated()) {
        return failed("ERROR: Access is denied.\r\n");
      }
    }
    const bool force = parsed.values.count("/f") != 0;
    bool exists = false;
    // A same-named task (by TaskStore::same_task_name) is replaced in place only with /F. Without
    // /F the list is left as it was, but update still writes it back. The "already exists" error
    // is returned only after update has finished.
    ROVENDAL_TRY(store_.update([&](std::vector<ScheduledTask>& tasks) -> Result<void> {
      for (ScheduledTask& existing : tasks) {
        if (!TaskStore::same_task_name(existing.name, task.name))
          continue;
        exists = true;
        if (force)
          existing = task;
        return success();
      }
      tasks.push_back(task);
      return success();
    }));
    if (exists && !force) {
      return failed("ERROR: Cannot create a file when that file already exists.\r\n");
    }
    return succeeded("SUCCESS: The scheduled task \"" + task.name +
                     "\" has successfully been created.\r\n");
  }

  Result<ProcessOutcome> remove(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = parse_options(arguments, "delete", {"/tn"}, {"/f"});
    if (parsed.error)
      return failed(*parsed.error);
    if (auto missing = missing_option(parsed, "delete", {"/tn"}))
      return failed(*missing);
    const std::string& name = parsed.values.at("/tn");
    bool found = false;
    // erase_if returns how many tasks were removed, so every task matching the name is deleted.
    ROVENDAL_TRY(store_.update([&](std::vector<ScheduledTask>& tasks) -> Result<void> {
      found = std::erase_if(tasks, [&](const ScheduledTask& task) {
                return TaskStore::same_task_name(task.name, name);
              }) > 0;
      return success();
    }));
    if (!found)
      return failed(kNotFound);
    return succeeded("SUCCESS: The scheduled task \"" + name + "\" was successfully deleted.\r\n");
  }

  Result<ProcessOutcome> query(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = parse_options(arguments, "query", {"/tn"}, {});
    if (parsed.error)
      return failed(*parsed.error);
    // Reads through TaskStore::read rather than update, because a query only reads.
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<ScheduledTask> tasks, store_.read());
    const auto name = parsed.values.find("/tn");
    if (name == parsed.values.end())
      return succeeded(query_table(tasks));
    // Keeps only the tasks whose name matches /TN. If no task is left, the query fails with the
    // same "cannot find the file" error that /Delete gives.
    std::erase_if(tasks, [&](const ScheduledTask& task) {
      return !TaskStore::same_task_name(task.name, name->second);
    });
    if (tasks.empty())
      return failed(kNotFound);
    return succeeded(query_table(tasks));
  }

  TaskStore store_;
  Accounts& accounts_;
};

}  // namespace

std::shared_ptr<StandInProgram> make_schtasks_stand_in(TaskStore store, Accounts& accounts) {
  return std::make_shared<SchtasksStandIn>(std::move(store), accounts);
}

}  // namespace rovendal::platform
