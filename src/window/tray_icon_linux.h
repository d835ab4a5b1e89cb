#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace rovendal::window {

// The notification-area icon: title and tooltip "Rovendal", the menu item "Quit Rovendal" and,
// because status-notifier hosts keep a left click for the menu, "Show/Hide Rovendal Manager", also
// the target of the icon's secondary activation (a middle click). Without a status-notifier host
// the indicator falls back to the X tray, or shows nothing when there is none.
// Main thread only; lives until the process ends.
class TrayIcon {
 public:
  struct Actions {
    std::function<void()> quit;
    std::function<void()> toggle_window;
  };

  // `icon_file` is a host PNG file for the icon (the brand square).
  TrayIcon(const std::string& icon_file, Actions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The menu's items, as if clicked (the window test uses them).
  void activate_quit_item();
  void activate_toggle_item();

 private:
  static void on_quit(GtkMenuItem* item, gpointer self);
  static void on_toggle(GtkMenuItem* item, gpointer self);

  Actions actions_;
  GtkWidget* menu_ = nullptr;
  GtkWidget* quit_item_ = nullptr;
  GtkWidget* toggle_item_ = nullptr;
  void* indicator_ = nullptr;  // AppIndicator*, kept out of this header
};

}  // namespace rovendal::window
