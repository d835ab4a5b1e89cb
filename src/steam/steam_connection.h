#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal::steam {

// A linked Steam account.
struct SteamConnection {
  std::string steam_id;  // SteamID64: 17 ASCII digits beginning "7656119"
  std::optional<std::string> persona_name;
  std::uint64_t verified_at = 0;  // Unix seconds of the confirmed sign-in

  bool operator==(const SteamConnection&) const = default;
};

// The reply form: compact {"steam_id","persona_name","verified_at"}, persona_name null when absent.
std::string serialize_steam_connection(const SteamConnection& connection);

// The form "steam-account.json" is written in: pretty-printed with two-space indentation, members
// "schema_version" (1), "steam_id", "persona_name", "verified_at", ending in exactly one line feed.
std::string stored_connection_text(const SteamConnection& connection);

// Reads the stored form: one JSON object (no byte-order mark, blank space around it only),
// members in any order, unknown members ignored, none twice; "schema_version" a 32-bit
// non-negative integer equal to 1, "steam_id" a valid SteamID64, "persona_name" absent, null or a
// string, "verified_at" a 64-bit non-negative integer. Fails on anything else.
Result<SteamConnection> parse_stored_connection(std::string_view text);

// True for 17 ASCII digits beginning "7656119".
bool is_steam_id64(std::string_view text);

}  // namespace rovendal::steam
