/*
 * Finds the account's display name in Steam's loginusers.vdf. It tries candidate Steam folders in
 * order, reads each file with a size cap, and hands valid UTF-8 text to the shared login-users
 * reader. The first name found wins.
 */
#include "steam/persona_name.h"

#include "base/utf8.h"
#include "files/plain_file_read.h"
#include "steam_files/login_users.h"

namespace rovendal::steam {

std::optional<std::string> parse_persona_name(std::string_view text, std::string_view steam_id) {
  return steam_files::persona_name_in_login_users(text, steam_id);
}

std::optional<std::string> find_persona_name(platform::FileSystem& files,
                                             const std::vector<platform::WinPath>& roots,
                                             std::string_view steam_id) {
  for (const platform::WinPath& root : roots) {
    const PlainFileRead read =
        read_plain_file(files, root.join("config").join("loginusers.vdf"), kLoginUsersCap);
    // A read that did not give bytes, or bytes that are not valid UTF-8, moves on to the next
    // root, so one bad folder does not hide a later one.
    if (read.outcome != PlainFileRead::Outcome::bytes || !is_valid_utf8(read.bytes))
      continue;
    if (auto name = parse_persona_name(read.bytes, steam_id))
      return name;
  }
  return std::nullopt;
}

std::optional<std::string> lookup_persona_name(platform::Machine& machine,
                                               std::string_view steam_id) {
  std::vector<platform::WinPath> roots;
  // Only a string or expandable-string value from the 64-bit view is used, taken as stored with
  // nothing expanded. Any failure here just leaves the fixed folder as the only root.
  auto value = machine.registry().get_value(platform::Hive::current_user, "Software\\Valve\\Steam",
                                            "SteamPath", platform::RegistryView::view64);
  if (value.ok() &&
      (value->type == platform::ValueType::sz || value->type == platform::ValueType::expand_sz)) {
    if (auto text = value->as_text(); text.ok())
      roots.emplace_back(*text);
  }
  roots.emplace_back("C:\\Program Files (x86)\\Steam");
  return find_persona_name(machine.files(), roots, steam_id);
}

}  // namespace rovendal::steam
