#include "platform/linux/presence/pulse_call_watch.h"

#include <glib.h>
#include <pulse/glib-mainloop.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/linux/gobject_ptr.h"

namespace hoonk::linux {

namespace {

constexpr int kLongestBackoffS = 30;

std::string property(pa_proplist* list, const char* key) {
  const char* value = list ? pa_proplist_gets(list, key) : nullptr;
  return value ? value : "";
}

// What the server calls the resampler of a stream opened with PA_STREAM_PEAK_DETECT.
bool is_level_meter(const char* resample_method) {
  return resample_method && std::string_view(resample_method) == "peaks";
}

// The socket file libpulse would connect to, where one is known: a lone `unix:` address, or the default one in
// the runtime folder. Anything else (a TCP address, a list of servers) is tried with the back-off alone.
std::string server_socket(const std::string& server, const std::string& runtime_folder) {
  if (server.empty()) return runtime_folder.empty() ? "" : runtime_folder + "/native";
  constexpr std::string_view kUnix = "unix:";
  if (server.starts_with(kUnix) && server.find_first_of(" \t") == std::string::npos)
    return server.substr(kUnix.size());
  return "";
}

}  // namespace

PulseCallWatch::PulseCallWatch(std::string server, std::string runtime_folder, std::shared_ptr<Console> console)
    : m_server(std::move(server)),
      m_socket(server_socket(m_server, runtime_folder)),
      m_console(std::move(console)) {
  m_loop = pa_glib_mainloop_new(nullptr);
  connect();
}

PulseCallWatch::~PulseCallWatch() {
  if (m_retry) g_source_remove(m_retry);
  stop_waiting();
  drop_context();
  pa_glib_mainloop_free(m_loop);
}

std::vector<PresenceReason> PulseCallWatch::reasons() const {
  std::vector<PresenceReason> reasons;
  std::set<std::string> counted;
  for (const auto& [index, stream] : m_streams) {
    if (stream.corked || stream.level_meter) continue;
    auto monitor = m_monitors.find(stream.source);
    // A source not known yet is asked about; until then it does not count.
    if (monitor == m_monitors.end() || monitor->second) continue;
    if (!counted.insert(stream.app_id).second) continue;
    reasons.push_back({PresenceKind::Call, stream.app_id, stream.app_name, ""});
  }
  return reasons;
}

void PulseCallWatch::connect() {
  m_retry = 0;
  if (wait_for_socket()) return;
  ++m_connects;
  m_context = pa_context_new(pa_glib_mainloop_get_api(m_loop), "Hoonk");
  if (!m_context) return lost("cannot make a sound server context");
  pa_context_set_state_callback(
      m_context, [](pa_context*, void* self) { static_cast<PulseCallWatch*>(self)->on_state(); }, this);
  // Never start a server of our own: a call needs the one the desktop runs.
  pa_context* context = m_context;
  if (pa_context_connect(context, m_server.empty() ? nullptr : m_server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                         nullptr) < 0 &&
      m_context == context)
    // Where the connect fails at once, libpulse has mostly reported FAILED through the state callback already
    // (and lost() has run); only a failure it did not report is handled here.
    lost(pa_strerror(pa_context_errno(context)));
}

void PulseCallWatch::drop_context() {
  if (!m_context) return;
  pa_context_set_state_callback(m_context, nullptr, nullptr);
  pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
  pa_context_disconnect(m_context);
  pa_context_unref(m_context);
  m_context = nullptr;
}

void PulseCallWatch::lost(const std::string& why) {
  drop_context();
  m_ready = false;
  m_streams.clear();
  m_monitors.clear();
  if (!std::exchange(m_said_lost, true))
    m_console->err("Sound server: " + why + "; calls are not noticed until it is back (trying again)");
  settle();
  // One try pending at most, whichever way the failure came.
  if (m_retry || m_socket_monitor) return;
  if (wait_for_socket()) return;
  m_retry = g_timeout_add_seconds(
      m_backoff_s,
      [](gpointer self) {
        static_cast<PulseCallWatch*>(self)->connect();
        return G_SOURCE_REMOVE;
      },
      this);
  m_backoff_s = std::min(m_backoff_s * 2, kLongestBackoffS);
}

// While the server's socket is not there, trying is pointless: watch the socket's folder (or, until that folder
// exists, the folder above it) and try once something appears there. Returns whether it waits.
bool PulseCallWatch::wait_for_socket() {
  const auto exists = [](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); };
  const auto is_folder = [](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); };
  if (m_socket.empty()) return false;
  const std::string folder = GCharPtr(g_path_get_dirname(m_socket.c_str())).get();
  const std::string above = GCharPtr(g_path_get_dirname(folder.c_str())).get();
  // Twice at most: the folder may appear while the one above it is being set up to be watched.
  for (int round = 0; round < 2; ++round) {
    stop_waiting();
    if (exists(m_socket)) return false;
    const std::string watched = is_folder(folder) ? folder : above;
    if (!is_folder(watched)) return false;
    GObjectPtr<GFile> file(g_file_new_for_path(watched.c_str()));
    m_socket_monitor = g_file_monitor_directory(file.get(), G_FILE_MONITOR_NONE, nullptr, nullptr);
    if (!m_socket_monitor) return false;
    g_signal_connect(m_socket_monitor, "changed",
                     G_CALLBACK(+[](GFileMonitor*, GFile* child, GFile*, GFileMonitorEvent event, gpointer self) {
                       static_cast<PulseCallWatch*>(self)->on_folder_event(child, event);
                     }),
                     this);
    // What appeared before the monitor started is seen here.
    if (exists(m_socket)) {
      stop_waiting();
      return false;
    }
    if (watched == folder || !is_folder(folder)) {
      if (!std::exchange(m_said_lost, true))
        m_console->err("Sound server: not running; calls are not noticed until it starts (waiting for it)");
      return true;
    }
  }
  return true;
}

void PulseCallWatch::stop_waiting() {
  if (!m_socket_monitor) return;
  g_signal_handlers_disconnect_by_data(m_socket_monitor, this);
  g_file_monitor_cancel(m_socket_monitor);
  g_object_unref(std::exchange(m_socket_monitor, nullptr));
}

void PulseCallWatch::on_folder_event(GFile* child, GFileMonitorEvent event) {
  if (event != G_FILE_MONITOR_EVENT_CREATED && event != G_FILE_MONITOR_EVENT_MOVED_IN &&
      event != G_FILE_MONITOR_EVENT_RENAMED)
    return;
  // Only the socket itself, or its folder, is of interest: the runtime folder sees many other files come.
  const GCharPtr path(child ? g_file_get_path(child) : nullptr);
  const std::string folder = GCharPtr(g_path_get_dirname(m_socket.c_str())).get();
  if (path && m_socket != path.get() && folder != path.get()) return;
  // connect() tries, or watches the folder that has appeared.
  stop_waiting();
  m_backoff_s = 1;
  connect();
}

void PulseCallWatch::on_state() {
  switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY:
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      return lost(m_ready ? "the connection ended" : pa_strerror(pa_context_errno(m_context)));
    default:
      return;
  }
  m_ready = true;
  m_backoff_s = 1;
  if (std::exchange(m_said_lost, false)) m_console->out("Sound server: connected again");

  pa_context_set_subscribe_callback(
      m_context,
      [](pa_context* context, pa_subscription_event_type_t event, std::uint32_t index, void* data) {
        auto* self = static_cast<PulseCallWatch*>(data);
        const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
          if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) self->m_streams.erase(index);
          if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) self->m_monitors.erase(index);
          return self->settle();
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT)
          pa_operation_unref(pa_context_get_source_output_info(
              context, index,
              [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
                if (eol == 0 && info) static_cast<PulseCallWatch*>(data)->on_source_output(*info);
              },
              self));
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
          pa_operation_unref(pa_context_get_source_info_by_index(
              context, index,
              [](pa_context*, const pa_source_info* info, int eol, void* data) {
                if (eol == 0 && info) static_cast<PulseCallWatch*>(data)->on_source(*info);
              },
              self));
      },
      this);
  pa_operation_unref(pa_context_subscribe(
      m_context,
      static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SOURCE),
      nullptr, nullptr));
  // Sources first: the server answers in order, so each stream's source is known when the stream arrives.
  pa_operation_unref(pa_context_get_source_info_list(
      m_context,
      [](pa_context*, const pa_source_info* info, int eol, void* data) {
        if (eol == 0 && info) static_cast<PulseCallWatch*>(data)->on_source(*info);
      },
      this));
  pa_operation_unref(pa_context_get_source_output_info_list(
      m_context,
      [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
        if (eol == 0 && info) static_cast<PulseCallWatch*>(data)->on_source_output(*info);
      },
      this));
}

void PulseCallWatch::on_source(const pa_source_info& info) {
  m_monitors[info.index] = info.monitor_of_sink != PA_INVALID_INDEX;
  settle();
}

void PulseCallWatch::on_source_output(const pa_source_output_info& info) {
  // Our own streams never count (we record nothing today, but a future level meter of ours must not).
  if (property(info.proplist, PA_PROP_APPLICATION_PROCESS_ID) == std::to_string(::getpid())) return;
  Stream stream;
  stream.source = info.source;
  stream.corked = info.corked;
  stream.level_meter = is_level_meter(info.resample_method);
  stream.app_name = property(info.proplist, PA_PROP_APPLICATION_NAME);
  // The id the desktop knows the application by; the program's name where it gives none.
  stream.app_id = property(info.proplist, PA_PROP_APPLICATION_ID);
  if (stream.app_id.empty()) stream.app_id = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
  if (stream.app_id.empty()) stream.app_id = stream.app_name;
  if (stream.app_name.empty()) stream.app_name = stream.app_id;
  m_streams[info.index] = std::move(stream);
  if (!m_monitors.contains(info.source) && m_context)
    pa_operation_unref(pa_context_get_source_info_by_index(
        m_context, info.source,
        [](pa_context*, const pa_source_info* source, int eol, void* data) {
          if (eol == 0 && source) static_cast<PulseCallWatch*>(data)->on_source(*source);
        },
        this));
  settle();
}

void PulseCallWatch::settle() {
  auto now = reasons();
  if (now == m_last) return;
  m_last = std::move(now);
  if (m_changed) m_changed();
}

}  // namespace hoonk::linux
