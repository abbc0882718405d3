// Registering by name twice: the same type or method again is harmless, as a library's
// registration call may run more than once; a name taken by something else is refused loudly.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "stage/actions.h"
#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/render.h"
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

// A type registered with a factory of its own (no plain maker) is still made by a copy of a
// template, through that factory, with its fields.
class Crafted : public Behaviour {
 public:
  int made = 0;  // set by the factory, so a copy shows which way it was made
  int number = 0;
  void Fields(FieldSet& f) override { f("number", number); }
};

TEST(Registries, ACopyMakesATypeThroughItsOwnFactoryWhenItHasNoPlainMaker) {
  BehaviourRegistry& registry = BehaviourRegistry::Get();
  registry.AddType("Crafted", typeid(Crafted), sizeof(Crafted), [] {
    auto b = std::make_unique<Crafted>();
    b->made = 1;
    return std::unique_ptr<Behaviour>(std::move(b));
  });
  registry.Add<Twice>("Twice");
  EXPECT_EQ(registry.MakerOf(Crafted()), nullptr);
  ASSERT_NE(registry.MakerOf(Twice()), nullptr);
  const std::unique_ptr<Behaviour> plain(registry.MakerOf(Twice())());
  EXPECT_TRUE(dynamic_cast<Twice*>(plain.get()));

  Engine engine;
  Object* root = engine.content().prototypes().CreateObject("Root");
  root->AddBehaviour<Crafted>()->number = 5;
  root->AddBehaviour<Twice>();
  const Template t(root);
  for (int round = 0; round < 2; ++round) {  // the first copy takes the plan, the second uses it
    Object* copy = engine.scene().Instantiate(t);
    auto* crafted = copy->GetBehaviour<Crafted>();
    ASSERT_NE(crafted, nullptr);
    EXPECT_EQ(crafted->made, 1);
    EXPECT_EQ(crafted->number, 5);
    EXPECT_NE(copy->GetBehaviour<Twice>(), nullptr);
  }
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

// A type that names itself copied whole is made as a copy of its prototype, with the engine's
// state of a fresh behaviour; a type derived from one is not, unless it says so itself.
class CountingBox : public BoxVolume {
 public:
  int hits = 0;  // not a field: a copy starts from zero whatever the prototype holds
};

TEST(Registries, ATypeCopiedWholeIsItsPrototypesCopyWithAFreshEngineState) {
  static_assert(Behaviour::IsCopiedWhole<BoxVolume>() && Behaviour::IsCopiedWhole<TextMesh>());
  static_assert(!Behaviour::IsCopiedWhole<CountingBox>() && !Behaviour::IsCopiedWhole<Volume>());
  BehaviourRegistry& registry = BehaviourRegistry::Get();
  RegisterBuiltins();
  registry.Add<CountingBox>("CountingBox");
  EXPECT_NE(registry.CopierOf(BoxVolume()), nullptr);
  EXPECT_EQ(registry.CopierOf(CountingBox()), nullptr);

  Engine engine;
  Scene& protos = engine.content().prototypes();
  Object* root = protos.CreateObject("Root");
  auto* box = root->AddBehaviour<BoxVolume>();
  box->size = {2, 3, 4};
  box->center = {0, 1, 0};
  box->isTrigger = false;
  auto* off = protos.CreateObject("Off", root)->AddBehaviour<SphereVolume>();
  off->radius = 2.5f;
  off->SetEnabled(false);
  auto* text = protos.CreateObject("Label", root)->AddBehaviour<TextMesh>();
  text->text = "a label longer than a short string holds";
  root->AddBehaviour<CountingBox>()->hits = 7;
  const Template t(root);

  for (int round = 0; round < 2; ++round) {  // the first copy takes the plan, the second uses it
    text->text = round == 0 ? text->text : "edited between copies";
    Object* copy = engine.scene().Instantiate(t);
    auto* b = copy->GetBehaviour<BoxVolume>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(&b->object(), copy);
    EXPECT_EQ(&b->transform(), &copy->transform());
    EXPECT_EQ(b->size, Vec3(2, 3, 4));
    EXPECT_EQ(b->center, Vec3(0, 1, 0));
    EXPECT_FALSE(b->isTrigger);
    EXPECT_TRUE(b->enabled() && b->isActiveAndEnabled());
    EXPECT_TRUE(b->KnownToWorld());  // woken and listed, as a fresh one would be

    auto* s = copy->Find("Off")->GetBehaviour<SphereVolume>();
    EXPECT_EQ(s->radius, 2.5f);
    EXPECT_FALSE(s->enabled());
    EXPECT_FALSE(s->KnownToWorld());

    auto* label = copy->Find("Label")->GetBehaviour<TextMesh>();
    EXPECT_EQ(label->text, text->text);
    label->text = "changed on the copy";
    EXPECT_NE(text->text, label->text);

    auto* counting = copy->GetBehaviour<CountingBox>();
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(counting->hits, 0);
    EXPECT_EQ(&counting->object(), copy);
    engine.Step(1.0f / 60);
  }
}

}  // namespace
}  // namespace stage
