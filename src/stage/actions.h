// Methods that interface controls call by name. Content binds a button to "the method M of the
// behaviour on object O"; the game registers which of its methods may be called that way, once,
// in a .cpp file:
//   STAGE_ACTION(UIController, OnClickKeepWatchButton);
#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stage {

class Behaviour;
class Object;

class ActionRegistry {
 public:
  static ActionRegistry& Get();

  template <class T, class F>
  bool Add(const char* name, F fn) {
    AddAction(std::type_index(typeid(T)), name, [fn](Behaviour& b) { fn(static_cast<T&>(b)); });
    return true;
  }
  void AddAction(std::type_index type, const std::string& name, std::function<void(Behaviour&)> fn);
  /// The call of `method` on the first behaviour of `target` that offers it; empty when none does.
  std::function<void()> Bind(Object* target, const std::string& method) const;

 private:
  std::unordered_map<std::type_index, std::vector<std::pair<std::string, std::function<void(Behaviour&)>>>>
      actions_;
};

}  // namespace stage

#define STAGE_ACTION(Type, Method)                   \
  static const bool stage_action_##Type##_##Method = \
      ::stage::ActionRegistry::Get().Add<Type>(#Method, [](Type& b) { b.Method(); })
