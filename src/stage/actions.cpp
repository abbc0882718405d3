#include "stage/actions.h"

#include <typeinfo>

#include "stage/behaviour.h"
#include "stage/object.h"

namespace stage {

ActionRegistry& ActionRegistry::Get() {
  static ActionRegistry registry;
  return registry;
}

void ActionRegistry::AddAction(std::type_index type, const std::string& name,
                               std::function<void(Behaviour&)> fn) {
  actions_[type].emplace_back(name, std::move(fn));
}

std::function<void()> ActionRegistry::Bind(Object* target, const std::string& method) const {
  if (!target) return {};
  for (const auto& b : target->behaviours()) {
    auto it = actions_.find(std::type_index(typeid(*b)));
    if (it == actions_.end()) continue;
    for (const auto& [name, fn] : it->second)
      if (name == method) {
        Behaviour* raw = b.get();
        auto call = fn;
        return [raw, call] { call(*raw); };
      }
  }
  return {};
}

}  // namespace stage
