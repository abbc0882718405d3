// Field codecs: strict readers of designer values from JSON (a value of the wrong JSON type is
// a content error, never a silent default) and the copy of fields between behaviours of the
// same type, which is how a template becomes a live object tree.
#include "stage/fields.h"

#include <cxxabi.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "stage/behaviour.h"
#include "stage/registry.h"

namespace stage {

using nlohmann::json;

namespace {

struct Field {
  const char* name;
  void* ptr;
  const FieldOps* ops;
};

// Lists the fields a Fields() function visits, in order.
class Collect : public FieldSet {
 public:
  std::vector<Field> fields;
  void Visit(const char* name, void* field, const FieldOps& ops) override {
    fields.push_back({name, field, &ops});
  }
};

// Prefixes errors with the record key being read, so "expected a number" says where.
class KeyedReader : public ContentReader {
 public:
  KeyedReader(ContentReader& inner, std::string key) : inner_(inner), key_(std::move(key)) {}
  void Fail(const std::string& message) override { inner_.Fail(key_ + ": " + message); }
  void DeferReference(const std::string& path, std::function<bool(Object*, std::string&)> resolve) override {
    inner_.DeferReference(path, std::move(resolve));
  }
  Template LoadTemplate(const std::string& name) override { return inner_.LoadTemplate(name); }

 private:
  ContentReader& inner_;
  std::string key_;
};

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  std::string s = status == 0 && out ? out.get() : name;
  if (s.rfind("stage::", 0) == 0) s.erase(0, 7);
  if (s.rfind("kicks::", 0) == 0) s.erase(0, 7);
  return s;
}

// A float field takes any JSON number a float can hold: a double beyond the float range would
// not convert (it is undefined, and in practice an infinity).
bool ToFloat(const json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!(std::fabs(d) <= double(FLT_MAX))) return false;
  out = float(d);
  return true;
}

template <int N>
void ReadFloats(float* out, const json& j, ContentReader& r, const char* what) {
  if (!j.is_array() || j.size() != std::size_t(N)) {
    r.Fail(std::string("expected ") + what);
    return;
  }
  float read[N];
  for (int i = 0; i < N; ++i)
    if (!ToFloat(j[std::size_t(i)], read[i])) {
      r.Fail(j[std::size_t(i)].is_number() ? std::string("number out of range")
                                           : std::string("expected ") + what);
      return;
    }
  std::copy(read, read + N, out);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "@path" -> "path"; false when `j` is not a reference.
bool ReferencePath(const json& j, std::string& path) {
  if (!j.is_string()) return false;
  const std::string& s = j.get_ref<const std::string&>();
  if (s.empty() || s.front() != '@') return false;
  path = s.substr(1);
  return true;
}

}  // namespace

// ---- references inside a copied tree ----

std::size_t CloneMap::Home(const Object* o) const {
  const std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(o)) * 0x9E3779B97F4A7C15ull;
  return std::size_t(h >> 32) & (slots_.size() - 1);
}

void CloneMap::Grow(std::size_t slots) {
  std::vector<Slot> old;
  old.swap(slots_);
  const std::uint32_t oldRound = round_;
  slots_.assign(slots, Slot{});
  round_ = 1;
  count_ = 0;
  for (const Slot& s : old)
    if (s.round == oldRound) Add(s.from, s.to);
}

void CloneMap::Reserve(std::size_t objects) {
  std::size_t slots = 16;
  while (slots < objects * 2) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

void CloneMap::Clear() {
  count_ = 0;
  if (++round_ != 0) return;
  // The round counter wrapped: every slot is emptied once.
  slots_.assign(slots_.size(), Slot{});
  round_ = 1;
}

void CloneMap::Add(const Object* from, Object* to) {
  if (!from) return;
  if ((count_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 64 : slots_.size() * 2);
  for (std::size_t i = Home(from);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (s.round != round_) {
      s = {from, to, round_};
      ++count_;
      return;
    }
    if (s.from == from) {
      s.to = to;
      return;
    }
  }
}

Object* CloneMap::Map(Object* o) const {
  if (!o || count_ == 0) return o;
  for (std::size_t i = Home(o);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[i];
    if (s.round != round_) return o;
    if (s.from == o) return s.to;
  }
}

Behaviour* CloneMap::MapBehaviour(Behaviour* b) const {
  if (!b) return nullptr;
  Object* from = &b->object();
  Object* to = Map(from);
  if (to == from) return b;  // outside the copied tree: keeps pointing at the original
  // The copy has the same behaviours in the same order; count among those of b's exact type.
  const std::type_info& type = typeid(*b);
  int index = 0;
  for (const auto& other : from->behaviours()) {
    if (other.get() == b) break;
    const Behaviour& candidate = *other;
    if (typeid(candidate) == type) ++index;
  }
  for (const auto& other : to->behaviours()) {
    const Behaviour& candidate = *other;
    if (typeid(candidate) == type && index-- == 0) return other.get();
  }
  return nullptr;
}

// Where a behaviour type keeps its fields: each as its offset in the object and its codec. A
// type's Fields() lists the same members in the same order for every instance (the promise
// written at Behaviour::Fields), so the list is taken once per type and thread, in `layouts`
// below (one of the engine's per-thread caches the README lists), and a copy then goes straight
// down it. A type whose Fields() names anything outside the object itself keeps the visiting
// copy.
struct FieldLayout {
  std::vector<std::pair<std::size_t, const FieldOps*>> fields;
  bool usable = false;
  // The copy itself: neighbouring fields of plain bytes as one span each, then the fields
  // whose copy does more (strings, lists, references).
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset, bytes
  std::vector<std::pair<std::size_t, const FieldOps*>> others;
  void Plan() {
    for (const auto& [offset, ops] : fields) {
      if (!ops->bytes)
        others.emplace_back(offset, ops);
      else if (!spans.empty() && spans.back().first + spans.back().second == offset)
        spans.back().second += ops->size;
      else
        spans.emplace_back(offset, ops->size);
    }
  }
};

namespace {

class Offsets : public FieldSet {
 public:
  Offsets(const Behaviour& b, std::size_t size, FieldLayout& out)
      : base_(reinterpret_cast<std::uintptr_t>(&b)), size_(size), out_(out) {}
  void Visit(const char*, void* field, const FieldOps& ops) override {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(field);
    if (at < base_ || at - base_ >= size_) {
      out_.usable = false;
      return;
    }
    out_.fields.push_back({std::size_t(at - base_), &ops});
  }

 private:
  std::uintptr_t base_;
  std::size_t size_;
  FieldLayout& out_;
};

}  // namespace

const FieldLayout& FieldLayoutOf(Behaviour& b) {
  thread_local std::unordered_map<const std::type_info*, FieldLayout> layouts;
  auto [it, fresh] = layouts.try_emplace(&typeid(b));
  if (fresh) {
    const std::size_t size = BehaviourRegistry::Get().SizeOf(b);
    it->second.usable = size > 0;
    Offsets offsets(b, size, it->second);
    if (size > 0) b.Fields(offsets);
    if (it->second.usable) it->second.Plan();
  }
  return it->second;
}

bool CopyReadsMap(const FieldLayout& layout) { return !layout.usable || !layout.others.empty(); }

void CopyFields(Behaviour& dst, Behaviour& src, const CloneMap& map) {
  const FieldLayout& layout = FieldLayoutOf(src);
  if (typeid(dst) != typeid(src)) {
    detail::CopyRecord(
        map, [&dst](FieldSet& f) { dst.Fields(f); }, [&src](FieldSet& f) { src.Fields(f); });
    return;
  }
  CopyFields(dst, src, layout, map);
}

namespace {

// Most runs of plain fields are a few bytes (a flag, a vector, a colour): copied here with two
// overlapping fixed-size moves instead of a call into the C library, whose start costs more than
// the copy (BM_InstantiateDestroy500 keeps this: hundreds of behaviours copy with one template).
// `bytes` between sizeof(Word) and twice that: its first and its last Word, both read first.
template <class Word>
inline void CopyEnds(char* to, const char* from, std::size_t bytes) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + bytes - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + bytes - sizeof(Word), &tail, sizeof(Word));
}

inline void CopySpan(char* to, const char* from, std::size_t bytes) {
  if (bytes > 16) {
    std::memcpy(to, from, bytes);
  } else if (bytes >= 8) {
    CopyEnds<std::uint64_t>(to, from, bytes);
  } else if (bytes >= 4) {
    CopyEnds<std::uint32_t>(to, from, bytes);
  } else {
    for (std::size_t i = 0; i < bytes; ++i) to[i] = from[i];
  }
}

}  // namespace

void CopyFields(Behaviour& dst, Behaviour& src, const FieldLayout& layout, const CloneMap& map) {
  if (!layout.usable) {
    detail::CopyRecord(
        map, [&dst](FieldSet& f) { dst.Fields(f); }, [&src](FieldSet& f) { src.Fields(f); });
    return;
  }
#if !defined(NDEBUG)
  // Every debug build (the sanitized one among them) checks the promise the list rests on: this
  // instance lists the same fields at the same places.
  FieldLayout now;
  now.usable = true;
  Offsets again(src, BehaviourRegistry::Get().SizeOf(src), now);
  src.Fields(again);
  if (!now.usable || now.fields != layout.fields) {
    std::fprintf(stderr, "CopyFields: the fields of a %s differ between instances\n", typeid(src).name());
    std::abort();
  }
#endif
  char* to = reinterpret_cast<char*>(&dst);
  const char* from = reinterpret_cast<const char*>(&src);
  for (const auto& [offset, bytes] : layout.spans) CopySpan(to + offset, from + offset, bytes);
  for (const auto& [offset, ops] : layout.others) ops->copy(to + offset, from + offset, map);
}

namespace detail {

void ReadBool(bool& v, const json& j, ContentReader& r) {
  if (!j.is_boolean()) return r.Fail("expected true or false");
  v = j.get<bool>();
}

void ReadInt(int& v, const json& j, ContentReader& r) {
  if (!j.is_number_integer()) return r.Fail("expected an integer");
  if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t(INT_MAX)
                             : (j.get<std::int64_t>() < INT_MIN || j.get<std::int64_t>() > INT_MAX))
    return r.Fail("integer out of range");
  v = j.get<int>();
}

void ReadInt64(std::int64_t& v, const json& j, ContentReader& r) {
  if (!j.is_number_integer()) return r.Fail("expected an integer");
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    return r.Fail("integer out of range");
  v = j.get<std::int64_t>();
}

void ReadFloat(float& v, const json& j, ContentReader& r) {
  float f = 0;
  if (!ToFloat(j, f)) return r.Fail(j.is_number() ? "number out of range" : "expected a number");
  v = f;
}

void ReadDouble(double& v, const json& j, ContentReader& r) {
  if (!j.is_number()) return r.Fail("expected a number");
  v = j.get<double>();
}

void ReadString(std::string& v, const json& j, ContentReader& r) {
  if (!j.is_string()) return r.Fail("expected a string");
  v = j.get<std::string>();
}

void ReadVec2(Vec2& v, const json& j, ContentReader& r) {
  float f[2] = {v.x, v.y};
  ReadFloats<2>(f, j, r, "an array of 2 numbers");
  v = {f[0], f[1]};
}

void ReadVec3(Vec3& v, const json& j, ContentReader& r) {
  float f[3] = {v.x, v.y, v.z};
  ReadFloats<3>(f, j, r, "an array of 3 numbers");
  v = {f[0], f[1], f[2]};
}

void ReadVec4(Vec4& v, const json& j, ContentReader& r) {
  float f[4] = {v.x, v.y, v.z, v.w};
  ReadFloats<4>(f, j, r, "an array of 4 numbers");
  v = {f[0], f[1], f[2], f[3]};
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
void ReadColor(Color& v, const json& j, ContentReader& r) {
  static const char* kExpected = "expected a colour: [r, g, b], [r, g, b, a] (0..1) or \"#RRGGBB[AA]\"";
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return r.Fail(kExpected);
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) return r.Fail(kExpected);
      c[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    v = {c[0], c[1], c[2], c[3]};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return r.Fail(kExpected);
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!ToFloat(j[i], c[i])) return r.Fail(j[i].is_number() ? "number out of range" : kExpected);
  v = {c[0], c[1], c[2], c[3]};
}

void ReadTemplate(Template& v, const json& j, ContentReader& r) {
  if (j.is_null()) {
    v = Template();
    return;
  }
  if (!j.is_string() || j.get_ref<const std::string&>().empty())
    return r.Fail("expected a template name such as \"templates/gate_plus\", or null");
  v = r.LoadTemplate(j.get<std::string>());
}

void ReadObjectRef(Object*& v, const json& j, ContentReader& r) {
  v = nullptr;
  if (j.is_null()) return;
  std::string path;
  if (!ReferencePath(j, path)) return r.Fail("expected an object reference \"@path\" or null");
  Object** field = &v;
  r.DeferReference("@" + path, [field](Object* target, std::string& why) {
    if (!target) {
      why = "names no object";
      return false;
    }
    *field = target;
    return true;
  });
}

void ReadBehaviourRef(void* field, const json& j, ContentReader& r,
                      bool (*assign)(void* field, Object* target), const char* typeName) {
  assign(field, nullptr);
  if (j.is_null()) return;
  std::string path;
  if (!ReferencePath(j, path))
    return r.Fail("expected a reference \"@path\" to a " + Demangle(typeName) + " or null");
  r.DeferReference("@" + path, [field, assign, typeName](Object* target, std::string& why) {
    if (!target) {
      why = "names no object";
      return false;
    }
    if (!assign(field, target)) {
      why = "the object '" + target->name() + "' has no " + Demangle(typeName);
      return false;
    }
    return true;
  });
}

std::size_t ArraySize(const json& j, ContentReader& r) {
  if (!j.is_array()) {
    r.Fail("expected an array");
    return 0;
  }
  return j.size();
}

const json& ArrayAt(const json& j, std::size_t i) { return j[i]; }

void ReadRecord(const json& j, ContentReader& r, const std::function<void(FieldSet&)>& fields) {
  if (!j.is_object()) return r.Fail("expected an object");
  Collect c;
  fields(c);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Field* match = nullptr;
    for (const Field& f : c.fields)
      if (it.key() == f.name) {
        match = &f;
        break;
      }
    if (!match) return r.Fail("unknown field '" + it.key() + "'");
    KeyedReader keyed(r, it.key());
    match->ops->read(match->ptr, it.value(), keyed);
  }
}

namespace {

// The source fields of every copy on the stack, one after another: a nested record's copy lists
// its own after its parent's and gives the room back, so a steady stream of copies (a shoe, a
// flake) allocates nothing here.
thread_local std::vector<Field> copyStack;

class CollectOnStack : public FieldSet {
 public:
  void Visit(const char* name, void* field, const FieldOps& ops) override {
    copyStack.push_back({name, field, &ops});
  }
};

// Copies into each destination field, as it is visited, the source field of the same rank.
class CopyInto : public FieldSet {
 public:
  CopyInto(std::size_t from, std::size_t to, const CloneMap& map) : next_(from), end_(to), map_(map) {}
  void Visit(const char*, void* field, const FieldOps& ops) override {
    if (next_ >= end_) return;
    const Field src = copyStack[next_++];  // by value: a nested copy may grow the stack
    if (src.ops == &ops) ops.copy(field, src.ptr, map_);
  }

 private:
  std::size_t next_, end_;
  const CloneMap& map_;
};

}  // namespace

void CopyRecord(const CloneMap& map, const std::function<void(FieldSet&)>& dstFields,
                const std::function<void(FieldSet&)>& srcFields) {
  // Same type on both sides, so the lists pair up one to one.
  const std::size_t from = copyStack.size();
  CollectOnStack src;
  srcFields(src);
  CopyInto dst(from, copyStack.size(), map);
  dstFields(dst);
  copyStack.resize(from);
}

}  // namespace detail
}  // namespace stage
