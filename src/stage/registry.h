// Behaviour types by name, so content can say "type": "GateController" and a copied tree can
// make a fresh behaviour of the same type. Each library names all of its behaviours in one
// registration function, which the program calls before it loads content:
//   void RegisterGameTypes() { stage::RegisterBuiltins(); STAGE_REGISTER(GateController); ... }
// Nothing registers from a static initialiser: a library's object file that nothing references
// never reaches the program, and its registrations with it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "stage/behaviour.h"

namespace stage {

class Behaviour;

class BehaviourRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Behaviour>()>;
  static BehaviourRegistry& Get();

  /// Registering a type again under its own name changes nothing; a name already taken by
  /// another type throws std::logic_error, as content could no longer tell the two apart.
  template <class T>
  bool Add(const char* name) {
    Copier copier = nullptr;
    if constexpr (Behaviour::IsCopiedWhole<T>()) copier = &CopyOne<T>;
    AddType(
        name, typeid(T), sizeof(T), [] { return std::unique_ptr<Behaviour>(MakeOne<T>()); }, &MakeOne<T>,
        copier);
    return true;
  }
  /// A plain function making one behaviour of a type registered with Add: a copy of a template
  /// calls it for each behaviour without going through a std::function.
  using Maker = Behaviour* (*)();
  /// For a type copied whole (Behaviour::IsCopiedWhole): a copy of a prototype of that type.
  using Copier = Behaviour* (*)(const Behaviour& prototype);
  void AddType(const std::string& name, const std::type_info& type, std::size_t size, Factory f,
               Maker maker = nullptr, Copier copier = nullptr);
  /// nullptr when the name is unknown.
  std::unique_ptr<Behaviour> Create(const std::string& name) const;
  /// A fresh behaviour of the same dynamic type as `b`; nullptr when not registered.
  std::unique_ptr<Behaviour> CreateLike(const Behaviour& b) const;
  /// The factory of the dynamic type of `b`, kept as long as the registry; nullptr when not
  /// registered. A template's copy plan keeps it per behaviour instead of asking each time.
  const Factory* FactoryOf(const Behaviour& b) const;
  /// The plain maker of the dynamic type of `b`; nullptr when not registered, or registered
  /// with a factory of its own.
  Maker MakerOf(const Behaviour& b) const;
  /// The copier of the dynamic type of `b`; nullptr unless that type is copied whole.
  Copier CopierOf(const Behaviour& b) const;
  /// Registered name of the dynamic type of `b`; empty when not registered.
  const std::string& NameOf(const Behaviour& b) const;
  std::vector<std::string> Names() const;
  /// sizeof the dynamic type of `b`; 0 when not registered.
  std::size_t SizeOf(const Behaviour& b) const;

 private:
  template <class T>
  static Behaviour* MakeOne() {
    return T::Stamped(new T());
  }
  template <class T>
  static Behaviour* CopyOne(const Behaviour& prototype) {
    return Behaviour::CopyOf(static_cast<const T&>(prototype));
  }
  struct Entry {
    std::type_index type;
    Factory make;
  };
  std::unordered_map<std::string, Entry> byName_;
  std::unordered_map<std::type_index, std::string> names_;
  // The same entries keyed by the address of the registered type's type_info: a copy of a tree
  // makes each of its behaviours through here without hashing a type name. Filled only while
  // registering, so threads playing side by side read it safely.
  struct Known {
    const std::string* name;
    const Factory* make;
    std::size_t size;
    Maker maker;
    Copier copier;
  };
  std::unordered_map<const std::type_info*, Known> byTypeInfo_;
  const Known* Find(const std::type_info& type) const;
};

/// The engine's own behaviours (renderers, volumes, the interface, audio, Animator ...).
/// Calling it again is harmless.
void RegisterBuiltins();

}  // namespace stage

/// Inside a registration function: registers Type under its own name.
#define STAGE_REGISTER(Type) ::stage::BehaviourRegistry::Get().Add<Type>(#Type)
