// A service of our own making on a real D-Bus bus, for stand-ins of desktop services: it owns a bus name,
// exports one object with the interface described by `introspection_xml`, and hands every method call to
// `on_call` on its own thread (with its own main context). Destroying it releases the name and leaves the
// bus, as a service that quits would; a call held unanswered then gets an error.
//
// Threads: on_call runs on the service's thread; emit() and the destructor may be called from any thread but
// that one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

typedef struct _GVariant GVariant;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace hoonk::testing {

class FakeBusService {
 public:
  // Answer the invocation (g_dbus_method_invocation_return_*), or keep a reference to answer later.
  using OnCall = std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation*)>;

  // Connects to the bus at bus_address and returns once the name is owned.
  static Result<std::unique_ptr<FakeBusService>> start(const std::string& bus_address,
                                                       const std::string& bus_name,
                                                       const std::string& object_path,
                                                       const std::string& introspection_xml, OnCall on_call);
  // The same with every interface of `introspection_xml` at each of `object_paths` (the first is the main
  // one), for services that answer on more than one object. Property reads reach `on_call` as "Get".
  static Result<std::unique_ptr<FakeBusService>> start(const std::string& bus_address,
                                                       const std::string& bus_name,
                                                       std::vector<std::string> object_paths,
                                                       const std::string& introspection_xml, OnCall on_call);
  ~FakeBusService();

  // Emits `signal` of `interface` from the main object, or from `object_path` when given, to everyone or only
  // to the bus name `destination`; takes the floating reference of `parameters`.
  Result<void> emit(const std::string& interface, const std::string& signal, GVariant* parameters,
                    const std::string& object_path = "", const std::string& destination = "");

  // Keeps `invocation` unanswered until the service is destroyed (a hung service). Service thread only.
  void hold(GDBusMethodInvocation* invocation);

 private:
  struct Service;
  FakeBusService();

  std::unique_ptr<Service> m_service;
  std::thread m_thread;
};

}  // namespace hoonk::testing
