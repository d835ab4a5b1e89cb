#include "diagnostics/package/package_assembly.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "diagnostics/zip/archive_names.h"
#include "diagnostics/report/diagnostic_json.h"
#include "diagnostics/report/diagnostic_text.h"
#include "diagnostics/report/installer_facts.h"
#include "diagnostics/collection/job_inventory.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/package/partial_file.h"
#include "diagnostics/redaction/redaction.h"
#include "diagnostics/zip/zip_archive_writer.h"
#include "diagnostics/zip/zip_entry_name.h"
#include "files/entry_checks.h"
#include "files/plain_file_read.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::size_t kArchivedLogCount = 5;

std::int64_t unix_seconds(SystemTime time) {
  return time.time_since_epoch().count() / 10'000'000;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return text;
}

// One package being written.
class PackageWriter {
 public:
  PackageWriter(platform::FileSystem& files, ZipArchiveWriter& zip, SystemTime generated_at)
      : files_(files), zip_(zip), generated_at_(generated_at) {}

  ArchiveNames& names() { return names_; }

  // Adds an entry that must be there: any failure aborts the package.
  Result<void> add_required(std::string_view name, std::string_view data, SystemTime modified) {
    return zip_add_entry(zip_, names_.unique(name), data, unix_seconds(modified));
  }

  // Reads a log as text, redacts it and adds it. A read failure is the caller's warning; a
  // failure of the archive itself comes back as `archive_failure`, which aborts the package.
  struct Outcome {
    std::optional<Error> warning;
    std::optional<Error> archive_failure;
  };
  Outcome add_file_entry(std::string_view name, const platform::WinPath& path) {
    Result<TextTail> text = read_log_tail(files_, path);
    if (!text.ok())
      return Outcome{std::move(text).error(), std::nullopt};
    const SystemTime modified = last_write_time(files_, path).value_or(generated_at_);
    return added(zip_add_entry(zip_, names_.unique(name), redact_secrets(text->text),
                               unix_seconds(modified)));
  }

  // An entry the writer refused (its name, its size) is that entry's problem; an output error
  // leaves an archive that cannot be finished and aborts the package.
  static Outcome added(Result<void> result) {
    if (result.ok())
      return Outcome{};
    if (result.error().any_os_code() != 0 || result.error().has_kind(ErrorKind::io))
      return Outcome{std::nullopt, std::move(result).error()};
    return Outcome{std::move(result).error(), std::nullopt};
  }

 private:
  platform::FileSystem& files_;
  ZipArchiveWriter& zip_;
  SystemTime generated_at_;
  ArchiveNames names_;
};

struct ArchivedLog {
  std::string name;
  platform::WinPath path;
  std::int64_t written = 0;
};

std::vector<ArchivedLog> newest_archived_logs(platform::FileSystem& files,
                                              const platform::WinPath& folder) {
  std::vector<ArchivedLog> logs;
  Result<std::vector<std::string>> names = files.list_directory(folder);
  if (!names.ok())
    return logs;
  // The listing's order is the host's; sort by name first so equal times keep a fixed order.
  std::vector<std::string> sorted = std::move(names).value();
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || lower_ascii(name.substr(dot + 1)) != "log")
      continue;
    const platform::WinPath path = folder.join_name(name);
    Result<platform::Metadata> metadata = files.metadata(path, false);
    if (!metadata.ok() || metadata->type == platform::EntryType::directory)
      continue;
    if (metadata->is_reparse_point && platform::is_name_surrogate(metadata->reparse_tag))
      continue;
    if (!metadata->is_reparse_point && metadata->type != platform::EntryType::file)
      continue;
    logs.push_back(ArchivedLog{name, path, metadata->modified_unix_seconds});
  }
  std::stable_sort(logs.begin(), logs.end(), [](const ArchivedLog& a, const ArchivedLog& b) {
    return a.written > b.written;
  });
  if (logs.size() > kArchivedLogCount)
    logs.resize(kArchivedLogCount);
  return logs;
}

// Everything between creating the partial file and finishing the archive. An error aborts.
Result<std::uint64_t> write_entries(platform::FileSystem& files, ZipArchiveWriter& zip,
                                    DiagnosticReport& report,
                                    const DiagnosticEnvironment& environment,
                                    const platform::WinPath& destination,
                                    bool continue_with_stale_logs) {
  PackageWriter writer(files, zip, report.generated_at);
  std::vector<std::string>& warnings = report.warnings;
  std::vector<std::string> tail_warnings;
  const auto warn = [&](std::string text) { tail_warnings.push_back(std::move(text)); };

  if (const auto& tracker = report.rovendal) {
    const SystemTime modified =
        last_write_time(files, tracker->log_path).value_or(report.generated_at);
    ROVENDAL_TRY(writer.add_required("Rovendal/" + tracker->log_file_name,
                                     redact_secrets(tracker->log_text), modified));
    if (tracker->generation == "v2") {
      for (const ArchivedLog& log :
           newest_archived_logs(files, tracker->installation_path.join("archive"))) {
        if (!is_valid_utf8(log.name))
          continue;
        auto outcome =
            writer.add_file_entry("Rovendal/archive/" + sanitize_archive_name(log.name), log.path);
        if (outcome.archive_failure)
          return std::move(*outcome.archive_failure);
        if (outcome.warning)
          warn("Archived Rovendal log could not be included: " + outcome.warning->text());
      }
    }
  }
  if (const auto& game = report.game) {
    const SystemTime modified =
        last_write_time(files, game->log_path).value_or(report.generated_at);
    ROVENDAL_TRY(
        writer.add_required("Game/game.log.txt", redact_secrets(game->log_text), modified));
  }
  for (const GameLogEntry& log : report.game_logs) {
    auto outcome = writer.add_file_entry(log.archive_path, log.path);
    if (outcome.archive_failure)
      return std::move(*outcome.archive_failure);
    if (outcome.warning)
      warn(fmt::format("{} game log could not be included: {}", log.game, outcome.warning->text()));
  }
  if (const auto& settings_path = environment.tracker_settings_path) {
    Result<platform::Metadata> metadata = files.metadata(*settings_path, false);
    if (metadata.ok() && metadata->type != platform::EntryType::directory &&
        !metadata->is_reparse_point) {
      Result<std::string> bytes = read_file_limited(files, *settings_path, kTrackerSettingsLimit);
      if (!bytes.ok()) {
        warn("Tracker settings file could not be included: " + bytes.error().text());
      } else {
        const SystemTime modified =
            last_write_time(files, *settings_path).value_or(report.generated_at);
        ROVENDAL_TRY(writer.add_required("Rovendal/tracker-settings.json", *bytes, modified));
      }
    }
  }
  if (is_regular_file(files, environment.error_log_path)) {
    auto outcome = writer.add_file_entry("Installer/error.log", environment.error_log_path);
    if (outcome.archive_failure)
      return std::move(*outcome.archive_failure);
    if (outcome.warning)
      warn("Installer error log could not be included: " + outcome.warning->text());
  }

  std::uint64_t job_files_included = 0;
  std::vector<SkippedEntry> read_failures;
  for (JobLocation& location : report.jobs.locations) {
    for (JobFile& file : location.files) {
      Result<std::string> bytes = read_file_limited(files, file.source_path, kJobFileSizeLimit);
      if (!bytes.ok()) {
        read_failures.push_back(
            {utf8_lossy(file.source_path.text()), "could not be read: " + bytes.error().text()});
        continue;
      }
      // The report shows the name the file really has in the package.
      file.archive_path = writer.names().unique(file.archive_path);
      ROVENDAL_TRY(zip_add_entry(zip, file.archive_path, *bytes,
                                 unix_seconds(file.modified_time.value_or(report.generated_at))));
      ++job_files_included;
    }
  }
  if (!read_failures.empty()) {
    warn(fmt::format("{} job file(s) could not be read", read_failures.size()));
    for (SkippedEntry& entry : read_failures)
      add_skipped(report.jobs, std::move(entry));
  }
  if (writer.names().renamed() > 0) {
    warn(
        fmt::format("{} file(s) were stored under a changed name because another file had the "
                    "same name in the package",
                    writer.names().renamed()));
  }

  if (continue_with_stale_logs && (report.tracker_log_stale || report.game_log_stale)) {
    warnings.insert(warnings.begin(),
                    "User continued with logs older than the recommended 20-minute window");
  }
  warnings.insert(warnings.end(), tail_warnings.begin(), tail_warnings.end());

  const std::string result_word = overall_result(report.failures, warnings);
  const InstallerFacts installer = installer_facts(environment);
  ROVENDAL_TRY(
      writer.add_required("diagnostic.txt",
                          write_diagnostic_text(report, installer, result_word, report.failures,
                                                warnings, destination, continue_with_stale_logs),
                          report.generated_at));
  ROVENDAL_TRY(writer.add_required(
      "diagnostic.json",
      write_diagnostic_json(report, installer, destination, continue_with_stale_logs),
      report.generated_at));
  return job_files_included;
}

std::string lower_case_result(std::string word) {
  return lower_ascii(std::move(word));
}

}  // namespace

nlohmann::ordered_json to_json(const DiagnosticPackageResult& result) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["path"] = result.path;
  object["result"] = result.result;
  object["size_bytes"] = result.size_bytes;
  object["job_files_included"] = result.job_files_included;
  object["job_files_skipped"] = result.job_files_skipped;
  object["failures"] = result.failures;
  object["warnings"] = result.warnings;
  return object;
}

Result<std::string> read_file_limited(platform::FileSystem& files, const platform::WinPath& path,
                                      std::uint64_t limit) {
  PlainFileRead read = read_plain_file(files, path, limit + 1);
  if (!read.opened) {
    Error error(fmt::format("open {}", utf8_lossy(path.text())));
    error.caused_by(std::move(*read.error));
    return error;
  }
  if (read.outcome != PlainFileRead::Outcome::bytes)
    return std::move(*read.error);
  if (read.size > limit || read.bytes.size() > limit)
    return Error(fmt::format("file is larger than {} bytes", limit));
  return std::move(read.bytes);
}

Result<DiagnosticPackageResult> build_diagnostic_package(platform::FileSystem& files,
                                                         DiagnosticReport report,
                                                         const DiagnosticEnvironment& environment,
                                                         const platform::WinPath& destination,
                                                         bool continue_with_stale_logs) {
  if (!destination.file_name())
    return Error("The save location must include a file name");
  ROVENDAL_ASSIGN_OR_RETURN(PartialFile partial, PartialFile::create(files, destination));

  ZipArchiveWriter zip(partial.take_output());
  Result<std::uint64_t> included =
      write_entries(files, zip, report, environment, destination, continue_with_stale_logs);
  if (!included.ok())
    return std::move(included).error();  // dropping the writer and the partial file removes it
  ROVENDAL_ASSIGN_OR_RETURN(std::unique_ptr<platform::File> output, zip_finish(std::move(zip)));
  ROVENDAL_TRY(partial.commit(std::move(output)));

  DiagnosticPackageResult result;
  result.path = utf8_lossy(destination.text());
  result.result = lower_case_result(overall_result(report.failures, report.warnings));
  Result<platform::Metadata> written = files.metadata(destination, false);
  result.size_bytes = written.ok() ? written->size : 0;
  result.job_files_included = *included;
  result.job_files_skipped = report.jobs.skipped_count();
  result.failures = std::move(report.failures);
  result.warnings = std::move(report.warnings);
  return result;
}

}  // namespace rovendal::diagnostics
