/*
 * Runs a small Wayland display on its own thread and tells clients about made-up toplevel windows
 * through the wlr foreign toplevel protocol. The test's calls become tasks that Server::run()
 * queues; an eventfd wakes the display's loop, which runs them and flushes the clients before the
 * caller continues. Windows, managers and handles are thus touched by the server thread alone
 * while it runs, and only the queue needs a lock. A client that binds the manager late is told of
 * the windows already open. The destructor stops the thread first and then tears the display down
 * from its own thread.
 */
#include "platform/linux/testing/fake_toplevel_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace hoonk::testing {

// Its address is the user data of the global, the resources and the wake source, so it must
// outlive the display.
struct FakeToplevelCompositor::Server {
  struct Toplevel {
    std::string app_id;
    std::vector<std::uint32_t> states;
    std::vector<wl_resource*> handles;  // one a client's manager
  };

  wl_display* display = nullptr;
  int wake_fd = -1;
  wl_event_source* wake_source = nullptr;
  std::string dir;
  std::thread thread;
  std::vector<wl_resource*> managers;  // server thread only
  std::map<int, Toplevel> toplevels;   // server thread only
  int next_id = 1;

  std::mutex mutex;  // guards `tasks`
  std::vector<std::pair<std::function<void()>, std::promise<void>>> tasks;

  // Runs fn on the server thread and returns once it ran and every client's socket was written.
  void run(std::function<void()> fn) {
    std::promise<void> done;
    auto future = done.get_future();
    {
      std::lock_guard lock(mutex);
      // Queued before the eventfd is written, so the wake that follows is sure to find the task.
      tasks.emplace_back(std::move(fn), std::move(done));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd, &one, sizeof one);
    future.wait();
  }

  static int on_wake(int fd, std::uint32_t, void* data) {
    auto* self = static_cast<Server*>(data);
    std::uint64_t count;
    // One read resets the counter however many writes it has added up, so a single wake may stand
    // for several tasks. A task taken by an earlier wake can leave a later one with an empty
    // batch, which does nothing.
    [[maybe_unused]] auto n = read(fd, &count, sizeof count);
    decltype(tasks) batch;
    {
      std::lock_guard lock(self->mutex);
      // Taken out under the lock and run without it, so other threads can queue more tasks
      // meanwhile.
      batch.swap(self->tasks);
    }
    for (auto& [fn, done] : batch) fn();
    wl_display_flush_clients(self->display);
    // The promises are fulfilled only after the flush; doing it inside the first loop would let a
    // caller go on before its events were written.
    for (auto& [fn, done] : batch) done.set_value();
    return 0;
  }

  static void send_states(wl_resource* handle, const std::vector<std::uint32_t>& states) {
    wl_array array;
    wl_array_init(&array);
    for (std::uint32_t state : states)
      *static_cast<std::uint32_t*>(wl_array_add(&array, sizeof state)) = state;
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &array);
    wl_array_release(&array);
  }

  // The client lets a handle go (after `closed`, or when it leaves).
  static void handle_gone(wl_resource* resource) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(resource));
    // The resource knows only the server, so every toplevel is searched. One that has been closed
    // is no longer in the map, and then there is nothing to remove.
    for (auto& [id, t] : self->toplevels) std::erase(t.handles, resource);
  }
  static void destroy_request(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
  // Only `destroy` is ever asked of a handle by the watch; the rest change nothing here.
  static void ignore(wl_client*, wl_resource*) {}
  // The entries are positional and must keep the order of the requests in the protocol; the
  // lambdas stand where a request carries more arguments than ignore() takes.
  static constexpr struct zwlr_foreign_toplevel_handle_v1_interface kHandleImpl = {
      &ignore,
      &ignore,
      &ignore,
      &ignore,
      [](wl_client*, wl_resource*, wl_resource*) {},
      &ignore,
      [](wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
      &destroy_request,
      [](wl_client*, wl_resource*, wl_resource*) {},
      &ignore,
  };

  // Announces toplevel `t` to one client's manager, with everything known of it.
  void announce(wl_resource* manager, Toplevel& t) {
    wl_resource* handle =
        wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                           wl_resource_get_version(manager), 0);
    wl_resource_set_implementation(handle, &kHandleImpl, this, &handle_gone);
    // Must come before the other events: it is what introduces the handle to the client. `done`
    // comes last, to mark the description as complete.
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, t.app_id.c_str());
    send_states(handle, t.states);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
    t.handles.push_back(handle);
  }

  static void manager_gone(wl_resource* resource) {
    auto* self = static_cast<Server*>(wl_resource_get_user_data(resource));
    std::erase(self->managers, resource);
  }
  static constexpr struct zwlr_foreign_toplevel_manager_v1_interface kManagerImpl = {
      [](wl_client*, wl_resource* resource) { zwlr_foreign_toplevel_manager_v1_send_finished(resource); },
  };
  static void bind_manager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* self = static_cast<Server*>(data);
    wl_resource* manager = wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface,
                                              static_cast<int>(version), id);
    if (!manager) return wl_client_post_no_memory(client);
    wl_resource_set_implementation(manager, &kManagerImpl, self, &manager_gone);
    // Binding and open() both run on the server thread, so a window is announced either here or by
    // open(), not twice. The map order makes the announcements follow the ids.
    self->managers.push_back(manager);
    for (auto& [number, t] : self->toplevels) self->announce(manager, t);
  }
};

Result<std::unique_ptr<FakeToplevelCompositor>> FakeToplevelCompositor::start(bool offer_manager) {
  std::unique_ptr<FakeToplevelCompositor> compositor(new FakeToplevelCompositor());
  compositor->m_server = std::make_unique<Server>();
  Server& s = *compositor->m_server;

  // mkdtemp replaces the X's in place, so this has to be a writable array. The resulting socket
  // path is 35 characters long, well within sun_path.
  char dir_template[] = "/tmp/hoonk-wayland-XXXXXX";
  if (!mkdtemp(dir_template)) return make_error(std::string("mkdtemp: ") + std::strerror(errno));
  s.dir = dir_template;
  compositor->m_socket_path = s.dir + "/wayland-0";

  // Our own socket in our own directory: no XDG_RUNTIME_DIR needed and nothing shared between tests.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, compositor->m_socket_path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    if (fd >= 0) ::close(fd);
    return make_error(std::string("socket: ") + std::strerror(errno));
  }
  s.display = wl_display_create();
  // On failure the descriptor is still ours to close; once added, it belongs to the display, which
  // is why the later error returns leave it alone.
  if (!s.display || wl_display_add_socket_fd(s.display, fd) != 0) {
    ::close(fd);
    return make_error("wl_display_create failed");
  }
  if (offer_manager &&
      !wl_global_create(s.display, &zwlr_foreign_toplevel_manager_v1_interface, 3, &s, &Server::bind_manager))
    return make_error("zwlr_foreign_toplevel_manager_v1 global failed");
  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.wake_fd < 0) return make_error(std::string("eventfd: ") + std::strerror(errno));
  s.wake_source = wl_event_loop_add_fd(wl_display_get_event_loop(s.display), s.wake_fd, WL_EVENT_READABLE,
                                       &Server::on_wake, &s);
  // Started last, so the setup above needs no locking and an early error return leaves no thread
  // to stop. Clients that connect before the loop runs wait in the socket's backlog.
  s.thread = std::thread([display = s.display] { wl_display_run(display); });
  return compositor;
}

// Also runs for a start() that failed halfway, so each step checks that its resource exists.
// Without a running thread, run() would wait forever.
FakeToplevelCompositor::~FakeToplevelCompositor() {
  Server& s = *m_server;
  if (s.thread.joinable()) {
    // Terminating from inside a task only ends the loop after on_wake() returns, so the promise is
    // still fulfilled and run() comes back.
    s.run([&s] { wl_display_terminate(s.display); });
    s.thread.join();
  }
  // The display does not free the sources added to its loop.
  if (s.wake_source) wl_event_source_remove(s.wake_source);
  if (s.display) {
    // Destroying the clients calls handle_gone() and manager_gone(), which still use the maps and
    // lists of the server.
    wl_display_destroy_clients(s.display);
    wl_display_destroy(s.display);
  }
  if (s.wake_fd >= 0) ::close(s.wake_fd);
  // The display was given a descriptor and not a path, so the socket file is removed here; rmdir
  // needs the directory to be empty.
  if (!m_socket_path.empty()) unlink(m_socket_path.c_str());
  if (!s.dir.empty()) rmdir(s.dir.c_str());
}

int FakeToplevelCompositor::open(const std::string& app_id, std::vector<std::uint32_t> states) {
  Server& s = *m_server;
  int id = 0;
  s.run([&] {
    // Ids start at 1 and are not reused after close(). run() returns only after the task is done,
    // so `id` is set when it is read below.
    id = s.next_id++;
    auto& t = s.toplevels[id];
    t.app_id = app_id;
    t.states = std::move(states);
    for (wl_resource* manager : s.managers) s.announce(manager, t);
  });
  return id;
}

void FakeToplevelCompositor::set(int id, std::vector<std::uint32_t> states, bool done) {
  Server& s = *m_server;
  s.run([&] {
    // The id must belong to a window still open: at() throws for any other, and it would do so on
    // the server thread.
    auto& t = s.toplevels.at(id);
    t.states = std::move(states);
    for (wl_resource* handle : t.handles) {
      Server::send_states(handle, t.states);
      // With `done` false the clients get the new states without the event that completes them,
      // until done() or a later set() sends it.
      if (done) zwlr_foreign_toplevel_handle_v1_send_done(handle);
    }
  });
}

void FakeToplevelCompositor::done(int id) {
  Server& s = *m_server;
  s.run([&] {
    for (wl_resource* handle : s.toplevels.at(id).handles) zwlr_foreign_toplevel_handle_v1_send_done(handle);
  });
}

void FakeToplevelCompositor::close(int id) {
  Server& s = *m_server;
  s.run([&] {
    // The handles stay until their clients destroy them.
    for (wl_resource* handle : s.toplevels.at(id).handles)
      zwlr_foreign_toplevel_handle_v1_send_closed(handle);
    // Later calls with this id are no longer valid, and a manager bound from now on does not hear
    // of the window.
    s.toplevels.erase(id);
  });
}

}  // namespace hoonk::testing
