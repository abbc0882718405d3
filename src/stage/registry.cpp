// Behaviour types by name. The table is a function-local static so registrations from static
// initialisers in any translation unit find it constructed.
#include "stage/registry.h"

#include <algorithm>

#include "stage/behaviour.h"

namespace stage {

BehaviourRegistry& BehaviourRegistry::Get() {
  static BehaviourRegistry registry;
  return registry;
}

void BehaviourRegistry::AddType(const std::string& name, std::type_index type, Factory f) {
  byName_[name] = std::move(f);
  names_[type] = name;
}

std::unique_ptr<Behaviour> BehaviourRegistry::Create(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second();
}

std::unique_ptr<Behaviour> BehaviourRegistry::CreateLike(const Behaviour& b) const {
  const std::string& name = NameOf(b);
  return name.empty() ? nullptr : Create(name);
}

const std::string& BehaviourRegistry::NameOf(const Behaviour& b) const {
  static const std::string kNone;
  auto it = names_.find(std::type_index(typeid(b)));
  return it == names_.end() ? kNone : it->second;
}

std::vector<std::string> BehaviourRegistry::Names() const {
  std::vector<std::string> out;
  out.reserve(byName_.size());
  for (const auto& [name, factory] : byName_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace stage
