// Services with little or nothing to do on this desktop. Most of their operations are refused by the grant
// before they get here; those that do arrive are answered with an error that names them.
#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"

namespace hoonk {

namespace {

// No operation is registered, so whatever name is called gets the same refusal with this reason.
class EventService final : public OperationTable {
 public:
  EventService() : OperationTable("event") {
    unsupported_otherwise("this shell has no channel that carries events to the page");
  }
};

class MenuService final : public OperationTable {
 public:
  MenuService() : OperationTable("menu") {
    unsupported_otherwise("the page cannot build native menus; the only native menu is the tray icon's");
  }
};

class TrayService final : public OperationTable {
 public:
  TrayService() : OperationTable("tray") {
    unsupported_otherwise(
        "the page cannot create or change tray icons; the tray icon belongs to the back end");
  }
};

class ResourcesService final : public OperationTable {
 public:
  ResourcesService() : OperationTable("resources") {
    // The page is never handed a native resource, so there is never one to close.
    on("close", [this](const json& args, CallContext&, Responder r) {
      auto rid = args.find("rid");
      // Numbers with a fraction and numeric strings are refused too. A missing `rid` has to be
      // tested first, because the iterator may not be dereferenced at the end.
      if (rid == args.end() || !rid->is_number_integer())
        return r.reject(invalid_argument(command("close"), "rid", "expected a resource id"));
      // Even a well-formed id fails, and the text repeats it: `rid` 7 gives "there is no resource
      // with id 7".
      r.reject("there is no resource with id " + rid->dump());
    });
  }
};

class NotificationService final : public OperationTable {
 public:
  NotificationService() : OperationTable("notification") {
    unsupported_otherwise("Hoonk sends no desktop notifications");
  }
};

// Refuses reads as well as writes, so the page gets an error instead of a value that looks merely
// absent.
class StoreService final : public OperationTable {
 public:
  StoreService() : OperationTable("store") { unsupported_otherwise("Hoonk keeps nothing between runs"); }
};

// Ends the app on request but cannot start it again. Unlike its neighbours it refuses only the
// operation it lists by name.
class ProcessService final : public OperationTable {
 public:
  ProcessService() : OperationTable("process") {
    on("exit", [this](const json& args, CallContext& c, Responder r) {
      int code = 0;
      // A missing or null `code` means 0, the usual status for success; any other value that is
      // not an integer is refused before the app is touched.
      if (auto it = args.find("code"); it != args.end() && !it->is_null()) {
        if (!it->is_number_integer())
          return r.reject(invalid_argument(command("exit"), "code", "expected a whole number"));
        code = it->get<int>();
      }
      // The reply goes out before the app is told to exit, so the page's call is answered while
      // the app is still running.
      r.resolve(nullptr);
      c.app.exit(code);
    });
    unsupported({"restart"}, "Hoonk does not restart itself");
  }
};

}  // namespace

// Each factory returns only the Service interface. The classes stay private to this source, and
// the caller owns the object.
std::unique_ptr<Service> make_event_service() { return std::make_unique<EventService>(); }
std::unique_ptr<Service> make_menu_service() { return std::make_unique<MenuService>(); }
std::unique_ptr<Service> make_tray_service() { return std::make_unique<TrayService>(); }
std::unique_ptr<Service> make_resources_service() { return std::make_unique<ResourcesService>(); }
std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }
std::unique_ptr<Service> make_store_service() { return std::make_unique<StoreService>(); }
std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

// Builds a fresh set of eight on each call, and the caller owns them. Process, store, notification
// and shell are not among them, so code that wants those has to add them itself.
std::vector<std::unique_ptr<Service>> make_core_services() {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(make_app_service());
  services.push_back(make_path_service());
  services.push_back(make_window_service());
  services.push_back(make_webview_service());
  services.push_back(make_event_service());
  services.push_back(make_menu_service());
  services.push_back(make_tray_service());
  // Included although it has nothing to close, so that a `close` from the page gets a reply that
  // explains why.
  services.push_back(make_resources_service());
  return services;
}

}  // namespace hoonk
