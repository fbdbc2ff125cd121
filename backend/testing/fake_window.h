// A window that only remembers what was asked of it; each operation can be made to fail.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/window.h"

namespace hoonk::testing {

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::string label = "main") : Window(std::move(label)) {}

  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool fail_all = false;       // every operation fails
  // Narrower than fail_all: only is_visible_impl() fails, while facts_impl() still answers and
  // reports `visible`.
  bool fail_visible_query = false;
  bool resizable = false;
  bool maximized = false;
  // A maximize toggle is kept here too, as "toggle_maximize".
  std::vector<std::string> calls;  // "show", "hide", "minimize", "unminimize", "focus" in order
  // The messages sent to the page and to its process, by name, in order.
  std::vector<std::pair<std::string, nlohmann::json>> sent_to_page;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sent_to_page_process;
  // What minimize_then() was given, for the test to answer as the desktop would.
  std::chrono::milliseconds minimize_patience{0};
  std::function<void(bool)> minimize_done;

 protected:
  // The name is recorded before the failure is decided, so a test can see an attempt that failed.
  // Callers change their state only when this succeeds, so with fail_all set the flags keep their
  // values.
  Result<void> act(const char* name) {
    calls.emplace_back(name);
    if (fail_all) return make_error(std::string(name) + " failed");
    return {};
  }
  Result<void> show_impl() override {
    auto r = act("show");
    if (r) visible = true;
    return r;
  }
  Result<void> hide_impl() override {
    auto r = act("hide");
    // A hidden window cannot keep the focus, so both flags fall together; showing it again does
    // not bring the focus back.
    if (r) visible = false, focused = false;
    return r;
  }
  // The outcome of act() is dropped and `done` is stored, not called, so fail_all does not reach
  // the caller this way. `minimized` stays as it was, and the test decides when to call
  // minimize_done and with which answer.
  void minimize_then_impl(std::chrono::milliseconds patience, std::function<void(bool)> done) override {
    (void)act("minimize");
    minimize_patience = patience;
    minimize_done = std::move(done);
  }
  Result<void> minimize_impl() override {
    auto r = act("minimize");
    if (r) minimized = true, focused = false;
    return r;
  }
  Result<void> unminimize_impl() override {
    auto r = act("unminimize");
    if (r) minimized = false;
    return r;
  }
  Result<void> set_focus_impl() override {
    auto r = act("focus");
    if (r) focused = true;
    return r;
  }
  Result<bool> is_visible_impl() const override {
    if (fail_all || fail_visible_query) return make_error("no answer");
    return visible;
  }
  Result<WindowFacts> facts_impl() const override {
    if (fail_all) return make_error("no answer");
    WindowFacts facts;
    // The fixed geometry describes a frame 10 wide at the left, right and bottom and 40 high at
    // the top: 100 + 10 = 110 and 100 + 40 = 140 for the position, 10 + 350 + 10 = 370 and 40 +
    // 500 + 10 = 550 for the size.
    facts.inner_position = {110, 140};
    facts.inner_size = {350, 500};
    facts.outer_position = {100, 100};
    facts.outer_size = {370, 550};
    facts.focused = focused;
    facts.minimized = minimized;
    facts.maximized = maximized;
    facts.resizable = resizable;
    facts.visible = visible;
    facts.title = "Hoonk";
    return facts;
  }
  void send_to_page_impl(const std::string& name, const nlohmann::json& payload) override {
    sent_to_page.emplace_back(name, payload);
  }
  void send_to_page_process_impl(const std::string& name, std::vector<std::uint8_t> bytes) override {
    sent_to_page_process.emplace_back(name, std::move(bytes));
  }
  Result<void> toggle_maximize_impl() override {
    auto r = act("toggle_maximize");
    // A window that is not resizable, as by default, still records the call and returns success,
    // but its state stays put.
    if (r && resizable) maximized = !maximized;
    return r;
  }
};

}  // namespace hoonk::testing
