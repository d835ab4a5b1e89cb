#pragma once

#include <string_view>

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::update {

// The error log's context label of every failure and postponement of the background update.
inline constexpr std::string_view kBackgroundUpdateLabel = "background Rovendal update";
// "{}: {names}" while a game or the tracker runs.
inline constexpr std::string_view kUpdatePostponed = "Update postponed while running";

inline constexpr std::string_view kMajorUpdateTitle = "Rovendal Major Update Available";
inline constexpr std::string_view kUpdatedTitle = "Rovendal Updated";
inline constexpr std::string_view kUpdatedWithFeaturesTitle =
    "Rovendal Updated \u2014 New Features";

struct BackgroundUpdateEnvironment {
  platform::Machine& machine;
  const NetworkConfig& config;
  // The program's exit waits for the replacement and finalisation; null where nothing else can
  // end the process (--background).
  CriticalSections* sections = nullptr;
};

// Brings the installed tracker to the newest release of its branch, once, without asking anybody.
// Stops quietly (success) when another change holds the operation lock, automatic updates are off,
// nothing is installed, the branch offers nothing newer or the newer release is suppressed; only
// announces a new major version by toast. Otherwise downloads and verifies the release, refuses
// while a game or the tracker runs ("Update postponed while running: {names}", asked before the
// downloads, before the snapshot and right before the replacement), snapshots the installed
// release aside, replaces all files at once, finalises as an update and announces it by toast.
// A failed finalisation restores the snapshot. The user's earlier snapshot is replaced only once
// the update has succeeded.
Result<void> run_background_update(const BackgroundUpdateEnvironment& environment);

// run_background_update with its failure written to the error log under kBackgroundUpdateLabel.
void background_update_task(const BackgroundUpdateEnvironment& environment);

}  // namespace rovendal::update
