#include "platform/linux/desktop/gtk_dialogs.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "base/translate.h"

namespace hoonk::linux {

namespace {

// Keeps what a dialog's response needs until it comes.
struct PendingFileChooser {
  GtkFileChooserNative* chooser;
  FileDialogDone done;
};

struct PendingMessageBox {
  MessageDialogDone done;
};

// GTK's stock labels carry a mnemonic mark; labels the page gives are shown as they stand.
std::string literal_label(const std::string& label) {
  std::string out;
  for (char ch : label) {
    if (ch == '_') out.push_back('_');
    out.push_back(ch);
  }
  return out;
}

}  // namespace

std::filesystem::path dialog_default_path(const std::filesystem::path& asked, const char* documents,
                                          const char* home) {
  namespace fs = std::filesystem;
  if (asked.is_absolute()) return asked;
  std::error_code ec;
  for (const char* folder : {documents, home})
    if (folder && *folder && fs::path(folder).is_absolute() && fs::is_directory(folder, ec))
      return fs::path(folder) / asked;
  return asked;
}

namespace {

void apply_default_path(GtkFileChooser* chooser, const FileDialogOptions& options) {
  if (!options.default_path || options.default_path->empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare name would start in whatever folder Hoonk was started from.
  fs::path path = dialog_default_path(*options.default_path,
                                      g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir());
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  fs::path folder = path.parent_path();
  if (!folder.empty() && fs::is_directory(folder, ec))
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (options.mode == FileDialogOptions::Mode::Save) {
    if (path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (fs::exists(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// The page names the file types it filters on in English (its import dialog's "Audio"): a name we know is shown
// in the user's language, any other as given. Only known names, so that a caller's text never picks up the
// translation of an unrelated message that happens to read the same.
std::string shown_filter_name(const std::string& name) {
  // TRANSLATORS: name of the file type in the sound-import dialog's filter (sound files: MP3, WAV…).
  if (name == "Audio") return tr("Audio");
  return name;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    std::string shown_name = shown_filter_name(filter.name);
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
      if (filter.name.empty()) shown_name += (shown_name.empty() ? "*." : ", *.") + extension;
    }
    gtk_file_filter_set_name(gtk_filter, shown_name.c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void on_file_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<PendingFileChooser> pending(static_cast<PendingFileChooser*>(data));
  std::vector<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(pending->chooser));
    for (GSList* f = files; f; f = f->next) {
      chosen.emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  g_object_unref(pending->chooser);
  pending->done(std::move(chosen));
}

void on_message_box_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingMessageBox> pending(static_cast<PendingMessageBox*>(data));
  g_signal_handlers_disconnect_by_data(dialog, data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
}

}  // namespace

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (unsigned char ch : extension) {
    if (std::isalpha(ch)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(ch));
      pattern += static_cast<char>(std::toupper(ch));
      pattern += ']';
    } else if (ch == '[' || ch == ']' || ch == '*' || ch == '?' || ch == '\\') {
      // Taken literally, not as a pattern of its own.
      pattern += '[';
      pattern += static_cast<char>(ch);
      pattern += ']';
    } else {
      pattern += static_cast<char>(ch);
    }
  }
  return pattern;
}

void show_file_chooser(GtkWindow* parent, const FileDialogOptions& options, FileDialogDone done) {
  const bool save = options.mode == FileDialogOptions::Mode::Save;
  GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  // TRANSLATORS: the default titles of the file dialogs, where the caller gives none.
  std::string title = options.title.value_or(save                ? tr("Save File")
                                             : options.directory ? tr("Open Folder")
                                                                 : tr("Open File"));
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  gtk_file_chooser_set_select_multiple(as_chooser, !save && options.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, save);
  add_filters(as_chooser, options.filters);
  apply_default_path(as_chooser, options);
  auto* pending = new PendingFileChooser{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_message_box(GtkWindow* parent, const MessageDialogOptions& options, MessageDialogDone done) {
  using Kind = MessageDialogOptions::Kind;
  using Buttons = MessageDialogOptions::Buttons;
  GtkMessageType type = options.kind == Kind::Error      ? GTK_MESSAGE_ERROR
                        : options.kind == Kind::Warning  ? GTK_MESSAGE_WARNING
                        : options.buttons == Buttons::Ok ? GTK_MESSAGE_INFO
                                                         : GTK_MESSAGE_QUESTION;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
  auto label = [](const std::optional<std::string>& given, const std::string& stock) {
    return given ? literal_label(*given) : stock;
  };
  auto add = [dialog](const std::string& text, GtkResponseType response) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.c_str(), response);
  };
  switch (options.buttons) {
    case Buttons::Ok:
      // TRANSLATORS: a dialog's button; the underscore marks the access key (Alt and that letter).
      add(label(options.ok_label, tr("_OK")), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      break;
    case Buttons::OkCancel:
      // TRANSLATORS: a dialog's button; the underscore marks the access key (Alt and that letter).
      add(label(options.cancel_label, tr("_Cancel")), GTK_RESPONSE_CANCEL);
      add(label(options.ok_label, tr("_OK")), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      break;
    case Buttons::YesNo:
      // TRANSLATORS: a dialog's button; the underscore marks the access key (Alt and that letter).
      add(label(options.cancel_label, tr("_No")), GTK_RESPONSE_NO);
      // TRANSLATORS: a dialog's button; the underscore marks the access key (Alt and that letter).
      add(label(options.ok_label, tr("_Yes")), GTK_RESPONSE_YES);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
      break;
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_box_response),
                   new PendingMessageBox{std::move(done)});
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace hoonk::linux
