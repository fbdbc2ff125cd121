// Cost of one idle query for each Linux back end, against a real Xvfb and, for the desktop services that
// cannot run here, the same stand-ins the tests use (Mutter's idle monitor on a private dbus-daemon, a
// compositor offering ext-idle-notify-v1). The application queries once a second on the GTK main thread, so
// what matters is that a query costs next to nothing there.
//
// Prints, per back end: wall time per query (includes the server's turnaround) and the CPU time the querying
// thread spent per query. Usage: idle_query_bench [queries] (default 10000).
#include <gio/gio.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "commands/idle_chain.h"
#include "platform/linux/idle/ext_idle_notify_source.h"
#include "platform/linux/idle/mutter_idle_source.h"
#include "platform/linux/idle/x11_idle_source.h"
#include "platform/linux/testing/fake_idle_compositor.h"
#include "platform/linux/testing/fake_mutter_idle_monitor.h"
#include "testing/test_servers.h"

namespace {

using namespace hoonk;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void measure(const char* label, IdleSource& source, int queries) {
  for (int i = 0; i < 100; ++i) (void)source.idle_time();  // warm-up
  int failures = 0;
  double cpu_start = thread_cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < queries; ++i) {
    auto idle = source.idle_time();
    if (!idle) ++failures;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = thread_cpu_seconds() - cpu_start;
  std::printf("%-44s %8.2f us/query wall  %8.2f us/query CPU (querying thread)  %d failed\n", label,
              wall / queries * 1e6, cpu / queries * 1e6, failures);
}

// The Mutter source answers from its last completed call: the figure that matters there is how long a call
// takes to come back, measured by running the main context as the GTK loop does.
void measure_round_trip(const char* label, MutterIdleSource& source, int calls) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    (void)source.idle_time();
    while (source.call_pending()) g_main_context_iteration(nullptr, TRUE);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-44s %8.2f us/call wall\n", label, wall / calls * 1e6);
}

template <class T>
T need(Result<T> result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "cannot set up %s: %s\n", what, result.error().c_str());
    std::exit(1);
  }
  return std::move(result).value();
}

}  // namespace

int main(int argc, char** argv) {
  const int queries = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::printf("%d queries per back end\n", queries);

  {
    auto xvfb = need(testing::XvfbServer::start(), "Xvfb");
    auto source = need(X11IdleSource::create(xvfb->display()), "X11 source");
    measure("X11 XScreenSaver (Xvfb)", *source, queries);
  }
  {
    auto bus = need(testing::SessionBus::start(), "dbus-daemon");
    auto mutter = need(testing::FakeMutterIdleMonitor::start(bus->address(), 4200), "Mutter stand-in");
    auto source = need(MutterIdleSource::create(bus->address()), "Mutter source");
    measure("Mutter IdleMonitor (stand-in), served query", *source, queries);
    measure_round_trip("Mutter IdleMonitor (stand-in), call round trip", *source, queries / 10);
  }
  {
    auto compositor = need(testing::FakeIdleCompositor::start(), "stand-in compositor");
    auto source = need(ExtIdleNotifySource::create(compositor->socket_path()), "ext-idle-notify source");
    measure("ext-idle-notify-v1 (stand-in), active", *source, queries);
    compositor->go_idle();
    measure("ext-idle-notify-v1 (stand-in), idle", *source, queries);
  }
  {
    std::vector<IdleSourceCandidate> nothing;
    struct Quiet : Console {
      void out(std::string_view) override {}
      void err(std::string_view) override {}
    } quiet;
    auto source = choose_idle_source(std::move(nothing), quiet);
    measure("none (every query fails)", *source, queries);
  }
  return 0;
}
