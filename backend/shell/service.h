// A named service of the shell, reached from the page as "plugin:" + name + "|" + operation once the grant
// allows the call. Main thread only; an operation may reply later (a dialog), but replies exactly once.
#pragma once

#include <string_view>

#include "shell/invoke.h"

namespace hoonk {

class App;
class Window;

struct CallContext {
  App& app;
  Window& window;  // the window whose page made the call
  const InvokeSource& source;
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  virtual void call(std::string_view operation, const json& args, CallContext& context, Responder responder) = 0;
};

}  // namespace hoonk
