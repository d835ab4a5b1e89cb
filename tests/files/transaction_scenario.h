#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/file_replacement.h"
#include "platform/file_system.h"

namespace rovendal::testing {

// One transaction over two folders that exercises every kind of entry: a replaced file, a new one,
// a copy, a removal and a read-only file, and a replacement and a removal of names at the length
// limit (too long for a stage or backup name made from them). Shared by the tests and the helper
// process that the crash tests kill.
struct ScenarioFile {
  std::string path;
  std::optional<std::string> old_content;  // nothing: absent before
  std::optional<std::string> new_content;  // nothing: removed
  bool read_only = false;
};

inline const std::string kScenarioCopySource = "C:\\Rovendal\\downloads\\plugin.dll";

inline std::vector<ScenarioFile> scenario_files() {
  return {
      {"C:\\Rovendal\\" + std::string(251, 'l') + ".dll", "old long", "new long"},
      {"C:\\Rovendal\\" + std::string(251, 'r') + ".txt", "old long removed", std::nullopt},
      {"C:\\Rovendal\\Rovendal.dll", "old dll", "new dll"},
      {"C:\\Rovendal\\config.json", std::nullopt, "new config"},
      {"C:\\Games\\ETS2\\bin\\win_x64\\plugins\\Rovendal.dll", "old plugin", "new plugin"},
      {"C:\\Rovendal\\legacy.txt", "legacy", std::nullopt},
      {"C:\\Rovendal\\readme.txt", "old readme", "new readme", true},
  };
}

inline Result<void> write_file(platform::FileSystem& files, const std::string& path,
                               const std::string& content) {
  const platform::WinPath win_path(path);
  ROVENDAL_TRY(files.create_directories(*win_path.parent()));
  ROVENDAL_ASSIGN_OR_RETURN(auto file,
                            files.open(win_path, platform::OpenMode::create_or_truncate));
  ROVENDAL_TRY(file->write_all(content));
  return file->close();
}

inline Result<void> seed_scenario(platform::FileSystem& files) {
  for (const ScenarioFile& file : scenario_files()) {
    if (!file.old_content)
      continue;
    ROVENDAL_TRY(write_file(files, file.path, *file.old_content));
    if (file.read_only)
      ROVENDAL_TRY(files.set_read_only(platform::WinPath(file.path), true));
  }
  return write_file(files, kScenarioCopySource, "new plugin");
}

inline std::vector<FileReplacement> scenario_replacements() {
  std::vector<FileReplacement> replacements;
  for (const ScenarioFile& file : scenario_files()) {
    FileContent content = FileContent::remove();
    if (file.path.find("plugins") != std::string::npos) {
      content = FileContent::copy(platform::WinPath(kScenarioCopySource));
    } else if (file.new_content) {
      content = FileContent::bytes(*file.new_content);
    }
    replacements.push_back({platform::WinPath(file.path), std::move(content)});
  }
  return replacements;
}

}  // namespace rovendal::testing
