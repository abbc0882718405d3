// Field codecs: strict JSON readers, deferred references and record copies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/registry.h"
#include "stage/scene.h"

namespace {

using nlohmann::json;
using stage::Object;

// Records failures and references; resolves references against a map of paths.
class FakeReader : public stage::ContentReader {
 public:
  // Kept in order of arrival. Tests compare the whole vector, so an extra failure shows up as well
  // as a wrong text.
  std::vector<std::string> failures;
  // Each resolver is parked with its path and runs only when a test calls it. It then writes to
  // the variable that was read, so that variable must still be alive.
  std::vector<std::pair<std::string, std::function<bool(Object*, std::string&)>>> refs;
  void Fail(const std::string& message) override { failures.push_back(message); }
  void DeferReference(const std::string& path, std::function<bool(Object*, std::string&)> resolve) override {
    refs.emplace_back(path, std::move(resolve));
  }
  stage::Template LoadTemplate(const std::string&) override { return {}; }
};

// A fresh reader per call means the result holds this read's failures alone. Deferred references
// die with that reader, so the reference test keeps a FakeReader of its own.
template <class T>
std::vector<std::string> Read(T& v, const json& j) {
  FakeReader r;
  stage::detail::ReadAny(v, j, r);
  return r.failures;
}

// A plain record, not a Behaviour: its Fields is not virtual. It is an aggregate, so {1, 2} sets
// value to 1 and price to 2.
struct Row {
  float value = 0;
  int price = 0;
  void Fields(stage::FieldSet& f) {
    f("value", value);
    f("price", price);
  }
};

TEST(FieldReaders, AcceptTheirJsonTypeOnly) {
  int i = 3;
  EXPECT_TRUE(Read(i, 5).empty());
  EXPECT_EQ(i, 5);
  EXPECT_EQ(Read(i, 2.5), (std::vector<std::string>{"expected an integer"}));
  EXPECT_EQ(Read(i, "5").size(), 1u);
  // This is a proper JSON integer, but it is above the int maximum of 2147483647, so it gets the
  // range message and not the type one.
  EXPECT_EQ(Read(i, 5000000000LL), (std::vector<std::string>{"integer out of range"}));
  EXPECT_EQ(i, 5) << "a failed read leaves the value";

  float f = 0;
  EXPECT_TRUE(Read(f, 2).empty()) << "an integer is a fine float";
  EXPECT_EQ(Read(f, true).size(), 1u);
  // A double a float cannot hold would convert to nothing defined; it is refused instead.
  f = 1;
  EXPECT_EQ(Read(f, 1e300), (std::vector<std::string>{"number out of range"}));
  // The largest float is about 3.4028e38, so this value is just past the negative end, while
  // 3.4e38 below still fits.
  EXPECT_EQ(Read(f, -3.5e38), (std::vector<std::string>{"number out of range"}));
  EXPECT_EQ(f, 1);
  EXPECT_TRUE(Read(f, 3.4e38).empty());
  double d = 0;
  EXPECT_TRUE(Read(d, 1e300).empty());
  EXPECT_EQ(d, 1e300);
  std::int64_t big = 0;
  // 1e12 is a whole number, yet the JSON value holds a double. The reader goes by the stored type,
  // not by whether the value happens to be whole.
  EXPECT_EQ(Read(big, 1e12), (std::vector<std::string>{"expected an integer"}));
  // 2^63 is one more than the largest int64 and is held as an unsigned JSON number; a bare cast
  // would turn it negative.
  EXPECT_EQ(Read(big, std::uint64_t(1) << 63), (std::vector<std::string>{"integer out of range"}));
  bool b = false;
  EXPECT_EQ(Read(b, 1).size(), 1u);
  std::string s;
  EXPECT_EQ(Read(s, 1).size(), 1u);

  stage::Vec3 v;
  EXPECT_TRUE(Read(v, json::array({1, 2, 3})).empty());
  EXPECT_EQ(v, stage::Vec3(1, 2, 3));
  EXPECT_EQ(Read(v, json::array({1, 2})).size(), 1u);
  EXPECT_EQ(Read(v, json::array({1, "2", 3})).size(), 1u);
  // The 4 and 5 are readable and the failure comes last, so writing components as they are read
  // would leave (4, 5, 3) behind.
  EXPECT_EQ(Read(v, json::array({4, 5, 1e39})), (std::vector<std::string>{"number out of range"}));
  EXPECT_EQ(v, stage::Vec3(1, 2, 3)) << "a vector is read whole or not at all";

  stage::Color c;
  // Three numbers are enough for a colour; alpha then comes out as 1.
  EXPECT_TRUE(Read(c, json::array({1, 0, 0.5})).empty());
  EXPECT_EQ(c, stage::Color(1, 0, 0.5f, 1));
  EXPECT_TRUE(Read(c, "#FF000080").empty());
  // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(Read(c, "#GG0000").size(), 1u);

  enum class Mode { A, B, C };
  Mode m = Mode::A;
  // An enum is read from its underlying number, so 2 gives the third enumerator.
  EXPECT_TRUE(Read(m, 2).empty());
  EXPECT_EQ(m, Mode::C);

  std::vector<int> list;
  EXPECT_TRUE(Read(list, json::array({1, 2, 3})).empty());
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Read(list, 1), (std::vector<std::string>{"expected an array"}));
}

TEST(FieldReaders, RecordsRefuseUnknownKeysAndNameTheKeyOfAnError) {
  std::vector<Row> rows;
  EXPECT_TRUE(Read(rows, json::parse(R"([{"value": 1.5, "price": 10}, {"price": 20}])")).empty());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[0].value, 1.5f);
  EXPECT_EQ(rows[1].price, 20);
  EXPECT_FLOAT_EQ(rows[1].value, 0) << "missing keys keep their defaults";

  Row row;
  // A misspelt key is reported and not skipped, so a typing error in content cannot pass as a
  // default value.
  EXPECT_EQ(Read(row, json::parse(R"({"valeu": 1})")), (std::vector<std::string>{"unknown field 'valeu'"}));
  // The record puts the key and a colon before the message of the inner reader, which itself knows
  // nothing of the key.
  EXPECT_EQ(Read(row, json::parse(R"({"price": "ten"})")),
            (std::vector<std::string>{"price: expected an integer"}));
  // Even an empty array is refused; it does not count as a record with no keys.
  EXPECT_EQ(Read(row, json::array()), (std::vector<std::string>{"expected an object"}));
}

TEST(FieldReaders, ReferencesAreDeferredAndCheckedForType) {
  stage::Engine engine;
  Object* target = engine.scene().CreateObject("Target");
  struct Marker : stage::Behaviour {};
  struct Other : stage::Behaviour {};
  target->AddBehaviour<Marker>();

  FakeReader r;
  // Starting from a non-null value lets the next read prove that JSON null clears the pointer at
  // once, without queueing a reference.
  Object* ref = target;
  stage::detail::ReadAny(ref, json(nullptr), r);
  EXPECT_EQ(ref, nullptr);
  stage::detail::ReadAny(ref, "@A/Target", r);
  Marker* marker = nullptr;
  stage::detail::ReadAny(marker, "@/Target", r);
  Other* other = nullptr;
  stage::detail::ReadAny(other, "@/Target", r);
  // A string without the '@' fails during the read and is not queued, which is why there are three
  // references and one failure from five reads.
  stage::detail::ReadAny(ref, "Target", r);  // no '@'
  ASSERT_EQ(r.refs.size(), 3u);
  EXPECT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.refs[0].first, "@A/Target");

  std::string why;
  EXPECT_TRUE(r.refs[0].second(target, why));
  EXPECT_EQ(ref, target);
  // The resolver is handed an Object although the variable is a Marker pointer; it has to look up
  // the behaviour on that object.
  EXPECT_TRUE(r.refs[1].second(target, why));
  EXPECT_EQ(marker, target->GetBehaviour<Marker>());
  // The object exists but carries no Other, so resolving returns false and the reason names the
  // type that was wanted.
  EXPECT_FALSE(r.refs[2].second(target, why));
  EXPECT_NE(why.find("Other"), std::string::npos) << why;
}

TEST(FieldCopies, RecordsAndVectorsCopyDeeply) {
  struct Holder : stage::Behaviour {
    std::vector<Row> rows;
    Row single;
    std::string label;
    void Fields(stage::FieldSet& f) override {
      f("rows", rows);
      f("single", single);
      f("label", label);
    }
  };
  stage::Engine engine;
  Object* o = engine.scene().CreateObject("O");
  auto* a = o->AddBehaviour<Holder>();
  auto* b = o->AddBehaviour<Holder>();
  a->rows = {{1, 2}, {3, 4}};
  a->single = {5, 6};
  a->label = "x";
  stage::CopyFields(*b, *a, stage::CloneMap{});
  ASSERT_EQ(b->rows.size(), 2u);
  EXPECT_EQ(b->rows[1].price, 4);
  EXPECT_EQ(b->single.price, 6);
  EXPECT_EQ(b->label, "x");
  // Changing the source after the copy shows that the two vectors do not share storage: b still
  // has the 2 it received.
  a->rows[0].price = 99;
  EXPECT_EQ(b->rows[0].price, 2);
}

// Copies of registered types go down a list of field offsets taken once per type; a type that
// lists a field living outside the object (here behind a pointer) is copied by visiting.
struct Inner {
  int depth = 0;
};
// Mixes a plain int with members that own memory and a reference, so copying raw bytes would not
// do for the whole object.
class Laid : public stage::Behaviour {
 public:
  int count = 0;
  std::string label;
  std::vector<int> steps;
  Object* target = nullptr;
  void Fields(stage::FieldSet& f) override {
    f("count", count);
    f("label", label);
    f("steps", steps);
    f("target", target);
  }
};
// Each instance allocates its own Inner, so the distance from the object to depth differs between
// instances and an offset taken from one would be wrong for another. The pointer itself is not
// listed, only the int behind it.
class Spread : public stage::Behaviour {
 public:
  int count = 0;
  std::unique_ptr<Inner> inner = std::make_unique<Inner>();
  void Fields(stage::FieldSet& f) override {
    f("count", count);
    f("depth", inner->depth);
  }
};
// Breaks the promise copies by offset rest on: its list depends on a value.
class Fickle : public stage::Behaviour {
 public:
  // Read by Fields but not listed there, so it is not itself a field. While it is false the list
  // is just a.
  bool more = false;
  int a = 0, b = 0;
  void Fields(stage::FieldSet& f) override {
    f("a", a);
    if (more) f("b", b);
  }
};
// The lambda runs when this variable is initialised, which gets the types registered ahead of the
// tests; the bool merely gives it something to initialise.
[[maybe_unused]] const bool kRegistered = [] {
  STAGE_REGISTER(Laid);
  STAGE_REGISTER(Spread);
  STAGE_REGISTER(Fickle);
  return true;
}();

TEST(CopyFields, ByOffsetsAndByVisitingAlike) {
  stage::Engine engine;
  Object* from = engine.scene().CreateObject("From");
  Object* to = engine.scene().CreateObject("To");
  Object* inside = engine.scene().CreateObject("Inside", from);
  Object* copyOfInside = engine.scene().CreateObject("CopyOfInside", to);
  stage::CloneMap map;
  map.Add(from, to);
  map.Add(inside, copyOfInside);
  // Values shift with the round, 7 then 8 for count, so a second copy that repeated the first
  // one's data would fail.
  for (int round = 0; round < 2; ++round) {  // the first copy takes the list, the second uses it
    auto* a = from->AddBehaviour<Laid>();
    auto* b = to->AddBehaviour<Laid>();
    a->count = 7 + round;
    a->label = "a label longer than the short-string buffer";
    a->steps = {1, 2, 3};
    a->target = inside;
    stage::CopyFields(*b, *a, map);
    EXPECT_EQ(b->count, 7 + round);
    EXPECT_EQ(b->label, a->label);
    EXPECT_EQ(b->steps, a->steps);
    EXPECT_EQ(b->target, copyOfInside);  // references inside the copied tree are remapped

    auto* c = from->AddBehaviour<Spread>();
    auto* d = to->AddBehaviour<Spread>();
    c->count = 3 + round;
    c->inner->depth = 11 + round;
    stage::CopyFields(*d, *c, map);
    EXPECT_EQ(d->count, 3 + round);
    EXPECT_EQ(d->inner->depth, 11 + round);
    // The depth has to travel without the pointer: two unique_ptrs holding one Inner would delete
    // it twice.
    EXPECT_NE(d->inner.get(), c->inner.get());
  }
}

// Neighbouring plain fields are copied together; a member between them that is no field keeps
// its value, and the fields that name something are still remapped.
class Packed : public stage::Behaviour {
 public:
  float speed = 0;
  bool loop = false, shown = false;
  // Sits between shown and offset in memory, so a block copy must stop before it and start again
  // after it.
  int notAField = 0;
  stage::Vec3 offset{0};
  Row row;
  Laid* peer = nullptr;
  void Fields(stage::FieldSet& f) override {
    f("speed", speed);
    f("loop", loop);
    f("shown", shown);
    f("offset", offset);
    f("row", row);
    f("peer", peer);
  }
};
[[maybe_unused]] const bool kPackedRegistered = [] {
  STAGE_REGISTER(Packed);
  return true;
}();

TEST(CopyFields, PlainNeighboursTogetherAndNothingBetweenThem) {
  stage::Engine engine;
  Object* from = engine.scene().CreateObject("From");
  Object* to = engine.scene().CreateObject("To");
  stage::CloneMap map;
  // Only the objects are paired, not their Laid behaviours. For peer to become toLaid, the copy
  // must go from the mapped object to its behaviour of that type.
  map.Add(from, to);
  auto* fromLaid = from->AddBehaviour<Laid>();
  auto* toLaid = to->AddBehaviour<Laid>();
  for (int round = 0; round < 2; ++round) {
    auto* a = from->AddBehaviour<Packed>();
    auto* b = to->AddBehaviour<Packed>();
    a->speed = 2.5f;
    a->loop = true;
    a->shown = true;
    a->notAField = 9;
    // Differs from the source's 9, so a copy that ran over the gap would be seen.
    b->notAField = 5;
    a->offset = {1, 2, 3};
    a->row = {4, 5};
    a->peer = fromLaid;
    stage::CopyFields(*b, *a, map);
    EXPECT_EQ(b->speed, 2.5f);
    EXPECT_TRUE(b->loop && b->shown);
    EXPECT_EQ(b->notAField, 5);
    EXPECT_EQ(b->offset, stage::Vec3(1, 2, 3));
    EXPECT_EQ(b->row.price, 5);
    EXPECT_EQ(b->peer, toLaid);
  }
}

// Runs of plain fields of every length a copy meets (one to three bytes, four to seven, eight
// to sixteen, longer), each between members that are no fields: every run arrives whole and
// nothing beside it is written.
class Runs : public stage::Behaviour {
 public:
  // With a four-byte float and a twelve-byte Vec3, the runs are one (1 byte), two to four (3),
  // five to seven (6), eight (12), nine and ten (16), eleven and twelve (24). Moving a member or a
  // gap changes these lengths and what the test covers.
  bool one = false;
  bool gap1 = false;
  bool two = false, three = false, four = false;
  bool gap2 = false;
  float five = 0;
  bool six = false, seven = false;
  int gap3 = 0;
  stage::Vec3 eight{0};
  int gap4 = 0;
  stage::Vec3 nine{0};
  float ten = 0;
  int gap5 = 0;
  stage::Vec3 eleven{0}, twelve{0};
  int gap6 = 0;
  void Fields(stage::FieldSet& f) override {
    f("one", one);
    f("two", two);
    f("three", three);
    f("four", four);
    f("five", five);
    f("six", six);
    f("seven", seven);
    f("eight", eight);
    f("nine", nine);
    f("ten", ten);
    f("eleven", eleven);
    f("twelve", twelve);
  }
};
[[maybe_unused]] const bool kRunsRegistered = [] {
  STAGE_REGISTER(Runs);
  return true;
}();

TEST(CopyFields, RunsOfEveryLengthArriveWholeAndAlone) {
  stage::Engine engine;
  Object* from = engine.scene().CreateObject("From");
  Object* to = engine.scene().CreateObject("To");
  stage::CloneMap map;
  for (int round = 0; round < 2; ++round) {
    auto* a = from->AddBehaviour<Runs>();
    auto* b = to->AddBehaviour<Runs>();
    a->one = a->two = a->three = a->four = a->six = a->seven = true;
    a->five = 5.5f;
    a->eight = {8, 8.5f, 9};
    a->nine = {9, 9.5f, 10};
    a->ten = 10.5f;
    a->eleven = {11, 11.5f, 12};
    a->twelve = {12, 12.5f, 13};
    // Every gap in the source gets a value that the destination's gap does not have, so a write
    // past either end of a run changes something checked below.
    a->gap1 = a->gap2 = true;
    a->gap3 = a->gap4 = a->gap5 = a->gap6 = 1;
    b->gap3 = 3;
    b->gap4 = 4;
    b->gap5 = 5;
    b->gap6 = 6;
    stage::CopyFields(*b, *a, map);
    EXPECT_TRUE(b->one && b->two && b->three && b->four && b->six && b->seven);
    EXPECT_EQ(b->five, 5.5f);
    EXPECT_EQ(b->eight, stage::Vec3(8, 8.5f, 9));
    EXPECT_EQ(b->nine, stage::Vec3(9, 9.5f, 10));
    EXPECT_EQ(b->ten, 10.5f);
    EXPECT_EQ(b->eleven, stage::Vec3(11, 11.5f, 12));
    EXPECT_EQ(b->twelve, stage::Vec3(12, 12.5f, 13));
    EXPECT_FALSE(b->gap1 || b->gap2);
    EXPECT_EQ(b->gap3, 3);
    EXPECT_EQ(b->gap4, 4);
    EXPECT_EQ(b->gap5, 5);
    EXPECT_EQ(b->gap6, 6);
  }
}

TEST(CloneMap, ClearForgetsEveryPairAndTheRoomServesTheNextCopy) {
  stage::Engine engine;
  std::vector<Object*> objects(300);
  for (Object*& o : objects) o = engine.scene().CreateObject("O");
  stage::CloneMap map;
  // The first half are keys and the second half their copies: object 3 maps to 153.
  for (std::size_t i = 0; i < 150; ++i) map.Add(objects[i], objects[i + 150]);
  EXPECT_EQ(map.Map(objects[3]), objects[153]);
  map.Clear();
  // An object with no pair maps to itself, which is how references out of a copied tree stay as
  // they are.
  EXPECT_EQ(map.Map(objects[3]), objects[3]);
  // The pairs are now reversed, so object 3 is a copy and no longer a key. A leftover from the
  // first filling would still send it to 153, while 160 must now give 10.
  for (std::size_t i = 0; i < 150; ++i) map.Add(objects[i + 150], objects[i]);
  EXPECT_EQ(map.Map(objects[3]), objects[3]);
  EXPECT_EQ(map.Map(objects[160]), objects[10]);
  EXPECT_EQ(map.Map(nullptr), nullptr);
}

#if !defined(NDEBUG)
// A debug build stops at the first copy of an instance whose list differs from its type's.
TEST(CopyFieldsDeathTest, ADebugBuildStopsWhereAnInstanceListsOtherFields) {
  // In this style the child process runs the test binary afresh up to the death statement, so it
  // also makes the first copy below itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  stage::Engine engine;
  Object* from = engine.scene().CreateObject("From");
  Object* to = engine.scene().CreateObject("To");
  stage::CloneMap map;
  // This must come first: with more still false, it fixes the list for the type as a alone.
  stage::CopyFields(*to->AddBehaviour<Fickle>(), *from->AddBehaviour<Fickle>(), map);
  auto* odd = from->AddBehaviour<Fickle>();
  odd->more = true;
  // The statement runs in the child process, and the text is matched against what the child writes
  // to stderr.
  EXPECT_DEATH(stage::CopyFields(*to->AddBehaviour<Fickle>(), *odd, map), "differ between instances");
}
#endif

}  // namespace
