// The reading of the tracker's and the game's logs for the diagnostic package: every marker and
// identity pattern reads any text, in time linear in it, and what it captures is a trimmed piece of
// the text, UTF-8 when the text is; the incomplete-trailer issue lists each blank field once,
// trimmed and without a comma, and names the 406 status only when the log shows one.

#include <algorithm>

#include <re2/re2.h>

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/collection/diagnostic_patterns.h"
#include "diagnostics/collection/log_markers.h"
#include "diagnostics/collection/tracker_log_analysis.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

using diagnostics::Marker;

constexpr std::size_t kMarkerCount = 16;

void check_piece(std::string_view text, std::string_view piece, std::string_view what) {
  require(text.find(piece) != std::string_view::npos, "a capture is a piece of the text", what);
  require(!is_valid_utf8(text) || is_valid_utf8(piece), "a capture of UTF-8 text is UTF-8", what);
}

void check_trimmed_piece(std::string_view text, std::string_view piece, std::string_view what) {
  check_piece(text, piece, what);
  require(trim_unicode_white_space(piece) == piece, "a capture is trimmed", what);
}

void check_markers(std::string_view text) {
  for (std::size_t slot = 0; slot < kMarkerCount; ++slot) {
    const re2::RE2& marker = diagnostics::log_marker(static_cast<Marker>(slot));
    const std::optional<std::string> value = diagnostics::first_capture(text, marker);
    if (value)
      check_trimmed_piece(text, *value, marker.pattern());
    require(!value || diagnostics::matches(text, marker), "a captured marker matches",
            marker.pattern());
    const std::vector<diagnostics::CaptureGroups> all = diagnostics::all_captures(text, marker);
    require(all.size() <= text.size() + 1, "matches do not outnumber the positions",
            marker.pattern());
    require(all.empty() == !diagnostics::matches(text, marker),
            "every marker that matches is found by the full search", marker.pattern());
    for (const diagnostics::CaptureGroups& groups : all)
      check_piece(text, groups.first, marker.pattern());
  }
}

void check_identity(std::string_view text) {
  const std::optional<diagnostics::LogIdentity> identity = diagnostics::tracker_log_identity(text);
  if (!identity)
    return;
  check_piece(text, identity->steam_id, "identity id");
  require(character_count(identity->steam_id) == 17, "an identity names 17 digits",
          identity->steam_id);
  if (identity->username)
    check_trimmed_piece(text, *identity->username, "identity name");
}

void check_trailer_issue(std::string_view text) {
  const std::optional<diagnostics::DiagnosticIssue> issue =
      diagnostics::detect_incomplete_trailer_data(text);
  if (!issue)
    return;
  require(issue->code == "TRAILER_DATA_INCOMPLETE" && issue->severity == "warning",
          "the trailer issue has its code and severity", text);
  require(!issue->http_status || *issue->http_status == 406, "the issue names only status 406",
          text);
  require(!issue->http_status || text.find("406") != std::string_view::npos,
          "the issue names 406 only when the log shows it", text);
  require(!issue->api_brand_null || issue->http_status, "a refused brand comes with its 406", text);
  const std::vector<std::string>& fields = issue->blank_name_fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    check_trimmed_piece(text, fields[i], "blank field");
    require(!fields[i].empty() && fields[i].find(',') == std::string::npos,
            "a blank field is one non-empty piece", fields[i]);
    require(std::find(fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, fields.end(),
                      fields[i]) == fields.end(),
            "each blank field is listed once", fields[i]);
  }
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  check_markers(text);
  check_identity(text);
  check_trailer_issue(text);
  return 0;
}
