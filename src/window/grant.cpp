/*
 * Decides whether a command-channel call may proceed: check_caller accepts only the main window's
 * web view on the asset origin, and check_grant accepts only framework operations listed in the
 * fixed grant table, with opener.open_url further limited to the product site address. Both answer
 * nothing on success and the refusal text otherwise.
 */
#include "window/grant.h"

#include <array>

#include "window/page_address.h"

namespace rovendal::window {
namespace {

struct GrantEntry {
  std::string_view module;
  std::string_view operation;
};

// What the page may call of the framework. Everything that moves, hides, closes, minimises or
// maximises the window, and the plain message and ask dialogs, stay out.
constexpr std::array kGrant = {
    GrantEntry{"event", "listen"},      GrantEntry{"event", "unlisten"},
    GrantEntry{"window", "show"},       GrantEntry{"window", "set_focus"},
    GrantEntry{"window", "is_visible"}, GrantEntry{"window", "is_focused"},
    GrantEntry{"window", "title"},      GrantEntry{"window", "inner_size"},
    GrantEntry{"dialog", "open"},       GrantEntry{"dialog", "save"},
    GrantEntry{"dialog", "confirm"},    GrantEntry{"path", "resolve_directory"},
    GrantEntry{"path", "join"},         GrantEntry{"opener", "open_url"},
};

// Linear match on module and operation together; a name that matches only one half does not pass.
bool in_grant(const FrameworkOperation& operation) {
  for (const GrantEntry& entry : kGrant) {
    if (entry.module == operation.module && entry.operation == operation.operation)
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> check_caller(const CommandCaller& caller) {
  if (!caller.from_main_window)
    return "Commands are only accepted from the window \"main\"";
  if (!is_asset_origin(caller.page_address)) {
    return "Commands are not accepted from " + caller.page_address;
  }
  return std::nullopt;
}

std::optional<std::string> check_grant(const FrameworkOperation& operation,
                                       std::optional<std::string_view> url) {
  if (!in_grant(operation)) {
    return operation.module + "." + operation.operation +
           " not allowed: the window's grant does not include it";
  }
  if (operation.module == "opener" && operation.operation == "open_url") {
    // A missing url and one that is not the product site are refused alike; value_or("") keeps the
    // refusal text well formed when no url was given.
    if (!url || !is_product_site_address(*url)) {
      return "Not allowed to open url " + std::string(url.value_or("")) + ": only " +
             std::string(kProductSiteAddress) + " may be opened";
    }
  }
  return std::nullopt;
}

}  // namespace rovendal::window
