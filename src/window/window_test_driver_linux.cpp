/*
 * Runs the steps read from a script file against the live window, one at a time. Each step ends by
 * calling next(), either at once or from an asynchronous callback, so the chain only moves forward
 * through completions. Page steps run a JavaScript function body in the web view and print its
 * string answer. Window steps read GTK state directly, and close/toggle print their report from a
 * low-priority idle callback, after the step's effects have landed. A failure prints one line and
 * asks the app control to exit with code 3; no later step is started.
 */
#include "window/window_test_driver_linux.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rovendal::window {
namespace {

// Resolves once the page has put something into its root element and painted it.
constexpr const char* kWaitRendered = R"js(
const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");
if (root.childElementCount === 0) {
  await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (root.childElementCount > 0) { observer.disconnect(); resolve(); }
    });
    observer.observe(root, { childList: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return `title=${document.title} origin=${location.origin}`;
)js";

// Resolves once an element matching `selector` is on the page and painted.
constexpr const char* kWaitForSelector = R"js(
if (!document.querySelector(selector)) {
  await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.querySelector(selector)) { observer.disconnect(); resolve(); }
    });
    observer.observe(document, { childList: true, subtree: true, attributes: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return `found=${selector}`;
)js";

// Resolves once no CSS transition or animation that has an end is running, and the page at rest is
// painted. An endless one (the "Connecting..." dot) would never end, so it is left running.
constexpr const char* kWaitSettled = R"js(
const moving = () => document.getAnimations().filter((animation) =>
  animation.playState === "running" && animation.effect !== null &&
  animation.effect.getComputedTiming().endTime !== Infinity);
let running = moving();
do {
  await Promise.all(running.map((animation) => animation.finished.catch(() => null)));
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  running = moving();
} while (running.length > 0);
return "settled";
)js";

// The same request the page's bridge makes for a command.
constexpr const char* kPostCommand = R"js(
const response = await fetch("ipc://localhost/" + encodeURIComponent(name), {
  method: "POST",
  headers: { "Content-Type": "application/json" },
  body: args,
});
return `status=${response.status} body=${await response.text()}`;
)js";

// A foreign fetch must be stopped by the page's content security policy, not by the network.
constexpr const char* kCheckPolicy = R"js(
const violation = new Promise((resolve) =>
  document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true }));
const fetched = fetch("https://rovendal.app/").then(() => "fetched", () => "blocked");
const [directive, outcome] = await Promise.all([violation, fetched]);
return `outcome=${outcome} directive=${directive}`;
)js";

// Flushes after every line, so a process reading the pipe sees each step's line at once, even when
// the program exits right after.
void print_line(const std::string& text) {
  std::printf("window-test: %s\n", text.c_str());
  std::fflush(stdout);
}

// Only the first character is checked for '#'. A path that cannot be opened yields no steps, and
// the driver then does nothing after the page loads.
std::vector<std::string> read_steps(const std::string& path) {
  std::vector<std::string> steps;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    steps.push_back(line);
  }
  return steps;
}

// Splits at the first space only: "command ping {"a":1}" gives ("command", "ping {"a":1}"). A step
// with no space gives an empty rest.
std::pair<std::string, std::string> split_word(const std::string& step) {
  std::size_t space = step.find(' ');
  if (space == std::string::npos)
    return {step, ""};
  return {step.substr(0, space), step.substr(space + 1)};
}

// Heap context for one asynchronous script call; the completion callback takes ownership and frees
// it. `report` is a plain function pointer, so only captureless lambdas fit.
struct ScriptCall {
  WindowTestDriver* driver;
  std::string step;
  void (*report)(WindowTestDriver&, const std::string&, const std::string&);
};

}  // namespace

std::unique_ptr<WindowTestDriver> WindowTestDriver::start(const std::string& script,
                                                          MainWindow& window, TrayIcon& tray,
                                                          shell::AppControl& control) {
  std::unique_ptr<WindowTestDriver> driver(
      new WindowTestDriver(window, tray, control, read_steps(script)));
  WindowTestDriver* raw = driver.get();
  // The page-loaded hook can fire on every load; started_ lets only the first one begin the steps.
  // The hook holds a raw pointer, so the returned driver must outlive any call of it.
  window.on_page_loaded([raw] {
    if (raw->started_)
      return;
    raw->started_ = true;
    raw->next();
  });
  return driver;
}

WindowTestDriver::WindowTestDriver(MainWindow& window, TrayIcon& tray, shell::AppControl& control,
                                   std::vector<std::string> steps)
    : window_(window), tray_(tray), control_(control), steps_(std::move(steps)) {}

void WindowTestDriver::fail(const std::string& step, const std::string& why) {
  print_line("failed " + step + ": " + why);
  control_.request_exit(3);
}

void WindowTestDriver::next() {
  // Past the last step the chain simply stops; nothing exits the program here.
  if (next_step_ >= steps_.size())
    return;
  std::string step = steps_[next_step_++];
  auto [word, rest] = split_word(step);
  // Captures nothing, so it converts to the function pointer that run_script takes.
  auto report_and_continue = [](WindowTestDriver& driver, const std::string& name,
                                const std::string& value) {
    print_line(name + " " + value);
    driver.next();
  };

  if (word == "rendered") {
    run_script("rendered", kWaitRendered, nullptr, report_and_continue);
  } else if (word == "wait") {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    // A vardict's keys become named parameters of the script body; this is how `selector` in
    // kWaitForSelector gets its value.
    g_variant_builder_add(&builder, "{sv}", "selector", g_variant_new_string(rest.c_str()));
    run_script("wait", kWaitForSelector, g_variant_builder_end(&builder), report_and_continue);
  } else if (word == "window") {
    // The size printed is the web view's allocation, not the outer window's.
    GtkWindow* gtk_window = window_.gtk_window();
    GtkWidget* view = GTK_WIDGET(window_.web_view());
    std::ostringstream line;
    line << "window title=" << gtk_window_get_title(gtk_window)
         << " width=" << gtk_widget_get_allocated_width(view)
         << " height=" << gtk_widget_get_allocated_height(view)
         << " visible=" << (window_.window_visible() ? "true" : "false")
         << " resizable=" << (gtk_window_get_resizable(gtk_window) ? "true" : "false");
    print_line(line.str());
    next();
  } else if (word == "command") {
    // "command ping" gives name "ping" and empty args, which are sent as "{}". Args are passed as
    // a raw string and become the POST body verbatim.
    auto [name, args] = split_word(rest);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "args",
                          g_variant_new_string(args.empty() ? "{}" : args.c_str()));
    run_script("command " + name, kPostCommand, g_variant_builder_end(&builder),
               report_and_continue);
  } else if (word == "csp") {
    run_script("csp", kCheckPolicy, nullptr, report_and_continue);
  } else if (word == "screenshot") {
    // The whole step is passed as the name so the callback can recover the path from it. For
    // "screenshot /tmp/a b.png" the path is "/tmp/a b.png". The "settled" answer itself is
    // ignored.
    run_script(step, kWaitSettled, nullptr,
               [](WindowTestDriver& driver, const std::string& settled_step, const std::string&) {
                 driver.take_screenshot(settled_step, split_word(settled_step).second);
               });
  } else if (word == "close") {
    close_window(step);
  } else if (word == "toggle") {
    tray_.activate_toggle_item();
    report_visibility_later("toggled");
  } else if (word == "quit") {
    // Printed before activating, since quitting may end the process. next() is not called, so no
    // step after quit runs.
    print_line("quit");
    tray_.activate_quit_item();
  } else {
    // An unknown word ends the run with exit code 3 instead of being skipped.
    fail(step, "unknown step");
  }
}

void WindowTestDriver::run_script(const std::string& step, const char* body, GVariant* arguments,
                                  void (*report)(WindowTestDriver&, const std::string&,
                                                 const std::string&)) {
  auto* call = new ScriptCall{this, step, report};
  // Length -1 means the body is NUL-terminated.
  webkit_web_view_call_async_javascript_function(
      window_.web_view(), body, -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        // A null value means the script threw or the call failed. The message, if any, goes into
        // the fail line, and the chain stops there.
        if (value == nullptr) {
          call->driver->fail(call->step, error != nullptr ? error->message : "script failed");
          g_clear_error(&error);
          return;
        }
        char* text = jsc_value_to_string(value);
        // A null string from the conversion becomes an empty answer instead of a null std::string
        // construction.
        std::string answer = text != nullptr ? text : "";
        g_free(text);
        g_object_unref(value);
        call->report(*call->driver, call->step, answer);
      },
      call);
}

void WindowTestDriver::take_screenshot(const std::string& step, const std::string& path) {
  struct Shot {
    WindowTestDriver* driver;
    std::string step;
    std::string path;
  };
  // Takes only the visible region, so the PNG's size follows the web view's allocation.
  webkit_web_view_get_snapshot(
      window_.web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (surface == nullptr) {
          shot->driver->fail(shot->step, error != nullptr ? error->message : "no snapshot");
          g_clear_error(&error);
          return;
        }
        // The size is read and the surface destroyed before the write status is checked, so the
        // surface is freed on both paths.
        cairo_status_t written = cairo_surface_write_to_png(surface, shot->path.c_str());
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        cairo_surface_destroy(surface);
        if (written != CAIRO_STATUS_SUCCESS) {
          shot->driver->fail(shot->step, cairo_status_to_string(written));
          return;
        }
        print_line("screenshot " + shot->path + " width=" + std::to_string(width) +
                   " height=" + std::to_string(height));
        shot->driver->next();
      },
      new Shot{this, step, path});
}

void WindowTestDriver::close_window(const std::string& step) {
  // As the close button: GTK delivers a delete event to the window on its next idle round.
  GtkWindow* window = window_.gtk_window();
  // Registered before closing: if the delete event destroys the window, GObject nulls
  // closed_window_ and the report shows alive=false. If the window only hides, the pointer stays
  // set.
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&closed_window_));
  closed_window_ = window;
  gtk_window_close(window);
  report_visibility_later("closed");
}

void WindowTestDriver::report_visibility_later(std::string what) {
  // Runs after the idle work that the step caused (the delete event, the show).
  pending_report_ = std::move(what);
  // G_PRIORITY_LOW lets default-priority idle work, such as delete-event handling, run first. One
  // pending_report_ slot is enough, because next() only runs from this callback.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* driver = static_cast<WindowTestDriver*>(data);
        std::string line = driver->pending_report_ +
                           " visible=" + (driver->window_.window_visible() ? "true" : "false");
        // Only a close reports whether the GtkWindow object still exists.
        if (driver->pending_report_ == "closed") {
          line += std::string(" alive=") + (driver->closed_window_ != nullptr ? "true" : "false");
        }
        print_line(line);
        driver->next();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace rovendal::window
