// An idle source whose answer the test sets. Use it on one thread, like a real source.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "commands/idle_source.h"

namespace hoonk::testing {

class FakeIdleSource final : public IdleSource {
 public:
  explicit FakeIdleSource(std::string name = "fake",
                          Result<std::chrono::nanoseconds> answer = std::chrono::nanoseconds(0))
      : m_name(std::move(name)), m_answer(std::move(answer)) {}

  void set_answer(Result<std::chrono::nanoseconds> answer) { m_answer = std::move(answer); }
  int queries() const { return m_queries; }

  Result<std::chrono::nanoseconds> idle_time() override {
    ++m_queries;
    return m_answer;
  }
  std::string_view name() const override { return m_name; }

 private:
  std::string m_name;
  Result<std::chrono::nanoseconds> m_answer;
  int m_queries = 0;
};

}  // namespace hoonk::testing
