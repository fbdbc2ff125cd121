// The page's dialog options, read from a call's arguments. GUI-free; any thread.
#pragma once

#include <string_view>

#include "shell/desktop.h"
#include "shell/invoke.h"

namespace hoonk {

// `options` of "plugin:dialog|open" or "|save": absent or null means the defaults. Known fields: multiple,
// directory (open only), title, defaultPath, filters [{name, extensions}]; others are ignored. An extension
// may be given with or without its leading dot.
Result<FileDialogOptions> parse_file_dialog_options(const json& args, FileDialogOptions::Mode mode,
                                                    std::string_view command);

// The arguments of "plugin:dialog|message", "|ask" and "|confirm": message, title, kind (or type: "info",
// "warning", "error"), and the button labels okButtonLabel / cancelButtonLabel (ask also takes
// yesButtonLabel / noButtonLabel).
Result<MessageDialogOptions> parse_message_dialog_options(const json& args,
                                                          MessageDialogOptions::Buttons buttons,
                                                          std::string_view command);

}  // namespace hoonk
