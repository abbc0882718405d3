// Behaviour types by name, filled by the libraries' registration functions.
#include "stage/registry.h"

#include <algorithm>
#include <stdexcept>

#include "stage/behaviour.h"

namespace stage {

// The function-local static is built on the first call, and later calls share that one instance.
BehaviourRegistry& BehaviourRegistry::Get() {
  static BehaviourRegistry registry;
  return registry;
}

void BehaviourRegistry::AddType(const std::string& name, const std::type_info& type, std::size_t size,
                                Factory f, Maker maker, Copier copier) {
  auto it = byName_.find(name);
  if (it != byName_.end()) {
    // Same name and same type: returning here keeps the first factory, maker and copier.
    if (it->second.type == std::type_index(type)) return;
    throw std::logic_error("behaviour type name '" + name + "' registered for two types");
  }
  auto made = byName_.emplace(name, Entry{std::type_index(type), std::move(f)}).first;
  // A type registered under a second name keeps its first one here and in byTypeInfo_, as emplace
  // leaves an existing key alone; Create still finds both names.
  auto named = names_.emplace(std::type_index(type), name).first;
  // The pointers into the other two maps stay valid because unordered_map does not move its
  // elements on a rehash; erasing an entry would leave them dangling.
  byTypeInfo_.emplace(&type, Known{&named->second, &made->second.make, size, maker, copier});
}

const BehaviourRegistry::Known* BehaviourRegistry::Find(const std::type_info& type) const {
  auto it = byTypeInfo_.find(&type);
  return it == byTypeInfo_.end() ? nullptr : &it->second;
}

std::unique_ptr<Behaviour> BehaviourRegistry::Create(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.make();
}

std::unique_ptr<Behaviour> BehaviourRegistry::CreateLike(const Behaviour& b) const {
  const Factory* make = FactoryOf(b);
  return make ? (*make)() : nullptr;
}

const BehaviourRegistry::Factory* BehaviourRegistry::FactoryOf(const Behaviour& b) const {
  if (const Known* k = Find(typeid(b))) return k->make;
  // One type can have type_info objects at several addresses, so a miss by address is retried
  // through type_index, which compares the types themselves.
  const std::string& name = NameOf(b);
  if (name.empty()) return nullptr;
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second.make;
}

BehaviourRegistry::Maker BehaviourRegistry::MakerOf(const Behaviour& b) const {
  const Known* k = Find(typeid(b));
  return k ? k->maker : nullptr;
}

BehaviourRegistry::Copier BehaviourRegistry::CopierOf(const Behaviour& b) const {
  const Known* k = Find(typeid(b));
  return k ? k->copier : nullptr;
}

const std::string& BehaviourRegistry::NameOf(const Behaviour& b) const {
  // Outlives the call, so the reference returned for an unregistered type stays valid.
  static const std::string kNone;
  if (const Known* k = Find(typeid(b))) return *k->name;
  auto it = names_.find(std::type_index(typeid(b)));
  return it == names_.end() ? kNone : it->second;
}

std::size_t BehaviourRegistry::SizeOf(const Behaviour& b) const {
  const Known* k = Find(typeid(b));
  return k ? k->size : 0;
}

std::vector<std::string> BehaviourRegistry::Names() const {
  std::vector<std::string> out;
  out.reserve(byName_.size());
  for (const auto& [name, entry] : byName_) out.push_back(name);
  // Hash map order is unspecified; sorting makes the list independent of it.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace stage
