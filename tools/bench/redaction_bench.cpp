// The redaction of packaged logs on 64 MiB texts: a tracker-like log and shapes made to make a
// backtracking engine or a careless scanner slow (many refused candidates, long values, long runs).
// Reports each text's time and throughput, and the same log's deflate and CRC-32 time beside it.
// With --icu, the four patterns as written also run in ICU's backtracking regular expressions
// (whose \b and \s are Unicode ones), with a time limit, for comparison.
//
//   rovendal-bench-redaction [--mib N] [--only NAME-PREFIX] [--icu 1]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "bench_inputs.h"
#include "diagnostics/redaction/redaction.h"
#include "diagnostics/zip/zip_deflate.h"

namespace {

using namespace rovendal;

// Cycles `piece` until exactly `bytes` bytes are filled, so the last copy may be cut short: "eyJ"
// with 7 bytes gives "eyJeyJe". A piece holding a multi-byte UTF-8 character can therefore end the
// text partway through that character.
std::string repeat_to(std::string_view piece, std::size_t bytes) {
  std::string text(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i)
    text[i] = piece[i % piece.size()];
  return text;
}

// The four patterns exactly as the redaction rules state them, in ICU; answers false when a search
// ran into the time limit (and the text would have stayed unredacted).
bool redact_with_icu(const std::string& text) {
  // Each pattern keeps its key part in group 1 and only swaps the value that follows. In the first
  // pattern, group 2 puts back the closing quote when there is one.
  static const char* const kPatterns[][2] = {
      {R"re((?i)("(?:token|access_token|refresh_token|api_key|apikey|secret|password)"\s*:\s*")[^"]+("?))re",
       "$1[REDACTED]$2"},
      {R"re((?i)\b((?:access_token|refresh_token|token|api_key|apikey|secret|password)=)[^\s&"']+)re",
       "$1[REDACTED]"},
      {R"re((?i)(Authorization\s*:\s*Bearer\s+)[^\s]+)re", "$1[REDACTED]"},
      {R"re(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)re", "[REDACTED_JWT]"},
  };
  // The text is converted to UTF-16 once. Each pattern then runs on the previous pattern's output,
  // so a later rule sees text that earlier rules already redacted.
  icu::UnicodeString current = icu::UnicodeString::fromUTF8(text);
  for (const auto& [pattern, replacement] : kPatterns) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parse_error, status));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(current, status));
    // The limit applies to each search made by this matcher. When it runs out, replaceAll stops
    // and sets U_REGEX_TIME_OUT.
    matcher->setTimeLimit(20'000, status);  // about some seconds per search
    icu::UnicodeString replaced =
        matcher->replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
    // U_REGEX_TIME_OUT is itself a failure code, so it must be tested before U_FAILURE. Otherwise
    // a timed-out search would end the whole program instead of being reported as a time limit.
    if (status == U_REGEX_TIME_OUT)
      return false;
    if (U_FAILURE(status)) {
      std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
      std::exit(1);
    }
    current = replaced;
  }
  std::string out;
  current.toUTF8String(out);
  // A non-empty result, or an empty input, counts as a finished run.
  return !out.empty() || text.empty();
}

// The time covers everything `work` does, including building a text when the lambda does that.
double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 64;
  std::string only;
  bool with_icu = false;
  // Arguments are read in flag and value pairs. Unknown flags are skipped with their value, and a
  // lone final argument is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--mib")
      mib = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    else if (std::string(argv[i]) == "--only")
      only = argv[i + 1];
    else if (std::string(argv[i]) == "--icu")
      with_icu = std::string(argv[i + 1]) == "1";
  }
  // With the default of 64 MiB, each generated text is 67,108,864 bytes. Shapes that add a prefix
  // or suffix come out a few bytes longer.
  const std::size_t bytes = mib << 20;

  // `make` runs only when its shape is reached in the loop, so only one large text is built at a
  // time.
  struct Shape {
    const char* name;
    std::function<std::string()> make;
  };
  std::vector<Shape> shapes;
  shapes.push_back({"tracker-like log", [&] { return bench::synthetic_log(bytes, 1); }});
  shapes.push_back({"refused parameters xtoken=", [&] { return repeat_to("xtoken=", bytes); }});
  shapes.push_back(
      {"one parameter, one long value", [&] { return "token=" + repeat_to("a", bytes); }});
  shapes.push_back({"JWT starts eyJ", [&] { return repeat_to("eyJ", bytes); }});
  shapes.push_back(
      {"refused JWT ends eyJa.b.c\u00E9", [&] { return repeat_to("eyJa.b.c\u00E9 ", bytes); }});
  shapes.push_back(
      {"one long JWT run", [&] { return "eyJa.b." + repeat_to("c", bytes) + "\u00E9"; }});
  shapes.push_back({"unclosed JSON values", [&] { return repeat_to("\"password\":\"", bytes); }});
  shapes.push_back({"empty JSON values", [&] { return repeat_to("\"password\":\"\"", bytes); }});
  shapes.push_back({"headers without a credential",
                    [&] { return repeat_to("Authorization: Bearer    ", bytes); }});
  shapes.push_back(
      {"JWT starts sharing one tail", [&] { return repeat_to("-eyJ", bytes) + ".b.c\u00E9"; }});
  shapes.push_back({"white space only", [&] { return repeat_to(" \u3000", bytes); }});
  shapes.push_back({"refused keys xpassword: ", [&] { return repeat_to("xpassword: ", bytes); }});
  shapes.push_back(
      {"literal values token: null", [&] { return repeat_to("token: null ", bytes); }});
  shapes.push_back(
      {"one key, one long quoted value", [&] { return "password='" + repeat_to("a", bytes); }});
  shapes.push_back(
      {"unclosed escaped JSON values", [&] { return repeat_to("{\\\"token\\\":\\\"", bytes); }});
  shapes.push_back({"blanks before separators", [&] { return repeat_to("        :", bytes); }});
  shapes.push_back({"schemes without a credential",
                    [&] { return repeat_to("Authorization: Basic \n", bytes); }});
  shapes.push_back(
      {"addresses without a password", [&] { return repeat_to("https://user:", bytes); }});
  shapes.push_back(
      {"JWT starts after letters", [&] { return repeat_to("xeyJa.eyJb", bytes) + ".c"; }});
  shapes.push_back({"refused flags --name x", [&] { return repeat_to("--name x ", bytes); }});
  shapes.push_back({"Bearer words at line ends", [&] { return repeat_to("Bearer \n", bytes); }});
  shapes.push_back({"refused joined names x_access_token:",
                    [&] { return repeat_to("x_access_token: ", bytes); }});

  std::printf("%-34s %9s %10s   (%zu MiB each)\n", "text", "seconds", "MiB/s", mib);
  for (const Shape& shape : shapes) {
    // An empty `--only` is a prefix of every name, so every shape runs.
    if (!std::string_view(shape.name).starts_with(only))
      continue;
    std::string text = shape.make();
    // The size is taken here because `text` is moved into redact_secrets below.
    const double mib_in = text.size() / 1048576.0;
    std::string icu_column;
    // ICU runs first because the redaction call below takes `text` by move and leaves it unusable.
    if (with_icu) {
      bool finished = false;
      const double icu_s = seconds_of([&] { finished = redact_with_icu(text); });
      char cell[64];
      std::snprintf(cell, sizeof cell,
                    finished ? "   ICU %8.3f s" : "   ICU time limit after %.1f s", icu_s);
      icu_column = cell;
    }
    std::size_t out_size = 0;
    const double s =
        seconds_of([&] { out_size = diagnostics::redact_secrets(std::move(text)).size(); });
    std::printf("%-34s %9.3f %10.1f%s\n", shape.name, s, mib_in / s, icu_column.c_str());
  }

  // The text is built again because the copy used in the loop was moved away.
  const std::string log = shapes.front().make();
  diagnostics::RawDeflater deflater;
  std::size_t deflated = 0;
  const double deflate_s =
      seconds_of([&] { deflated = deflater.deflate_if_shorter(log).value().size; });
  std::uint32_t crc = 0;
  const double crc_s = seconds_of([&] { crc = diagnostics::zip_crc32(log); });
  std::printf(
      "\nsame log: deflate level 6 %.3f s (%.1f MiB/s, %.1f%% of the size), CRC-32 %.3f s\n",
      deflate_s, log.size() / 1048576.0 / deflate_s, 100.0 * deflated / log.size(), crc_s);
  // The exit status depends on the CRC, so its computation counts as used.
  return crc == 0 ? 1 : 0;
}
