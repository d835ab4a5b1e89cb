#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "base/wake_signal.h"

namespace rovendal::steam {

// What the Steam sign-in keeps for the life of the process: the one permit that lets one sign-in
// run at a time, the cancel signal, and the address of the sign-in that waits for the browser.
class SignInState {
 public:
  // Takes the permit without waiting; false when a sign-in holds it.
  bool try_take_permit();
  void return_permit();

  // Wakes the sign-in that waits now; nothing is remembered for a later one.
  void cancel() { cancel_.wake_waiters(); }
  WakeSignal::Waiter cancel_waiter() { return cancel_.waiter(); }
  WakeSignal& cancel_signal() { return cancel_; }

  std::optional<std::string> pending_sign_in_url() const;
  void set_pending_sign_in_url(std::string url);
  // Forgets the address (its bytes are overwritten: it carries the sign-in's secret state).
  void clear_pending_sign_in_url();

 private:
  mutable std::mutex mutex_;
  bool permit_taken_ = false;
  std::optional<std::string> pending_url_;
  WakeSignal cancel_;
};

// Overwrites the bytes of a text that held a secret before it is released.
void wipe_secret(std::string& text);

}  // namespace rovendal::steam
