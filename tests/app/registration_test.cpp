// The program's one registration call covers everything the shipped content names: a behaviour
// or a button method missing from a library's list shows up here, not in a player's game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "RegisterAppTypes.h"
#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/registry.h"

namespace app {
namespace {

using nlohmann::json;

// Component type names anywhere in a content file: the "type" of each entry of a "components"
// array, and the keys of a "components" object (the overrides of a template instance).
void CollectTypes(const json& j, std::set<std::string>& types) {
  if (j.is_array()) {
    for (const json& e : j) CollectTypes(e, types);
    return;
  }
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "components") {
      if (it->is_array()) {
        for (const json& c : *it)
          if (c.is_object() && c.contains("type") && c["type"].is_string())
            types.insert(c["type"].get<std::string>());
      } else if (it->is_object()) {
        for (auto c = it->begin(); c != it->end(); ++c) types.insert(c.key());
      }
    }
    CollectTypes(*it, types);
  }
}

TEST(Registration, EveryTypeTheContentNamesIsRegistered) {
  RegisterAppTypes();
  std::set<std::string> types;
  const std::filesystem::path assets = stage::DefaultAssetDir();
  for (const char* dir : {"scenes", "templates", "levels"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(assets / dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      CollectTypes(json::parse(in), types);
    }
  ASSERT_TRUE(types.count("PlayerController")) << "the scan found no game scene under " << assets;
  for (const std::string& type : types)
    EXPECT_TRUE(stage::BehaviourRegistry::Get().Create(type))
        << type << " is named by content but not registered";
}

// Loading every scene, template and level checks each component's type and binds each button's
// and activation list's method on its real target.
TEST(Registration, EveryButtonMethodTheContentCallsIsRegistered) {
  RegisterAppTypes();
  stage::Engine engine(stage::EngineOptions::Headless());
  for (const stage::ContentError& e : engine.content().ValidateAll()) ADD_FAILURE() << e.ToString();
}

TEST(Registration, CallingItAgainChangesNothing) {
  RegisterAppTypes();
  const std::vector<std::string> before = stage::BehaviourRegistry::Get().Names();
  RegisterAppTypes();
  EXPECT_EQ(stage::BehaviourRegistry::Get().Names(), before);
  stage::Engine engine(stage::EngineOptions::Headless());
  EXPECT_TRUE(engine.LoadSceneNow("level"));
}

}  // namespace
}  // namespace app
