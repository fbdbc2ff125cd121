// What the shell's services ask of the desktop besides windows and tray icons: native dialogs, opening an
// address with its default handler, launch at login, screens and well-known folders. Plain data; the
// platform does the work (platform.h). GUI-free.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace hoonk {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for any
};

struct FileDialogOptions {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  bool multiple = false;   // open only
  bool directory = false;  // open only: choose folders instead of files
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // a folder to start in, or a file to preselect or to save as
  std::vector<FileFilter> filters;
};

// The absolute paths chosen; empty when the user cancelled. Called once, on the main thread.
using FileDialogDone = std::function<void(Result<std::vector<std::string>>)>;

struct MessageDialogOptions {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel, YesNo };
  std::string message;
  std::optional<std::string> title;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
  std::optional<std::string> ok_label;      // the OK or Yes button
  std::optional<std::string> cancel_label;  // the Cancel or No button
};

// True when the user chose OK or Yes; false for Cancel, No or closing the dialog. Called once, on the main
// thread.
using MessageDialogDone = std::function<void(Result<bool>)>;

// Called once, on the main thread, when the address was handed to its handler or could not be.
using OpenAddressDone = std::function<void(Result<void>)>;

// How the application is started at login.
struct LoginItem {
  std::string identifier;  // reverse-domain application identifier
  std::string name;
  std::string comment;
  std::vector<std::string> args;  // passed after the executable, e.g. "--minimized"
};

struct PixelPoint {
  int x = 0;
  int y = 0;
};
struct PixelSize {
  int width = 0;
  int height = 0;
};

struct MonitorInfo {
  std::string name;
  PixelPoint position;  // physical pixels
  PixelSize size;
  PixelPoint work_area_position;
  PixelSize work_area_size;
  double scale_factor = 1;
  bool primary = false;
};

// A desktop notification: a summary, a body and, where the desktop's notifications take them, actions.
struct NotificationAction {
  std::string id;  // "default": a click on the notification itself, which shows no label
  std::string label;
};
struct Notification {
  enum class Urgency { Low, Normal, Critical };
  std::string summary;
  std::string body;
  std::vector<NotificationAction> actions;  // left out where the desktop offers no actions
  Urgency urgency = Urgency::Normal;
};
// The id of the action the user chose. Called at most once per notification, on the main thread.
using NotificationActionHandler = std::function<void(const std::string& action)>;

// Folders the path service resolves against.
enum class BaseDirectory { Resource, Home, Temp, AppConfig, AppData, AppCache, AppLocalData };

}  // namespace hoonk
