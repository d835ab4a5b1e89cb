/*
 * Tests how the window sorts URLs. is_asset_origin tells whether a URL is on the page's own scheme
 * and host. decide_navigation chooses load, open_in_browser or refuse. route_command_request turns
 * an ipc URL into a ProgramCommand, a FrameworkOperation or an UnroutableRequest.
 */
#include "window/page_address.h"

#include <gtest/gtest.h>

#include "window/command_route.h"

namespace rovendal::window {
namespace {

// Scheme and host compare case-insensitively, and the path, query and fragment do not matter. Any
// port, user part, subdomain or longer host fails.
TEST(PageAddress, OnlyThePagesOwnOriginCounts) {
  struct Case {
    const char* url;
    bool own;
  };
  const Case cases[] = {
      {"rovendal://localhost/index.html", true},
      {"rovendal://localhost", true},
      {"ROVENDAL://LOCALHOST/assets/x.js?v=1#top", true},
      {"rovendal://localhost:8080/index.html", false},
      {"rovendal://evil.localhost/index.html", false},
      {"rovendal://localhost.evil/index.html", false},
      {"rovendal://user@localhost/index.html", false},
      {"http://localhost/index.html", false},
      {"ipc://localhost/get_settings", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_asset_origin(c.url), c.own) << c.url;
}

// Looser than the grant for open_url: any path on the https product site goes to the browser,
// while plain http and a port are refused. Every other scheme or site is refused.
TEST(PageAddress, NavigationStaysOnThePageAndOnlyTheProductSiteGoesToTheBrowser) {
  struct Case {
    const char* url;
    NavigationDecision decision;
  };
  const Case cases[] = {
      {"rovendal://localhost/index.html", NavigationDecision::load},
      {"https://rovendal.app/", NavigationDecision::open_in_browser},
      {"https://rovendal.app/help", NavigationDecision::open_in_browser},
      {"http://rovendal.app/", NavigationDecision::refuse},
      {"https://rovendal.app:444/", NavigationDecision::refuse},
      {"https://rovendal.app.evil.com/", NavigationDecision::refuse},
      {"https://example.com/", NavigationDecision::refuse},
      {"file:///etc/passwd", NavigationDecision::refuse},
      {"javascript:alert(1)", NavigationDecision::refuse},
      {"about:blank", NavigationDecision::refuse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decide_navigation(c.url), c.decision) << c.url;
}

TEST(CommandRoute, RoutesProgramCommandsAndFrameworkOperations) {
  auto command = route_command_request("ipc://localhost/get_settings");
  ASSERT_TRUE(std::holds_alternative<ProgramCommand>(command));
  EXPECT_EQ(std::get<ProgramCommand>(command).name, "get_settings");

  // The page encodes the name with encodeURIComponent.
  auto operation = route_command_request("ipc://localhost/plugin%3Awindow%7Cset_focus");
  ASSERT_TRUE(std::holds_alternative<FrameworkOperation>(operation));
  EXPECT_EQ(std::get<FrameworkOperation>(operation).module, "window");
  EXPECT_EQ(std::get<FrameworkOperation>(operation).operation, "set_focus");

  // Names are passed on exactly; the dispatcher decides what is unknown.
  auto odd = route_command_request("ipc://localhost/Get_Settings%20");
  ASSERT_TRUE(std::holds_alternative<ProgramCommand>(odd));
  EXPECT_EQ(std::get<ProgramCommand>(odd).name, "Get_Settings ");
}

// Each URL must come back unroutable rather than being routed with a guessed or partial name.
TEST(CommandRoute, RefusesWhatIsNotACommandCall) {
  const char* cases[] = {
      "ipc://localhost/",                    // no name
      "ipc://localhost/get%2",               // broken escape
      "ipc://localhost/get%00settings",      // NUL
      "ipc://other/get_settings",            // another host
      "ipc://localhost:1/get_settings",      // a port
      "rovendal://localhost/get_settings",   // the page's own scheme
      "ipc://localhost/plugin%3Awindow",     // no operation
      "ipc://localhost/plugin%3A%7Cshow",    // no module
      "ipc://localhost/plugin%3Awindow%7C",  // empty operation
  };
  for (const char* url : cases) {
    EXPECT_TRUE(std::holds_alternative<UnroutableRequest>(route_command_request(url))) << url;
  }
}

}  // namespace
}  // namespace rovendal::window
