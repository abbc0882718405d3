/*
 * Feeds JSON text and fixture files to the content loader and checks the prototypes, live copies
 * and error reports that come back. ContentProbe and ContentTarget are registered components whose
 * Fields methods tie JSON keys to members, so the outcome of a load can be read straight from the
 * objects. The ContentTest fixture gives its tests an engine each, and its Load helper stores a
 * template there under a file name. Templates that others refer to by name therefore go in first.
 * The scene test goes on to instantiate a prototype into the live scene twice and follows
 * references between the copies.
 */
#include "stage/content.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/registry.h"
#include "stage/scene.h"
#include "stage/services.h"

namespace stage {
namespace {

const std::string kFixtures = std::string(KICKS_FIXTURE_DIR) + "/content";

// JSON gives this enum as a number, so the order counts: "mood": 2 has to come out as Happy.
enum class Mood { Calm, Angry, Happy };

// A plain record, not a Behaviour, used both alone and in a vector to exercise nested fields.
// Entries may leave keys out: the gate template passes one with just a label and one with just a
// position.
struct Spot {
  Vec3 at{0, 0, 0};
  std::string label;
  void Fields(FieldSet& f) {
    f("at", at);
    f("label", label);
  }
};

// A reference target that counts wake-ups and carries a serial, so a test can tell a fresh copy
// from an old object even when the allocator reuses an address.
class ContentTarget : public Behaviour {
 public:
  // Shared by every ContentTarget in the process, prototypes included, so serials can be compared
  // for difference but their exact values depend on what ran before.
  static inline int nextSerial = 0;
  int id = 0;
  int serial = ++nextSerial;
  int awakes = 0;
  // Only id is tied to JSON. The serial and the wake-up count stay out, so no file can set them
  // and they reflect what happened to the object itself.
  void Fields(FieldSet& f) override { f("id", id); }
  void Awake() override { ++awakes; }
};

// Carries one member for each kind of value the loader has to convert. The key strings in Fields
// also appear in the expected error text, as in "ContentProbe.spots[1].at[0]", so renaming one
// means changing the cases too.
class ContentProbe : public Behaviour {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset{0, 0, 0};
  Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> steps;
  Spot spot;
  std::vector<Spot> spots;
  // These three are written as strings in JSON: "@" and an object path for the two pointers, a
  // template name for spawn. The pointer type decides what a path yields, the object itself for
  // Object* and the behaviour on it for ContentTarget*.
  Object* target = nullptr;
  ContentTarget* other = nullptr;
  Template spawn;
  void Fields(FieldSet& f) override {
    f("count", count);
    f("speed", speed);
    f("label", label);
    f("offset", offset);
    f("tint", tint);
    f("mood", mood);
    f("steps", steps);
    f("spot", spot);
    f("spots", spots);
    f("target", target);
    f("other", other);
    f("spawn", spawn);
  }
};

// The test's own types; this file is part of the test program, so its initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  // The "type" strings in the JSON below are these class names. A new test component needs its own
  // line here, or loading it ends in the unknown component type error.
  STAGE_REGISTER(ContentTarget);
  STAGE_REGISTER(ContentProbe);
  return true;
}();

EngineOptions FixtureOptions() {
  EngineOptions o = EngineOptions::Headless();
  o.assetDir = kFixtures;
  return o;
}

class ContentTest : public ::testing::Test {
 protected:
  // Declared before content because members are initialised in this order and the reference is
  // taken from the engine. GoogleTest constructs the fixture anew for each test, so templates
  // loaded in one are not cached in the next.
  Engine engine{FixtureOptions()};
  Content& content = engine.content();

  // Stores json as if it had been read from file. The path carries the .json extension, while
  // lookups and Template::name() use it without: "templates/gate.json" becomes "templates/gate".
  Template Load(const std::string& file, const std::string& json) {
    ContentError error;
    Template t = content.LoadTemplateFromText(file, json, &error);
    // An ASSERT macro needs a function returning void, so a failure is recorded here and an empty
    // template still goes back. Callers that dereference the result check it with ASSERT_TRUE
    // first.
    EXPECT_TRUE(t) << error.ToString();
    return t;
  }
};

TEST_F(ContentTest, TemplateWithChildrenAndFieldsOfEveryKind) {
  // Goes in before the gate, whose "spawn" names it. The id of 5 is what later proves that the
  // field holds this template.
  Load("templates/spark.json",
       R"({ "name": "Spark", "components": [ { "type": "ContentTarget", "id": 5 } ] })");
  // The components stand before the children they refer to, so "@Arm/Hand" can be resolved only
  // once the whole tree exists. Hand is inactive on purpose: neither the reference nor Find may
  // skip it.
  Template t = Load("templates/gate.json", R"({
    "name": "Gate", "tag": "Gate",
    "transform": { "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2] },
    "components": [ { "type": "ContentProbe", "count": 4, "speed": 2.5, "label": "+5$",
                      "offset": [0, 1, 0], "tint": [1, 0, 0, 0.5], "mood": 2, "steps": [3, 1, 4],
                      "spot": { "at": [1, 1, 1], "label": "here" },
                      "spots": [ { "label": "a" }, { "at": [0, 0, 9] } ],
                      "target": "@Arm/Hand", "other": "@Arm", "spawn": "templates/spark" } ],
    "children": [
      { "name": "Arm", "components": [ { "type": "ContentTarget", "id": 1 } ],
        "children": [ { "name": "Hand", "active": false } ] },
      { "name": "Text" }
    ] })");
  ASSERT_TRUE(t);
  Object* gate = t.root();
  EXPECT_EQ(t.name(), "templates/gate");
  EXPECT_TRUE(gate->isPrototype());
  EXPECT_EQ(gate->name(), "Gate");
  EXPECT_EQ(gate->tag(), "Gate");
  EXPECT_EQ(gate->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(gate->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(gate->transform().localScale(), Vec3(2, 2, 2));
  ASSERT_EQ(gate->children().size(), 2u);
  EXPECT_EQ(gate->child(0)->name(), "Arm");
  EXPECT_EQ(gate->child(1)->name(), "Text");
  Object* hand = gate->Find("Arm/Hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_FALSE(hand->activeSelf());

  auto* p = t.GetBehaviour<ContentProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 4);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "+5$");
  EXPECT_EQ(p->offset, Vec3(0, 1, 0));
  EXPECT_EQ(p->tint, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(p->mood, Mood::Happy);
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // more macro arguments.
  EXPECT_EQ(p->steps, (std::vector<int>{3, 1, 4}));
  EXPECT_EQ(p->spot.at, Vec3(1, 1, 1));
  EXPECT_EQ(p->spot.label, "here");
  ASSERT_EQ(p->spots.size(), 2u);
  EXPECT_EQ(p->spots[0].label, "a");
  EXPECT_EQ(p->spots[1].at, Vec3(0, 0, 9));
  EXPECT_EQ(p->target, hand);
  // "@Arm" names an object, but the field is a ContentTarget pointer, so the loader has to fetch
  // that behaviour from Arm.
  EXPECT_EQ(p->other, gate->child(0)->GetBehaviour<ContentTarget>());
  ASSERT_TRUE(p->spawn);
  EXPECT_EQ(p->spawn.name(), "templates/spark");
  EXPECT_EQ(p->spawn.GetBehaviour<ContentTarget>()->id, 5);
  // Nothing on a prototype wakes.
  EXPECT_EQ(p->other->awakes, 0);
  // Cached: the same prototype comes back.
  ContentError error;
  EXPECT_EQ(content.LoadTemplate("templates/gate", &error), t);
}

TEST_F(ContentTest, NestedTemplateCopiesThePrototypeAndAppliesOverrides) {
  Template leaf = Load("templates/leaf.json", R"({
    "name": "Leaf", "tag": "Plant",
    "components": [ { "type": "ContentProbe", "count": 1, "label": "leaf", "target": "@Tip", "other": "@Tip" } ],
    "children": [ { "name": "Tip", "transform": { "position": [0, 1, 0] },
                    "components": [ { "type": "ContentTarget", "id": 1 } ] } ] })");
  // Uses the leaf twice, once with overrides and once nearly bare, so that a change leaking from
  // one copy into the other or into the prototype would show. Pointer sits beside Left, yet its
  // path is "@Left/Tip": paths start at the root of the file, not at the object holding the
  // component.
  Template tree = Load("templates/tree.json", R"({
    "name": "Tree",
    "children": [
      { "template": "templates/leaf", "name": "Left", "transform": { "position": [-1, 0, 0] },
        "components": { "ContentProbe": { "count": 9 } },
        "overrides": { "Tip": { "tag": "TipTag", "transform": { "scale": [3, 3, 3] },
                                "components": { "ContentTarget": { "id": 8 } } } } },
      { "template": "templates/leaf", "active": false },
      { "name": "Pointer", "components": [ { "type": "ContentProbe", "target": "@Left/Tip", "other": "@Left/Tip" } ] }
    ] })");
  ASSERT_TRUE(tree);
  Object* left = tree.root()->Find("Left");
  ASSERT_NE(left, nullptr);
  // The instance sets a name but no tag, so the tag comes from the template.
  EXPECT_EQ(left->tag(), "Plant");
  EXPECT_EQ(left->transform().localPosition(), Vec3(-1, 0, 0));
  auto* lp = left->GetBehaviour<ContentProbe>();
  EXPECT_EQ(lp->count, 9);
  EXPECT_EQ(lp->label, "leaf");  // fields not overridden keep the template's values
  Object* tip = left->Find("Tip");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->tag(), "TipTag");
  // The override for Tip gives only a scale, so the position from the template has to survive next
  // to the new (3, 3, 3).
  EXPECT_EQ(tip->transform().localPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(tip->transform().localScale(), Vec3(3, 3, 3));
  EXPECT_EQ(tip->GetBehaviour<ContentTarget>()->id, 8);
  // References inside the copy land on the copy.
  EXPECT_EQ(lp->target, tip);
  EXPECT_EQ(lp->other, tip->GetBehaviour<ContentTarget>());
  // The second copy keeps the template's name and its own active flag.
  Object* second = tree.root()->child(1);
  EXPECT_EQ(second->name(), "Leaf");
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(second->GetBehaviour<ContentProbe>()->target, second->Find("Tip"));
  // References from the file into a copy.
  EXPECT_EQ(tree.root()->Find("Pointer")->GetBehaviour<ContentProbe>()->target, tip);
  // The template itself is untouched.
  EXPECT_EQ(leaf.GetBehaviour<ContentProbe>()->count, 1);
  EXPECT_EQ(leaf.root()->Find("Tip")->GetBehaviour<ContentTarget>()->id, 1);
  // "Untagged" is what an object gets when its JSON has no tag. Finding "TipTag" here would mean
  // that the override was written to the prototype instead of the copy.
  EXPECT_EQ(leaf.root()->Find("Tip")->tag(), "Untagged");
}

// One failing load and the report it must give. Either json or diskName is set, and json wins if
// both are.
struct ErrorCase {
  const char* what;
  const char* json;  // loaded as templates/gate.json; null: load `diskName` from the fixtures
  const char* diskName;
  // The first three must match exactly, and an empty string means that the part must be empty. The
  // message is matched as a substring, so there an empty string accepts whatever wording the
  // loader uses.
  const char *file, *path, *field, *message;
};

// The object path of an instance depends on how far loading got. An explicit name is used at once
// ("Gate/Slot"); without one, the last part of the template name stands in ("Gate/secrets",
// "Gate/spark2") until the template is loaded and its root name is known ("Gate/Spark"). Indices
// count from zero, so "components[1].type" is the second component.
TEST_F(ContentTest, ErrorsNameFileObjectAndFieldAndLeaveNothingBehind) {
  // The numeric cases cover separate limits. 1e400, 1e999 and -2e308 exceed a double, which ends
  // near 1.8e308. 1e300 and -1e39 fit a double but not a float, which ends near 3.4e38.
  // 1000000000000 is a whole number but beyond a 32-bit int, which ends at 2147483647, and 3.5 is
  // in range but not whole.
  const ErrorCase cases[] = {
      {"malformed JSON", R"({ "name": "Gate", })", nullptr, "templates/gate.json", "", "", "parse error"},
      {"not an object", R"([1, 2])", nullptr, "templates/gate.json", "", "", "expected an object"},
      {"unknown type",
       R"({ "name": "Gate", "components": [ { "type": "ContentTarget" }, { "type": "GateControler" } ] })",
       nullptr, "templates/gate.json", "Gate", "components[1].type",
       "unknown component type 'GateControler'"},
      {"unknown field", R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "cuont": 1 } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.cuont", "unknown field"},
      {"unknown object key", R"({ "name": "Gate", "childs": [] })", nullptr, "templates/gate.json", "Gate",
       "childs", "unknown key"},
      {"wrong type",
       R"({ "name": "Gate", "children": [ { "name": "Text",
            "components": [ { "type": "ContentProbe", "label": 5 } ] } ] })",
       nullptr, "templates/gate.json", "Gate/Text", "ContentProbe.label", ""},
      {"wrong type in transform", R"({ "name": "Gate", "transform": { "position": "up" } })", nullptr,
       "templates/gate.json", "Gate", "transform.position", ""},
      {"dangling reference",
       R"({ "name": "Gate", "children": [ { "name": "Text" } ],
            "components": [ { "type": "ContentProbe", "target": "@Txet" } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.target", "@Txet"},
      {"reference without the behaviour",
       R"({ "name": "Gate", "children": [ { "name": "Text" } ],
            "components": [ { "type": "ContentProbe", "other": "@Text" } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.other", "@Text"},
      {"scene reference in a template",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "target": "@/Canvas" } ] })", nullptr,
       "templates/gate.json", "Gate", "ContentProbe.target", "only scene files"},
      {"missing template",
       R"({ "name": "Gate", "children": [ { "name": "Slot", "template": "templates/nope" } ] })", nullptr,
       "templates/gate.json", "Gate/Slot", "template", "templates/nope.json"},
      {"missing template in a field",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "spawn": "templates/nope" } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.spawn", "templates/nope.json"},
      {"template name leaving the assets",
       R"({ "name": "Gate", "children": [ { "template": "../secrets" } ] })", nullptr, "templates/gate.json",
       "Gate/secrets", "template", "invalid template name"},
      {"override of a missing child",
       R"({ "name": "Gate", "children": [ { "template": "templates/spark2", "overrides": { "Nope": {} } } ] })",
       nullptr, "templates/gate.json", "Gate/Spark", "overrides.Nope", "no child 'Nope'"},
      {"override of a missing component",
       R"({ "name": "Gate", "children": [ { "template": "templates/spark2",
            "components": { "ContentProbe": { "count": 1 } } } ] })",
       nullptr, "templates/gate.json", "Gate/Spark", "components.ContentProbe", "no ContentProbe"},
      {"error inside a nested template names that file",
       R"({ "name": "Gate", "children": [ { "template": "templates/broken_leaf" } ] })", nullptr,
       "templates/broken_leaf.json", "Leaf/Stem", "ContentProbe.count", ""},
      {"template cycle", nullptr, "templates/cycle_a", "templates/cycle_b.json", "B/A", "template",
       "templates/cycle_a -> templates/cycle_b -> templates/cycle_a"},
      {"number beyond the double range",
       R"({ "name": "Gate", "children": [ { "name": "Text",
            "components": [ { "type": "ContentProbe", "label": "x", "speed": 1e400 } ] } ] })",
       nullptr, "templates/gate.json", "Gate/Text", "ContentProbe.speed", "number out of range"},
      {"negative number beyond the double range in a transform",
       R"({ "name": "Gate", "transform": { "position": [0, -2e308, 0] } })", nullptr, "templates/gate.json",
       "Gate", "transform.position[1]", "number out of range"},
      {"number beyond the double range in a record",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "spots": [ {}, { "at": [1e999, 0, 0] } ] } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.spots[1].at[0]", "number out of range"},
      {"number beyond the double range in an override",
       R"({ "name": "Gate", "children": [ { "template": "templates/spark2",
            "components": { "ContentTarget": { "id": 1e400 } } } ] })",
       // Read before the template is, so the instance goes by the template's file name.
       nullptr, "templates/gate.json", "Gate/spark2", "ContentTarget.id", "number out of range"},
      {"number beyond the float range",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "speed": 1e300 } ] })", nullptr,
       "templates/gate.json", "Gate", "ContentProbe.speed", "number out of range"},
      {"colour beyond the float range",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "tint": [1, -1e39, 0] } ] })", nullptr,
       "templates/gate.json", "Gate", "ContentProbe.tint", "number out of range"},
      {"integer given a fraction",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "count": 3.5 } ] })", nullptr,
       "templates/gate.json", "Gate", "ContentProbe.count", "expected an integer"},
      {"integer given 1e12",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "count": 1000000000000 } ] })", nullptr,
       "templates/gate.json", "Gate", "ContentProbe.count", "integer out of range"},
      {"template field cycle",
       R"({ "name": "Gate", "components": [ { "type": "ContentProbe", "spawn": "templates/gate" } ] })",
       nullptr, "templates/gate.json", "Gate", "ContentProbe.spawn", "cycle"},
  };
  // Loaded outside the loop so that it is already part of each "before" count. The file is spark2
  // but the root is Spark, which lets the paths below show which of the two names was used.
  Load("templates/spark2.json", R"({ "name": "Spark", "components": [ { "type": "ContentTarget" } ] })");
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t before = content.prototypes().objectCount();
    ContentError error;
    // In the cycle case cycle_a loads cycle_b, which asks for cycle_a again. The error therefore
    // names cycle_b, the file where the loop closes, although cycle_a was requested.
    Template t = c.json ? content.LoadTemplateFromText("templates/gate.json", c.json, &error)
                        : content.LoadTemplate(c.diskName, &error);
    EXPECT_FALSE(t);
    EXPECT_EQ(error.file, c.file);
    EXPECT_EQ(error.objectPath, c.path);
    EXPECT_EQ(error.field, c.field);
    // Searching for an empty string succeeds at position 0, so the next check is the one that
    // demands some text in those cases.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_FALSE(error.message.empty());
    // Covers nested templates begun on the way as well as the requested one, since they share the
    // prototype store.
    EXPECT_EQ(content.prototypes().objectCount(), before) << "a failed load left objects behind";
    ContentError again;
    // Asks by name this time, so a half-built gate left in the cache would be returned. This
    // relies on the fixture directory holding no loadable templates/gate.json.
    EXPECT_FALSE(c.json ? content.LoadTemplate("templates/gate", &again)
                        : content.LoadTemplate(c.diskName, &again))
        << "a failed load was cached";
  }
}

// "children": [ { "name": "L1", "children": [ ... ] } ], `levels` deep under the root.
std::string Nested(int levels) {
  // Grows the opening and closing halves together so that brackets stay balanced. Nested(2) gives
  // Gate holding L1 holding L2, three objects deep; Nested(0) gives Gate alone.
  std::string open, close;
  for (int i = 1; i <= levels; ++i) {
    open += R"(, "children": [ { "name": "L)" + std::to_string(i) + "\"";
    close += " } ]";
  }
  return R"({ "name": "Gate")" + open + close + " }";
}

TEST_F(ContentTest, NestingPastTheLimitIsAnErrorNotACrash) {
  // The root counts as a level: 63 levels under Gate make exactly 64 and must load, while the
  // first case below has 65. Each object level adds an array and an object to the JSON, so 65
  // levels are 129 deep there, well under the parser's own limit of 256.
  Load("templates/fits.json", Nested(Content::kMaxObjectDepth - 1));

  struct Case {
    const char* what;
    int levels;
    const char* path;  // the start of the object path named
    const char* field;
    // These texts spell out 64 and 256, so changing either limit in the loader means changing them
    // as well.
    const char* message;
  } cases[] = {
      {"one level past the object limit", Content::kMaxObjectDepth, "Gate/L1/L2/L3", "children[0]",
       "objects nest deeper than 64 levels"},
      // A deep document is refused while it is read, before anything walks it.
      {"fifteen thousand levels", 15000, "Gate/L1/L2/L3", "", "nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t before = content.prototypes().objectCount();
    ContentError error;
    EXPECT_FALSE(content.LoadTemplateFromText("templates/deep.json", Nested(c.levels), &error));
    EXPECT_EQ(error.file, "templates/deep.json");
    // rfind with position 0 can match only at the start, which makes this a prefix check. The full
    // path would run through dozens of levels.
    EXPECT_EQ(error.objectPath.rfind(c.path, 0), 0u) << error.objectPath;
    EXPECT_NE(error.field.find(c.field), std::string::npos) << error.field;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_EQ(content.prototypes().objectCount(), before);
  }

  // Templates used inside templates count with the levels they bring.
  ContentError error;
  // The root of fits takes the place of Holder rather than hanging below it, so the total stays at
  // 64.
  EXPECT_TRUE(content.LoadTemplateFromText("templates/holder.json",
                                           R"({ "template": "templates/fits", "name": "Holder" })", &error))
      << "an instance's root takes the level of the object it stands for: " << error.ToString();
  // Here fits hangs one level below Tower, which makes 65. The path says "fits", from the file
  // name, and not "Gate", the name of the template's root.
  EXPECT_FALSE(content.LoadTemplateFromText(
      "templates/tower.json", R"({ "name": "Tower", "children": [ { "template": "templates/fits" } ] })",
      &error));
  EXPECT_EQ(error.ToString(),
            "templates/tower.json: Tower/fits: template: objects nest deeper than 64 levels with "
            "'templates/fits' here");
}

// The initialisers run file, object path, field, message. Empty parts are dropped together with
// their separator, so a parse error shows no run of bare colons.
TEST(ContentErrorTest, ToStringJoinsFileObjectFieldAndMessage) {
  ContentError e{"templates/gate_plus.json", "Gate/Text", "TextMesh.text", "expected a string"};
  EXPECT_EQ(e.ToString(), "templates/gate_plus.json: Gate/Text: TextMesh.text: expected a string");
  ContentError parse{"scenes/level.json", "", "", "parse error at line 1"};
  EXPECT_EQ(parse.ToString(), "scenes/level.json: parse error at line 1");
}

TEST_F(ContentTest, SceneLoadRemapsReferencesBetweenRootsAndReloadKeepsOnlyKeptObjects) {
  ContentError error;
  Template town = content.LoadSceneTemplate("town", &error);
  ASSERT_TRUE(town) << error.ToString();
  Scene& scene = engine.scene();
  Object* keeper = scene.CreateObject("Keeper");
  auto* kept = keeper->AddBehaviour<ContentTarget>();
  // Has to come before the first ClearForLoad, which instantiate calls even on the initial round.
  scene.KeepAcrossLoads(keeper);

  // Clearing comes first, as a second instantiation would otherwise put another Sign, Street and
  // Spare beside the old ones.
  auto instantiate = [&] {
    scene.ClearForLoad();
    content.InstantiateScene(town, scene);
  };
  instantiate();
  auto liveRoots = [&] {
    std::vector<std::string> names;
    for (Object* r : scene.roots()) names.push_back(r->name());
    return names;
  };
  // The kept object stays in front and the new roots follow in order. Spare is listed although it
  // is inactive.
  EXPECT_EQ(liveRoots(), (std::vector<std::string>{"Keeper", "Sign", "Street", "Spare"}));

  Object* sign = scene.Find("Sign");
  Object* bulb = scene.Find("Street/Lamp/Bulb");
  ASSERT_NE(sign, nullptr);
  ASSERT_NE(bulb, nullptr);
  EXPECT_FALSE(bulb->isPrototype());
  auto* probe = sign->GetBehaviour<ContentProbe>();
  EXPECT_EQ(probe->label, "welcome");
  EXPECT_EQ(probe->target, bulb) << "a reference to another root must land on the live copy";
  EXPECT_EQ(probe->other, scene.Find("Street/Lamp")->GetBehaviour<ContentTarget>());
  EXPECT_EQ(bulb->GetBehaviour<ContentTarget>()->id, 7);
  EXPECT_EQ(bulb->transform().position(), Vec3(5, 2, 0));
  // Inside the nested template the copy's own references point at the copy too.
  EXPECT_EQ(scene.Find("Street/Lamp/Switch")->GetBehaviour<ContentProbe>()->target, bulb);
  // Awake ran once on the live copy, never on the prototype.
  EXPECT_EQ(bulb->GetBehaviour<ContentTarget>()->awakes, 1);
  EXPECT_FALSE(scene.Find("Spare")->activeSelf());

  // Copied to an int because the reload below removes the old bulb. The pointers sign, bulb and
  // probe must not be followed after that call.
  int oldSerial = bulb->GetBehaviour<ContentTarget>()->serial;
  instantiate();
  ContentError again;
  EXPECT_EQ(content.LoadSceneTemplate("town", &again), town) << "a reload parses again";
  EXPECT_EQ(liveRoots(), (std::vector<std::string>{"Keeper", "Sign", "Street", "Spare"}));
  // Compares with the pointer taken before both loads: a kept object has to be the same one, not a
  // rebuilt equal.
  EXPECT_EQ(scene.Find("Keeper")->GetBehaviour<ContentTarget>(), kept);
  Object* newBulb = scene.Find("Street/Lamp/Bulb");
  ASSERT_NE(newBulb, nullptr);
  EXPECT_NE(newBulb->GetBehaviour<ContentTarget>()->serial, oldSerial);
  EXPECT_EQ(scene.Find("Sign")->GetBehaviour<ContentProbe>()->target, newBulb);
}

TEST_F(ContentTest, ResourcesCheckNamesBeforeBuildingAPath) {
  Resources& resources = engine.resources();
  // A good name comes first, which shows that the folder is found and that the failures below are
  // due to the names.
  Template coin = resources.Load("coin");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin.GetBehaviour<ContentTarget>()->id, 42);
  // A name has to be a bare one without folder or extension. Even "coin.json" is refused, although
  // "coin" itself loads.
  for (const char* bad : {"", "../templates/lamp", "a/b", "coin.json", "c oin", "coin\\x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Resources::IsValidName(bad));
    EXPECT_FALSE(resources.Load(bad));
  }
  // Capitals, digits, underscore and hyphen are allowed. Only the name is checked, so no such file
  // is needed.
  EXPECT_TRUE(Resources::IsValidName("Coin_2-b"));
}

TEST_F(ContentTest, ValidateAllReportsEachBrokenFileOnce) {
  std::set<std::string> files;
  for (const ContentError& e : content.ValidateAll()) {
    EXPECT_TRUE(files.insert(e.file).second) << "reported twice: " << e.ToString();
    // These two blocks run only if the file is reported; the set comparison after the loop makes
    // sure that both were.
    if (e.file == "scenes/self_ref.json") {
      EXPECT_EQ(e.ToString(),
                "scenes/self_ref.json: Looker: ContentProbe.target: reference '@/' names the scene itself, "
                "not an object in it");
    }
    if (e.file == "scenes/huge_number.json") {
      EXPECT_EQ(e.ToString(),
                "scenes/huge_number.json: Street/Lamp: ContentProbe.offset[1]: number out of range");
    }
  }
  // An exact match, so a sound fixture reported by mistake fails as surely as a broken one that is
  // missed. Adding a broken fixture means adding it here. Both cycle files are listed because each
  // is checked as a starting point.
  EXPECT_EQ(files, (std::set<std::string>{"scenes/huge_number.json", "scenes/self_ref.json",
                                          "templates/broken_leaf.json", "templates/cycle_a.json",
                                          "templates/cycle_b.json"}));
  ContentError error;
  // Sound files must still load after a validation pass that met broken ones. This template lives
  // under levels, so names are not tied to the templates folder.
  EXPECT_TRUE(content.LoadTemplate("levels/level1", &error)) << error.ToString();
  EXPECT_TRUE(content.LoadSceneTemplate("town", &error)) << error.ToString();
}

}  // namespace
}  // namespace stage
