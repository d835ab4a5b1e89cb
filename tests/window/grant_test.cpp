/*
 * Tests the allowlist behind page calls. check_grant takes a module, an operation and an optional
 * URL, and returns nullopt when allowed or a message containing "not allowed". check_caller
 * accepts only the main window showing the page's own address.
 */
#include "window/grant.h"

#include <gtest/gtest.h>

namespace rovendal::window {
namespace {

// Names match exactly and case-sensitively, so "Window" or "Show" are refused even though their
// lowercase forms pass.
TEST(Grant, AllowsWhatThePageUsesAndNothingThatMovesOrHidesTheWindow) {
  struct Case {
    const char* module;
    const char* operation;
    bool allowed;
  };
  const Case cases[] = {
      {"event", "listen", true},
      {"event", "unlisten", true},
      {"window", "show", true},
      {"window", "set_focus", true},
      {"dialog", "open", true},
      {"dialog", "save", true},
      {"dialog", "confirm", true},
      {"path", "resolve_directory", true},
      {"path", "join", true},
      {"window", "hide", false},
      {"window", "close", false},
      {"window", "destroy", false},
      {"window", "minimize", false},
      {"window", "maximize", false},
      {"window", "toggle_maximize", false},
      {"window", "start_dragging", false},
      {"window", "set_size", false},
      {"window", "set_position", false},
      {"dialog", "message", false},
      {"dialog", "ask", false},
      {"opener", "open_path", false},
      {"opener", "reveal_item_in_dir", false},
      {"shell", "execute", false},
      {"fs", "read_file", false},
      {"Window", "show", false},
      {"window", "Show", false},
  };
  for (const Case& c : cases) {
    // No URL is given, since only opener open_url uses one.
    std::optional<std::string> refusal = check_grant({c.module, c.operation}, std::nullopt);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.module << "|" << c.operation;
    if (refusal) {
      EXPECT_NE(refusal->find("not allowed"), std::string::npos) << *refusal;
    }
  }
}

// Only the exact https home address with its trailing slash passes. A missing slash, any path or
// query, plain http, a lookalike host, an empty URL or no URL is refused.
TEST(Grant, OpensOnlyTheProductSitesHomeAddress) {
  struct Case {
    std::optional<std::string_view> url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://rovendal.app/", true},
      {"https://rovendal.app", false},
      {"https://rovendal.app/download", false},
      {"https://rovendal.app/?q=1", false},
      {"http://rovendal.app/", false},
      {"https://evil.example/", false},
      {"https://rovendal.app.evil.example/", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // value_or only labels the failure message when the case has no URL.
    EXPECT_EQ(!check_grant({"opener", "open_url"}, c.url).has_value(), c.allowed)
        << c.url.value_or("(none)");
  }
}

// Both conditions are needed: the first field must be true and the URL must be on the page's asset
// origin. The product site, about:blank and an empty URL all fail.
TEST(Grant, OnlyTheMainWindowShowingThePageMayCall) {
  EXPECT_FALSE(check_caller({true, "rovendal://localhost/index.html"}).has_value());
  EXPECT_TRUE(check_caller({false, "rovendal://localhost/index.html"}).has_value());
  EXPECT_TRUE(check_caller({true, "https://rovendal.app/"}).has_value());
  EXPECT_TRUE(check_caller({true, "about:blank"}).has_value());
  EXPECT_TRUE(check_caller({true, ""}).has_value());
}

}  // namespace
}  // namespace rovendal::window
