// The invoke protocol between the page and the back end: the page posts {cmd, args} and gets exactly one reply,
// a JSON value or an error text. GUI-free.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace hoonk {

using json = nlohmann::json;
using Reply = Result<json>;

struct InvokeRequest {
  std::string cmd;
  json args;  // always an object
};

// Parses a message of the page given as JSON text. Never throws: a message that is not JSON, not an object, has
// no string command name, or whose arguments are neither absent, null nor an object is an error text.
Result<InvokeRequest> parse_invoke_message(std::string_view message_json);

// Where a call came from: the calling window's label, the web view's label and whether the page is the app's own
// (served from the built-in assets, or the development server in a development build).
enum class PageOrigin { Local, Remote };
struct InvokeSource {
  std::string window_label;
  std::string webview_label;
  PageOrigin origin = PageOrigin::Remote;
};

// The one reply of a call. Move-only; the first reply wins and later ones are dropped. A responder destroyed
// without a reply answers with an error, so the page's promise always settles. Thread: the platform decides
// (the GTK platform calls and replies on the main thread).
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  explicit Responder(Sink sink) : m_sink(std::move(sink)) {}
  Responder(Responder&& other) noexcept : m_sink(std::exchange(other.m_sink, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept {
    if (this != &other) {
      settle_unanswered();
      m_sink = std::exchange(other.m_sink, nullptr);
    }
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() { settle_unanswered(); }

  void reply(Reply reply) {
    if (auto sink = std::exchange(m_sink, nullptr)) sink(std::move(reply));
  }
  void resolve(json value) { reply(Reply(std::move(value))); }
  void reject(std::string message) { reply(Reply(Error{std::move(message)})); }

 private:
  void settle_unanswered() {
    if (m_sink) reject("the call ended without a reply");
  }
  Sink m_sink;
};

// The texts of the bridge's own rejections.
std::string command_not_found(std::string_view cmd);
std::string command_not_allowed(std::string_view cmd);
// The invalid-argument error naming the argument and the command.
std::string invalid_argument(std::string_view cmd, std::string_view arg, std::string_view detail);

}  // namespace hoonk
