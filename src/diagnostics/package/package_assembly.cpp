#include "diagnostics/package/package_assembly.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "diagnostics/collection/job_inventory.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/package/partial_file.h"
#include "diagnostics/package/streamed_entries.h"
#include "diagnostics/report/diagnostic_json.h"
#include "diagnostics/report/diagnostic_text.h"
#include "diagnostics/report/installer_facts.h"
#include "diagnostics/zip/archive_names.h"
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

// One package being written: its entries, each kind by its own step, and the warnings they leave
// for the end of the report's list. An error that a step answers aborts the package.
class PackageWriter {
 public:
  PackageWriter(platform::FileSystem& files, ZipArchiveWriter& zip, SystemTime generated_at)
      : files_(files), zip_(zip), generated_at_(generated_at) {}

  // The tracker's log the collection analysed and, for a second-generation tracker, its newest
  // archived logs.
  Result<void> add_tracker_logs(const DiagnosticReport& report) {
    const auto& tracker = report.rovendal;
    if (!tracker)
      return success();
    ROVENDAL_TRY(add_analysed_log(
        "Rovendal/" + tracker->log_file_name, tracker->log_path, tracker->log_read,
        [](const Error& error) { return "Rovendal log could not be included: " + error.text(); }));
    if (tracker->generation != "v2")
      return success();
    for (const ArchivedLog& log :
         newest_archived_logs(files_, tracker->installation_path.join("archive"))) {
      if (!is_valid_utf8(log.name))
        continue;
      ROVENDAL_TRY(add_log_file(
          "Rovendal/archive/" + sanitize_archive_name(log.name), log.path, [](const Error& error) {
            return "Archived Rovendal log could not be included: " + error.text();
          }));
    }
    return success();
  }

  // The primary game's log the collection analysed, then every game's log under its own name.
  Result<void> add_game_logs(const DiagnosticReport& report) {
    if (const auto& game = report.game)
      ROVENDAL_TRY(
          add_analysed_log("Game/game.log.txt", game->log_path, true, [&game](const Error& error) {
            return fmt::format("{} game log could not be included: {}", game->name, error.text());
          }));
    for (const GameLogEntry& log : report.game_logs) {
      ROVENDAL_TRY(add_log_file(log.archive_path, log.path, [&log](const Error& error) {
        return fmt::format("{} game log could not be included: {}", log.game, error.text());
      }));
    }
    return success();
  }

  // The tracker settings file, byte for byte, unless it is a folder or any kind of link.
  Result<void> add_tracker_settings(const DiagnosticEnvironment& environment) {
    const auto& settings_path = environment.tracker_settings_path;
    if (!settings_path)
      return success();
    Result<platform::Metadata> metadata = files_.metadata(*settings_path, false);
    if (!metadata.ok() || metadata->type == platform::EntryType::directory ||
        metadata->is_reparse_point)
      return success();
    Result<std::string> bytes = read_file_limited(files_, *settings_path, kTrackerSettingsLimit);
    if (!bytes.ok()) {
      warn("Tracker settings file could not be included: " + bytes.error().text());
      return success();
    }
    return zip_add_entry(zip_, names_.unique("Rovendal/tracker-settings.json"), *bytes,
                         modified_time(*settings_path));
  }

  Result<void> add_error_log(const DiagnosticEnvironment& environment) {
    if (!is_regular_file(files_, environment.error_log_path))
      return success();
    return add_log_file("Installer/error.log", environment.error_log_path, [](const Error& error) {
      return "Installer error log could not be included: " + error.text();
    });
  }

  // Every stored job file, byte for byte; one that cannot be read is added to the report's skipped
  // entries. Answers how many were included.
  Result<std::uint64_t> add_job_files(DiagnosticReport& report) {
    std::uint64_t included = 0;
    std::vector<SkippedEntry> read_failures;
    const auto unreadable = [&read_failures](const JobFile& file, const Error& error) {
      read_failures.push_back(
          {utf8_lossy(file.source_path.text()), "could not be read: " + error.text()});
    };
    for (JobLocation& location : report.jobs.locations) {
      for (JobFile& file : location.files) {
        Result<FilePieces> reader = open_file_limited(files_, file.source_path, kJobFileSizeLimit);
        if (!reader.ok()) {
          unreadable(file, reader.error());
          continue;
        }
        // The report shows the name the file really has in the package.
        file.archive_path = names_.unique(file.archive_path);
        ROVENDAL_ASSIGN_OR_RETURN(
            std::optional<Error> failed,
            zip_add_file_bytes(zip_, file.archive_path, *reader,
                               unix_seconds(file.modified_time.value_or(generated_at_))));
        if (failed) {
          unreadable(file, *failed);
          continue;
        }
        ++included;
      }
    }
    if (!read_failures.empty()) {
      warn(fmt::format("{} job file(s) could not be read", read_failures.size()));
      for (SkippedEntry& entry : read_failures)
        add_skipped(report.jobs, std::move(entry));
    }
    return included;
  }

  // Completes the report's warnings: the stale-log choice first, what the entries left at the end.
  void complete_warnings(DiagnosticReport& report, bool continue_with_stale_logs) {
    if (names_.renamed() > 0) {
      warn(fmt::format(
          "{} file(s) were stored under a changed name because another file had the same name in "
          "the package",
          names_.renamed()));
    }
    std::vector<std::string>& warnings = report.warnings;
    if (continue_with_stale_logs && (report.tracker_log_stale || report.game_log_stale)) {
      warnings.insert(warnings.begin(),
                      "User continued with logs older than the recommended 20-minute window");
    }
    warnings.insert(warnings.end(), tail_warnings_.begin(), tail_warnings_.end());
  }

  // Both reports, from the report in its final state.
  Result<void> add_reports(const DiagnosticReport& report, const DiagnosticEnvironment& environment,
                           const platform::WinPath& destination, bool continue_with_stale_logs) {
    const std::string result_word = overall_result(report.failures, report.warnings);
    const InstallerFacts installer = installer_facts(environment);
    const std::int64_t generated = unix_seconds(generated_at_);
    ROVENDAL_TRY(
        zip_add_entry(zip_, names_.unique("diagnostic.txt"),
                      write_diagnostic_text(report, installer, result_word, report.failures,
                                            report.warnings, destination, continue_with_stale_logs),
                      generated));
    return zip_add_entry(
        zip_, names_.unique("diagnostic.json"),
        write_diagnostic_json(report, installer, destination, continue_with_stale_logs), generated);
  }

 private:
  // A warning, once: the primary game's log is stored twice, and one that cannot be read again
  // would otherwise say so twice.
  void warn(std::string text) {
    if (std::find(tail_warnings_.begin(), tail_warnings_.end(), text) == tail_warnings_.end())
      tail_warnings_.push_back(std::move(text));
  }

  std::int64_t modified_time(const platform::WinPath& path) {
    return unix_seconds(last_write_time(files_, path).value_or(generated_at_));
  }

  // A log the collection analysed, its tail read again as the analysis read it (a piece at a time,
  // so that no log is held whole), redacted. The entry is required: it is always there, empty when
  // the log cannot be read, as the analysis takes such a log for an empty text; an archive error
  // aborts the package. A log that the analysis read but that is gone or unreadable by now (moved
  // to the archive by the tracker, say) is also a warning, since its entry then holds nothing.
  template <typename Warning>
  Result<void> add_analysed_log(std::string_view name, const platform::WinPath& path,
                                bool analysis_read_it, const Warning& warning) {
    const std::string entry = names_.unique(name);
    const std::int64_t modified = modified_time(path);
    Result<LogTailReader> log = LogTailReader::open(files_, path);
    std::optional<Error> unreadable;
    if (log.ok()) {
      ROVENDAL_ASSIGN_OR_RETURN(unreadable, zip_add_log_tail(zip_, entry, *log, modified));
      if (!unreadable)
        return success();
    } else {
      unreadable = std::move(log).error();
    }
    if (analysis_read_it)
      warn(warning(*unreadable));
    return zip_add_entry(zip_, entry, "", modified);
  }

  // A log read again from its file, redacted. A file that cannot be read, or an entry the writer
  // refuses (its name, its size), is a warning; an output error leaves an archive that cannot be
  // finished and aborts the package.
  template <typename Warning>
  Result<void> add_log_file(std::string_view name, const platform::WinPath& path,
                            const Warning& warning) {
    Result<LogTailReader> log = LogTailReader::open(files_, path);
    if (!log.ok()) {
      warn(warning(log.error()));
      return success();
    }
    const std::int64_t modified = modified_time(path);
    Result<std::optional<Error>> added =
        zip_add_log_tail(zip_, names_.unique(name), *log, modified);
    if (!added.ok() && (added.error().any_os_code() != 0 || added.error().has_kind(ErrorKind::io)))
      return std::move(added).error();
    if (!added.ok())
      warn(warning(added.error()));
    else if (*added)
      warn(warning(**added));
    return success();
  }

  platform::FileSystem& files_;
  ZipArchiveWriter& zip_;
  SystemTime generated_at_;
  ArchiveNames names_;
  std::vector<std::string> tail_warnings_;
};

// Everything between creating the partial file and finishing the archive. An error aborts.
Result<std::uint64_t> write_entries(platform::FileSystem& files, ZipArchiveWriter& zip,
                                    DiagnosticReport& report,
                                    const DiagnosticEnvironment& environment,
                                    const platform::WinPath& destination,
                                    bool continue_with_stale_logs) {
  PackageWriter writer(files, zip, report.generated_at);
  ROVENDAL_TRY(writer.add_tracker_logs(report));
  ROVENDAL_TRY(writer.add_game_logs(report));
  ROVENDAL_TRY(writer.add_tracker_settings(environment));
  ROVENDAL_TRY(writer.add_error_log(environment));
  ROVENDAL_ASSIGN_OR_RETURN(const std::uint64_t job_files_included, writer.add_job_files(report));
  writer.complete_warnings(report, continue_with_stale_logs);
  ROVENDAL_TRY(writer.add_reports(report, environment, destination, continue_with_stale_logs));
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

Result<FilePieces> open_file_limited(platform::FileSystem& files, const platform::WinPath& path,
                                     std::uint64_t limit) {
  return open_plain_file_pieces(files, path, limit, [limit] {
    return Error(fmt::format("file is larger than {} bytes", limit));
  });
}

Result<std::string> read_file_limited(platform::FileSystem& files, const platform::WinPath& path,
                                      std::uint64_t limit) {
  ROVENDAL_ASSIGN_OR_RETURN(FilePieces reader, open_file_limited(files, path, limit));
  std::string bytes;
  ROVENDAL_TRY(read_remaining(reader, bytes));
  return bytes;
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
