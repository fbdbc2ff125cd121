/*
 * Keeps a list of accessibility events registered over a D-Bus connection of its own while a page
 * process starts. ask_before_page_starts finds the bus, connects and registers; page_loaded starts
 * a timer that ends in withdraw; page_restarting stops that timer and registers again if needed.
 * m_asked says whether a registration stands, and m_withdraw_timer is nonzero only while a
 * withdrawal is pending, so repeated calls do no harm to either.
 */
#include "platform/linux/web/page_reader_events.h"

#include <cstdlib>
#include <cstring>

namespace hoonk::linux {

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
// Local buses answer in milliseconds (GTK's bridge has started the registry already); a start-up never waits
// long on one that hangs.
constexpr int kCallTimeoutMs = 3000;
// After the page's load: the process asked for the list when it started, long before; the margin is for a
// loaded machine.
constexpr guint kWithdrawAfterSeconds = 10;

// The accessibility bus's address, as GTK's bridge finds it: the variable, else the session's launcher.
std::string accessibility_bus_address() {
  // A variable that is set but empty counts as unset, and the launcher is asked instead.
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return address;
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // Failures here end in an empty address, which the caller takes as having no bus and passes over
  // without a message.
  if (!session) {
    g_clear_error(&error);
    return {};
  }
  // Naming the reply type makes GLib turn a reply of another shape into an error, so the unpacking
  // below can rely on a single string.
  GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(session);
  if (!reply) {
    g_clear_error(&error);
    return {};
  }
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  std::string result = address ? address : "";
  g_variant_unref(reply);
  return result;
}

}  // namespace

// The closing null ends both loops over the list, and ask waits for an answer only to the entry
// just before it.
const char* const PageReaderEvents::kEvents[] = {
    "focus:",
    "document:load-complete",
    "document:load-stopped",
    "document:reload",
    "object:active-descendant-changed",
    "object:children-changed:add",
    "object:children-changed:remove",
    "object:column-reordered",
    "object:property-change:accessible-description",
    "object:property-change:accessible-name",
    "object:property-change:accessible-value",
    "object:row-reordered",
    "object:selection-changed",
    "object:state-changed:active",
    "object:state-changed:busy",
    "object:state-changed:checked",
    "object:state-changed:expanded",
    "object:state-changed:focused",
    "object:state-changed:indeterminate",
    "object:state-changed:pressed",
    "object:state-changed:selected",
    "object:state-changed:sensitive",
    "object:state-changed:showing",
    "object:text-attributes-changed",
    "object:text-caret-moved",
    "object:text-changed:delete",
    "object:text-changed:insert",
    "object:text-selection-changed",
    "object:value-changed",
    "window:activate",
    "window:create",
    "window:deactivate",
    "window:destroy",
    nullptr,
};

std::unique_ptr<PageReaderEvents> PageReaderEvents::ask_before_page_starts(bool page_sandboxed,
                                                                           Console& console) {
  if (!page_sandboxed) return nullptr;
  // Only an unset variable or exactly "0" goes on; "1" and even an empty value stop here.
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "0") != 0) return nullptr;
  const std::string address = accessibility_bus_address();
  if (address.empty()) return nullptr;
  GError* error = nullptr;
  // A private connection, not the shared one, so that closing it ends these registrations and no
  // one else's. The message bus flag makes GLib say hello to the bus, which gives the connection
  // its name there.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    console.err("Screen readers started after Hoonk may not hear its page (accessibility bus: " +
                std::string(error ? error->message : "unknown error") + ")");
    g_clear_error(&error);
    return nullptr;
  }
  // The object owns the connection from here on, so the failure path below drops both, along with
  // any events already registered.
  std::unique_ptr<PageReaderEvents> events(new PageReaderEvents(bus));
  if (!events->ask()) {
    console.err(
        "Screen readers started after Hoonk may not hear its page (the accessibility registry did not "
        "answer)");
    return nullptr;
  }
  return events;
}

bool PageReaderEvents::ask() {
  // A restart during the grace period finds the registrations still standing and sends nothing.
  if (m_asked) return true;
  // One connection's calls reach the registry in order: the last answer says every one has been taken.
  for (const char* const* event = kEvents; *event; ++event) {
    // Looks one entry ahead: with a null next, this is the call to wait for.
    const bool last = !event[1];
    GVariant* parameters = g_variant_new("(s@ass)", *event, g_variant_new_strv(nullptr, 0), "");
    if (!last) {
      // Sent without a callback, so an error for one of these events goes unnoticed; only the
      // final call decides the result.
      g_dbus_connection_call(m_bus.get(), kRegistry, kRegistryPath, kRegistry, "RegisterEvent", parameters,
                             nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
      continue;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(m_bus.get(), kRegistry, kRegistryPath, kRegistry,
                                                  "RegisterEvent", parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      // m_asked stays false, so page_loaded starts no timer and the next page_restarting tries
      // again.
      g_clear_error(&error);
      return false;
    }
    g_variant_unref(reply);
  }
  m_asked = true;
  return true;
}

void PageReaderEvents::withdraw() {
  if (!m_asked) return;
  // Cleared without waiting for the answers, so a restart right after this registers the whole
  // list anew. Those calls follow these on the same connection.
  m_asked = false;
  for (const char* const* event = kEvents; *event; ++event)
    g_dbus_connection_call(m_bus.get(), kRegistry, kRegistryPath, kRegistry, "DeregisterEvent",
                           g_variant_new("(s)", *event), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           nullptr, nullptr, nullptr);
}

void PageReaderEvents::page_loaded() {
  // A second load while the timer runs does not extend the wait, and loads after the withdrawal do
  // nothing.
  if (!m_asked || m_withdraw_timer) return;
  m_withdraw_timer = g_timeout_add_seconds(
      kWithdrawAfterSeconds,
      [](gpointer self) {
        auto* events = static_cast<PageReaderEvents*>(self);
        // The source ends with this callback, so its id is forgotten first; otherwise a later
        // restart or the destructor would remove a source that is gone.
        events->m_withdraw_timer = 0;
        events->withdraw();
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageReaderEvents::page_restarting() {
  // The old process's timer must not cut into the new one's start. With a load at 0 s and a
  // restart at 8 s, it would withdraw the events 2 s later, perhaps before the new process has
  // read the list.
  if (m_withdraw_timer) {
    g_source_remove(m_withdraw_timer);
    m_withdraw_timer = 0;
  }
  ask();
}

PageReaderEvents::~PageReaderEvents() {
  // The timer holds a bare pointer to this object and would otherwise fire on freed memory.
  if (m_withdraw_timer) g_source_remove(m_withdraw_timer);
  // Closing the connection withdraws whatever is still asked: the registry drops a listener that leaves the
  // bus.
}

}  // namespace hoonk::linux
