// Registering by name twice: the same type or method again is harmless, as a library's
// registration call may run more than once; a name taken by something else is refused loudly.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "stage/actions.h"
#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/registry.h"
#include "stage/scene.h"

namespace stage {
namespace {

class Twice : public Behaviour {
 public:
  int calls = 0;
  void Hit() { ++calls; }
  void HitBy(int n) { calls += n; }
};

// Its one registration is refused, so NameOf finds no name for it.
class Impostor : public Behaviour {};

TEST(Registries, TheSameTypeTwiceIsOneEntryAndAnotherTypeUnderItsNameThrows) {
  BehaviourRegistry& registry = BehaviourRegistry::Get();
  registry.Add<Twice>("Twice");
  // The registry is shared by the whole process and may hold other names, so the list is compared
  // with itself rather than with a fixed one.
  const std::vector<std::string> before = registry.Names();
  registry.Add<Twice>("Twice");
  EXPECT_EQ(registry.Names(), before);

  EXPECT_THROW(registry.Add<Impostor>("Twice"), std::logic_error);
  // The refused Add must leave the first entry working: the name still makes a Twice.
  auto made = registry.Create("Twice");
  ASSERT_TRUE(made);
  EXPECT_TRUE(dynamic_cast<Twice*>(made.get()));
  EXPECT_EQ(registry.NameOf(*made), "Twice");
  EXPECT_EQ(registry.NameOf(Impostor()), "");
}

TEST(Registries, TheSameMethodTwiceCallsOnceAndAnotherParameterUnderItsNameThrows) {
  ActionRegistry& registry = ActionRegistry::Get();
  STAGE_ACTION(Twice, Hit);
  STAGE_ACTION(Twice, Hit);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_THROW((registry.AddWithArgument<Twice, int>("Hit", [](Twice& b, int n) { b.HitBy(n); })),
               std::logic_error);

  Engine engine(EngineOptions::Headless());
  Object* o = engine.scene().CreateObject("Target");
  auto* twice = o->AddBehaviour<Twice>();
  auto call = registry.Bind(o, "Hit");
  ASSERT_TRUE(call);
  call();
  // A second entry for Hit would have made this 2.
  EXPECT_EQ(twice->calls, 1);
  std::string why;
  // A mismatched argument is refused at binding: the result is empty, and the reason goes to why.
  EXPECT_FALSE(registry.Bind(o, "Hit", ActionArgument::Of(2), &why));
  EXPECT_EQ(why, "method 'Hit' on Target takes no argument, given an integer");
}

}  // namespace
}  // namespace stage
