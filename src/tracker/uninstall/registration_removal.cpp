/*
 * Removes what the tracker registered with each game and in the user's environment.
 * remove_game_plugin_registration clears the "Rovendal" value from the game's Plugins key in the
 * 64-bit view and then the 32-bit view. It deletes a blank default value, then deletes the key
 * only when nothing is left, so a key holding other plugins survives. ignore_not_found lets each
 * deletion succeed when its target is already gone.
 */
#include "tracker/uninstall/registration_removal.h"

#include "base/white_space.h"
#include "tracker/games/game_logs.h"
#include "tracker/install/finalize_install.h"

namespace rovendal::tracker {

namespace {

using platform::Hive;
using platform::RegistryView;

Result<void> remove_in_view(platform::Registry& registry, const std::string& key,
                            RegistryView view) {
  // A key missing from this view leaves nothing to do; a failed probe is returned as an error.
  ROVENDAL_ASSIGN_OR_RETURN(const bool present,
                            registry.key_exists(Hive::local_machine, key, view));
  if (!present)
    return success();
  ROVENDAL_TRY(ignore_not_found(registry.delete_value(Hive::local_machine, key, "Rovendal", view)));
  // Only a default value that reads as text and is blank after trimming is deleted. An unreadable
  // or non-text default stays, and so does the key.
  auto default_value = registry.get_value(Hive::local_machine, key, "", view);
  if (default_value.ok()) {
    auto text = default_value->as_text();
    if (text.ok() && trim_unicode_white_space(*text).empty())
      ROVENDAL_TRY(ignore_not_found(registry.delete_value(Hive::local_machine, key, "", view)));
  }
  ROVENDAL_ASSIGN_OR_RETURN(const auto subkeys,
                            registry.subkey_names(Hive::local_machine, key, view));
  ROVENDAL_ASSIGN_OR_RETURN(const auto values,
                            registry.value_names(Hive::local_machine, key, view));
  // Example: only "Rovendal" and an empty default were present, so both are gone and the key is
  // deleted. If another plugin's value remains, the key is kept.
  if (subkeys.empty() && values.empty())
    return ignore_not_found(registry.delete_key_tree(Hive::local_machine, key, view));
  return success();
}

}  // namespace

Result<void> ignore_not_found(Result<void> result) {
  // Only the not_found kind is forgiven; every other error passes through.
  if (!result.ok() && result.error().kind() == ErrorKind::not_found)
    return success();
  return result;
}

Result<void> remove_game_plugin_registration(platform::Registry& registry,
                                             std::string_view game_name) {
  const std::string key = game_plugins_key(game_name);
  ROVENDAL_TRY(remove_in_view(registry, key, RegistryView::view64));
  // The 32-bit view is not reached if the 64-bit one fails.
  return remove_in_view(registry, key, RegistryView::view32);
}

Result<void> clear_game_log_environment(platform::Registry& registry) {
  ROVENDAL_TRY(delete_user_environment_value(registry, "ROVENDAL_ETS2_GAME_LOG"));
  // The second value is not deleted if deleting the first fails.
  return delete_user_environment_value(registry, "ROVENDAL_ATS_GAME_LOG");
}

}  // namespace rovendal::tracker
