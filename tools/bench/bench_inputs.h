/*
 * Makes repeatable benchmark inputs. synthetic_log builds log text of an exact byte count from a
 * seeded generator. synthetic_job builds one small JSON job record whose index also seeds its
 * generator. The same arguments therefore always give the same text.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace rovendal::bench {

// A tracker-like log of `bytes` bytes: timestamps, telemetry JSON, job lines with an occasional
// credential, made from a fixed seed so every run compresses the same text.
inline std::string synthetic_log(std::size_t bytes, unsigned seed) {
  static const char* const kWords[] = {"job",       "cargo",  "delivered", "trailer", "city",
                                       "route",     "damage", "fuel",      "income",  "distance",
                                       "telemetry", "plugin", "frame",     "event",   "truck",
                                       "company",   "market", "garage",    "ferry",   "toll"};
  static const char* const kCities[] = {"Berlin", "Paris", "Madrid", "Warszawa", "Praha",
                                        "Wien",   "Roma",  "Oslo",   "Lyon",     "Hamburg"};
  std::mt19937 random(seed);
  // pick(n) returns 0 to n-1, and each call advances the shared generator, so the order of calls
  // shapes all later output.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  text.reserve(bytes + 256);
  // A running counter from which the date and time fields are derived by modulo, so they do not
  // follow a real calendar.
  std::uint64_t t = 1'700'000'000;
  char line[512];
  while (text.size() < bytes) {
    t += pick(4);
    // A kind of 0 to 4 gives a word line, 5 to 7 a telemetry line, and 8 or 9 a job line with a
    // token: about half, three tenths and a fifth of the lines.
    const int kind = pick(10);
    // n accumulates the formatted length, so each later snprintf appends at line + n.
    int n = std::snprintf(line, sizeof line, "[2026-03-%02d %02d:%02d:%02d.%03d] ",
                          static_cast<int>(t % 28 + 1), static_cast<int>(t % 24),
                          static_cast<int>(t % 60), static_cast<int>(t * 7 % 60), pick(1000));
    if (kind < 5) {
      n += std::snprintf(line + n, sizeof line - n, "INFO %s:", kWords[pick(20)]);
      for (int w = 3 + pick(8); w > 0; --w)
        n += std::snprintf(line + n, sizeof line - n, " %s", kWords[pick(20)]);
      n += std::snprintf(line + n, sizeof line - n, " id=%d\n", pick(1'000'000));
    } else if (kind < 8) {
      n += std::snprintf(line + n, sizeof line - n,
                         "INFO telemetry {\"speed\":%d.%03d,\"rpm\":%d,\"x\":%d.%04d,\"z\":%d}\n",
                         pick(120), pick(1000), 600 + pick(1800), pick(100'000), pick(10'000),
                         pick(100'000) - 50'000);
    } else {
      n += std::snprintf(line + n, sizeof line - n,
                         "INFO job %s -> %s mass=%d income=%d token=%08x%08x\n", kCities[pick(10)],
                         kCities[pick(10)], 1000 + pick(39'000), 100 + pick(90'000),
                         static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    }
    // Whole lines are appended, so the text may overshoot bytes by up to one line before the cut
    // below.
    text.append(line, static_cast<std::size_t>(n));
  }
  // Cut back to exactly bytes, which can end in the middle of a line.
  text.resize(bytes);
  return text;
}

// A stored job file of one to four kilobytes.
inline std::string synthetic_job(unsigned index) {
  std::mt19937 random(index);
  std::string text = "{\n  \"id\": " + std::to_string(index) + ",\n  \"events\": [\n";
  for (int e = 0, count = 10 + static_cast<int>(random() % 40); e < count; ++e)
    text += "    {\"t\": " + std::to_string(random() % 100000) +
            ", \"kind\": \"odometer\", \"value\": " + std::to_string(random() % 1000000) + "},\n";
  // An empty last object lets every event line end with a comma and still form valid JSON.
  text += "    {}\n  ]\n}\n";
  return text;
}

}  // namespace rovendal::bench
