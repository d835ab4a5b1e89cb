#pragma once

#include <string>
#include <string_view>

namespace rovendal::services {

// Events from native code to the page ("install_progress", "steam-sign-in-url").
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace rovendal::services
