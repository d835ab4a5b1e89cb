#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// "pending-change.json" in the state folder: written before a change of installed files begins and
// deleted once it has ended, so that a run that finds it knows a change was cut off and finishes it
// (the files of one release, never a mix of two).
inline constexpr std::string_view kPendingChangeFileName = "pending-change.json";

// One destination of a release change: a copy of a staged, verified file, or a removal.
struct PendingReplacement {
  std::string destination;
  std::optional<std::string> source;  // the staged file; none for a removal
  std::uint64_t size = 0;
  std::string checksum;
  bool operator==(const PendingReplacement&) const = default;
};

struct PendingChange {
  enum class Kind {
    install,   // putting `manifest`'s files in place and finalising
    restore,   // restoring the snapshot in `snapshot_folder` after a failed finalisation
    rollback,  // the user's rollback to the snapshot in "rollback"
  };
  Kind kind = Kind::install;
  bool background_update = false;  // finalise as the background update does
  ManifestResponse manifest;
  std::vector<GameLocation> locations;
  std::optional<std::string> ets2_folder;
  std::optional<std::string> ats_folder;
  std::vector<PendingReplacement> replacements;
  std::optional<std::string> snapshot_folder;  // a staged snapshot guarding the change
  bool operator==(const PendingChange&) const = default;
};

std::string serialize_pending_change(const PendingChange& change);
Result<PendingChange> parse_pending_change(std::string_view text);

// Replaces the record all or nothing.
Result<void> write_pending_change(platform::Machine& machine, const PendingChange& change);
// The record, or nothing when no change was cut off.
Result<std::optional<PendingChange>> read_pending_change(platform::Machine& machine);
Result<void> remove_pending_change(platform::Machine& machine);

}  // namespace rovendal::tracker
