/*
 * Tests the walk of job folders: how relative paths map to buckets, how one folder spelled
 * differently or several folders of one game map to archive folders, and which entries are skipped
 * for size, depth, links, count or names. Each test seeds a DiagnosticMachine, then calls walk.
 * That helper fixes the ETS2 game folder at kGame and gives collect_job_inventory a list of two
 * Steam games, whose first install path is optional. Skipped entries and warnings are checked as
 * exact, ordered lists.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "diagnostics/collection/job_inventory.h"
#include "diagnostics/diagnostic_machine.h"

namespace rovendal::diagnostics {
namespace {

using testing::DiagnosticMachine;

constexpr const char* kGame = "D:\\Games\\ETS2";
constexpr const char* kJobs = "D:\\Games\\ETS2\\bin\\win_x64\\rovendal_jobs";

struct Walk {
  JobInventory inventory;
  std::vector<std::string> warnings;
};

// The second Steam game keeps default fields; running names feed the "Created while running"
// warning, and warnings come back through an out-parameter.
Walk walk(DiagnosticMachine& m, std::optional<std::string> steam_root = std::nullopt,
          std::vector<std::string> running = {}) {
  DiagnosticEnvironment environment;
  environment.ets2_game_folder = platform::WinPath(kGame);
  environment.games_running = std::move(running);
  std::vector<tracker::SteamGame> games(2);
  games[0].install_path = steam_root;
  Walk result;
  result.inventory = collect_job_inventory(m.files(), environment, games, result.warnings);
  return result;
}

std::string job(std::string_view relative) {
  return std::string(kJobs) + "\\" + std::string(relative);
}

// A file right in the job folder goes to "(root)". A first folder keeps its own spelling, but a
// car_jobs folder in any case with a subfolder gives lowercase "car_jobs/abc". Deeper paths
// elsewhere give only their first folder.
TEST(JobInventory, Buckets) {
  const struct {
    std::vector<std::string> components;
    std::string bucket;
  } cases[] = {
      {{"x.json"}, "(root)"},
      {{"car_jobs", "x.json"}, "car_jobs"},
      {{"Car_Jobs", "x.json"}, "Car_Jobs"},
      {{"car_jobs", "abc", "x.json"}, "car_jobs/abc"},
      {{"CAR_JOBS", "abc", "x.json"}, "car_jobs/abc"},
      {{"other", "deep", "x.json"}, "other"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(job_bucket(c.components), c.bucket);
}

TEST(JobInventory, OneLocationForTheSameFolderSpelledDifferently) {
  DiagnosticMachine m;
  m.file(job("x.json"), "{}");
  // "d:/games/ETS2/" differs from kGame in case, separators and trailing slash, yet it gives one
  // location, not two.
  const Walk result = walk(m, "d:/games/ETS2/");
  ASSERT_EQ(result.inventory.locations.size(), 1u);
  EXPECT_EQ(result.inventory.locations[0].archive_directory,
            "Jobs/Euro Truck Simulator 2/rovendal_jobs");
}

// The second folder of the same game gets " (2)" in its archive folder; total_files sums both
// locations, 1 + 1 = 2.
TEST(JobInventory, TwoFoldersOfOneGameGetNumberedArchiveFolders) {
  DiagnosticMachine m;
  m.file(job("x.json"), "{}");
  m.file("D:\\Steam\\ETS2\\bin\\win_x64\\rovendal_jobs\\y.json", "{}");
  const Walk result = walk(m, "D:\\Steam\\ETS2");
  ASSERT_EQ(result.inventory.locations.size(), 2u);
  EXPECT_EQ(result.inventory.locations[1].archive_directory,
            "Jobs/Euro Truck Simulator 2 (2)/rovendal_jobs");
  EXPECT_EQ(result.inventory.total_files, 2u);
}

// A missing job folder is still listed, with exists false and no warning.
TEST(JobInventory, MissingOrLinkedJobFoldersAreNotWalked) {
  DiagnosticMachine m;
  Walk missing = walk(m);
  ASSERT_EQ(missing.inventory.locations.size(), 1u);
  EXPECT_FALSE(missing.inventory.locations[0].exists);
  EXPECT_TRUE(missing.warnings.empty());

  m.file("D:\\real\\x.json", "{}");
  m.folder("D:\\Games\\ETS2\\bin\\win_x64");
  // A job folder that is a link is reported as not existing and adds nothing to skipped.
  m.link("D:\\real", kJobs, true);
  Walk linked = walk(m);
  EXPECT_FALSE(linked.inventory.locations[0].exists);
  EXPECT_TRUE(linked.inventory.skipped.empty());
}

TEST(JobInventory, SizeDepthLinkAndNameRules) {
  DiagnosticMachine m;
  // A file of exactly 16 MiB is taken; one byte more is skipped.
  m.file(job("exact.bin"), std::string(16 * 1024 * 1024, 'x'));
  m.file(job("over.bin"), std::string(16 * 1024 * 1024 + 1, 'x'));
  // A file under eight nested folders is taken; the ninth folder is skipped as a whole.
  std::string deep = "d1\\d2\\d3\\d4\\d5\\d6\\d7\\d8";
  m.file(job(deep + "\\eight.json"), "{}");
  m.file(job(deep + "\\d9\\nine.json"), "{}");
  m.link(job("exact.bin"), job("link.json"));
  const Walk result = walk(m, std::nullopt, {"Euro Truck Simulator 2"});
  const JobLocation& location = result.inventory.locations[0];
  std::vector<std::string> taken;
  for (const JobFile& file : location.files)
    taken.push_back(file.relative_path + " -> " + file.archive_path);
  const std::string root = "Jobs/Euro Truck Simulator 2/rovendal_jobs/";
  EXPECT_EQ(taken, (std::vector<std::string>{"d1/d2/d3/d4/d5/d6/d7/d8/eight.json -> " + root +
                                                 "d1/d2/d3/d4/d5/d6/d7/d8/eight.json",
                                             "exact.bin -> " + root + "exact.bin"}));
  std::vector<std::string> reasons;
  for (const SkippedEntry& entry : result.inventory.skipped)
    reasons.push_back(entry.path + ": " + entry.reason);
  // Skipped entries come sorted by path: the too-deep folder d9, the link, then the oversized
  // file.
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         job(deep + "\\d9") + ": folder nesting is deeper than expected",
                         job("link.json") + ": links and reparse points are not followed",
                         job("over.bin") + ": file is larger than 16 MB"}));
  EXPECT_EQ(
      result.warnings,
      (std::vector<std::string>{
          "3 job file(s) or folder(s) could not be included",
          "Created while running: Euro Truck Simulator 2 (job files may still be changing)"}));
  // The root bucket counts only exact.bin, since the link and the oversized file were skipped; the
  // deep file falls under bucket "d1".
  ASSERT_EQ(location.buckets.size(), 2u);
  EXPECT_EQ(location.buckets[0].bucket, "(root)");
  EXPECT_EQ(location.buckets[0].files, 1u);
  EXPECT_EQ(location.buckets[1].bucket, "d1");
}

TEST(JobInventory, TheFileCountLimitAndTheCappedSkippedList) {
  DiagnosticMachine m;
  const std::string folder = m.host(job("many"));
  std::filesystem::create_directories(folder);
  // Names start at 100000, so all have six digits and sort in number order. The first
  // kJobFileCountLimit files are taken, the next kSkippedListCap are listed, and the last 3 are
  // only counted.
  const std::size_t count = kJobFileCountLimit + kSkippedListCap + 3;
  for (std::size_t i = 0; i < count; ++i)
    std::ofstream(folder + "/" + std::to_string(100000 + i) + ".json") << "{}";
  const Walk result = walk(m);
  EXPECT_EQ(result.inventory.total_files, kJobFileCountLimit);
  EXPECT_EQ(result.inventory.skipped.size(), kSkippedListCap);
  EXPECT_EQ(result.inventory.skipped_left_out, 3u);
  EXPECT_EQ(result.inventory.skipped[0].reason, "more than 20000 job files");
  EXPECT_EQ(result.inventory.skipped[0].path,
            job("many\\" + std::to_string(100000 + kJobFileCountLimit) + ".json"));
  // The warning counts listed and left-out entries together: kSkippedListCap + 3 gives 1003.
  EXPECT_EQ(result.warnings[0], "1003 job file(s) or folder(s) could not be included");
}

// Host file names that would read as paths of their own on the Windows side never lead the walk
// out of the job folder; a name with a drive-like start stays a name of this folder.
TEST(JobInventory, NamesThatAreNotOneWindowsNameStayInTheirFolder) {
  DiagnosticMachine m;
  m.file(job("plain.json"), "{}");
  m.file("D:\\Games\\ETS2\\bin\\win_x64\\sibling.txt", "outside");
  m.file("D:\\x", "outside");
  m.file("C:\\outside.txt", "outside");
  // These names are made on the host, where a backslash is an ordinary character; on the Windows
  // side they would read as paths.
  for (const char* name :
       {"..\\sibling.txt", "..\\..\\..\\..\\..\\..\\..\\x", "C:\\outside.txt", "C:outside.txt",
        "\\\\?\\C:\\outside.txt", "Z:\\tmp\\secret.txt", "a:b.json"})
    m.host_file(kJobs, name, "inside");
  const Walk result = walk(m);
  std::vector<std::string> taken;
  for (const JobFile& file : result.inventory.locations[0].files)
    taken.push_back(file.source_path.text());
  EXPECT_EQ(taken, (std::vector<std::string>{job("plain.json")}));
  std::vector<std::string> skipped;
  for (const SkippedEntry& entry : result.inventory.skipped)
    skipped.push_back(entry.path + ": " + entry.reason.substr(0, 31));
  // Only the two names with a colon are reported; the names with backslashes are neither taken nor
  // listed.
  EXPECT_EQ(skipped,
            (std::vector<std::string>{job("C:outside.txt") + ": could not read file information",
                                      job("a:b.json") + ": could not read file information"}));
}

}  // namespace
}  // namespace rovendal::diagnostics
