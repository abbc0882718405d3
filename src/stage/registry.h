// Behaviour types by name, so content can say "type": "GateController" and a copied tree can
// make a fresh behaviour of the same type. Register each behaviour once, in its .cpp file:
//   STAGE_REGISTER(GateController)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace stage {

class Behaviour;

class BehaviourRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Behaviour>()>;
  static BehaviourRegistry& Get();

  template <class T>
  bool Add(const char* name) {
    AddType(name, std::type_index(typeid(T)), [] { return std::unique_ptr<Behaviour>(new T()); });
    return true;
  }
  void AddType(const std::string& name, std::type_index type, Factory f);
  /// nullptr when the name is unknown.
  std::unique_ptr<Behaviour> Create(const std::string& name) const;
  /// A fresh behaviour of the same dynamic type as `b`; nullptr when not registered.
  std::unique_ptr<Behaviour> CreateLike(const Behaviour& b) const;
  /// Registered name of the dynamic type of `b`; empty when not registered.
  const std::string& NameOf(const Behaviour& b) const;
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, Factory> byName_;
  std::unordered_map<std::type_index, std::string> names_;
};

}  // namespace stage

#define STAGE_REGISTER(Type) \
  static const bool stage_registered_##Type = ::stage::BehaviourRegistry::Get().Add<Type>(#Type)
