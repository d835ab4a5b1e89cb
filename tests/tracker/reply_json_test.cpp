/*
 * Checks that the detected game paths, game log paths and compatibility report turn into compact
 * JSON with their members in a fixed order. Optional fields that are unset come out as null. The
 * expected strings are compared byte for byte, so any change to member order or to how absent
 * values are written fails these tests.
 */
#include <gtest/gtest.h>

#include "base/json_writer.h"
#include "tracker/tracker_commands.h"

namespace rovendal::tracker {
namespace {

// The compact style writes no whitespace, so the expected literals can be exact one-line texts.
std::string compact(const nlohmann::ordered_json& json) {
  return write_json(json, JsonStyle::compact);
}

TEST(ReplyJsonTest, RecordsKeepThePagesFieldOrder) {
  EXPECT_EQ(compact(to_json(DetectedGamePaths{"D:\\Games\\ETS2", std::nullopt})),
            R"({"ets2":"D:\\Games\\ETS2","ats":null})");

  GameLogPaths logs{GameLogPath{"C:\\Logs\\game.log.txt", "custom", false},
                    GameLogPath{std::nullopt, "not-found", false}};
  EXPECT_EQ(compact(to_json(logs)),
            R"({"ets2":{"path":"C:\\Logs\\game.log.txt","source":"custom","exists":false},)"
            R"("ats":{"path":null,"source":"not-found","exists":false}})");

  GameCompatibilityReport report;
  report.ets2.status = "supported";
  report.ets2.path = "D:\\ETS2";
  report.ets2.runtime = "windows";
  report.ets2.architecture = "x86_64";
  // Only status is set for ats, so every other ats field has to come out as null.
  report.ats.status = "not-selected";
  EXPECT_EQ(compact(to_json(report)),
            R"({"ets2":{"status":"supported","path":"D:\\ETS2","runtime":"windows",)"
            R"("architecture":"x86_64","reason":null},)"
            R"("ats":{"status":"not-selected","path":null,"runtime":null,"architecture":null,)"
            R"("reason":null}})");
}

}  // namespace
}  // namespace rovendal::tracker
