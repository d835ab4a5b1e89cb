/*
 * Builds and drives the main GTK window around one WebKit view. build() creates a web context with
 * its own data directories, registers the asset scheme that serves the embedded page files and the
 * command scheme the page posts to, then connects view and window signals to static handlers that
 * cast their gpointer back to the MainWindow. Command requests pass a preflight, a caller check
 * and a POST check, are routed either to the framework operations or to the program's command
 * handler, and are finished later through the shared MainThreadQueue, the same queue that carries
 * page events. Navigation, zoom and window decorations are held down so the view shows its own
 * origin at a fixed size.
 */
#include "window/main_window_linux.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "window/asset_request.h"
#include "window/command_route.h"
#include "window/embedded_asset.h"
#include "window/grant.h"
#include "window/gtk_dialogs_linux.h"
#include "window/page_address.h"
#include "window/page_script.h"

namespace rovendal::window {
namespace {

// Size request of the web view in pixels; since the window is made not resizable, the window
// settles at this size.
constexpr int kWidth = 1000;
constexpr int kHeight = 650;

// Decodes the embedded PNG into a pixbuf the caller owns, or returns null when the loader cannot
// be made or the data does not decode. The pixbuf belongs to the loader, so it is referenced
// before the loader is released, and the caller must unref it, as build() does.
GdkPixbuf* window_icon() {
  std::span<const unsigned char> png = window_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GdkPixbuf* icon = nullptr;
  if (loader != nullptr && gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr)
      g_object_ref(icon);
  }
  if (loader != nullptr)
    g_object_unref(loader);
  return icon;
}

// Wraps the string in GBytes without copying it: the string moves to the heap and the free
// function deletes it when the last reference to the bytes goes, so the data outlives this call
// and any stream still reading it.
GBytes* text_bytes(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
}

// Answers a scheme request with a complete response built from the body, status, content type and
// extra headers; the bytes, stream and response created here are each unreferenced once the
// response has been handed to the request.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, std::string body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  GBytes* bytes = text_bytes(std::move(body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The command channel answers the page's origin only; the browser engine checks these headers
// because the channel is another scheme than the page.
std::vector<std::pair<std::string, std::string>> command_headers() {
  // no-store keeps the engine from answering a later identical command from a cached reply.
  return {{"Access-Control-Allow-Origin", "rovendal://localhost"},
          {"Access-Control-Allow-Methods", "POST"},
          {"Access-Control-Allow-Headers", "Content-Type"},
          {"Cache-Control", "no-store"}};
}

// A rejection (ok false) goes out as 400 and a reply as 200, so the page can tell them apart by
// status; the JSON text is sent unchanged.
void finish_command(WebKitURISchemeRequest* request, const shell::CommandReply& reply) {
  finish(request, reply.ok ? 200 : 400, "application/json", reply.json, command_headers());
}

// Reads the whole body in 16384-byte chunks until the stream reports end (0) or an error
// (negative), keeping whatever was read before that. A request with no body yields an empty
// string.
std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr)
    return {};
  std::string body;
  char buffer[16384];
  while (true) {
    gssize count = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (count <= 0)
      break;
    body.append(buffer, static_cast<std::size_t>(count));
  }
  g_object_unref(stream);
  return body;
}

// Turns plain text into a JSON string literal, so a reason can be sent as a JSON body; invalid
// UTF-8 bytes are replaced instead of throwing, and non-ASCII text is kept as is.
std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// operations_ receives *this as its FrameworkHost during construction; config_ is declared before
// it, so it is already initialised when operations_ is built.
MainWindow::MainWindow(Config config) : config_(std::move(config)), operations_(*this) {}

// Destroying the window also destroys the web view it contains; the context reference taken in
// build() is dropped afterwards. Either may still be null if build() failed early.
MainWindow::~MainWindow() {
  if (window_ != nullptr)
    gtk_widget_destroy(GTK_WIDGET(window_));
  if (context_ != nullptr)
    g_object_unref(context_);
}

// If build() fails, the unique_ptr destroys the partly built window on return, which the null
// checks in the destructor allow for.
Result<std::unique_ptr<MainWindow>> MainWindow::create(Config config) {
  std::unique_ptr<MainWindow> window(new MainWindow(std::move(config)));
  ROVENDAL_TRY(window->build());
  return window;
}

Result<void> MainWindow::build() {
  WebKitWebsiteDataManager* data = nullptr;
  // With a data directory, site data goes there and the cache into its cache subfolder, e.g.
  // /home/u/data gives /home/u/data/cache; without one the manager gets default settings.
  if (!config_.browser_data_dir.empty()) {
    std::string cache = config_.browser_data_dir + "/cache";
    data = webkit_website_data_manager_new("base-data-directory", config_.browser_data_dir.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new(nullptr);
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  // Only the context uses the data manager from here on, so the local reference is released.
  g_object_unref(data);
  if (context_ == nullptr)
    return Error("the browser engine could not be started");

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Both schemes are marked secure and CORS-enabled so a page on the asset scheme may fetch the
  // command scheme; the headers from command_headers() answer those cross-scheme fetches.
  for (std::string_view scheme : {kAssetScheme, kCommandScheme}) {
    std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  // Scheme handlers get this as user data with no destroy notify, so the MainWindow must outlive
  // the context's use of them.
  webkit_web_context_register_uri_scheme(context_, std::string(kAssetScheme).c_str(),
                                         &MainWindow::on_asset_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_, std::string(kCommandScheme).c_str(),
                                         &MainWindow::on_command_request, this, nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config_.developer_tools);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  web_view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings, nullptr));
  g_object_unref(settings);
  if (web_view_ == nullptr)
    return Error("the browser engine could not create its view");

  // Every signal passes this as user data and the static handlers cast it back, which again ties
  // the handlers to the MainWindow's lifetime.
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
  g_signal_connect(web_view_, "scroll-event", G_CALLBACK(&MainWindow::on_scroll), this);
  g_signal_connect(web_view_, "notify::zoom-level", G_CALLBACK(&MainWindow::on_zoom_changed), this);
  g_signal_connect(web_view_, "web-process-terminated",
                   G_CALLBACK(&MainWindow::on_web_process_terminated), this);
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), kWidth, kHeight);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, "Rovendal Manager");
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_NORMAL);
  // The icon is optional: when decoding fails the window keeps the default icon.
  // gtk_window_set_icon takes its own reference, so the one from window_icon() is dropped.
  if (GdkPixbuf* icon = window_icon()) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  // Closing hides instead of destroying, so window and view live until the MainWindow goes.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(&MainWindow::on_active_changed), this);
  g_signal_connect(window_, "realize", G_CALLBACK(&MainWindow::on_realize), this);
  return success();
}

void MainWindow::open() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  // Events sent before this load completes are dropped by deliver_event, whose origin check needs
  // the view's address to be on the asset origin.
  webkit_web_view_load_uri(web_view_, std::string(kPageAddress).c_str());
}

void MainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::toggle_visibility() {
  if (window_visible()) {
    hide();
  } else {
    show_window();
    focus_window();
  }
}

// Runs the emit script only while the view's current address is on the asset origin, so a page
// from anywhere else never receives events; the evaluation result is ignored.
void MainWindow::deliver_event(std::string_view event, std::string_view payload_json) {
  const char* uri = webkit_web_view_get_uri(web_view_);
  if (uri == nullptr || !is_asset_origin(uri))
    return;
  std::string script = event_delivery_script(event, payload_json);
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// --- The page's files -------------------------------------------------------------------------

void MainWindow::on_asset_request(WebKitURISchemeRequest* request, gpointer) {
  // Answered at once from the embedded files; status, type, body and headers all come from
  // answer_asset_request.
  AssetAnswer answer =
      answer_asset_request(embedded_page_files(), webkit_uri_scheme_request_get_uri(request));
  finish(request, answer.status, answer.content_type.c_str(), std::move(answer.body),
         answer.headers);
}

// --- The command channel ----------------------------------------------------------------------

void MainWindow::on_command_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<MainWindow*>(self)->handle_command_request(request);
}

// Two checks, either of which may refuse: the request must come from this window's view and that
// view's current address must pass check_caller; then, when the request carries an Origin header,
// that origin must pass too. Without Origin only the first check applies.
std::optional<std::string> MainWindow::caller_refusal(WebKitURISchemeRequest* request) {
  const char* page = webkit_web_view_get_uri(web_view_);
  CommandCaller caller{webkit_uri_scheme_request_get_web_view(request) == web_view_,
                       page != nullptr ? page : ""};
  if (std::optional<std::string> refusal = check_caller(caller))
    return refusal;
  // The page of the view may hold frames of its own; the request's origin must be the page's too.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin =
      headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (origin != nullptr)
    return check_caller(CommandCaller{true, origin});
  return std::nullopt;
}

// Order of answers: a preflight gets 204 with the command headers before any caller check; a
// refused caller gets 403 without them; a non-POST method or an unroutable name gets a 400 command
// reply; only then is the command run.
void MainWindow::handle_command_request(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && g_strcmp0(method, "OPTIONS") == 0) {
    finish(request, 204, "text/plain", "", command_headers());
    return;
  }
  if (std::optional<std::string> refusal = caller_refusal(request)) {
    finish(request, 403, "application/json", json_text(*refusal), {});
    return;
  }
  // g_strcmp0 accepts a null method, which counts as not POST.
  if (g_strcmp0(method, "POST") != 0) {
    finish_command(request, {false, json_text("Commands must be posted")});
    return;
  }
  CommandRoute route = route_command_request(webkit_uri_scheme_request_get_uri(request));
  if (auto* unroutable = std::get_if<UnroutableRequest>(&route)) {
    finish_command(request, {false, json_text(unroutable->reason)});
    return;
  }
  // The body is passed on as the arguments' JSON text without being parsed here.
  std::string args = read_body(request);

  // The reply may come on any thread; it goes back through the same queue as the events, so an
  // event emitted before the reply reaches the page first.
  g_object_ref(request);
  // The queue's shared_ptr is copied into the callback, so the queue lives as long as any pending
  // reply.
  auto queue = config_.queue;
  shell::ReplyCallback reply = [queue, request](shell::CommandReply answer) {
    queue->post([request, answer = std::move(answer)] {
      finish_command(request, answer);
      g_object_unref(request);
    });
  };
  // Framework operations are handled by operations_; every other routed name goes to the program's
  // command handler.
  if (auto* operation = std::get_if<FrameworkOperation>(&route)) {
    operations_.handle(*operation, args, std::move(reply));
  } else {
    config_.commands(std::get<ProgramCommand>(route).name, std::move(args), std::move(reply));
  }
}

// --- Navigation -------------------------------------------------------------------------------

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  // Responses are left to the engine's default handling; navigation and new-window decisions are
  // taken here, and TRUE tells the engine this handler decided them.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  static_cast<MainWindow*>(self)->follow_navigation(decision, type);
  return TRUE;
}

void MainWindow::follow_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri != nullptr ? uri : "";
  switch (decide_navigation(url)) {
    case NavigationDecision::load:
      // The page never opens windows of its own.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return;
    case NavigationDecision::open_in_browser:
      webkit_policy_decision_ignore(decision);
      // The navigation is ignored before the browser is asked, so the view stays on its page
      // whether or not opening succeeds; a failure is only logged.
      if (Result<void> opened = open_in_browser(url); !opened.ok()) {
        std::fprintf(stderr, "Could not open %s: %s\n", url.c_str(), opened.error().text().c_str());
      }
      return;
    case NavigationDecision::refuse:
      webkit_policy_decision_ignore(decision);
      return;
  }
}

// Fires on every finished load once a callback is set, including the reload after a web process
// ends.
void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (event == WEBKIT_LOAD_FINISHED && window->page_loaded_)
    window->page_loaded_();
}

void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                           gpointer) {
  // The page keeps no state across loads, so a fresh load is a full recovery.
  webkit_web_view_load_uri(view, std::string(kPageAddress).c_str());
}

// --- Window behaviour -------------------------------------------------------------------------

gboolean MainWindow::on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);  // closing only hides; the tray brings the window back
  return TRUE;
}

// The focus change is posted through the queue instead of being delivered here, so it keeps its
// place behind replies already queued. The task holds a raw pointer, so the MainWindow must stay
// alive until the queue has run or been closed.
void MainWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  bool active = gtk_window_is_active(window->window_);
  window->config_.queue->post([window, active] {
    window->deliver_event("window-focus-changed", active ? "true" : "false");
  });
}

void MainWindow::on_realize(GtkWidget* widget, gpointer) {
  // A close button only: no minimise, no maximise, no resizing border.
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  gdk_window_set_decorations(gdk_window, static_cast<GdkWMDecoration>(
                                             GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
}

// Returning TRUE stops the event, so any scroll with Control held, zooming or not, never reaches
// the view.
gboolean MainWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  // Control and the wheel would zoom the page.
  return (event->state & GDK_CONTROL_MASK) != 0;
}

void MainWindow::on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
  // Keyboard shortcuts and touchpad pinches reach the zoom level by other roads; undo them all.
  if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
  }
}

// --- FrameworkHost ----------------------------------------------------------------------------

void MainWindow::show_window() {
  // Makes the window visible only; focus_window() is what raises it and gives it the focus.
  gtk_widget_show(GTK_WIDGET(window_));
}

void MainWindow::focus_window() {
  gtk_window_present(window_);
}

bool MainWindow::window_visible() {
  return gtk_widget_get_visible(GTK_WIDGET(window_));
}

bool MainWindow::window_focused() {
  return gtk_window_is_active(window_);
}

void MainWindow::choose_files(const FileDialogRequest& request,
                              std::function<void(std::vector<std::string>)> done) {
  show_file_dialog(window_, request, std::move(done));
}

void MainWindow::confirm(const ConfirmRequest& request, std::function<void(bool)> done) {
  show_confirm_dialog(window_, request, std::move(done));
}

// Path translation, the desktop folder and opening the browser are handed to the host services in
// the config.
std::string MainWindow::windows_path_of(const std::string& host_path) {
  return config_.host.windows_path_of(host_path);
}

std::optional<std::string> MainWindow::host_path_of(const std::string& windows_path) {
  return config_.host.host_path_of(windows_path);
}

bool MainWindow::is_host_folder(const std::string& host_path) {
  // g_file_test follows symbolic links, so a link to a folder counts as a folder.
  return g_file_test(host_path.c_str(), G_FILE_TEST_IS_DIR);
}

Result<std::string> MainWindow::desktop_folder() {
  return config_.host.desktop_folder();
}

Result<void> MainWindow::open_in_browser(const std::string& url) {
  return config_.host.open_in_browser(url);
}

}  // namespace rovendal::window
