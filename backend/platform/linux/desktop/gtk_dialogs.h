// Native dialogs on GTK: file choosers through GtkFileChooserNative (the desktop's portal where one runs,
// GTK's own chooser otherwise) and message boxes through GtkMessageDialog. Both are modal to their parent
// window and answer through a callback from their response: the event loop keeps running while they are open.
// Main thread.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/desktop.h"

namespace hoonk::linux {

// `parent` may be null.
void show_file_chooser(GtkWindow* parent, const FileDialogOptions& options, FileDialogDone done);
void show_message_box(GtkWindow* parent, const MessageDialogOptions& options, MessageDialogDone done);

// Where a dialog given `asked` starts: an absolute path as it is; a relative one (a bare file name) in the
// user's documents folder (the XDG one), else in the home folder, else as it is.
std::filesystem::path dialog_default_path(const std::filesystem::path& asked, const char* documents,
                                          const char* home);

// The pattern of one extension, matching it in any case: "mp3" -> "*.[mM][pP]3"; "*" -> "*".
std::string extension_pattern(std::string_view extension);

}  // namespace hoonk::linux
