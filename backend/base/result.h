// Errors as values. GCC 12's C++20 has no std::expected, so this is the small stand-in the back end uses
// wherever something can fail: a value or an error text, never both, never neither.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace hoonk {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(m_v);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(m_v);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(m_v));
  }
  const std::string& error() const {
    assert(!ok());
    return std::get<1>(m_v).message;
  }

 private:
  std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)), m_failed(true) {}

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    assert(!ok());
    return m_error.message;
  }

 private:
  Error m_error;
  bool m_failed = false;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

// Passes the error of a failed result on from a function whose Result holds another type:
//   if (!opened) return forward_error(opened);
template <class U>
Error forward_error(const Result<U>& failed) {
  assert(!failed.ok());
  return Error{failed.error()};
}

}  // namespace hoonk
