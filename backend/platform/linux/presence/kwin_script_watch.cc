/*
 * Has KWin run a script that calls back over D-Bus about the full-screen window. Once connected,
 * on_bus() offers the Report object and follows KWin's name; a KWin that appears gets a freshly
 * written script through unloadScript, loadScript and start, each sent from the answer to the one
 * before. Reports pass through report() to settle(), which calls m_changed. m_kwin, the unique
 * name of the running KWin, decides both where calls go and whose reports are heard. finish()
 * takes the script and its files away again.
 */
#include "platform/linux/presence/kwin_script_watch.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

namespace hoonk::linux {

namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kBusNameMarker = "@HOONK_BUS_NAME@";

constexpr const char* kIntrospection =
    "<node><interface name='io.github.hoonk.Hoonk.FullScreen'>"
    "<method name='Report'><arg type='b' name='full_screen' direction='in'/>"
    "<arg type='s' name='app_id' direction='in'/></method>"
    "</interface></node>";

}  // namespace

KWinScriptWatch::KWinScriptWatch(const std::string& bus_address, const std::string& runtime_dir, OwnApp own,
                                 AppName app_name, std::shared_ptr<Console> console)
    : m_runtime_dir(runtime_dir),
      m_own(std::move(own)),
      m_app_name(std::move(app_name)),
      m_console(std::move(console)) {
  if (bus_address.empty()) {
    fail("no session bus to reach KWin on");
    return;
  }
  m_connection = std::make_unique<BusConnection>(
      bus_address,
      [this](GDBusConnection* bus, const std::string& error) {
        if (!bus) return fail("cannot connect to the session bus: " + error);
        on_bus(bus);
      },
      [this] {
        m_kwin.clear();
        m_loaded = false;
        m_loading.cancel();
        settle(false, "");
      });
}

// finish() comes first because it still needs the connection to send its message; the object is
// unregistered while the bus exists because its handler holds a bare `this`.
KWinScriptWatch::~KWinScriptWatch() {
  finish();
  m_loading.cancel();
  if (m_kwin_watch) g_bus_unwatch_name(m_kwin_watch);
  if (m_object && m_connection && m_connection->bus())
    g_dbus_connection_unregister_object(m_connection->bus(), m_object);
  m_connection.reset();
}

void KWinScriptWatch::fail(const std::string& why) {
  m_console->err("Full-screen windows (KWin): " + why + "; a full-screen window does not count as presence");
}

void KWinScriptWatch::on_bus(GDBusConnection* bus) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  static const GDBusInterfaceVTable kVTable = {
      [](GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<KWinScriptWatch*>(data);
        // Anyone on the session bus can call us; only the compositor knows which window is full screen.
        if (self->m_kwin.empty() || g_strcmp0(sender, self->m_kwin.c_str()) != 0) {
          g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                     "Only KWin reports the full-screen window");
          return;
        }
        gboolean full_screen = FALSE;
        const char* app_id = nullptr;
        g_variant_get(parameters, "(b&s)", &full_screen, &app_id);
        self->report(full_screen, app_id);
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr,
      nullptr,
      {}};
  m_object =
      g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &kVTable, this, nullptr, &error);
  g_dbus_node_info_unref(node);
  // An id of 0 means failure. KWin is then not watched, so no script is loaded that would have
  // nothing to report to.
  if (!m_object) return fail("cannot offer the report object: " + take_message(error));
  // GLib also calls one of the two handlers for the state it finds at the start, so a KWin already
  // running is treated like one that appears later.
  m_kwin_watch = g_bus_watch_name_on_connection(
      bus, kKWin, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char* owner, gpointer self) {
        static_cast<KWinScriptWatch*>(self)->on_kwin(owner);
      },
      [](GDBusConnection*, const char*, gpointer self) {
        static_cast<KWinScriptWatch*>(self)->on_kwin_gone();
      },
      this, nullptr);
}

void KWinScriptWatch::on_kwin(const std::string& owner) {
  // The unique name, such as ":1.7", and not org.kde.KWin: messages carry it as their sender, and
  // the Report handler compares against that.
  m_kwin = owner;
  m_loaded = false;
  load();
}

void KWinScriptWatch::on_kwin_gone() {
  // Its scripts went with it; a KWin that comes back gets ours again.
  m_kwin.clear();
  m_loaded = false;
  m_loading.cancel();
  settle(false, "");
}

Result<std::string> KWinScriptWatch::write_script(const std::string& bus_name) {
  // Only a unique name goes into the script's text: it holds nothing but ':', '.' and digits.
  if (!g_dbus_is_unique_name(bus_name.c_str())) return make_error("no unique bus name of our own");
  std::string text = kScript;
  auto marker = text.find(kBusNameMarker);
  if (marker == std::string::npos) return make_error("the script has no place for our bus name");
  text.replace(marker, std::string(kBusNameMarker).size(), bus_name);
  if (m_script_dir.empty()) {
    std::string dir_template = m_runtime_dir + "/hoonk-kwin-XXXXXX";
    if (!g_mkdtemp_full(dir_template.data(), 0700))
      return make_error("cannot make a folder in " + m_runtime_dir + ": " + g_strerror(errno));
    // Kept only once the folder exists, so a failed attempt is tried anew at the next load; later
    // loads reuse the folder and rewrite the file in it.
    m_script_dir = dir_template;
    m_script_path = m_script_dir + "/full-screen.js";
  }
  GError* error = nullptr;
  // The consistent mode keeps KWin from ever finding half a script under this path.
  if (!g_file_set_contents_full(m_script_path.c_str(), text.c_str(), -1, G_FILE_SET_CONTENTS_CONSISTENT, 0600,
                                &error))
    return make_error("cannot write " + m_script_path + ": " + take_message(error));
  return m_script_path;
}

// Addressed to the owner on_kwin() recorded, so a question cannot reach another process that has
// since taken over KWin's name.
DBusMethod KWinScriptWatch::scripting(const char* method) const {
  return {m_kwin, kScripting, kScriptingInterface, method};
}

// The three steps share m_loading, so one cancel() stops the chain wherever it stands. The answer
// to the unload is not looked at: having had nothing to unload is no failure.
void KWinScriptWatch::load() {
  auto path = write_script(g_dbus_connection_get_unique_name(m_connection->bus()));
  if (!path) return fail(path.error());
  // What a Hoonk that ended without finish() left is let go first: KWin refuses a second script of a name.
  m_loading.ask(m_connection->bus(), scripting("unloadScript"), g_variant_new("(s)", kPluginName),
                [this, script = path.value()](DBusReply) { load_script(script); });
}

void KWinScriptWatch::load_script(const std::string& script) {
  m_loading.ask(
      m_connection->bus(), scripting("loadScript"), g_variant_new("(ss)", script.c_str(), kPluginName),
      [this](DBusReply reply) {
        // Stays -1 on an error or an unexpected reply, so these fail the same way as a negative id
        // from KWin; 0 is accepted.
        gint32 id = -1;
        if (reply && g_variant_is_of_type(reply.value().get(), G_VARIANT_TYPE("(i)")))
          g_variant_get(reply.value().get(), "(i)", &id);
        if (id < 0)
          return fail("KWin did not load the script" + (reply ? std::string() : ": " + reply.error()));
        m_loaded = true;
        start_script();
      });
}

void KWinScriptWatch::start_script() {
  // Starts every script loaded and not yet running: the same call on Plasma 5.27 and 6, whose objects for
  // single scripts have different paths.
  m_loading.ask(m_connection->bus(), scripting("start"), nullptr, [this](DBusReply started) {
    if (!started) fail("KWin did not start the script: " + started.error());
  });
}

void KWinScriptWatch::report(bool full_screen, const std::string& app_id) {
  // Our own window full screen is the user looking at Hoonk, not at a film.
  settle(full_screen && !(m_own && m_own(app_id)), full_screen ? app_id : "");
}

// Drops the id when nothing is held, so a report about our own window ends as false with no id,
// and a repeat of it is no change. Going from one full-screen application to another keeps
// `holding` true but changes the id, and m_changed is called.
void KWinScriptWatch::settle(bool holding, const std::string& app_id) {
  const std::string id = holding ? app_id : "";
  if (holding == m_holding && id == m_app_id) return;
  // Compared before m_app_id is overwritten, and done before m_changed, whose listener may call
  // reasons() and needs title and id to match.
  if (id != m_app_id) m_app_title = id.empty() || !m_app_name ? "" : m_app_name(id);
  m_holding = holding;
  m_app_id = id;
  if (m_changed) m_changed();
}

std::vector<PresenceReason> KWinScriptWatch::reasons() const {
  if (!m_holding) return {};
  return {PresenceReason{PresenceKind::FullScreen, m_app_id, m_app_title, ""}};
}

void KWinScriptWatch::finish() {
  GDBusConnection* bus = m_connection ? m_connection->bus() : nullptr;
  // A pending question counts as well: loadScript may have been carried out with its answer still
  // on the way.
  if (bus && !m_kwin.empty() && (m_loaded || m_loading.pending())) {
    // Said, not asked: the process is ending and waits for no answer, only for the message to leave.
    GDBusMessage* message =
        g_dbus_message_new_method_call(m_kwin.c_str(), kScripting, kScriptingInterface, "unloadScript");
    g_dbus_message_set_body(message, g_variant_new("(s)", kPluginName));
    g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(message);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  m_loaded = false;
  m_loading.cancel();
  m_kwin.clear();  // no report is heard after this
  // The file goes first, since g_rmdir() removes only an empty folder. The paths are then emptied,
  // so a second finish(), from the destructor, has nothing left to remove.
  if (!m_script_path.empty()) g_remove(m_script_path.c_str());
  if (!m_script_dir.empty()) g_rmdir(m_script_dir.c_str());
  m_script_path.clear();
  m_script_dir.clear();
  // Without this a KWin that comes back would reach on_kwin() and be given the script again.
  if (m_kwin_watch) {
    g_bus_unwatch_name(m_kwin_watch);
    m_kwin_watch = 0;
  }
}

}  // namespace hoonk::linux
