/*
 * Checks how a method named in text is bound to a behaviour and called with a typed argument. One
 * path goes through content: a JSON template is loaded, instantiated and clicked, or refused at
 * load time with a message. The other calls ActionRegistry::Bind directly. In both, ActionProbe
 * records the call it received, and its types and methods must be registered before any template
 * names them.
 */
#include "stage/actions.h"

#include <gtest/gtest.h>

#include <string>

#include "stage/content.h"
#include "stage/engine.h"
#include "stage/registry.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace stage {
namespace {

// Remembers the last call it received, as "Method(value)".
class ActionProbe : public Behaviour {
 public:
  // Numbers are formatted by std::to_string, which prints a float with six decimals, so Scale(2.5)
  // is recorded as "Scale(2.500000)".
  std::string last;
  void Plain() { last = "Plain()"; }
  void Toggle(bool v) { last = std::string("Toggle(") + (v ? "true" : "false") + ")"; }
  void Pick(int v) { last = "Pick(" + std::to_string(v) + ")"; }
  void Scale(float v) { last = "Scale(" + std::to_string(v) + ")"; }
  void Open(const std::string& v) { last = "Open(" + v + ")"; }
};

// The test's own types; this file is part of the test program, so its initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  // The lambda is called by the initialiser, so registration happens before main and thus before
  // any test. The type comes first, then its methods. Open takes a const reference but is
  // registered with the plain value type.
  STAGE_REGISTER(ActionProbe);
  STAGE_ACTION(ActionProbe, Plain);
  STAGE_ACTION_ARG(ActionProbe, Toggle, bool);
  STAGE_ACTION_ARG(ActionProbe, Pick, int);
  STAGE_ACTION_ARG(ActionProbe, Scale, float);
  STAGE_ACTION_ARG(ActionProbe, Open, std::string);
  return true;
}();

// A button on the root calling `call` (the text of one onClickCalls entry) on the child Target.
std::string ButtonTemplate(const std::string& call) {
  // `call` is pasted in unescaped as the only array entry, so it must be a complete JSON object.
  // Target is the only child, which is why the tests find the probe at children()[0].
  return R"({ "name": "Panel", "components": [ { "type": "Button", "onClickCalls": [ )" + call +
         R"( ] } ], "children": [ { "name": "Target", "components": [ { "type": "ActionProbe" } ] } ] })";
}

TEST(Actions, ContentCallsPassTheirArgumentAndBadArgumentsAreRefused) {
  struct Case {
    const char* call;
    const char* result;  // what the probe records on a click; nullptr: content refuses it
    // Used by refused cases only. Give each of those a message, since searching for an empty
    // string succeeds in any text.
    const char* message = "";
  };
  // Types are matched strictly, with one widening: an integer is accepted where a number is
  // wanted, so 2 becomes 2.000000. The reverse is refused, as are 1 for a bool and "1" for an
  // integer. 4294967296 is 2 to the power 32, just too large for 32 bits unsigned and well past a
  // signed int.
  const Case cases[] = {
      {R"({ "target": "@Target", "method": "Plain" })", "Plain()"},
      {R"({ "target": "@Target", "method": "Toggle", "argument": true })", "Toggle(true)"},
      {R"({ "target": "@Target", "method": "Toggle", "argument": false })", "Toggle(false)"},
      {R"({ "target": "@Target", "method": "Pick", "argument": -3 })", "Pick(-3)"},
      {R"({ "target": "@Target", "method": "Scale", "argument": 2.5 })", "Scale(2.500000)"},
      {R"({ "target": "@Target", "method": "Scale", "argument": 2 })", "Scale(2.000000)"},
      {R"({ "target": "@Target", "method": "Open", "argument": "shop" })", "Open(shop)"},
      {R"({ "target": "@Target", "method": "Plain", "argument": true })", nullptr,
       "'Plain' on Target takes no argument, given a bool"},
      {R"({ "target": "@Target", "method": "Toggle" })", nullptr, "takes a bool, given no argument"},
      {R"({ "target": "@Target", "method": "Toggle", "argument": 1.5 })", nullptr,
       "takes a bool, given a number"},
      {R"({ "target": "@Target", "method": "Toggle", "argument": 1 })", nullptr,
       "takes a bool, given an integer"},
      {R"({ "target": "@Target", "method": "Pick", "argument": 1.5 })", nullptr,
       "takes an integer, given a number"},
      {R"({ "target": "@Target", "method": "Pick", "argument": "1" })", nullptr,
       "takes an integer, given a string"},
      {R"({ "target": "@Target", "method": "Open", "argument": true })", nullptr,
       "takes a string, given a bool"},
      {R"({ "target": "@Target", "method": "Scale", "argument": "2" })", nullptr,
       "takes a number, given a string"},
      {R"({ "target": "@Target", "method": "Pick", "argument": 4294967296 })", nullptr, "32-bit integer"},
      {R"({ "target": "@Target", "method": "Open", "argument": [1] })", nullptr,
       "expected a bool, number or string"},
      {R"({ "target": "@Target", "method": "Nope" })", nullptr, "no method 'Nope' on Target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A new engine for each case, so no recorded call or loaded template carries over to the next.
    Engine engine(EngineOptions::Headless());
    ContentError error;
    Template t =
        engine.content().LoadTemplateFromText("templates/panel.json", ButtonTemplate(c.call), &error);
    // A refused call fails the whole template, leaving nothing to instantiate, so the case ends
    // here.
    if (!c.result) {
      EXPECT_FALSE(t);
      EXPECT_NE(error.message.find(c.message), std::string::npos) << error.ToString();
      continue;
    }
    ASSERT_TRUE(t) << error.ToString();
    Object* panel = engine.scene().Instantiate(t);
    auto* probe = panel->children()[0]->GetBehaviour<ActionProbe>();
    // No Step has run: the call must be bound by the time Instantiate returns.
    panel->GetBehaviour<Button>()->Click();
    EXPECT_EQ(probe->last, c.result);
  }
}

TEST(Actions, BindChecksTheArgumentAgainstTheMethod) {
  Engine engine(EngineOptions::Headless());
  Object* o = engine.scene().CreateObject("Target");
  auto* probe = o->AddBehaviour<ActionProbe>();
  const ActionRegistry& registry = ActionRegistry::Get();

  // The one-argument form of Bind is the call without an argument.
  EXPECT_FALSE(registry.Bind(o, "Toggle"));
  // Bind returns something that tests false when refused. The ASSERT before each call keeps an
  // empty one from being invoked.
  auto plain = registry.Bind(o, "Plain");
  ASSERT_TRUE(plain);
  plain();
  EXPECT_EQ(probe->last, "Plain()");

  // The argument is fixed at bind time, so the resulting call takes none.
  auto pick = registry.Bind(o, "Pick", ActionArgument::Of(7));
  ASSERT_TRUE(pick);
  pick();
  EXPECT_EQ(probe->last, "Pick(7)");
  // The std::string is spelled out because, where overloads offer both, C++ prefers turning a
  // literal's pointer into a bool over building a string.
  auto open = registry.Bind(o, "Open", ActionArgument::Of(std::string("stock")));
  ASSERT_TRUE(open);
  open();
  EXPECT_EQ(probe->last, "Open(stock)");

  std::string why;
  EXPECT_FALSE(registry.Bind(o, "Pick", ActionArgument::Of(true), &why));
  EXPECT_EQ(why, "method 'Pick' on Target takes an integer, given a bool");
  // A null target is an ordinary refusal with its own wording, not a precondition of Bind.
  EXPECT_FALSE(registry.Bind(nullptr, "Pick", ActionArgument::Of(1), &why));
  EXPECT_EQ(why, "no method 'Pick' on nothing");
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// Calls written on an object run each time it is shown, never while it stays hidden; a call
// that names nothing is refused with the content.
TEST(ActivationCalls, RunEachTimeTheirObjectIsShown) {
  Engine engine(EngineOptions::Headless());
  const std::string text = R"({ "name": "Badge", "active": false, "components": [ { "type": "ActivationCalls",
      "calls": [ { "target": "@Target", "method": "Pick", "argument": 7 } ] } ],
      "children": [ { "name": "Target", "components": [ { "type": "ActionProbe" } ] } ] })";
  ContentError error;
  Template t = engine.content().LoadTemplateFromText("templates/badge.json", text, &error);
  ASSERT_TRUE(t) << error.ToString();
  Object* badge = engine.scene().Instantiate(t);
  auto* probe = badge->children()[0]->GetBehaviour<ActionProbe>();
  // A whole frame with the badge hidden must leave the probe untouched.
  engine.Step(1.0f / 60);
  EXPECT_EQ(probe->last, "");
  // The call runs inside SetActive, with no Step needed, and reaches a child that was hidden along
  // with its parent.
  badge->SetActive(true);
  EXPECT_EQ(probe->last, "Pick(7)");
  // Cleared so that the second "Pick(7)" can only come from the second showing.
  probe->last.clear();
  badge->SetActive(false);
  badge->SetActive(true);
  EXPECT_EQ(probe->last, "Pick(7)");

  // The bad method name is caught while loading, before any object is made or shown.
  const std::string bad = R"({ "name": "Badge", "components": [ { "type": "ActivationCalls",
      "calls": [ { "target": "@", "method": "Nope" } ] } ] })";
  EXPECT_FALSE(engine.content().LoadTemplateFromText("templates/bad.json", bad, &error));
  EXPECT_NE(error.message.find("Nope"), std::string::npos) << error.ToString();
}

}  // namespace
}  // namespace stage
