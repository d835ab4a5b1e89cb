/*
 * Checks the install progress arithmetic, the JSON shape of a progress event and the zero-padded
 * names given to staged downloads.
 */
#include <gtest/gtest.h>

#include "base/json_writer.h"
#include "tracker/install/download_pipeline.h"

namespace rovendal::tracker {
namespace {

TEST(DownloadProgressTest, PercentNeverReachesAHundred) {
  struct Case {
    std::uint64_t done, received, total;
    double percent;
  };
  // The fields are done, received and total. For example, 150+50 of 200 would be 100% but is
  // expected as 99, and so is 1 of 1; a zero total gives 0.
  const Case cases[] = {
      {0, 0, 0, 0.0},       {0, 50, 200, 25.0}, {100, 50, 200, 75.0},
      {150, 50, 200, 99.0}, {0, 1, 1, 99.0},    {0, 0, 1, 0.0},
  };
  for (const Case& test : cases)
    EXPECT_DOUBLE_EQ(overall_percent(test.done, test.received, test.total), test.percent)
        << test.done << "+" << test.received << "/" << test.total;
}

TEST(DownloadProgressTest, EventPayloadAndStagedNames) {
  const InstallProgress progress{"Rovendal.dll", 1, 4, 512, 1024, 12.5};
  EXPECT_EQ(write_json(to_json(progress), JsonStyle::compact),
            R"({"file":"Rovendal.dll","file_index":1,"file_count":4,"downloaded":512,)"
            R"("total":1024,"overall_percent":12.5})");
  // The index is padded to three digits; 1000 grows to four digits and is not cut.
  EXPECT_EQ(staged_file_name(0, "Rovendal.dll"), "000-Rovendal.dll");
  EXPECT_EQ(staged_file_name(99, "a.bin"), "099-a.bin");
  EXPECT_EQ(staged_file_name(1000, "a.bin"), "1000-a.bin");
}

}  // namespace
}  // namespace rovendal::tracker
