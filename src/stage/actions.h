// Methods that interface controls call by name. Content binds a button to "the method M of the
// behaviour on object O", optionally with one argument; the game registers which of its methods
// may be called that way in its library's registration function (see registry.h):
//   STAGE_ACTION(UIController, OnClickKeepWatchButton);
//   STAGE_ACTION_ARG(CanvasManager, GoToShowRoom, bool);   // ArgType: bool, int, float or std::string
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace stage {

class Behaviour;
class ContentReader;
class Object;

/// The argument content gives a call: a JSON bool, integer, number or string, or none.
struct ActionArgument {
  enum class Kind { None, Bool, Int, Float, String };
  Kind kind = Kind::None;
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0;  // also set for an integer, which a float parameter accepts
  std::string stringValue;

  static ActionArgument Of(bool v);
  static ActionArgument Of(int v);
  static ActionArgument Of(float v);
  static ActionArgument Of(std::string v);
  static void ReadField(ActionArgument& a, const nlohmann::json& j, ContentReader& r);
  bool operator==(const ActionArgument&) const = default;
};

class ActionRegistry {
 public:
  static ActionRegistry& Get();

  template <class T, class F>
  bool Add(const char* name, F fn) {
    AddAction(std::type_index(typeid(T)), name, ActionArgument::Kind::None,
              [fn](Behaviour& b, const ActionArgument&) { fn(static_cast<T&>(b)); });
    return true;
  }
  template <class T, class A, class F>
  bool AddWithArgument(const char* name, F fn) {
    AddAction(std::type_index(typeid(T)), name, KindOf<A>(),
              [fn](Behaviour& b, const ActionArgument& a) { fn(static_cast<T&>(b), ValueOf<A>(a)); });
    return true;
  }
  /// The same method registered again changes nothing; under the same name with another kind
  /// of parameter it throws std::logic_error, as content could bind to either.
  void AddAction(std::type_index type, const std::string& name, ActionArgument::Kind parameter,
                 std::function<void(Behaviour&, const ActionArgument&)> fn);
  /// The call of a method without parameters on the first behaviour of `target` that offers
  /// `method`; empty when none does or when that method takes an argument.
  std::function<void()> Bind(Object* target, const std::string& method) const;
  /// The same, passing `argument` (Kind::None for a method without parameters). Empty when the
  /// method is missing, or takes no argument and one is given, or takes one and `argument` is
  /// missing or of another kind; `why` then says which.
  std::function<void()> Bind(Object* target, const std::string& method, const ActionArgument& argument,
                             std::string* why = nullptr) const;

 private:
  struct Action {
    std::string name;
    ActionArgument::Kind parameter;
    std::function<void(Behaviour&, const ActionArgument&)> fn;
  };

  template <class A>
  static constexpr ActionArgument::Kind KindOf() {
    if constexpr (std::is_same_v<A, bool>)
      return ActionArgument::Kind::Bool;
    else if constexpr (std::is_same_v<A, int>)
      return ActionArgument::Kind::Int;
    else if constexpr (std::is_same_v<A, float>)
      return ActionArgument::Kind::Float;
    else {
      static_assert(std::is_same_v<A, std::string>, "an action argument is bool, int, float or std::string");
      return ActionArgument::Kind::String;
    }
  }
  template <class A>
  static const A& ValueOf(const ActionArgument& a) {
    if constexpr (std::is_same_v<A, bool>)
      return a.boolValue;
    else if constexpr (std::is_same_v<A, int>)
      return a.intValue;
    else if constexpr (std::is_same_v<A, float>)
      return a.floatValue;
    else
      return a.stringValue;
  }

  std::unordered_map<std::type_index, std::vector<Action>> actions_;
};

}  // namespace stage

/// Inside a registration function: registers a method without parameters.
#define STAGE_ACTION(Type, Method) \
  ::stage::ActionRegistry::Get().Add<Type>(#Method, [](Type& b) { b.Method(); })

/// Inside a registration function: registers a method taking one ArgType (bool, int, float or
/// std::string).
#define STAGE_ACTION_ARG(Type, Method, ArgType)                  \
  ::stage::ActionRegistry::Get().AddWithArgument<Type, ArgType>( \
      #Method, [](Type& b, const ArgType& a) { b.Method(a); })
