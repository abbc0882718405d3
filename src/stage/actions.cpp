/*
 * Keeps a table from a behaviour's concrete type to the methods it offers by name, and turns a
 * name plus an argument read from JSON into a ready call. AddAction fills the table, ReadField
 * gives the argument its kind, and Bind checks that kind against the method's parameter, so a
 * mismatch shows when binding and not when the call runs. Registration has to come before binding,
 * as Bind looks only at what is in the table by then.
 */
#include "stage/actions.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/object.h"

namespace stage {

namespace {

// The words fit after "takes" and "given" in Bind's messages, as in "takes an integer, given a
// bool".
const char* KindName(ActionArgument::Kind k) {
  switch (k) {
    case ActionArgument::Kind::None:
      return "no argument";
    case ActionArgument::Kind::Bool:
      return "a bool";
    case ActionArgument::Kind::Int:
      return "an integer";
    case ActionArgument::Kind::Float:
      return "a number";
    case ActionArgument::Kind::String:
      return "a string";
  }
  return "?";
}

// A float parameter takes any JSON number; the other kinds must match exactly, so 1.5 never
// passes for an int nor 1 for a bool.
bool Accepts(ActionArgument::Kind parameter, ActionArgument::Kind given) {
  return parameter == given ||
         (parameter == ActionArgument::Kind::Float && given == ActionArgument::Kind::Int);
}

}  // namespace

// A string literal would land in this overload, since pointer to bool is a built-in conversion;
// text must be passed as std::string.
ActionArgument ActionArgument::Of(bool v) {
  ActionArgument a;
  a.kind = Kind::Bool;
  a.boolValue = v;
  return a;
}

ActionArgument ActionArgument::Of(int v) {
  ActionArgument a;
  a.kind = Kind::Int;
  a.intValue = v;
  // A float parameter reads floatValue alone, so without this copy content's 3 would arrive as 0.
  // Beyond 16777216 the copy may round.
  a.floatValue = static_cast<float>(v);
  return a;
}

ActionArgument ActionArgument::Of(float v) {
  ActionArgument a;
  a.kind = Kind::Float;
  a.floatValue = v;
  return a;
}

ActionArgument ActionArgument::Of(std::string v) {
  ActionArgument a;
  a.kind = Kind::String;
  a.stringValue = std::move(v);
  return a;
}

void ActionArgument::ReadField(ActionArgument& a, const nlohmann::json& j, ContentReader& r) {
  if (j.is_boolean()) {
    a = Of(j.get<bool>());
  } else if (j.is_number_integer()) {
    // Unsigned values are compared as unsigned, because one above the signed 64-bit range would
    // wrap if read as signed. 3000000000 fails here, being above 2147483647, while -5 takes the
    // signed branch and fits.
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                          : j.get<std::int64_t>() >= INT_MIN && j.get<std::int64_t>() <= INT_MAX;
    if (!fits) {
      r.Fail("expected a 32-bit integer");
      return;
    }
    a = Of(static_cast<int>(j.get<std::int64_t>()));
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    // Converting a double outside float's range is undefined, so it is refused first. A whole
    // number written as 2.0 also comes this way and stays a Float, which an int parameter rejects.
    if (!std::isfinite(d) || std::abs(d) > 3.4e38) {
      r.Fail("expected a number a float can hold");
      return;
    }
    a = Of(static_cast<float>(d));
  } else if (j.is_string()) {
    a = Of(j.get<std::string>());
  } else {
    r.Fail("expected a bool, number or string");
  }
}

ActionRegistry& ActionRegistry::Get() {
  static ActionRegistry registry;
  return registry;
}

void ActionRegistry::AddAction(std::type_index type, const std::string& name, ActionArgument::Kind parameter,
                               std::function<void(Behaviour&, const ActionArgument&)> fn) {
  std::vector<Action>& offered = actions_[type];
  for (const Action& a : offered) {
    if (a.name != name) continue;
    // The function registered first stays; the new one is dropped.
    if (a.parameter == parameter) return;
    throw std::logic_error("action '" + name + "' registered twice, taking " + KindName(a.parameter) +
                           " and " + KindName(parameter));
  }
  offered.push_back({name, parameter, std::move(fn)});
}

std::function<void()> ActionRegistry::Bind(Object* target, const std::string& method) const {
  return Bind(target, method, ActionArgument());
}

std::function<void()> ActionRegistry::Bind(Object* target, const std::string& method,
                                           const ActionArgument& argument, std::string* why) const {
  if (!target) {
    if (why) *why = "no method '" + method + "' on nothing";
    return {};
  }
  for (const auto& b : target->behaviours()) {
    const Behaviour& behaviour = *b;
    // typeid on the reference gives the dynamic type and the lookup is exact, so a method
    // registered for a base class is not found on a derived behaviour.
    auto it = actions_.find(std::type_index(typeid(behaviour)));
    if (it == actions_.end()) continue;
    for (const Action& action : it->second) {
      if (action.name != method) continue;
      const bool takesOne = action.parameter != ActionArgument::Kind::None;
      const bool given = argument.kind != ActionArgument::Kind::None;
      // The first behaviour that offers the name decides: a mismatch ends the search, even if a
      // later behaviour would accept the argument.
      if (takesOne != given || (takesOne && !Accepts(action.parameter, argument.kind))) {
        if (why)
          *why = "method '" + method + "' on " + target->name() + " takes " + KindName(action.parameter) +
                 ", given " + KindName(argument.kind);
        return {};
      }
      Behaviour* raw = b.get();
      // Function and argument are copied into the call, so it does not depend on the table's
      // storage. The behaviour is held by bare pointer and must outlive the call.
      auto call = action.fn;
      return [raw, call, argument] { call(*raw, argument); };
    }
  }
  if (why) *why = "no method '" + method + "' on " + target->name();
  return {};
}

}  // namespace stage
