/*
 * Reports a start failure to the person: as a line on stdout for the scripted window test, on
 * stderr when GTK cannot start, otherwise in a modal error box with no parent window.
 */
#include <gtk/gtk.h>

#include <cstdio>

#include "window/app_window.h"

namespace rovendal::window {

void show_start_failure_dialog(const std::string& text, bool scripted_test) {
  // The window test must not wait for a person to close the box.
  if (scripted_test) {
    std::printf("window-test: start-failure-dialog %s\n", text.c_str());
    // Flushed at once so the test sees the line while the process is still running.
    std::fflush(stdout);
    return;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Rovendal Manager: %s\n", text.c_str());
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Rovendal Manager");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Pending events are processed so the destroyed box is actually removed from the screen before
  // returning.
  while (gtk_events_pending())
    gtk_main_iteration();
}

}  // namespace rovendal::window
