/*
 * Builds the Steam OpenID login address, then reads, checks and re-sends the assertion that comes
 * back to the callback. A callback query becomes a key-sorted CallbackPairs map.
 * verify_openid_response checks that map against the request and the provider and yields the
 * SteamID64. openid_check_pairs turns the same map into the direct-verification form, and
 * is_valid_confirmation reads the provider's reply to that form.
 */
#include "steam/openid_messages.h"

#include "base/url.h"
#include "base/white_space.h"

namespace rovendal::steam {

namespace {

constexpr std::string_view kUnexpectedResponse = "Steam returned an unexpected sign-in response.";
constexpr std::string_view kDoesNotMatch =
    "The Steam sign-in response does not match this request.";
// These names have no "openid." prefix because they appear that way in the comma list of
// openid.signed, and each one must be in that list.
constexpr std::string_view kSignedFields[] = {"op_endpoint", "claimed_id", "identity", "return_to",
                                              "response_nonce"};

const std::string* find_pair(const CallbackPairs& pairs, std::string_view key) {
  const auto found = pairs.find(std::string(key));
  return found == pairs.end() ? nullptr : &found->second;
}

bool pair_is(const CallbackPairs& pairs, std::string_view key, std::string_view expected) {
  const std::string* value = find_pair(pairs, key);
  return value != nullptr && *value == expected;
}

// Always yields at least one piece: "" gives {""} and "a,,b" gives {"a", "", "b"}. At the last
// piece, find returns npos and substr takes the rest.
std::vector<std::string_view> split_at_commas(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos)
      return pieces;
    start = comma + 1;
  }
}

// A missing openid.signed arrives as an empty list, which is one empty piece, so it fails on the
// first field. Extra signed fields are allowed.
bool has_every_signed_field(std::string_view signed_list) {
  const std::vector<std::string_view> pieces = split_at_commas(signed_list);
  for (std::string_view field : kSignedFields) {
    bool found = false;
    for (std::string_view piece : pieces)
      found = found || piece == field;
    if (!found)
      return false;
  }
  return true;
}

}  // namespace

std::string steam_login_url(const OpenIdProvider& provider, std::string_view return_to,
                            std::string_view realm) {
  // Both identity and claimed_id ask for identifier_select, so the provider picks the account the
  // user signs in with.
  return provider.login_endpoint() + "?" +
         form_urlencode_pairs({
             {"openid.ns", std::string(kOpenIdNamespace)},
             {"openid.mode", "checkid_setup"},
             {"openid.return_to", std::string(return_to)},
             {"openid.realm", std::string(realm)},
             {"openid.identity", std::string(kOpenIdIdentifierSelect)},
             {"openid.claimed_id", std::string(kOpenIdIdentifierSelect)},
         });
}

CallbackPairs parse_callback_query(std::string_view query) {
  CallbackPairs pairs;
  // The query is placed after a fixed loopback base so the URL parser can read it. When parsing
  // fails or yields no query, the map is empty, and verify_openid_response rejects it as an
  // unexpected response.
  auto url = Url::parse("http://127.0.0.1/?" + std::string(query));
  if (!url.ok() || !url->query())
    return pairs;
  for (auto& [key, value] : parse_form_urlencoded(*url->query()))
    pairs.emplace(std::move(key), std::move(value));  // a later repeat is dropped
  return pairs;
}

Result<std::string> verify_openid_response(const CallbackPairs& pairs, std::string_view return_to,
                                           const OpenIdProvider& provider) {
  const std::string* mode = find_pair(pairs, "openid.mode");
  if (pairs.empty() || mode == nullptr)
    return Error(std::string(kUnexpectedResponse));
  // "cancel" is checked before any other field, so a cancel needs no matching return address or
  // signatures.
  if (*mode == "cancel")
    return Error(std::string(kSignInCancelled), ErrorKind::cancelled);
  if (*mode != "id_res")
    return Error(std::string(kUnexpectedResponse));
  // A missing pair fails the same way as a different value. return_to must equal the address that
  // was sent, state included.
  if (!pair_is(pairs, "openid.ns", kOpenIdNamespace) ||
      !pair_is(pairs, "openid.op_endpoint", provider.login_endpoint()) ||
      !pair_is(pairs, "openid.return_to", return_to)) {
    return Error(std::string(kDoesNotMatch));
  }
  const std::string* signed_list = find_pair(pairs, "openid.signed");
  if (!has_every_signed_field(signed_list != nullptr ? *signed_list : std::string_view()))
    return Error("The Steam sign-in response is missing required signatures.");
  const std::string* identity = find_pair(pairs, "openid.identity");
  const std::string* claimed_id = find_pair(pairs, "openid.claimed_id");
  // A missing claimed_id counts as empty text, so the identity must be present and equal to it. An
  // empty id then fails the provider's prefix check.
  const std::string_view claimed = claimed_id != nullptr ? *claimed_id : std::string_view();
  if (identity == nullptr || claimed != *identity)
    return Error("The Steam sign-in response is inconsistent.");
  std::optional<std::string> steam_id = provider.steam_id_from_claimed_id(claimed);
  if (!steam_id)
    return Error("Steam did not return a valid Steam account ID.");
  return *steam_id;
}

std::vector<std::pair<std::string, std::string>> openid_check_pairs(const CallbackPairs& pairs) {
  std::vector<std::pair<std::string, std::string>> form;
  // The map is sorted by key, so the form lists the pairs in key order with the new mode last.
  for (const auto& [key, value] : pairs) {
    if (key.size() >= 7 && key.starts_with("openid.") && key != "openid.mode")
      form.emplace_back(key, value);
  }
  form.emplace_back("openid.mode", "check_authentication");
  return form;
}

bool is_valid_confirmation(std::string_view text) {
  std::size_t start = 0;
  // The <= lets the last line be read even when no newline follows it. Example:
  // "ns:x\r\nis_valid:true\r\n" matches on its second line once the "\r" is dropped. An empty
  // reply, or the empty line after a final "\n", never matches.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (trim_unicode_white_space(line) == "is_valid:true")
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace rovendal::steam
