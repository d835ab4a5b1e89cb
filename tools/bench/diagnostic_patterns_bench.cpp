// How long the diagnostic patterns take over 64 MiB logs built to make backtracking engines slow
// (many unfinished markers, one endless line). RE2 runs them in time linear in the text, so each
// shape should take about as long as plain text does.
//
//   rovendal-bench-diagnostic-patterns [--megabytes 64]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <re2/re2.h>

#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_markers.h"
#include "diagnostics/collection/mod_inventory.h"
#include "diagnostics/collection/steam_account.h"
#include "diagnostics/collection/tracker_log_analysis.h"

namespace {

using namespace rovendal::diagnostics;

// Repeats piece until the text holds at least bytes, so it may run past bytes by up to one piece
// less a byte, which the reserve covers.
std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes)
    text += piece;
  return text;
}

// Times one pass over the text by the first 16 Marker values, the company captures, and the
// tracker, trailer, game log and login parsers.
double scan_seconds(const std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t found = 0;
  for (std::size_t slot = 0; slot < 16; ++slot)
    found += matches(text, log_marker(static_cast<Marker>(slot))) ? 1 : 0;
  found += all_captures(text, log_marker(Marker::v1_company)).size();
  found += tracker_log_identity(text) ? 1 : 0;
  found += detect_incomplete_trailer_data(text) ? 1 : 0;
  found += game_log_identity(text) ? 1 : 0;
  found += game_log_executable(text, "eurotrucks2.exe") ? 1 : 0;
  found += parse_login_users(text).size();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // Comparing the total to a fixed number makes the results count as used, so the calls are not
  // dropped as dead code.
  if (found == 12345678)
    std::puts("");
  return spent.count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = 64;
  // The loop steps by one, so the option may appear anywhere as long as its value follows it, and
  // a later repeat wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--megabytes") == 0)
      megabytes = std::strtoul(argv[i + 1], nullptr, 10);
  }
  // Megabytes here are MiB: 64 gives 67,108,864 bytes.
  const std::size_t bytes = megabytes * 1024 * 1024;
  const struct {
    const char* name;
    std::string piece;
  } shapes[] = {
      {"plain log lines", "00:00:01.234 : [sys] a line of ordinary game log text\n"},
      {"unfinished company markers", "[Core] Detected Company: Acme Haulage without bracket "},
      {"unfinished identities", "Steam: Connected - someone (7656119800000 "},
      {"unfinished rejections", "job submission HTTP 406 \"brand\": [ "},
      {"one endless line", "Command line: C:\\games\\bin\\win_x64\\x "},
      {"unclosed account blocks", "\"76561198000000001\" { \"AccountName\" \"a\" "},
  };
  std::printf("%-28s %10s %10s\n", "log shape", "seconds", "MiB/s");
  for (const auto& shape : shapes) {
    const std::string text = repeated(shape.piece, bytes);
    const double seconds = scan_seconds(text);
    // Throughput divides the generated size, which can slightly exceed bytes, by the measured
    // seconds.
    std::printf("%-28s %10.2f %10.1f\n", shape.name, seconds,
                static_cast<double>(text.size()) / (1024.0 * 1024.0) / seconds);
  }
  return 0;
}
