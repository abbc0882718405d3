// Typed signals for button listeners and service events.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace stage {

template <class Sig>
class Signal;

template <class... Args>
class Signal<void(Args...)> {
 public:
  using Slot = std::function<void(Args...)>;
  /// Returns an id for Disconnect.
  int Connect(Slot s) {
    slots_.push_back({++nextId_, std::move(s)});
    return nextId_;
  }
  void Disconnect(int id) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (it->first == id) {
        slots_.erase(it);
        return;
      }
  }
  void Clear() { slots_.clear(); }
  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }
  /// Calls every slot in connection order; slots added during the call wait for the next one.
  void Emit(Args... args) const {
    auto copy = slots_;
    for (auto& s : copy) s.second(args...);
  }
  void operator()(Args... args) const { Emit(args...); }

 private:
  std::vector<std::pair<int, Slot>> slots_;
  int nextId_ = 0;
};

}  // namespace stage
