// The sign-in callback server's reading of what a browser (or any local process) sends: the
// request head and the query of "/steam/callback?". An accepted request is a GET whose target is
// one line without blanks; the query's pairs are UTF-8 and read back the same once written as a
// form, so the state a request carries is the state compared; a verified assertion names a
// SteamID64 of the provider's claimed-id form; the page shows any message as text, never markup.

#include <algorithm>

#include "base/url.h"
#include "base/utf8.h"
#include "fuzz_check.h"
#include "steam/callback_server.h"
#include "steam/openid_messages.h"
#include "steam/openid_provider.h"
#include "steam/sign_in_page.h"

namespace rovendal::fuzz {
namespace {

constexpr std::string_view kCallbackPrefix = "/steam/callback?";
constexpr std::string_view kReturnTo = "http://127.0.0.1:27080/steam/callback?state=s";

std::vector<std::pair<std::string, std::string>> as_form(const steam::CallbackPairs& pairs) {
  return {pairs.begin(), pairs.end()};
}

std::size_t markup_count(std::string_view page) {
  return static_cast<std::size_t>(std::count_if(
      page.begin(), page.end(), [](char c) { return c == '<' || c == '>' || c == '"'; }));
}

void check_pairs(const steam::CallbackPairs& pairs, std::string_view query) {
  for (const auto& [key, value] : pairs) {
    require(is_valid_utf8(key) && is_valid_utf8(value), "query pairs are UTF-8", query);
  }
  const std::string written = form_urlencode_pairs(as_form(pairs));
  require(steam::parse_callback_query(written) == pairs, "written query pairs read back the same",
          std::string(query) + " -> " + written);
  if (const auto state = pairs.find("state"); state != pairs.end()) {
    const std::string head =
        "GET /steam/callback?state=" + form_urlencode(state->second) + " HTTP/1.1\r\n\r\n";
    const Result<steam::CallbackRequest> request = steam::parse_callback_request(head);
    require(request.ok(), "a request with a written state is accepted", head);
    const steam::CallbackPairs again = steam::parse_callback_query(
        std::string_view(request->target).substr(kCallbackPrefix.size()));
    require(again.contains("state") && again.at("state") == state->second,
            "a written state reads back the same", head);
    require(steam::equal_in_constant_time(again.at("state"), state->second),
            "equal states compare equal", head);
  }
}

void check_assertion(const steam::CallbackPairs& pairs, std::string_view query) {
  const steam::OpenIdProvider provider("https://steamcommunity.example");
  const Result<std::string> steam_id = steam::verify_openid_response(pairs, kReturnTo, provider);
  if (steam_id.ok()) {
    require(steam_id->size() == 17 && steam_id->starts_with("7656119") &&
                std::all_of(steam_id->begin(), steam_id->end(),
                            [](char c) { return c >= '0' && c <= '9'; }),
            "a verified assertion names a SteamID64", query);
    require(pairs.at("openid.claimed_id") == provider.claimed_id_prefix() + *steam_id &&
                pairs.at("openid.mode") == "id_res" && pairs.at("openid.return_to") == kReturnTo,
            "a verified assertion is a positive one for this request", query);
  }
  const auto check = steam::openid_check_pairs(pairs);
  require(!check.empty() && check.back() == std::pair<std::string, std::string>(
                                                "openid.mode", "check_authentication"),
          "the check request ends with its mode", query);
  for (std::size_t i = 0; i + 1 < check.size(); ++i) {
    require(check[i].first.starts_with("openid.") && check[i].first != "openid.mode",
            "the check request carries only the other openid pairs", query);
  }
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view head = input_text(data, size);
  (void)steam::is_valid_confirmation(head);
  static const std::size_t page_markup = markup_count(steam::render_sign_in_page(false, ""));
  require(markup_count(steam::render_sign_in_page(false, head)) == page_markup,
          "a message on the page adds no markup", head);

  const Result<steam::CallbackRequest> request = steam::parse_callback_request(head);
  if (!request.ok()) {
    // Whatever a request carries, its query text is read without failing.
    check_pairs(steam::parse_callback_query(head), head);
    return 0;
  }
  require(request->method == "GET", "an accepted request is a GET", head);
  require(
      is_valid_utf8(request->target) && request->target.find_first_of(" \n") == std::string::npos,
      "an accepted target is UTF-8 on one line without blanks", head);
  if (!request->target.starts_with(kCallbackPrefix))
    return 0;
  const std::string_view query = std::string_view(request->target).substr(kCallbackPrefix.size());
  const steam::CallbackPairs pairs = steam::parse_callback_query(query);
  check_pairs(pairs, query);
  check_assertion(pairs, query);
  return 0;
}
