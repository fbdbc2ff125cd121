/*
 * Starts Xvfb and dbus-daemon and learns from each where it can be reached. Both go through
 * start_announcing(), which hands the server the write end of a pipe as descriptor 3 and waits for
 * one line on the read end. That line becomes the display name or the bus address, and the process
 * moves into the returned object, which ends it when destroyed.
 */
#include "testing/test_servers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hoonk::testing {

namespace {

using namespace std::chrono_literals;

// A pipe whose ends close themselves.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps both ends out of the child, which gets the write end only as the
    // descriptor 3 that spawn() makes.
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    close_write();
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    // Forgetting the descriptor makes a second call harmless, as when the destructor runs after an
    // early close.
    write_end = -1;
  }
  bool ok() const { return read_end >= 0; }
};

// Starts a server that writes its endpoint as one line on descriptor 3, and reads that line.
Result<std::pair<ChildProcess, std::string>> start_announcing(ChildSpec spec) {
  Pipe pipe;
  if (!pipe.ok()) return make_error(std::string("pipe failed: ") + std::strerror(errno));
  spec.pass_as_fd3 = pipe.write_end;
  auto child = ChildProcess::spawn(spec);
  if (!child) return forward_error(child);
  // Our copy of the write end must go, or a server that dies early would leave us waiting for the time-out.
  pipe.close_write();
  auto line = read_line(pipe.read_end, 15s);
  // On this path `child` is still a local, so returning also stops the server that stayed silent.
  if (!line || line.value().empty())
    return make_error(spec.argv[0] + " did not announce itself: " + (line ? "empty line" : line.error()));
  return std::pair{std::move(child).value(), std::move(line).value()};
}

}  // namespace

Result<std::unique_ptr<XvfbServer>> XvfbServer::start(const std::vector<std::string>& extra_args) {
  ChildSpec spec;
  spec.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp", "-noreset"};
  spec.argv.insert(spec.argv.end(), extra_args.begin(), extra_args.end());
  auto started = start_announcing(std::move(spec));
  if (!started) return forward_error(started);
  auto& [process, number] = started.value();
  // Xvfb announces the bare number, so "7" becomes the display name ":7".
  return std::unique_ptr<XvfbServer>(new XvfbServer(std::move(process), ":" + number));
}

Result<void> XvfbServer::xdotool(const std::vector<std::string>& args) const {
  ChildSpec spec;
  spec.argv = {"xdotool"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.env = {{"DISPLAY", m_display}};
  spec.keep_output = true;
  return run_command(spec);
}

Result<std::unique_ptr<SessionBus>> SessionBus::start() {
  ChildSpec spec;
  // With --nofork the daemon stays the very process that was spawned, so stopping that pid ends
  // the bus.
  spec.argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"};
  auto started = start_announcing(std::move(spec));
  if (!started) return forward_error(started);
  auto& [process, address] = started.value();
  return std::unique_ptr<SessionBus>(new SessionBus(std::move(process), address));
}

}  // namespace hoonk::testing
