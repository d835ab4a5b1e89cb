#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "window/app_window.h"
#include "window/framework_operations.h"
#include "window/main_thread_queue.h"

namespace rovendal::window {

// Hands one program command to the dispatcher; the reply may come on any thread.
using CommandHandler =
    std::function<void(std::string name, std::string args_json, shell::ReplyCallback reply)>;

// The window "main": a fixed-size GTK window holding the web view of the embedded page, the two
// URI schemes the page uses (its files and the command channel), the navigation rules and the
// framework operations. Main thread only, except where a method says otherwise.
class MainWindow : public FrameworkHost {
 public:
  struct Config {
    std::string browser_data_dir;
    bool developer_tools = false;
    HostServices host;  // every member set (run_app_window fills the defaults)
    std::shared_ptr<MainThreadQueue> queue;
    CommandHandler commands;
  };

  static Result<std::unique_ptr<MainWindow>> create(Config config);
  ~MainWindow() override;

  // Shows the window and starts loading the page.
  void open();
  void hide();
  // Visible: hide it; hidden: show it and give it the focus.
  void toggle_visibility();
  // Hands an event to the page (main thread; callers on other threads post through the queue).
  void deliver_event(std::string_view event, std::string_view payload_json);

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  // Called each time the page's document has finished loading.
  void on_page_loaded(std::function<void()> callback) { page_loaded_ = std::move(callback); }

  // FrameworkHost
  void show_window() override;
  void focus_window() override;
  bool window_visible() override;
  bool window_focused() override;
  void choose_files(const FileDialogRequest& request,
                    std::function<void(std::vector<std::string>)> done) override;
  void confirm(const ConfirmRequest& request, std::function<void(bool yes)> done) override;
  std::string windows_path_of(const std::string& host_path) override;
  std::optional<std::string> host_path_of(const std::string& windows_path) override;
  bool is_host_folder(const std::string& host_path) override;
  Result<std::string> desktop_folder() override;
  Result<void> open_in_browser(const std::string& url) override;

 private:
  explicit MainWindow(Config config);
  Result<void> build();
  void handle_command_request(WebKitURISchemeRequest* request);
  std::optional<std::string> caller_refusal(WebKitURISchemeRequest* request);
  void follow_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_command_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_active_changed(GObject* window, GParamSpec* spec, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer self);
  static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static void on_zoom_changed(GObject* view, GParamSpec* spec, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);

  Config config_;
  FrameworkOperations operations_;
  WebKitWebContext* context_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  std::function<void()> page_loaded_;
};

}  // namespace rovendal::window
