// Managed state: one value per type, registered while assembling and read by the commands for the life of the
// application. Registration happens on the main thread before the loop runs; reads may come from any thread.
#pragma once

#include <map>
#include <memory>
#include <typeindex>

namespace hoonk {

class StateRegistry {
 public:
  // Registers `value` as the one T; false (and nothing changes) when a T is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return m_values.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  // The registered T, or null.
  template <class T>
  T* get() const {
    auto it = m_values.find(std::type_index(typeid(T)));
    return it == m_values.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> m_values;
};

}  // namespace hoonk
