// Designer fields. Every behaviour lists its designer fields once in Fields(FieldSet&):
//   void Fields(stage::FieldSet& f) override { f("isAdderGate", isAdderGate); f("textMPro", textMPro); }
// The same list drives content loading (JSON), validation and copying an object tree when a
// template is instantiated (references inside the copied tree are remapped to the copy). It
// lists the same members in the same order for every instance of a type, whatever their values
// (copies go by the byte offsets taken from the first instance; debug builds check each copy).
//
// Field types: bool, int, int64_t, float, double, std::string, Vec2, Vec3, Vec4, Color,
// enums (as integers), Object*, pointers to behaviours (T*), Template, plain records with a
// Fields(FieldSet&) member, types with a static ReadField codec, and std::vector of any of these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stage/math.h"
#include "stage/object.h"

namespace stage {

class Behaviour;

/// A template: a prototype object tree loaded from content, copied by Scene::Instantiate.
/// A cheap handle; empty when it names nothing.
class Template {
 public:
  Template() = default;
  explicit Template(Object* root) : root_(root) {}
  Object* root() const { return root_; }
  explicit operator bool() const { return root_ != nullptr; }
  bool operator==(const Template&) const = default;
  /// The template's name, "templates/gate_plus"; empty when unnamed.
  const std::string& name() const;
  /// Reads a behaviour of the template's root without instantiating it.
  template <class T>
  T* GetBehaviour() const {
    return root_ ? root_->GetBehaviour<T>() : nullptr;
  }

 private:
  Object* root_ = nullptr;
};

/// Maps objects of a copied tree to their copies.
struct CloneMap {
  /// Records that `from` was copied as `to`.
  void Add(const Object* from, Object* to);
  void Reserve(std::size_t objects);
  /// Forgets every pair and keeps the room, in constant time: a scene's copies share one map.
  void Clear();
  /// The copy of `o`, or `o` itself when it is outside the copied trees.
  Object* Map(Object* o) const;
  Behaviour* MapBehaviour(Behaviour* b) const;

 private:
  // Open addressing over a power-of-two table: a copy of a tree allocates once or twice here,
  // not once per object. A slot is filled when it carries the map's current round, so Clear
  // only starts a new round.
  struct Slot {
    const Object* from = nullptr;
    Object* to = nullptr;
    std::uint32_t round = 0;
  };
  std::size_t Home(const Object* o) const;
  void Grow(std::size_t slots);
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t round_ = 1;
};

/// What a field reader can ask of the content loader.
class ContentReader {
 public:
  virtual ~ContentReader() = default;
  /// Reports a content error for the current field; loading stops.
  virtual void Fail(const std::string& message) = 0;
  /// Records a reference to resolve once the whole tree exists. `resolve` gets the object
  /// the path names and returns false (with a message) when it cannot be used.
  virtual void DeferReference(const std::string& path,
                              std::function<bool(Object*, std::string& why)> resolve) = 0;
  virtual Template LoadTemplate(const std::string& name) = 0;
};

struct FieldOps {
  const char* typeName;
  void (*read)(void* field, const nlohmann::json& value, ContentReader& reader);
  void (*copy)(void* dst, const void* src, const CloneMap& map);
  /// The field's size, and whether `copy` is a copy of its bytes (a value that names nothing
  /// the copied tree remaps).
  std::size_t size;
  bool bytes;
};

class FieldSet {
 public:
  virtual ~FieldSet() = default;
  template <class T>
  void operator()(const char* name, T& value);
  virtual void Visit(const char* name, void* field, const FieldOps& ops) = 0;
};

namespace detail {

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(std::declval<T&>().Fields(std::declval<FieldSet&>()))>>
    : std::bool_constant<!std::is_base_of_v<Behaviour, T>> {};

// A record that holds no references (`static constexpr bool kPlainRecord = true;`) is copied by
// assignment, which copies the same values as visiting its fields, at a fraction of the cost.
template <class T, class = void>
struct IsPlainRecord : std::false_type {};
template <class T>
struct IsPlainRecord<T, std::void_t<decltype(T::kPlainRecord)>> : std::bool_constant<T::kPlainRecord> {};

// A type with its own content codec: `static void ReadField(T&, const nlohmann::json&,
// ContentReader&)`; it is copied by assignment.
template <class T, class = void>
struct HasCodec : std::false_type {};
template <class T>
struct HasCodec<T,
                std::void_t<decltype(T::ReadField(std::declval<T&>(), std::declval<const nlohmann::json&>(),
                                                  std::declval<ContentReader&>()))>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Readers of the scalar kinds (fields.cpp).
void ReadBool(bool&, const nlohmann::json&, ContentReader&);
void ReadInt(int&, const nlohmann::json&, ContentReader&);
void ReadInt64(std::int64_t&, const nlohmann::json&, ContentReader&);
void ReadFloat(float&, const nlohmann::json&, ContentReader&);
void ReadDouble(double&, const nlohmann::json&, ContentReader&);
void ReadString(std::string&, const nlohmann::json&, ContentReader&);
void ReadVec2(Vec2&, const nlohmann::json&, ContentReader&);
void ReadVec3(Vec3&, const nlohmann::json&, ContentReader&);
void ReadVec4(Vec4&, const nlohmann::json&, ContentReader&);
void ReadColor(Color&, const nlohmann::json&, ContentReader&);
void ReadTemplate(Template&, const nlohmann::json&, ContentReader&);
void ReadObjectRef(Object*&, const nlohmann::json&, ContentReader&);
/// Reads a behaviour reference: the object path, then the first behaviour that `cast` accepts.
void ReadBehaviourRef(void* field, const nlohmann::json&, ContentReader&,
                      bool (*assign)(void* field, Object* target), const char* typeName);
std::size_t ArraySize(const nlohmann::json&, ContentReader&);
const nlohmann::json& ArrayAt(const nlohmann::json&, std::size_t i);
void ReadRecord(const nlohmann::json&, ContentReader&, const std::function<void(FieldSet&)>& fields);
void CopyRecord(const CloneMap&, const std::function<void(FieldSet&)>& dstFields,
                const std::function<void(FieldSet&)>& srcFields);

template <class T>
const FieldOps& OpsFor();

template <class T>
void ReadAny(T& v, const nlohmann::json& j, ContentReader& r) {
  if constexpr (HasCodec<T>::value)
    T::ReadField(v, j, r);
  else if constexpr (std::is_same_v<T, bool>)
    ReadBool(v, j, r);
  else if constexpr (std::is_enum_v<T>) {
    int i = 0;
    ReadInt(i, j, r);
    v = static_cast<T>(i);
  } else if constexpr (std::is_same_v<T, int>)
    ReadInt(v, j, r);
  else if constexpr (std::is_same_v<T, std::int64_t>)
    ReadInt64(v, j, r);
  else if constexpr (std::is_same_v<T, float>)
    ReadFloat(v, j, r);
  else if constexpr (std::is_same_v<T, double>)
    ReadDouble(v, j, r);
  else if constexpr (std::is_same_v<T, std::string>)
    ReadString(v, j, r);
  else if constexpr (std::is_same_v<T, Vec2>)
    ReadVec2(v, j, r);
  else if constexpr (std::is_same_v<T, Vec3>)
    ReadVec3(v, j, r);
  else if constexpr (std::is_same_v<T, Vec4>)
    ReadVec4(v, j, r);
  else if constexpr (std::is_same_v<T, Color>)
    ReadColor(v, j, r);
  else if constexpr (std::is_same_v<T, Template>)
    ReadTemplate(v, j, r);
  else if constexpr (std::is_same_v<T, Object*>)
    ReadObjectRef(v, j, r);
  else if constexpr (std::is_pointer_v<T>) {
    using B = std::remove_pointer_t<T>;
    static_assert(std::is_base_of_v<Behaviour, B>, "pointer fields must name a behaviour");
    ReadBehaviourRef(
        &v, j, r,
        [](void* f, Object* o) {
          B* b = o ? o->GetBehaviour<B>() : nullptr;
          *static_cast<B**>(f) = b;
          return b != nullptr;
        },
        typeid(B).name());
  } else if constexpr (IsVector<T>::value) {
    std::size_t n = ArraySize(j, r);
    v.clear();
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i) ReadAny(v[i], ArrayAt(j, i), r);
  } else if constexpr (IsRecord<T>::value) {
    ReadRecord(j, r, [&v](FieldSet& f) { v.Fields(f); });
  } else {
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
}

template <class T>
void CopyAny(T& dst, const T& src, const CloneMap& map) {
  if constexpr (std::is_same_v<T, Object*>)
    dst = map.Map(src);
  else if constexpr (std::is_pointer_v<T>) {
    using B = std::remove_pointer_t<T>;
    dst = src ? static_cast<B*>(map.MapBehaviour(src)) : nullptr;
  } else if constexpr (IsVector<T>::value) {
    dst.clear();
    dst.resize(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) CopyAny(dst[i], src[i], map);
  } else if constexpr (IsRecord<T>::value && !IsPlainRecord<T>::value) {
    auto& s = const_cast<T&>(src);
    CopyRecord(
        map, [&dst](FieldSet& f) { dst.Fields(f); }, [&s](FieldSet& f) { s.Fields(f); });
  } else {
    dst = src;  // values, and records of plain values
  }
}

template <class T>
const FieldOps& OpsFor() {
  static const FieldOps ops{
      typeid(T).name(),
      [](void* f, const nlohmann::json& j, ContentReader& r) { ReadAny(*static_cast<T*>(f), j, r); },
      [](void* d, const void* s, const CloneMap& m) {
        CopyAny(*static_cast<T*>(d), *static_cast<const T*>(s), m);
      },
      sizeof(T),  // NOLINT(bugprone-sizeof-expression): the field's own size, a pointer's too
      std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
          !(IsRecord<T>::value && !IsPlainRecord<T>::value)};
  return ops;
}

}  // namespace detail

template <class T>
void FieldSet::operator()(const char* name, T& value) {
  Visit(name, &value, detail::OpsFor<T>());
}

/// Copies the designer fields of `src` into `dst` (same type), remapping references.
void CopyFields(Behaviour& dst, Behaviour& src, const CloneMap& map);

/// Where a behaviour type keeps its designer fields, taken once per type and thread (fields.cpp):
/// a template's copy plan keeps it per behaviour, so a copy goes straight to it.
struct FieldLayout;
const FieldLayout& FieldLayoutOf(Behaviour& b);
/// False when a copy by `layout` is plain bytes only: it reads no CloneMap (no references).
bool CopyReadsMap(const FieldLayout& layout);
/// CopyFields for a `dst` of the exact type of `src`, whose layout is `layout`.
void CopyFields(Behaviour& dst, Behaviour& src, const FieldLayout& layout, const CloneMap& map);

}  // namespace stage
