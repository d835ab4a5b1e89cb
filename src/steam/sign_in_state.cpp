/*
 * Guards the process-wide sign-in permit and the pending address with one mutex. The address's
 * bytes are wiped whenever it is replaced or cleared.
 */
#include "steam/sign_in_state.h"

namespace rovendal::steam {

void wipe_secret(std::string& text) {
  // Writing through volatile keeps the zeroing from being dropped as a dead store before the
  // clear.
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes[i] = 0;
  text.clear();
}

bool SignInState::try_take_permit() {
  std::lock_guard lock(mutex_);
  if (permit_taken_)
    return false;
  permit_taken_ = true;
  return true;
}

void SignInState::return_permit() {
  std::lock_guard lock(mutex_);
  permit_taken_ = false;
}

std::optional<std::string> SignInState::pending_sign_in_url() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock. reopen_steam_sign_in wipes its copy after use.
  return pending_url_;
}

void SignInState::set_pending_sign_in_url(std::string url) {
  std::lock_guard lock(mutex_);
  if (pending_url_)
    wipe_secret(*pending_url_);
  pending_url_ = std::move(url);
}

void SignInState::clear_pending_sign_in_url() {
  std::lock_guard lock(mutex_);
  if (pending_url_)
    wipe_secret(*pending_url_);
  pending_url_.reset();
}

}  // namespace rovendal::steam
