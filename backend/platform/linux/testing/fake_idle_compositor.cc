/*
 * Runs a small Wayland server on a private socket and its own thread, on which a test decides when
 * the user is idle. Clients ask for notifications through the ext or the KDE protocol, and both
 * kinds land in one list. The timeouts they ask for are recorded but start no timer: events go out
 * when go_idle() or resume() is called, or when a KDE client simulates activity. The public calls
 * hand a closure to Server::run(), which wakes the event loop and waits, so the list and the
 * inhibited flag are touched on the server thread alone and need no lock.
 */
#include "platform/linux/testing/fake_idle_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"

namespace hoonk::testing {

namespace {

struct Notification {
  wl_resource* resource;
  std::uint32_t timeout_ms;
  bool kde = false;  // org_kde_kwin_idle_timeout rather than ext_idle_notification_v1
  bool idle = false;
  bool input_only = false;  // from get_input_idle_notification: no inhibitor holds it back
};

// The flag records what the client was last told. Callers check it first, so that a client gets
// idle and resumed strictly in turn.
void send_idle(Notification& n) {
  n.idle = true;
  if (n.kde)
    org_kde_kwin_idle_timeout_send_idle(n.resource);
  else
    ext_idle_notification_v1_send_idled(n.resource);
}

void send_resumed(Notification& n) {
  n.idle = false;
  if (n.kde)
    org_kde_kwin_idle_timeout_send_resumed(n.resource);
  else
    ext_idle_notification_v1_send_resumed(n.resource);
}

}  // namespace

struct FakeIdleCompositor::Server {
  wl_display* display = nullptr;
  int wake_fd = -1;
  wl_event_source* wake_source = nullptr;  // removed before the display goes, which does not free it
  std::string dir;
  std::thread thread;
  std::list<Notification> notifications;  // server thread only
  bool inhibited = false;                 // server thread only

  std::mutex mutex;  // guards `tasks`
  // Each task travels with the promise that releases the caller waiting in run().
  std::vector<std::pair<std::function<void()>, std::promise<void>>> tasks;

  // Runs fn on the server thread and returns once it ran and every client's socket was written.
  void run(std::function<void()> fn) {
    // Must not be called on the server thread: it would wait for a task that only that thread can
    // run. The event loop has to be running too.
    std::promise<void> done;
    auto future = done.get_future();
    {
      std::lock_guard lock(mutex);
      tasks.emplace_back(std::move(fn), std::move(done));
    }
    std::uint64_t one = 1;
    // Written after the task is queued, so the wake-up finds it. An eventfd adds up its writes:
    // two callers may leave a count of 2, which one read clears, and the one wake-up then runs
    // both tasks.
    [[maybe_unused]] auto n = write(wake_fd, &one, sizeof one);
    future.wait();
  }

  static int on_wake(int fd, std::uint32_t, void* data) {
    auto* self = static_cast<Server*>(data);
    std::uint64_t count;
    // Resets the count to zero, or the loop would wake again at once. It comes before the swap: a
    // task queued in between is either in this batch or has left a new wake-up behind, never
    // stranded.
    [[maybe_unused]] auto n = read(fd, &count, sizeof count);
    decltype(tasks) batch;
    {
      std::lock_guard lock(self->mutex);
      batch.swap(self->tasks);
    }
    // Run without the mutex, so other threads can queue tasks meanwhile.
    for (auto& [fn, done] : batch) fn();
    wl_display_flush_clients(self->display);
    // Released only after the flush, so a caller back from go_idle() knows the events were written
    // to the sockets, though not that the clients have handled them.
    for (auto& [fn, done] : batch) done.set_value();
    return 0;
  }

  // wl_seat: no capabilities, so well-behaved clients never ask for devices.
  static void seat_get_device(wl_client*, wl_resource* resource, std::uint32_t) {
    wl_resource_post_error(resource, 0, "this seat has no devices");
  }
  static void seat_release(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
  // The entries follow the protocol's order of requests: pointer, keyboard, touch, release. The
  // first three share one signature and one refusal, a protocol error that ends the client's
  // connection.
  static constexpr struct wl_seat_interface kSeatImpl = {&seat_get_device, &seat_get_device, &seat_get_device,
                                                         &seat_release};
  static void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    if (!resource) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(resource, &kSeatImpl, nullptr, nullptr);
    wl_seat_send_capabilities(resource, 0);
    // A client that bound version 1 does not know the name event and must not be sent it.
    if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(resource, "seat0");
  }

  // ext_idle_notification_v1 and its manager.
  static void destroy_request(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
  static constexpr struct ext_idle_notification_v1_interface kNotificationImpl = {&destroy_request};
  // Runs whenever the resource is destroyed, by the client's request or because the client
  // disconnected, so the list never keeps a pointer to a dead resource.
  static void notification_gone(wl_resource* resource) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(resource));
    self->notifications.remove_if([resource](const Notification& n) { return n.resource == resource; });
  }
  static void get_idle_notification(wl_client* client, wl_resource* manager, std::uint32_t id,
                                    std::uint32_t timeout, wl_resource*) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(manager));
    wl_resource* resource =
        wl_resource_create(client, &ext_idle_notification_v1_interface, wl_resource_get_version(manager), id);
    if (!resource) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(resource, &kNotificationImpl, self, &notification_gone);
    self->notifications.push_back({resource, timeout});
  }
  static void get_input_idle_notification(wl_client* client, wl_resource* manager, std::uint32_t id,
                                          std::uint32_t timeout, wl_resource* seat) {
    get_idle_notification(client, manager, id, timeout, seat);
    auto* self = static_cast<Server*>(wl_resource_get_user_data(manager));
    if (!self->notifications.empty()) self->notifications.back().input_only = true;
  }
  static constexpr struct ext_idle_notifier_v1_interface kNotifierImpl = {&destroy_request, &get_idle_notification,
                                                                          &get_input_idle_notification};
  // `data` is the Server given to wl_global_create(). It becomes the manager's user data, where
  // the get requests find it. Destroying the manager leaves its notifications in place, hence no
  // destroy callback.
  static void bind_notifier(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    if (!resource) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(resource, &kNotifierImpl, data, nullptr);
  }

  // org_kde_kwin_idle_timeout and its manager. Simulated activity counts as input for that timeout.
  static void simulate_user_activity(wl_client*, wl_resource* resource) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(resource));
    // Only the timeout the request was made on resumes, and only if it was idle; the others stay
    // as they are.
    for (auto& n : self->notifications)
      if (n.resource == resource && n.idle) send_resumed(n);
  }
  static constexpr struct org_kde_kwin_idle_timeout_interface kTimeoutImpl = {&destroy_request,
                                                                              &simulate_user_activity};
  // The seat comes before the timeout here, the other way round from the ext request.
  static void get_idle_timeout(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*,
                               std::uint32_t timeout) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(manager));
    wl_resource* resource = wl_resource_create(client, &org_kde_kwin_idle_timeout_interface,
                                               wl_resource_get_version(manager), id);
    if (!resource) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(resource, &kTimeoutImpl, self, &notification_gone);
    // input_only stays false, so an inhibitor holds KDE timeouts back.
    self->notifications.push_back({resource, timeout, true});
  }
  static constexpr struct org_kde_kwin_idle_interface kKdeIdleImpl = {&get_idle_timeout};
  static void bind_kde_idle(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &org_kde_kwin_idle_interface, static_cast<int>(version), id);
    if (!resource) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(resource, &kKdeIdleImpl, data, nullptr);
  }
};

Result<std::unique_ptr<FakeIdleCompositor>> FakeIdleCompositor::start(Options options) {
  std::unique_ptr<FakeIdleCompositor> compositor(new FakeIdleCompositor());
  // Set before anything can fail: every error return below runs the destructor, which uses
  // m_server and cleans up only what was reached.
  compositor->m_server = std::make_unique<Server>();
  Server& s = *compositor->m_server;

  char dir_template[] = "/tmp/hoonk-wayland-XXXXXX";
  if (!mkdtemp(dir_template)) return make_error(std::string("mkdtemp: ") + std::strerror(errno));
  s.dir = dir_template;
  compositor->m_socket_path = s.dir + "/wayland-0";

  // Our own socket in our own directory: no XDG_RUNTIME_DIR needed and nothing shared between tests.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has 35 characters once mkdtemp has filled in its six, well within sun_path's 108. The
  // zeroed struct supplies the closing NUL.
  std::strncpy(address.sun_path, compositor->m_socket_path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    if (fd >= 0) close(fd);
    return make_error(std::string("socket: ") + std::strerror(errno));
  }

  s.display = wl_display_create();
  // On success the display owns the socket and closes it when destroyed; on failure it is still
  // ours to close.
  if (!s.display || wl_display_add_socket_fd(s.display, fd) != 0) {
    close(fd);
    return make_error("wl_display_create failed");
  }
  if (options.offer_seat && !wl_global_create(s.display, &wl_seat_interface, 7, &s, &Server::bind_seat))
    return make_error("wl_seat global failed");
  // The version matters to clients: the input-only request came with version 2, so offering 1
  // plays a compositor without it.
  if (options.offer_idle_notifier &&
      !wl_global_create(s.display, &ext_idle_notifier_v1_interface, static_cast<int>(options.idle_notifier_version),
                        &s, &Server::bind_notifier))
    return make_error("ext_idle_notifier_v1 global failed");
  if (options.offer_kde_idle &&
      !wl_global_create(s.display, &org_kde_kwin_idle_interface, 1, &s, &Server::bind_kde_idle))
    return make_error("org_kde_kwin_idle global failed");

  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.wake_fd < 0) return make_error(std::string("eventfd: ") + std::strerror(errno));
  s.wake_source = wl_event_loop_add_fd(wl_display_get_event_loop(s.display), s.wake_fd, WL_EVENT_READABLE,
                                       &Server::on_wake, &s);
  // Started last, so the globals and the wake source are set up without locking. A client that
  // connects earlier waits in the socket's backlog.
  s.thread = std::thread([display = s.display] { wl_display_run(display); });
  return compositor;
}

FakeIdleCompositor::~FakeIdleCompositor() {
  Server& s = *m_server;
  if (s.thread.joinable()) {
    // Terminating from inside a task means the loop is awake and leaves as soon as on_wake()
    // returns. After the join this thread may touch the server's state directly.
    s.run([&s] { wl_display_terminate(s.display); });
    s.thread.join();
  }
  if (s.wake_source) wl_event_source_remove(s.wake_source);
  if (s.display) {
    // wl_display_destroy() does not disconnect clients. Doing it first runs notification_gone()
    // for their resources while the Server still exists.
    wl_display_destroy_clients(s.display);
    wl_display_destroy(s.display);
  }
  if (s.wake_fd >= 0) close(s.wake_fd);
  // The display was given a bare descriptor and does not know the path. The socket file has to go
  // first, as rmdir removes only an empty directory.
  if (!m_socket_path.empty()) unlink(m_socket_path.c_str());
  if (!s.dir.empty()) rmdir(s.dir.c_str());
}

// Skips what is already idle, so a second call sends nothing new. With an inhibitor set, one
// ordinary and one input-only notification give a single event, for the input-only one.
void FakeIdleCompositor::go_idle() {
  Server& s = *m_server;
  s.run([&s] {
    for (auto& n : s.notifications)
      if (!n.idle && (n.input_only || !s.inhibited)) send_idle(n);
  });
}

// Sends nothing by itself: a notification already idle stays so until resume(), and one held back
// needs another go_idle() after the inhibitor is lifted.
void FakeIdleCompositor::set_inhibited(bool inhibited) {
  Server& s = *m_server;
  s.run([&s, inhibited] { s.inhibited = inhibited; });
}

void FakeIdleCompositor::resume() {
  Server& s = *m_server;
  s.run([&s] {
    for (auto& n : s.notifications)
      if (n.idle) send_resumed(n);
  });
}

std::vector<std::uint32_t> FakeIdleCompositor::notification_timeouts() {
  Server& s = *m_server;
  std::vector<std::uint32_t> out;
  // Capturing the local `out` by reference works because run() returns only after the closure has
  // run. The timeouts come in order of creation, both protocols mixed.
  s.run([&] {
    for (const auto& n : s.notifications) out.push_back(n.timeout_ms);
  });
  return out;
}

}  // namespace hoonk::testing
