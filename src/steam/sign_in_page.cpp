/*
 * Renders the small HTML page the browser shows after the callback, and wraps a body in a complete
 * HTTP/1.1 response. Only the message comes from outside, and it is escaped. The title and colour
 * are picked from the success flag.
 */
#include "steam/sign_in_page.h"

#include <fmt/format.h>

namespace rovendal::steam {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Moving past the inserted text keeps the scan from finding "&" again inside "&amp;" and
    // looping forever.
    at += to.size();
  }
}

// "&" first, so the entities the later steps add are not escaped again.
std::string escape_message(std::string_view message) {
  std::string escaped(message);
  replace_all(escaped, "&", "&amp;");
  replace_all(escaped, "<", "&lt;");
  replace_all(escaped, ">", "&gt;");
  replace_all(escaped, "\"", "&quot;");
  return escaped;
}

}  // namespace

std::string render_sign_in_page(bool success, std::string_view message) {
  const std::string_view title = success ? "Steam connected" : "Steam not connected";
  const std::string_view colour = success ? "#4ade80" : "#f87171";
  // Doubled braces {{ and }} are literal CSS braces for fmt. {0} is the title, used in both the
  // title element and the heading, and {2} is the escaped message.
  return fmt::format(
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width,initial-scale=1\"><title>{0} - Rovendal Manager</title>"
      "<style>body{{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:"
      "center;background:#0a0b14;color:#fff;font-family:'Segoe UI',system-ui,sans-serif}}main{{"
      "max-width:420px;margin:16px;padding:32px;background:#161828;border:1px solid "
      "rgba(76,86,196,.3);border-radius:20px;text-align:center}}h1{{font-size:20px;margin:0 0 "
      "10px;color:{1}}}p{{margin:0;color:#b4b5c0;line-height:1.5;font-size:14px}}</style></head>"
      "<body><main><h1>{0}</h1><p>{2}</p></main></body></html>",
      title, colour, escape_message(message));
}

std::string callback_response_bytes(std::uint16_t status, std::string_view reason,
                                    std::string_view body) {
  // Content-Length is body.size() in bytes, so a message of 10 characters that takes 12 UTF-8
  // bytes is counted as 12.
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
      "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n{}",
      status, reason, body.size(), body);
}

}  // namespace rovendal::steam
