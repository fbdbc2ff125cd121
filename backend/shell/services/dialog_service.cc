// "dialog": the native file choosers and message boxes, modal to the calling window. Each call replies when
// the user has answered; the event loop keeps running meanwhile.
#include "shell/app.h"
#include "shell/services/dialog_service.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"

namespace hoonk {

namespace {

// Reads one filter's extensions in the order given. A single bad entry fails the whole filter, so
// the caller gets either a complete list with at least one extension or an error.
Result<std::vector<std::string>> read_extensions(const json& filter, std::string_view command) {
  auto extensions = filter.find("extensions");
  if (extensions == filter.end() || !extensions->is_array())
    return make_error(invalid_argument(command, "options.filters", "each filter needs a list of extensions"));
  std::vector<std::string> out;
  for (const json& e : *extensions) {
    if (!e.is_string())
      return make_error(invalid_argument(command, "options.filters", "extensions are texts"));
    std::string extension = e.get<std::string>();
    // Only one leading dot goes: ".png" becomes "png" and ".tar.gz" becomes "tar.gz".
    if (extension.starts_with('.')) extension.erase(0, 1);
    // Checked after the dot is stripped, so "." is refused just like "". The error quotes the
    // entry as the page wrote it, since `extension` may have lost its dot by now.
    if (extension.empty() || extension.find('/') != std::string::npos)
      return make_error(invalid_argument(command, "options.filters",
                                         "`" + e.get<std::string>() + "` is not a file extension"));
    out.push_back(std::move(extension));
  }
  // An empty array passes through the loop without an error and is caught here.
  if (out.empty())
    return make_error(invalid_argument(command, "options.filters", "a filter needs an extension"));
  return out;
}

}  // namespace

// Stops at the first invalid field and returns its error, so a partly filled result never reaches
// the caller. `command` serves only to name the call in error texts.
Result<FileDialogOptions> parse_file_dialog_options(const json& args, FileDialogOptions::Mode mode,
                                                    std::string_view command) {
  FileDialogOptions options;
  // Set before the early return below, so that a call without options still carries its mode.
  options.mode = mode;
  auto it = args.find("options");
  if (it == args.end() || it->is_null()) return options;
  if (!it->is_object()) return make_error(invalid_argument(command, "options", "expected an object"));
  const json& o = *it;

  // Overwrites `out` only when the page gave a value; an absent or null key leaves the default
  // that FileDialogOptions starts with.
  auto flag = [&](std::string_view key, bool& out) -> Result<void> {
    auto value = optional_bool_arg(o, key, command);
    if (!value) return forward_error(value);
    if (value.value()) out = *value.value();
    return {};
  };
  // For a save these two keys are not read at all, so even a value of the wrong type under them
  // raises no error.
  if (mode == FileDialogOptions::Mode::Open) {
    if (auto ok = flag("multiple", options.multiple); !ok) return forward_error(ok);
    if (auto ok = flag("directory", options.directory); !ok) return forward_error(ok);
  }
  auto title = optional_string_arg(o, "title", command);
  if (!title) return forward_error(title);
  options.title = title.value();
  auto default_path = optional_string_arg(o, "defaultPath", command);
  if (!default_path) return forward_error(default_path);
  options.default_path = default_path.value();

  if (auto filters = o.find("filters"); filters != o.end() && !filters->is_null()) {
    if (!filters->is_array())
      return make_error(invalid_argument(command, "options.filters", "expected a list"));
    for (const json& f : *filters) {
      if (!f.is_object()) return make_error(invalid_argument(command, "options.filters", "expected objects"));
      auto name = optional_string_arg(f, "name", command);
      if (!name) return forward_error(name);
      auto extensions = read_extensions(f, command);
      if (!extensions) return forward_error(extensions);
      // The name is optional and becomes an empty text when not given, whereas read_extensions
      // insists on the extensions.
      options.filters.push_back(FileFilter{name.value().value_or(""), std::move(extensions).value()});
    }
  }
  return options;
}

// Reads the fields straight from the call's arguments, not from a nested "options" object as the
// file dialogs do. Only the message is required; `buttons` comes from the operation and also
// decides which label names are read.
Result<MessageDialogOptions> parse_message_dialog_options(const json& args,
                                                          MessageDialogOptions::Buttons buttons,
                                                          std::string_view command) {
  MessageDialogOptions options;
  options.buttons = buttons;
  auto message = string_arg(args, "message", command);
  if (!message) return forward_error(message);
  options.message = std::move(message).value();
  auto title = optional_string_arg(args, "title", command);
  if (!title) return forward_error(title);
  options.title = title.value();

  auto kind = optional_string_arg(args, "kind", command);
  if (!kind) return forward_error(kind);
  // "type" is consulted only when "kind" is absent or null; when both are given, "kind" wins and
  // "type" is not even checked. With neither, the default kind stays.
  if (!kind.value()) {
    kind = optional_string_arg(args, "type", command);
    if (!kind) return forward_error(kind);
  }
  if (kind.value()) {
    const std::string& k = *kind.value();
    if (k == "info")
      options.kind = MessageDialogOptions::Kind::Info;
    else if (k == "warning")
      options.kind = MessageDialogOptions::Kind::Warning;
    else if (k == "error")
      options.kind = MessageDialogOptions::Kind::Error;
    else
      return make_error(invalid_argument(command, "kind", "expected info, warning or error"));
  }

  const bool yes_no = buttons == MessageDialogOptions::Buttons::YesNo;
  // Both button layouts share two slots: the affirmative label lands in ok_label and the negative
  // one in cancel_label, whichever names the page used.
  for (auto [key, out] : {std::pair{yes_no ? "yesButtonLabel" : "okButtonLabel", &options.ok_label},
                          std::pair{yes_no ? "noButtonLabel" : "cancelButtonLabel", &options.cancel_label}}) {
    auto label = optional_string_arg(args, key, command);
    if (!label) return forward_error(label);
    *out = label.value();
  }
  // The general names count for ask too, where the specific ones are not given.
  if (yes_no) {
    for (auto [key, out] : {std::pair{"okButtonLabel", &options.ok_label},
                            std::pair{"cancelButtonLabel", &options.cancel_label}}) {
      // Read even when the slot is already filled, so a label of the wrong type is still an error.
      // With yesButtonLabel "Keep" and okButtonLabel "Fine", ok_label stays "Keep"; without the
      // first it becomes "Fine".
      auto label = optional_string_arg(args, key, command);
      if (!label) return forward_error(label);
      if (!*out) *out = label.value();
    }
  }
  return options;
}

namespace {

// Each operation picks a mode or button layout and passes it to one of two shared methods. Those
// parse the arguments, then give the platform a callback that holds the responder until there is
// an answer.
class DialogService final : public OperationTable {
 public:
  DialogService() : OperationTable("dialog") {
    on("open", [this](const json& args, CallContext& c, Responder r) {
      file(FileDialogOptions::Mode::Open, args, c, std::move(r));
    });
    on("save", [this](const json& args, CallContext& c, Responder r) {
      file(FileDialogOptions::Mode::Save, args, c, std::move(r));
    });
    // Shown with the Ok layout, which makes the reply null instead of true or false.
    on("message", [this](const json& args, CallContext& c, Responder r) {
      message(MessageDialogOptions::Buttons::Ok, "message", args, c, std::move(r));
    });
    on("ask", [this](const json& args, CallContext& c, Responder r) {
      message(MessageDialogOptions::Buttons::YesNo, "ask", args, c, std::move(r));
    });
    on("confirm", [this](const json& args, CallContext& c, Responder r) {
      message(MessageDialogOptions::Buttons::OkCancel, "confirm", args, c, std::move(r));
    });
  }

 private:
  void file(FileDialogOptions::Mode mode, const json& args, CallContext& c, Responder r) {
    auto options = parse_file_dialog_options(
        args, mode, command(mode == FileDialogOptions::Mode::Open ? "open" : "save"));
    // Bad options are answered here, before a dialog is shown and while `r` still holds the
    // responder.
    if (!options) return r.reject(options.error());
    // Cancel: null. Open: one path, or the list when several may be chosen. Save: one path.
    const bool as_list = mode == FileDialogOptions::Mode::Open && options.value().multiple;
    // The callback may run after this method has returned, so it must own the responder. Shared
    // ownership lets copies of the callback refer to the same one.
    auto pending = std::make_shared<Responder>(std::move(r));
    // `as_list` is worked out beforehand and captured by value, because `options` is a local that
    // ends with this method.
    c.app.platform().show_file_dialog(&c.window, options.value(),
                                      [pending, as_list](Result<std::vector<std::string>> chosen) {
                                        if (!chosen) return pending->reject(chosen.error());
                                        const auto& paths = chosen.value();
                                        // Must come before both replies below: front() on an empty
                                        // list is undefined, and a cancelled multiple choice would
                                        // otherwise reply with an empty list instead of null.
                                        if (paths.empty()) return pending->resolve(nullptr);
                                        // The form follows the request, not the count: with
                                        // "multiple" set, one chosen file still arrives as a list
                                        // of one.
                                        if (as_list) return pending->resolve(paths);
                                        pending->resolve(paths.front());
                                      });
  }

  // `operation` only builds the command name for error texts; what is shown and how it is answered
  // depend on `buttons`.
  void message(MessageDialogOptions::Buttons buttons, std::string_view operation, const json& args,
               CallContext& c, Responder r) {
    auto options = parse_message_dialog_options(args, buttons, command(operation));
    if (!options) return r.reject(options.error());
    auto pending = std::make_shared<Responder>(std::move(r));
    // A single button offers no choice to report, so message replies null, while ask and confirm
    // reply with the boolean.
    const bool answer_is_null = buttons == MessageDialogOptions::Buttons::Ok;
    c.app.platform().show_message_dialog(&c.window, options.value(),
                                         [pending, answer_is_null](Result<bool> answer) {
                                           // Tested first, so a dialog that failed is reported as
                                           // an error even for message, whose answer is otherwise
                                           // dropped.
                                           if (!answer) return pending->reject(answer.error());
                                           if (answer_is_null) return pending->resolve(nullptr);
                                           pending->resolve(answer.value());
                                         });
  }
};

}  // namespace

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace hoonk
