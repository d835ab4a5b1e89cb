/*
 * Locates, reads, writes and deletes the stored Steam connection in the roaming settings folder.
 * Each function first asks steam_account_path, and a missing folder means something different for
 * each: none when loading, an error when saving, and success when removing.
 */
#include "steam/steam_account_file.h"

#include "base/utf8.h"
#include "files/plain_file_read.h"
#include "files/settings_write.h"
#include "services/settings_folder.h"

namespace rovendal::steam {

std::optional<platform::WinPath> steam_account_path(platform::Machine& machine) {
  const auto folder = services::roaming_settings_folder(machine);
  if (!folder)
    return std::nullopt;
  return folder->join("steam-account.json");
}

std::optional<SteamConnection> load_steam_connection(platform::Machine& machine) {
  const auto path = steam_account_path(machine);
  if (!path)
    return std::nullopt;
  // Reading one byte past the cap is how an oversized file shows up: a 5,000-byte file comes back
  // as 4,097 bytes and is then rejected.
  const PlainFileRead read = read_plain_file(machine.files(), *path, kSteamAccountFileCap + 1);
  if (read.outcome != PlainFileRead::Outcome::bytes)
    return std::nullopt;
  if (read.bytes.size() > kSteamAccountFileCap || !is_valid_utf8(read.bytes))
    return std::nullopt;
  auto connection = parse_stored_connection(read.bytes);
  if (!connection.ok())
    return std::nullopt;
  return std::move(connection).value();
}

Result<void> save_steam_connection(platform::Machine& machine, const SteamConnection& connection) {
  const auto path = steam_account_path(machine);
  if (!path)
    return Error("Could not find the Rovendal settings folder");
  return write_settings_atomically(machine.files(), *path, stored_connection_text(connection));
}

Result<void> remove_steam_connection(platform::Machine& machine) {
  const auto path = steam_account_path(machine);
  if (!path)
    return success();
  Result<void> removed = machine.files().remove_file(*path);
  // A file that is not found counts as already removed, so disconnecting twice succeeds.
  if (removed.ok() || removed.error().has_kind(ErrorKind::not_found))
    return success();
  return Error("Could not remove " + utf8_lossy(path->text()))
      .caused_by(std::move(removed).error());
}

}  // namespace rovendal::steam
