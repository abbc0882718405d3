// The scene: callback order and timing of behaviours, activity, destruction and template copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/scene.h"

namespace {

using stage::Behaviour;
using stage::Engine;
using stage::Object;

std::vector<std::string> gEvents;

// Writes every callback it receives as "name.Callback".
class Recorder : public Behaviour {
 public:
  std::string id = "?";
  std::function<void(Recorder&)> onStart, onUpdate, onDestroy;
  void Awake() override { gEvents.push_back(id + ".Awake"); }
  void OnEnable() override { gEvents.push_back(id + ".OnEnable"); }
  void Start() override {
    gEvents.push_back(id + ".Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    gEvents.push_back(id + ".Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { gEvents.push_back(id + ".LateUpdate"); }
  void FixedUpdate() override { gEvents.push_back(id + ".FixedUpdate"); }
  void OnDisable() override { gEvents.push_back(id + ".OnDisable"); }
  void OnDestroy() override {
    gEvents.push_back(id + ".OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
};

Recorder* AddRecorder(Object* o, const std::string& id) {
  // The id is only known after Awake ran, so the Awake line is rewritten.
  auto* r = o->AddBehaviour<Recorder>();
  for (auto& e : gEvents)
    if (e.rfind("?.", 0) == 0) e.replace(0, 1, id);
  r->id = id;
  return r;
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    engine.time().fixedDeltaTime = 100;  // no fixed steps unless a test asks for them
  }
  std::vector<std::string> Take() { return std::exchange(gEvents, {}); }
  Engine engine;
  stage::Scene& scene = engine.scene();
};

using Events = std::vector<std::string>;

TEST_F(Lifecycle, FullOrderFromCreationToDestroy) {
  Object* o = scene.CreateObject("A");
  AddRecorder(o, "a");
  EXPECT_EQ(Take(), (Events{"a.Awake", "a.OnEnable"}));

  engine.time().fixedDeltaTime = 0.02f;
  engine.Step(0.02f);  // one fixed step, but it comes before the Starts of the frame
  EXPECT_EQ(Take(), (Events{"a.Start", "a.Update", "a.LateUpdate"}));

  o->SetActive(false);
  EXPECT_EQ(Take(), (Events{"a.OnDisable"}));
  engine.Step(0.02f);
  EXPECT_TRUE(Take().empty());
  o->SetActive(true);
  EXPECT_EQ(Take(), (Events{"a.OnEnable"}));

  stage::Destroy(o);
  EXPECT_TRUE(o->destroyed());
  engine.Step(0.02f);  // still updated in the frame of the call, then gone at its end
  EXPECT_EQ(Take(), (Events{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(Lifecycle, ObjectsCreatedInStartStartBeforeTheFirstUpdate) {
  Object* o = scene.CreateObject("A");
  Recorder* a = AddRecorder(o, "a");
  a->onStart = [this](Recorder&) { AddRecorder(scene.CreateObject("B"), "b"); };
  Take();
  engine.Step(0.01f);  // no fixed step
  EXPECT_EQ(Take(), (Events{"a.Start", "b.Awake", "b.OnEnable", "b.Start", "a.Update", "b.Update",
                            "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, ObjectsCreatedInUpdateStartNextFrame) {
  Recorder* a = AddRecorder(scene.CreateObject("A"), "a");
  bool made = false;
  a->onUpdate = [&](Recorder&) {
    if (!made) AddRecorder(scene.CreateObject("B"), "b");
    made = true;
  };
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Events{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake", "b.OnEnable",
                            "a.LateUpdate"}));
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Events{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveAndDisabledBehavioursWaitToWake) {
  Object* parent = scene.CreateObject("P");
  parent->SetActive(false);
  Object* child = scene.CreateObject("C", parent);
  EXPECT_FALSE(child->activeInHierarchy());
  AddRecorder(child, "c");
  engine.Step(0.01f);
  EXPECT_TRUE(Take().empty()) << "no Awake while inactive";

  Recorder* d = AddRecorder(scene.CreateObject("D"), "d");
  d->SetEnabled(false);
  Take();
  engine.Step(0.01f);
  EXPECT_TRUE(Take().empty()) << "a disabled behaviour neither starts nor updates";

  parent->SetActive(true);  // Awake on first activation, then OnEnable
  d->SetEnabled(true);
  EXPECT_EQ(Take(), (Events{"c.Awake", "c.OnEnable", "d.OnEnable"}));
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Events{"c.Start", "d.Start", "c.Update", "d.Update", "c.LateUpdate", "d.LateUpdate"}));

  // Deactivating a parent disables the subtree at once; reactivating does not Start again.
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Events{"c.OnDisable"}));
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  engine.Step(0.01f);
  EXPECT_EQ(Take(), (Events{"c.OnEnable", "c.Update", "d.Update", "c.LateUpdate", "d.LateUpdate"}));
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveObjectDisables) {
  Object* hidden = scene.CreateObject("Hidden");
  hidden->SetActive(false);
  Object* o = scene.CreateObject("O");
  AddRecorder(o, "o");
  Take();
  o->transform().SetParent(&hidden->transform());
  EXPECT_EQ(Take(), (Events{"o.OnDisable"}));
  EXPECT_EQ(scene.roots().size(), 1u);
  o->transform().SetParent(nullptr);
  EXPECT_EQ(Take(), (Events{"o.OnEnable"}));
  EXPECT_EQ(scene.roots().size(), 2u);
}

TEST_F(Lifecycle, DestroyTakesChildrenAndToleratesChangesDuringCallbacks) {
  Object* root = scene.CreateObject("Root");
  Object* child = scene.CreateObject("Child", root);
  AddRecorder(root, "root");
  Recorder* c = AddRecorder(child, "child");
  Object* other = scene.CreateObject("Other");
  Recorder* killer = AddRecorder(other, "killer");
  // In one Update: destroy the tree, make a new object, destroy ourselves.
  killer->onUpdate = [&](Recorder& self) {
    stage::Destroy(root);
    AddRecorder(scene.CreateObject("New"), "new");
    stage::Destroy(&self.object());
  };
  // OnDestroy may destroy more; it happens in the same flush.
  Object* extra = scene.CreateObject("Extra");
  AddRecorder(extra, "extra");
  c->onDestroy = [&](Recorder&) { stage::Destroy(extra); };
  engine.Step(0.01f);
  Events e = Take();
  auto pos = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
  EXPECT_LT(pos("root.OnDisable"), pos("root.OnDestroy"));
  EXPECT_LT(pos("child.OnDisable"), pos("child.OnDestroy"));
  EXPECT_LT(pos("root.OnDestroy"), pos("extra.OnDestroy"));
  EXPECT_NE(pos("killer.OnDestroy"), std::ptrdiff_t(e.size()));
  ASSERT_EQ(scene.roots().size(), 1u);
  EXPECT_EQ(scene.roots()[0]->name(), "New");
  EXPECT_EQ(scene.objectCount(), 1u);
  EXPECT_EQ(scene.Find("Root"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyUsesScaledTime) {
  Object* o = scene.CreateObject("O");
  AddRecorder(o, "o");
  stage::Destroy(o, 0.05f);
  EXPECT_FALSE(o->destroyed());
  engine.Step(0.02f);
  engine.Step(0.02f);
  EXPECT_EQ(scene.objectCount(), 1u);
  engine.time().timeScale = 0;
  for (int i = 0; i < 5; ++i) engine.Step(0.02f);
  EXPECT_EQ(scene.objectCount(), 1u) << "a paused game keeps the object";
  engine.time().timeScale = 1;
  engine.Step(0.02f);
  EXPECT_EQ(scene.objectCount(), 0u);
}

// Notes, as its memory goes, how many objects its scene still owns.
class Mortal : public Behaviour {
 public:
  std::vector<std::size_t>* counts = nullptr;
  ~Mortal() override { counts->push_back(object().scene().objectCount()); }
};

// An object's memory goes only once the scene's lists let go of it, whether most of the scene
// goes at once or a few among many: its destructors see the scene as the destroy left it.
TEST_F(Lifecycle, MemoryGoesOnceTheScenesListsLetGo) {
  struct Case {
    int kept, parts;
  };
  for (const Case c : {Case{1, 6}, Case{6, 1}}) {
    SCOPED_TRACE(std::to_string(c.parts) + " parts beside " + std::to_string(c.kept));
    std::vector<Object*> kept;
    kept.reserve(std::size_t(c.kept));
    for (int i = 0; i < c.kept; ++i) kept.push_back(scene.CreateObject("Kept"));
    Object* tree = scene.CreateObject("Tree");
    std::vector<std::size_t> counts;
    for (int i = 0; i < c.parts; ++i)
      scene.CreateObject("Part", tree)->AddBehaviour<Mortal>()->counts = &counts;
    engine.Step(0.01f);
    stage::Destroy(tree);
    engine.Step(0.01f);
    EXPECT_EQ(counts, std::vector<std::size_t>(std::size_t(c.parts), std::size_t(c.kept)));
    EXPECT_EQ(scene.roots(), kept);
    for (Object* o : kept) stage::Destroy(o);
    engine.Step(0.01f);
    EXPECT_EQ(scene.objectCount(), 0u);
  }
}

TEST_F(Lifecycle, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  Recorder* a = AddRecorder(scene.CreateObject("A"), "a");
  AddRecorder(scene.CreateObject("B"), "b");
  a->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  Take();
  engine.Step(0.01f);
  Events e = Take();
  EXPECT_NE(std::find(e.begin(), e.end(), "b.Update"), e.end());
  bool logged = false;
  for (auto& l : engine.log().lines())
    logged |= l.level == stage::Log::Level::Error && l.text.find("boom") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Lifecycle, KeptRootsSurviveClearForLoad) {
  Object* kept = scene.CreateObject("Kept");
  AddRecorder(kept, "kept");
  Object* child = scene.CreateObject("Child");
  child->transform().SetParent(&kept->transform());
  AddRecorder(scene.CreateObject("Gone"), "gone");
  engine.KeepAcrossLoads(kept);
  engine.KeepAcrossLoads(child);  // not a root: refused with a warning
  Take();
  scene.ClearForLoad();
  EXPECT_EQ(Take(), (Events{"gone.OnDisable", "gone.OnDestroy"}));
  EXPECT_EQ(scene.Find("/Kept/Child"), child);
  EXPECT_EQ(scene.objectCount(), 2u);
  EXPECT_TRUE(scene.IsKeptAcrossLoads(kept));
  EXPECT_FALSE(scene.IsKeptAcrossLoads(child));
}

TEST_F(Lifecycle, FindByPathAndTag) {
  Object* canvas = scene.CreateObject("Canvas");
  Object* panel = scene.CreateObject("MainPanel", canvas);
  Object* button = scene.CreateObject("Button", panel);
  button->SetTag("Gate");
  EXPECT_EQ(scene.Find("/Canvas/MainPanel/Button"), button);
  EXPECT_EQ(scene.Find("Canvas/MainPanel"), panel);
  EXPECT_EQ(canvas->Find("MainPanel/Button"), button);
  EXPECT_EQ(scene.Find("/Canvas/Nope"), nullptr);
  EXPECT_EQ(button->path(), "/Canvas/MainPanel/Button");
  EXPECT_EQ(scene.FindWithTag("Gate"), button);
  panel->SetActive(false);
  EXPECT_EQ(scene.FindWithTag("Gate"), nullptr) << "tags find active objects only";
  EXPECT_EQ(scene.Find("/Canvas/MainPanel/Button"), button) << "paths find inactive ones too";
}

// ---- template copies ----

class Linker : public Behaviour {
 public:
  Object* inside = nullptr;   // an object of the same template
  Object* outside = nullptr;  // an object elsewhere
  Linker* peer = nullptr;     // a behaviour of the same template
  std::vector<Object*> list;
  int number = 0;
  bool sawFieldsInAwake = false;
  void Fields(stage::FieldSet& f) override {
    f("inside", inside);
    f("outside", outside);
    f("peer", peer);
    f("list", list);
    f("number", number);
  }
  void Awake() override { sawFieldsInAwake = number == 7 && inside != nullptr; }
};
// Copies a template under its own object as it wakes.
class Spawner : public Behaviour {
 public:
  stage::Template spawn;
  Object* made = nullptr;
  void Fields(stage::FieldSet& f) override { f("spawn", spawn); }
  void Awake() override { made = object().scene().Instantiate(spawn, &object()); }
};
// The test's own types; this file is part of the test program, so its initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  STAGE_REGISTER(Linker);
  STAGE_REGISTER(Spawner);
  return true;
}();

TEST_F(Lifecycle, InstantiateCopiesTheTreeAndRemapsReferencesInsideIt) {
  stage::Scene& protos = engine.content().prototypes();
  Object* outside = scene.CreateObject("Outside");
  Object* root = protos.CreateObject("Gate");
  Object* text = protos.CreateObject("Text", root);
  text->SetTag("Label");
  text->SetActive(false);
  text->transform().SetLocalPosition({1, 2, 3});
  auto* a = root->AddBehaviour<Linker>();
  auto* b = text->AddBehaviour<Linker>();
  b->SetEnabled(false);
  a->inside = text;
  a->outside = outside;
  a->peer = b;
  a->list = {text, outside, root};
  a->number = 7;
  EXPECT_FALSE(a->sawFieldsInAwake) << "prototypes never wake";

  Object* copy = scene.Instantiate(stage::Template(root), {5, 0, 0}, stage::Euler({0, 90, 0}));
  ASSERT_NE(copy, nullptr);
  Object* copyText = copy->Find("Text");
  ASSERT_NE(copyText, nullptr);
  auto* ca = copy->GetBehaviour<Linker>();
  auto* cb = copyText->GetBehaviour<Linker>();
  EXPECT_EQ(ca->inside, copyText);
  EXPECT_EQ(ca->outside, outside);
  EXPECT_EQ(ca->peer, cb);
  EXPECT_EQ(ca->list, (std::vector<Object*>{copyText, outside, copy}));
  EXPECT_TRUE(ca->sawFieldsInAwake) << "fields are copied before Awake";
  EXPECT_FALSE(cb->enabled());
  EXPECT_EQ(copyText->tag(), "Label");
  EXPECT_FALSE(copyText->activeSelf());
  EXPECT_FALSE(cb->sawFieldsInAwake) << "the inactive child has not woken";
  EXPECT_NEAR(glm::distance(copy->transform().position(), stage::Vec3(5, 0, 0)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(copyText->transform().position(), stage::Vec3(8, 2, -1)), 0, 1e-5f);

  // A clone of a live tree remaps the same way.
  Object* clone = scene.Clone(*copy);
  auto* cl = clone->GetBehaviour<Linker>();
  EXPECT_EQ(cl->inside, clone->Find("Text"));
  EXPECT_EQ(cl->outside, outside);
  EXPECT_NE(cl->inside, copyText);
}

// Each copy maps its own tree: one made from the Awake of another, and one that names the
// source of an earlier copy from outside its tree (that reference stays on the source).
TEST_F(Lifecycle, CopiesOneAfterAnotherOrInsideAnotherRemapOnlyTheirOwnTree) {
  stage::Scene& protos = engine.content().prototypes();
  auto linked = [&](const char* name, Object* outside) {
    Object* root = protos.CreateObject(name);
    Object* part = protos.CreateObject("Part", root);
    auto* l = root->AddBehaviour<Linker>();
    l->inside = part;
    l->outside = outside;
    return root;
  };
  Object* inner = linked("Inner", nullptr);
  Object* outer = linked("Outer", inner);
  outer->AddBehaviour<Spawner>()->spawn = stage::Template(inner);

  Object* copy = scene.Instantiate(stage::Template(outer));
  Object* spawned = copy->GetBehaviour<Spawner>()->made;
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->parent(), copy);
  EXPECT_EQ(copy->GetBehaviour<Linker>()->inside, copy->Find("Part"));
  EXPECT_EQ(copy->GetBehaviour<Linker>()->outside, inner);
  EXPECT_EQ(spawned->GetBehaviour<Linker>()->inside, spawned->Find("Part"));

  Object* later = scene.Instantiate(stage::Template(linked("Later", inner)));
  EXPECT_EQ(later->GetBehaviour<Linker>()->inside, later->Find("Part"));
  EXPECT_EQ(later->GetBehaviour<Linker>()->outside, inner) << "not the earlier copy of it";
}

// A template is copied by what it is at the time of the copy: parts added or destroyed since
// the last copy, and names, tags, flags, placements and field values changed since.
// A copy's names are the template's at every length: empty, short ones kept inside the string
// (up to fifteen characters) and longer ones.
TEST_F(Lifecycle, ACopyKeepsEveryNameWhateverItsLength) {
  stage::Scene& protos = engine.content().prototypes();
  const std::vector<std::string> names = {"", "A", "Part", "fifteen chars!!", "sixteen chars!!!",
                                          "a name far longer than any short string can hold"};
  Object* root = protos.CreateObject("Root");
  for (const std::string& n : names) protos.CreateObject(n, root);
  const stage::Template t(root);
  for (int round = 0; round < 2; ++round) {  // the first copy takes the plan, the second uses it
    Object* copy = scene.Instantiate(t);
    ASSERT_EQ(copy->children().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(copy->child(int(i))->name(), names[i]);
  }
}

TEST_F(Lifecycle, ACopyShowsWhatChangedInTheTemplateSinceTheLastCopy) {
  stage::Scene& protos = engine.content().prototypes();
  Object* root = protos.CreateObject("Block");
  Object* first = protos.CreateObject("First", root);
  first->AddBehaviour<stage::BoxVolume>()->size = {1, 2, 3};
  Object* second = protos.CreateObject("Second", root);
  const stage::Template t(root);
  Object* before = scene.Instantiate(t);
  ASSERT_EQ(before->children().size(), 2u);

  // Edits that leave the tree's shape alone.
  first->SetName("Renamed");
  first->transform().SetLocalPosition({4, 5, 6});
  first->GetBehaviour<stage::BoxVolume>()->size = {7, 8, 9};
  auto* link = second->AddBehaviour<Linker>();
  link->inside = first;
  link->number = 7;
  Object* edited = scene.Instantiate(t);
  Object* renamed = edited->Find("Renamed");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->transform().localPosition(), stage::Vec3(4, 5, 6));
  EXPECT_EQ(renamed->GetBehaviour<stage::BoxVolume>()->size, stage::Vec3(7, 8, 9));
  auto* copiedLink = edited->Find("Second")->GetBehaviour<Linker>();
  ASSERT_NE(copiedLink, nullptr);
  EXPECT_EQ(copiedLink->inside, renamed);
  EXPECT_TRUE(copiedLink->sawFieldsInAwake);

  // Edits of the shape: a part goes, another comes, a tag and an active flag change.
  stage::Destroy(first);
  protos.FlushDestroys(0);
  Object* third = protos.CreateObject("Third", second);
  third->SetTag("Deep");
  third->SetActive(false);
  link->inside = third;
  Object* reshaped = scene.Instantiate(t);
  EXPECT_EQ(reshaped->Find("Renamed"), nullptr);
  Object* copiedThird = reshaped->Find("Second/Third");
  ASSERT_NE(copiedThird, nullptr);
  EXPECT_EQ(copiedThird->tag(), "Deep");
  EXPECT_FALSE(copiedThird->activeSelf());
  EXPECT_EQ(reshaped->Find("Second")->GetBehaviour<Linker>()->inside, copiedThird);
  // A tag as long as the default one but another, and one set back to the default.
  second->SetTag("Obstacle");
  third->SetTag("Untagged");
  Object* retagged = scene.Instantiate(t);
  EXPECT_EQ(retagged->Find("Second")->tag(), "Obstacle");
  EXPECT_EQ(retagged->Find("Second/Third")->tag(), "Untagged");
  EXPECT_EQ(before->children().size(), 2u) << "earlier copies keep their own parts";
  EXPECT_EQ(before->child(0)->name(), "First");
}

// A copy's wake: most templates are volumes and behaviours that leave Awake and OnEnable to the
// engine, woken in one pass; the rest are woken the long way, callback by callback. Either way a
// copy must end as the long way leaves it, the same as a copy of the same tree made by Clone.

// Runs nothing of its own as it wakes, but has a Start and an Update of its own.
class Quiet : public Behaviour {
 public:
  std::string id;
  void Fields(stage::FieldSet& f) override { f("id", id); }
  void Start() override { gEvents.push_back(id + ".Start"); }
  void Update() override { gEvents.push_back(id + ".Update"); }
};
// A switch-on of its own: its copies must still hear it, in tree order.
class Loud : public Quiet {
 public:
  void OnEnable() override { gEvents.push_back(id + ".OnEnable"); }
};
[[maybe_unused]] const bool kWakeTypesRegistered = [] {
  STAGE_REGISTER(Quiet);
  STAGE_REGISTER(Loud);
  return true;
}();

struct WakeCase {
  const char* what;
  std::function<Object*(stage::Scene& protos)> build;  // the template's root
};

template <class T>
T* AddNamed(Object* o, const std::string& id) {
  auto* b = o->AddBehaviour<T>();
  b->id = id;
  return b;
}

// The paths of the volumes the world lists, in its order.
std::vector<std::string> Listed(Engine& engine) {
  std::vector<std::string> out;
  for (const stage::Volume* v : engine.physics().volumes())
    if (v) out.push_back(v->object().path());
  return out;
}

// Every object's activity and every behaviour's switch, in tree order.
std::string Shape(const Object& o) {
  std::string out = o.path() + (o.activeInHierarchy() ? "+" : "-");
  for (const auto& b : o.behaviours()) out += b->isActiveAndEnabled() ? "1" : "0";
  for (const Object* c : o.children()) out += " " + Shape(*c);
  return out;
}

// What a copy went through: as it wakes, over two frames, once everything in it is switched on
// and shown, and once it goes.
struct WakeRecord {
  Events woke, firstFrames, shown;
  std::vector<std::string> listedAwake, listedShown, listedGone;
  std::string shape;
};

WakeRecord Wake(const WakeCase& c, bool byClone) {
  Engine engine;
  engine.time().fixedDeltaTime = 100;
  Object* root = c.build(engine.content().prototypes());
  gEvents.clear();
  WakeRecord r;
  Object* copy = byClone ? engine.scene().Clone(*root) : engine.scene().Instantiate(stage::Template(root));
  r.woke = std::exchange(gEvents, {});
  r.listedAwake = Listed(engine);
  r.shape = Shape(*copy);
  engine.Step(1.0f / 60);
  engine.Step(1.0f / 60);
  r.firstFrames = std::exchange(gEvents, {});
  std::vector<Object*> all{copy};
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i]->SetActive(true);
    for (const auto& b : all[i]->behaviours()) b->SetEnabled(true);
    all.insert(all.end(), all[i]->children().begin(), all[i]->children().end());
  }
  engine.Step(1.0f / 60);
  r.shown = std::exchange(gEvents, {});
  r.listedShown = Listed(engine);
  stage::Destroy(copy);
  engine.Step(1.0f / 60);
  r.listedGone = Listed(engine);
  return r;
}

const WakeCase kWakeCases[] = {
    {"plain volumes",
     [](stage::Scene& protos) {
       Object* root = protos.CreateObject("Block");
       root->AddBehaviour<stage::BoxVolume>();
       for (int i = 0; i < 4; ++i) {
         Object* part = protos.CreateObject("P" + std::to_string(i), root);
         part->AddBehaviour<stage::BoxVolume>();
         if (i % 2 == 0) protos.CreateObject("Deep", part)->AddBehaviour<stage::SphereVolume>();
       }
       return root;
     }},
    {"an inactive part with children",
     [](stage::Scene& protos) {
       Object* root = protos.CreateObject("Block");
       AddNamed<Quiet>(root, "root");
       Object* hidden = protos.CreateObject("Hidden", root);
       hidden->SetActive(false);
       hidden->AddBehaviour<stage::BoxVolume>();
       Object* under = protos.CreateObject("Under", hidden);
       under->AddBehaviour<stage::BoxVolume>();
       AddNamed<Quiet>(under, "under");
       protos.CreateObject("Shown", root)->AddBehaviour<stage::BoxVolume>();
       return root;
     }},
    {"a disabled volume and behaviour",
     [](stage::Scene& protos) {
       Object* root = protos.CreateObject("Block");
       protos.CreateObject("On", root)->AddBehaviour<stage::BoxVolume>();
       Object* off = protos.CreateObject("Off", root);
       off->AddBehaviour<stage::BoxVolume>()->SetEnabled(false);
       AddNamed<Quiet>(off, "off")->SetEnabled(false);
       AddNamed<Quiet>(off, "on");
       protos.CreateObject("After", root)->AddBehaviour<stage::SphereVolume>();
       return root;
     }},
    {"a behaviour with a switch-on of its own",
     [](stage::Scene& protos) {
       Object* root = protos.CreateObject("Block");
       root->AddBehaviour<stage::BoxVolume>();
       AddNamed<Loud>(root, "root");
       Object* part = protos.CreateObject("Part", root);
       AddNamed<Quiet>(part, "part");
       AddNamed<Loud>(protos.CreateObject("Leaf", part), "leaf");
       part->AddBehaviour<stage::BoxVolume>();
       AddNamed<Loud>(protos.CreateObject("Off", root), "off")->SetEnabled(false);
       return root;
     }},
};

TEST(CopyWake, ACopyWakesAsACloneOfTheSameTreeDoes) {
  for (const WakeCase& c : kWakeCases) {
    SCOPED_TRACE(c.what);
    const WakeRecord copy = Wake(c, false), clone = Wake(c, true);
    EXPECT_EQ(copy.woke, clone.woke);
    EXPECT_EQ(copy.listedAwake, clone.listedAwake);
    EXPECT_EQ(copy.shape, clone.shape);
    EXPECT_EQ(copy.firstFrames, clone.firstFrames);
    EXPECT_EQ(copy.shown, clone.shown);
    EXPECT_EQ(copy.listedShown, clone.listedShown);
    EXPECT_TRUE(copy.listedGone.empty());
  }
}

// The same, spelled out: the world lists a copy's volumes parents first, in child order, and
// skips the hidden and the switched off until they are shown; Starts run in tree order.
TEST(CopyWake, VolumesAreListedAndStartsRunInTreeOrder) {
  const WakeRecord plain = Wake(kWakeCases[0], false);
  EXPECT_EQ(plain.listedAwake, (std::vector<std::string>{"/Block", "/Block/P0", "/Block/P0/Deep", "/Block/P1",
                                                         "/Block/P2", "/Block/P2/Deep", "/Block/P3"}));
  EXPECT_EQ(plain.shape,
            "/Block+1 /Block/P0+1 /Block/P0/Deep+1 /Block/P1+1 /Block/P2+1 /Block/P2/Deep+1 /Block/P3+1");

  const WakeRecord hidden = Wake(kWakeCases[1], false);
  EXPECT_EQ(hidden.listedAwake, (std::vector<std::string>{"/Block/Shown"}));
  EXPECT_EQ(hidden.firstFrames, (Events{"root.Start", "root.Update", "root.Update"}));
  EXPECT_EQ(hidden.shown, (Events{"under.Start", "root.Update", "under.Update"}));
  EXPECT_EQ(hidden.listedShown,
            (std::vector<std::string>{"/Block/Shown", "/Block/Hidden", "/Block/Hidden/Under"}));

  const WakeRecord disabled = Wake(kWakeCases[2], false);
  EXPECT_EQ(disabled.listedAwake, (std::vector<std::string>{"/Block/On", "/Block/After"}));
  EXPECT_EQ(disabled.shape, "/Block+ /Block/On+1 /Block/Off+001 /Block/After+1");
  EXPECT_EQ(disabled.firstFrames, (Events{"on.Start", "on.Update", "on.Update"}));
  EXPECT_EQ(disabled.listedShown, (std::vector<std::string>{"/Block/On", "/Block/After", "/Block/Off"}));

  const WakeRecord loud = Wake(kWakeCases[3], false);
  EXPECT_EQ(loud.woke, (Events{"root.OnEnable", "leaf.OnEnable"}));
  EXPECT_EQ(loud.listedAwake, (std::vector<std::string>{"/Block", "/Block/Part"}));
  EXPECT_EQ(loud.shown,
            (Events{"off.OnEnable", "off.Start", "root.Update", "part.Update", "leaf.Update", "off.Update"}));
}

}  // namespace

namespace {

// Counts its Updates into a shared log by id; cheap enough for hundreds.
class Ticker : public Behaviour {
 public:
  int id = 0;
  std::vector<int>* log = nullptr;
  void Update() override { log->push_back(id); }
};

// Calls its base's Update after its own work, and counts its calls at each tick.
class CallsBaseUpdate : public Behaviour {
 public:
  int updates = 0, lates = 0, fixeds = 0;
  void Update() override {
    ++updates;
    Behaviour::Update();
  }
  void LateUpdate() override { ++lates; }
  void FixedUpdate() override { ++fixeds; }
};

// A behaviour that lets its base's version of a tick run has said it has nothing to do there:
// it is called that once and never again, while its other ticks go on, and `Ticks` says so. A
// behaviour that overrides nothing leaves all three lists after its first frame.
TEST(Ticking, TheBaseVersionOfATickEndsItForThatBehaviour) {
  Engine engine;
  engine.time().fixedDeltaTime = 1.0f / 60;
  auto* b = engine.scene().CreateObject("Base")->AddBehaviour<CallsBaseUpdate>();
  auto* plain = engine.scene().CreateObject("Plain")->AddBehaviour<Behaviour>();
  using Tick = Behaviour::Tick;
  EXPECT_TRUE(b->Ticks(Tick::Update));
  for (int i = 0; i < 5; ++i) engine.Step(1.0f / 60);
  EXPECT_EQ(b->updates, 1);
  EXPECT_EQ(b->lates, 5);
  EXPECT_GE(b->fixeds, 4);
  EXPECT_FALSE(b->Ticks(Tick::Update));
  EXPECT_TRUE(b->Ticks(Tick::LateUpdate));
  EXPECT_TRUE(b->Ticks(Tick::FixedUpdate));
  for (Tick t : {Tick::Update, Tick::LateUpdate, Tick::FixedUpdate}) EXPECT_FALSE(plain->Ticks(t));
  // Switching off and on again does not bring the tick back.
  b->SetEnabled(false);
  engine.Step(1.0f / 60);
  b->SetEnabled(true);
  engine.Step(1.0f / 60);
  EXPECT_EQ(b->updates, 1);
  EXPECT_EQ(b->lates, 6);
}

// Overrides only OnDestroy, and keeps it private: the engine cannot tell it from its type.
class HiddenOnDestroy : public Behaviour {
 public:
  int* destroyed = nullptr;

 private:
  void OnDestroy() override { ++*destroyed; }
};

class OnlyEnable : public Behaviour {
 public:
  void OnEnable() override {}
};
class BelowOnlyEnable : public OnlyEnable {};

// A volume with a switch-off of its own: destroying it must still call that.
class CountingVolume : public stage::BoxVolume {
 public:
  int* disabled = nullptr;
  void OnDisable() override {
    ++*disabled;
    BoxVolume::OnDisable();
  }
};

// The scene skips the lifecycle callbacks a type leaves to the base; what a type (or a base
// between it and Behaviour) declares, or hides, is always called.
TEST(LifecycleRecord, TheCallbacksATypeLeavesToTheBaseAreKnownFromItsType) {
  using B = Behaviour;
  constexpr unsigned char all =
      B::kBaseAwake | B::kBaseOnEnable | B::kBaseOnDisable | B::kBaseOnDestroy | B::kBaseStart;
  static_assert(B::BaseCallbacksOf<B>() == all);
  static_assert(B::BaseCallbacksOf<BelowOnlyEnable>() == (all & ~B::kBaseOnEnable));
  static_assert(B::BaseCallbacksOf<Recorder>() == 0);
  static_assert(B::BaseCallbacksOf<HiddenOnDestroy>() ==
                (all & ~B::kBaseOnDestroy));  // private: still called
  // A plain volume's switch-off and destroy only take it out of the world, which the destroy
  // has done: a tree of them goes without those calls; a type that adds its own loses that.
  // Its switch-on only lists it there: a copy's wake may list it itself.
  static_assert(B::BaseCallbacksOf<stage::BoxVolume>() ==
                (B::kBaseAwake | B::kBaseStart | B::kQuietWhenDestroyed | B::kVolumeOnEnable));
  static_assert(B::BaseCallbacksOf<CountingVolume>() == (B::kBaseAwake | B::kBaseStart | B::kVolumeOnEnable));
  static_assert((B::BaseCallbacksOf<OnlyEnable>() & B::kVolumeOnEnable) == 0);

  Engine engine;
  int destroyed = 0, disabled = 0;
  Object* o = engine.scene().CreateObject("Hidden");
  o->AddBehaviour<HiddenOnDestroy>()->destroyed = &destroyed;
  o->AddBehaviour<BelowOnlyEnable>();
  stage::Destroy(o);
  engine.Step(1.0f / 60);
  EXPECT_EQ(destroyed, 1);

  // Volumes destroyed with a tree: each leaves the world, and one with its own OnDisable hears it.
  Object* tree = engine.scene().CreateObject("Tree");
  for (int i = 0; i < 3; ++i) engine.scene().CreateObject("Part", tree)->AddBehaviour<stage::BoxVolume>();
  engine.scene().CreateObject("Counted", tree)->AddBehaviour<CountingVolume>()->disabled = &disabled;
  engine.Step(1.0f / 60);
  auto listed = [&] {
    const auto& v = engine.physics().volumes();
    return std::count_if(v.begin(), v.end(), [](const stage::Volume* x) { return x != nullptr; });
  };
  EXPECT_EQ(listed(), 4);
  stage::Destroy(tree);
  engine.Step(1.0f / 60);
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(listed(), 0);
}

// Destroying, hiding and showing many behaviours at once leaves holes in the frame's lists that
// are closed later: every frame must still call each live, enabled behaviour once, in the order
// the behaviours were made.
TEST(TickOrder, SurvivesMassDestroysHidesAndShows) {
  Engine engine;
  std::vector<int> log;
  std::vector<Object*> objects;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < 400; ++i) {
    objects.push_back(engine.scene().CreateObject("T" + std::to_string(i)));
    auto* t = objects.back()->AddBehaviour<Ticker>();
    t->id = i;
    t->log = &log;
    tickers.push_back(t);
  }
  std::vector<bool> live(400, true), shown(400, true);
  auto expect = [&](const char* when) {
    std::vector<int> want;
    for (int i = 0; i < 400; ++i)
      if (live[std::size_t(i)] && shown[std::size_t(i)]) want.push_back(i);
    log.clear();
    engine.Step(1.0f / 60);
    EXPECT_EQ(log, want) << when;
  };
  expect("all of them");
  for (int i = 0; i < 400; i += 3) {
    stage::Destroy(objects[std::size_t(i)]);
    live[std::size_t(i)] = false;
  }
  engine.Step(1.0f / 60);  // the destroys land at the end of this frame
  expect("a third destroyed");
  for (int i = 1; i < 400; i += 2) {
    if (!live[std::size_t(i)]) continue;
    if (i % 4 == 1) {
      objects[std::size_t(i)]->SetActive(false);
    } else {
      tickers[std::size_t(i)]->SetEnabled(false);
    }
    shown[std::size_t(i)] = false;
  }
  expect("half of the rest hidden or switched off");
  for (int i = 1; i < 400; i += 4) {
    if (!live[std::size_t(i)]) continue;
    objects[std::size_t(i)]->SetActive(true);
    shown[std::size_t(i)] = true;
  }
  expect("shown again, in their old places");
  for (int i = 0; i < 400; ++i) {
    if (!live[std::size_t(i)] || i % 5 != 2) continue;
    stage::Destroy(objects[std::size_t(i)]);
    live[std::size_t(i)] = false;
  }
  engine.Step(1.0f / 60);
  expect("more destroyed, enough to close the holes");
}

}  // namespace
