/*
 * Checks that event_delivery_script turns an event name and JSON payload into an emit call, with
 * the name quoted and escaped.
 */
#include "window/page_script.h"

#include <gtest/gtest.h>

namespace rovendal::window {
namespace {

TEST(EventDeliveryScript, QuotesTheNameAndPassesJsonThrough) {
  struct Case {
    const char* event;
    const char* payload;
    const char* call;
  };
  // Quotes inside a name must come out escaped, and an empty or non-JSON payload must become null.
  const Case cases[] = {
      {"install_progress", R"({"file":"a","overall_percent":12.5})",
       R"(emit("install_progress",{"file":"a","overall_percent":12.5}))"},
      {"window-focus-changed", "true", R"(emit("window-focus-changed",true))"},
      {"x\");alert(1);(\"", "1", R"(emit("x\");alert(1);(\"",1))"},
      {"e", "", R"(emit("e",null))"},
      {"e", "1);alert(1", R"(emit("e",null))"},
  };
  for (const Case& c : cases) {
    std::string script = event_delivery_script(c.event, c.payload);
    // Only checks that the call appears somewhere in the script.
    EXPECT_NE(script.find(c.call), std::string::npos) << script;
  }
}

}  // namespace
}  // namespace rovendal::window
