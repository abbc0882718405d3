/*
 * Binds the listed calls once in Awake, so that OnEnable only has to run them. A call that cannot
 * be bound is logged and left out, and the others still run in their order.
 */
#include "stage/activation_calls.h"

#include "stage/actions.h"
#include "stage/debug.h"
#include "stage/fields.h"

namespace stage {

void ActivationCalls::Fields(FieldSet& f) { f("calls", calls); }

void ActivationCalls::Awake() {
  bound_.clear();
  for (const ButtonCall& c : calls) {
    std::string why;
    if (auto call = ActionRegistry::Get().Bind(c.target, c.method, c.argument, &why))
      bound_.push_back(std::move(call));
    else
      Debug::LogError("activation calls " + object().path() + ": " + why);
  }
}

void ActivationCalls::OnEnable() {
  for (const auto& call : bound_) call();
}

bool ActivationCalls::Validate(std::string& why) const {
  for (const ButtonCall& c : calls) {
    std::string reason;
    // The bound call is thrown away; only the reason for the first failure is reported.
    if (!ActionRegistry::Get().Bind(c.target, c.method, c.argument, &reason)) {
      why = "calls: " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace stage
