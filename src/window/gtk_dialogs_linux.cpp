/*
 * Shows GTK file choosers and yes/no dialogs without blocking: each show function builds and shows
 * the dialog, hands a heap state holding `done` to the "response" signal, and returns. The
 * response handler takes ownership of that state, releases the dialog and calls `done` once, with
 * the chosen paths or the answer.
 */
#include "window/gtk_dialogs_linux.h"

#include <memory>

namespace rovendal::window {
namespace {

// Heap state for one file dialog; the response handler deletes it and drops the reference
// gtk_file_chooser_native_new returned for `chooser`.
struct FileDialogState {
  GtkFileChooserNative* chooser;
  std::function<void(std::vector<std::string>)> done;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // Extension "zip" becomes the glob "*.zip"; a bare "*" stays "*", so a filter can match
      // every file.
      std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // The list and each string in it are newly allocated, hence g_slist_free_full with g_free after
  // copying.
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
  }
  g_slist_free_full(files, g_free);
  return paths;
}

void on_file_dialog_response(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<FileDialogState> state(static_cast<FileDialogState*>(data));
  std::vector<std::string> paths;
  // Any response but accept, such as cancel or closing the dialog, leaves the list empty, which
  // callers read as cancelled.
  if (response == GTK_RESPONSE_ACCEPT)
    paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  g_object_unref(state->chooser);
  state->done(std::move(paths));
}

GtkFileChooserAction chooser_action(FileDialogRequest::Kind kind) {
  switch (kind) {
    case FileDialogRequest::Kind::open_folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogRequest::Kind::save_file:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialogRequest::Kind::open_file:
      break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

struct ConfirmState {
  std::function<void(bool)> done;
};

void on_confirm_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<ConfirmState> state(static_cast<ConfirmState*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Only the Yes button gives true; No or closing the dialog gives false.
  state->done(response == GTK_RESPONSE_YES);
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning")
    return GTK_MESSAGE_WARNING;
  if (kind == "error")
    return GTK_MESSAGE_ERROR;
  // Every other kind, "info" included, shows a question icon.
  return GTK_MESSAGE_QUESTION;
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const FileDialogRequest& request,
                      std::function<void(std::vector<std::string>)> done) {
  bool saving = request.kind == FileDialogRequest::Kind::save_file;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      request.title.empty() ? nullptr : request.title.c_str(), parent, chooser_action(request.kind),
      saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(as_chooser, request.multiple);
  // Overwrite confirmation only affects save dialogs; local_only limits choices to files with
  // local paths, which chosen_paths reads.
  gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  add_filters(as_chooser, request.filters);
  if (request.start_folder) {
    gtk_file_chooser_set_current_folder(as_chooser, request.start_folder->c_str());
  }
  if (saving && request.file_name) {
    gtk_file_chooser_set_current_name(as_chooser, request.file_name->c_str());
  }
  auto* state = new FileDialogState{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_dialog_response), state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_confirm_dialog(GtkWindow* parent, const ConfirmRequest& request,
                         std::function<void(bool)> done) {
  auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, message_type(request.kind),
                                             GTK_BUTTONS_YES_NO, "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  auto* state = new ConfirmState{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), state);
  gtk_widget_show(dialog);
}

}  // namespace rovendal::window
