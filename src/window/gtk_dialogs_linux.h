#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "window/framework_operations.h"

namespace rovendal::window {

// Native GTK file chooser for `request`, modal to `parent`; `done` gets the chosen host paths
// (empty when cancelled). Returns at once; `done` runs on the main loop.
void show_file_dialog(GtkWindow* parent, const FileDialogRequest& request,
                      std::function<void(std::vector<std::string>)> done);

// Native yes/no message dialog, modal to `parent`; `done` gets true only for "Yes".
void show_confirm_dialog(GtkWindow* parent, const ConfirmRequest& request,
                         std::function<void(bool)> done);

}  // namespace rovendal::window
