// Resources by name: templates under assets/resources/. The name is checked before any path
// is built, so a name from outside (remote tuning, save data) cannot reach other files.
#include "stage/services.h"

#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/debug.h"
#include "stage/engine.h"

namespace stage {

bool Resources::IsValidName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Template Resources::Load(const std::string& name) {
  if (!IsValidName(name)) {
    Debug::LogWarning("[Resources] refused resource name '" + name + "': letters, digits, '_' and '-' only");
    return {};
  }
  ContentError error;
  Template t = engine_.content().LoadTemplate("resources/" + name, &error);
  if (!t) Debug::LogError("[Content] " + error.ToString());
  return t;
}

}  // namespace stage
