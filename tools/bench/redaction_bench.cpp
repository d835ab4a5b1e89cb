// The redaction of packaged logs on 64 MiB texts: a tracker-like log and shapes made to make a
// backtracking engine or a careless scanner slow (many refused candidates, long values, long runs).
// Reports each text's time and throughput, and the same log's deflate and CRC-32 time beside it.
//
//   rovendal-bench-redaction [--mib N] [--only NAME-PREFIX]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "diagnostics/redaction.h"
#include "diagnostics/zip_deflate.h"

namespace {

using namespace rovendal;

std::string repeat_to(std::string_view piece, std::size_t bytes) {
  std::string text(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i)
    text[i] = piece[i % piece.size()];
  return text;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 64;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--mib")
      mib = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    else if (std::string(argv[i]) == "--only")
      only = argv[i + 1];
  }
  const std::size_t bytes = mib << 20;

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
  shapes.push_back({"white space only", [&] { return repeat_to(" \u3000", bytes); }});

  std::printf("%-34s %9s %10s   (%zu MiB each)\n", "text", "seconds", "MiB/s", mib);
  for (const Shape& shape : shapes) {
    if (!std::string_view(shape.name).starts_with(only))
      continue;
    std::string text = shape.make();
    const double mib_in = text.size() / 1048576.0;
    std::size_t out_size = 0;
    const double s =
        seconds_of([&] { out_size = diagnostics::redact_secrets(std::move(text)).size(); });
    std::printf("%-34s %9.3f %10.1f\n", shape.name, s, mib_in / s);
  }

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
  return crc == 0 ? 1 : 0;
}
