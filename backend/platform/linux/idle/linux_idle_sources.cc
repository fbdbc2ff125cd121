/*
 * Turns the session's environment into an ordered list of candidates, each a name and a factory.
 * Building the list connects to nothing: a source is created only when its factory is called.
 * Every factory hands its error back, so the caller can go on to the next candidate.
 */
#include "platform/linux/idle/linux_idle_sources.h"

#include <cstdlib>

#include "commands/idle_platform.h"
#include "platform/linux/idle/ext_idle_notify_source.h"
#include "platform/linux/idle/kde_idle_source.h"
#include "platform/linux/idle/mutter_idle_source.h"
#include "platform/linux/idle/x11_idle_source.h"

namespace hoonk {

namespace {

// An unset variable reads the same as an empty one; a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Erases the concrete type so every factory fits IdleSourceCandidate.
template <class Source>
Result<std::unique_ptr<IdleSource>> as_idle_source(Result<std::unique_ptr<Source>> created) {
  if (!created) return forward_error(created);
  return std::unique_ptr<IdleSource>(std::move(created).value());
}

IdleSourceCandidate x11(const LinuxIdleEnvironment& e) {
  // The address is captured by value, here and in the factories below, because the environment may
  // be a temporary that is gone before the factory runs.
  return {std::string(X11IdleSource::kName),
          [display = e.x11_display] { return as_idle_source(X11IdleSource::create(display)); }};
}

IdleSourceCandidate mutter(const LinuxIdleEnvironment& e) {
  return {std::string(MutterIdleSource::kName),
          [address = e.session_bus_address] { return as_idle_source(MutterIdleSource::create(address)); }};
}

IdleSourceCandidate ext_idle_notify(const LinuxIdleEnvironment& e) {
  return {std::string(ExtIdleNotifySource::kName),
          [display = e.wayland_display] { return as_idle_source(ExtIdleNotifySource::create(display)); }};
}

IdleSourceCandidate kde_idle(const LinuxIdleEnvironment& e) {
  return {std::string(KdeIdleSource::kName),
          [display = e.wayland_display] { return as_idle_source(KdeIdleSource::create(display)); }};
}

}  // namespace

LinuxIdleEnvironment LinuxIdleEnvironment::from_process() {
  // Filled by position: all three fields are strings, so a swapped pair would still compile.
  return {env("WAYLAND_DISPLAY"), env("DISPLAY"), env("DBUS_SESSION_BUS_ADDRESS")};
}

std::vector<IdleSourceCandidate> linux_idle_sources(const LinuxIdleEnvironment& environment) {
  // A compositor that offers both Wayland protocols is served by ext-idle-notify, as it is tried
  // first.
  if (!environment.wayland_display.empty())
    return {ext_idle_notify(environment), kde_idle(environment), mutter(environment), x11(environment)};
  return {x11(environment), mutter(environment)};
}

std::vector<IdleSourceCandidate> platform_idle_sources() {
  return linux_idle_sources(LinuxIdleEnvironment::from_process());
}

}  // namespace hoonk
