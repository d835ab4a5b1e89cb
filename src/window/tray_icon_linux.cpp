#include "window/tray_icon_linux.h"

// The indicator library marks its API deprecated in favour of a GLib-only successor that Debian 12
// does not ship; it is still the one that talks to the desktop's status-notifier host.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>

namespace rovendal::window {

TrayIcon::TrayIcon(const std::string& icon_file, Actions actions) : actions_(std::move(actions)) {
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  quit_item_ = gtk_menu_item_new_with_label("Quit Rovendal");
  g_signal_connect(quit_item_, "activate", G_CALLBACK(&TrayIcon::on_quit), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), quit_item_);
  gtk_widget_show(quit_item_);

  // Status-notifier hosts open the menu on a left click and offer the application only the
  // secondary activation (a middle click), whose target must be a visible item of the menu. So the
  // menu also carries the item that shows or hides the window; it is what brings a closed window
  // back on those desktops.
  toggle_item_ = gtk_menu_item_new_with_label("Show/Hide Rovendal Manager");
  g_signal_connect(toggle_item_, "activate", G_CALLBACK(&TrayIcon::on_toggle), this);
  gtk_menu_shell_prepend(GTK_MENU_SHELL(menu_), toggle_item_);
  gtk_widget_show(toggle_item_);

  AppIndicator* indicator = app_indicator_new("rovendal-manager", icon_file.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator, "Rovendal");
  app_indicator_set_menu(indicator, GTK_MENU(menu_));
  app_indicator_set_secondary_activate_target(indicator, toggle_item_);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
}

TrayIcon::~TrayIcon() {
  if (indicator_ != nullptr)
    g_object_unref(indicator_);
  if (menu_ != nullptr)
    g_object_unref(menu_);
}

void TrayIcon::activate_quit_item() {
  gtk_menu_item_activate(GTK_MENU_ITEM(quit_item_));
}

void TrayIcon::activate_toggle_item() {
  gtk_menu_item_activate(GTK_MENU_ITEM(toggle_item_));
}

void TrayIcon::on_quit(GtkMenuItem*, gpointer self) {
  static_cast<TrayIcon*>(self)->actions_.quit();
}

void TrayIcon::on_toggle(GtkMenuItem*, gpointer self) {
  static_cast<TrayIcon*>(self)->actions_.toggle_window();
}

}  // namespace rovendal::window

#pragma GCC diagnostic pop
