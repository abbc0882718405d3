// Content loading: JSON files under assets/ become prototype object trees in the content's own
// prototype scene. One Loader reads one file; a nested template or a Template field loads its
// own file with its own Loader, so every error names the file it is really in. The first error
// stops the load, and whatever that file had built is destroyed before anyone can copy it.
#include "stage/content.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/registry.h"
#include "stage/scene.h"

namespace stage {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// "Type.field": where an error is, inside an object.
std::string Dotted(const std::string& a, const std::string& b) {
  std::string out = a;
  out += '.';
  out += b;
  return out;
}

// NameOf and Template::name return references, so their "no name" answer has to be an object that
// outlives the call.
const std::string kNoName;

// Template names are relative paths of plain segments; content is ours, but a name never gets
// to walk out of the asset directory.
bool IsValidTemplateName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  // True while the current segment has no character yet. In "a//b" the second slash finds it still
  // true and the name is refused; "../x" already fails at its first dot, which is not an allowed
  // character.
  bool segmentEmpty = true;
  for (char c : name) {
    if (c == '/') {
      if (segmentEmpty) return false;
      segmentEmpty = true;
      continue;
    }
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
    segmentEmpty = false;
  }
  return true;
}

std::string Join(const std::string& parent, const std::string& child) {
  // An empty parent adds no slash, so a root's path is just its name: Join("", "Door") is "Door",
  // Join("Door", "Handle") is "Door/Handle".
  return parent.empty() ? child : parent + "/" + child;
}

std::string BaseName(const std::string& name) {
  // "templates/props/door" gives "door"; a name without a slash comes back whole.
  auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the tag helps nobody.
std::string JsonMessage(const json::exception& e) {
  std::string what = e.what();
  if (!what.empty() && what.front() == '[') {
    auto close = what.find("] ");
    if (close != std::string::npos) what = what.substr(close + 2);
  }
  return what;
}

bool ReadFile(const std::string& path, std::string& out) {
  // Binary mode keeps the bytes as they are, with no newline translation on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Copies a prototype tree into `scene` (another prototype place) without waking anything;
// fields are copied once the whole tree exists so references inside it land on the copy.
Object* CopyPrototypeTree(Scene& scene, Object& src, Object* parent, CloneMap& map,
                          std::vector<std::pair<Behaviour*, Behaviour*>>& pairs) {
  Object* o = scene.CreateObject(src.name(), parent);
  // Each source object is paired with its copy before its children are visited, so by the end of
  // the recursion the map covers the whole tree and CopyFields can redirect any reference inside
  // it.
  map.Add(&src, o);
  o->SetTag(src.tag());
  Transform& t = o->transform();
  t.SetLocalPosition(src.transform().localPosition());
  t.SetLocalRotation(src.transform().localRotation());
  t.SetLocalScale(src.transform().localScale());
  for (const auto& b : src.behaviours()) {
    const pool::FreshBlocks fresh(scene.isPrototypeScene());  // as Scene::CreateObject has it
    auto made = BehaviourRegistry::Get().CreateLike(*b);
    assert(made && "a prototype holds a behaviour type nobody registered");
    Behaviour* copy = o->AddBehaviour(std::move(made));
    // The enabled flag is not a designer field, so CopyFields can't be relied on for it and it is
    // carried over here.
    if (!b->enabled()) copy->SetEnabled(false);
    // The copy comes first, its source second; BuildInstance unpacks the pairs in that order. The
    // source pointers belong to the template's own tree, which must outlive the list.
    pairs.emplace_back(copy, b.get());
  }
  for (Object* c : src.children()) CopyPrototypeTree(scene, *c, o, map, pairs);
  if (!src.activeSelf()) o->SetActive(false);
  return o;
}

// One step of the way from a document's root to a value: a key or an array index.
struct JsonStep {
  std::string key;
  std::size_t index = 0;
  bool isIndex = false;
};

// Spells the steps from `from` on as a field path: the key "points", the index 2 and the key "x"
// become "points[2].x". A dot goes before a key only when something already stands in front of it.
std::string JoinSteps(const std::vector<JsonStep>& steps, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < steps.size(); ++i) {
    if (steps[i].isIndex)
      out += "[" + std::to_string(steps[i].index) + "]";
    else
      out += (out.empty() ? "" : ".") + steps[i].key;
  }
  return out;
}

// Builds the document from the parser's events, so a value the parser refuses (a number beyond
// the double range) or a document nested too deep can still be placed: the steps to it are
// known, and so is everything read before it.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(json::number_integer_t v) { return Put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
  bool string(std::string& v) { return Put(std::move(v)); }
  // JSON text has no binary values; nlohmann's event interface asks for the method all the same.
  bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool key(std::string& k) {
    // Held until the value arrives. A nested object overwrites it with its own keys, which does no
    // harm: Open has by then copied the outer key into path_.
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    // A number overflow comes through this same callback as nlohmann's out_of_range error 406. It
    // carries no path, so the builder adds the steps; other errors keep the parser's text.
    if (e.id == 406) {
      overflow = true;
      steps = Here();
    } else {
      message = JsonMessage(e);
    }
    // False ends the parse, and sax_parse returns false to Loader::Parse.
    return false;
  }

  bool overflow = false;  // a number beyond the double range, at `steps`
  bool tooDeep = false;   // nested deeper than kMaxJsonDepth, at `steps`
  std::vector<JsonStep> steps;
  std::string message;  // any other parse error

 private:
  // The steps to the value about to be placed: path_ leads to the innermost open container and
  // Next adds the last step. For the document's root value there is no step, and the list is
  // empty.
  std::vector<JsonStep> Here() const {
    std::vector<JsonStep> here = path_;
    if (!open_.empty()) here.push_back(Next());
    return here;
  }
  JsonStep Next() const {
    const json& top = *open_.back();
    // An array's next element lands at its present size: with two elements read, the next is index
    // 2.
    if (top.is_array()) return {"", top.size(), true};
    return {key_, 0, false};
  }
  // Stores the value in the innermost open container, or as the root, and returns where it now
  // lives, so that Open can go on filling it there. Appending to an outer array while an inner
  // container is open could move the inner one and leave its pointer in open_ dangling.
  json* Place(json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *open_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    // A repeated key finds the slot it made before, so the last value in the text wins.
    json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  bool Put(json&& v) {
    Place(std::move(v));
    return true;
  }
  bool Open(json&& container) {
    // Checked before anything is stored, so the refused container is not in the document. With a
    // limit of 3, three containers may be open at once and the fourth is refused.
    if (open_.size() >= Content::kMaxJsonDepth) {
      tooDeep = true;
      steps = Here();
      return false;
    }
    // The step is taken before Place, because placing into an array makes it longer and Next would
    // then give an index one too high. The root container has no step, so path_ stays one shorter
    // than open_.
    if (!open_.empty()) path_.push_back(Next());
    open_.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    // Closing the root finds path_ already empty, as the root never added a step.
    if (!path_.empty()) path_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;  // the containers being filled; only the innermost is ever appended to
  std::vector<JsonStep> path_;
  std::string key_;
};

// The object path and field a file names at `steps`, as the loader would name them, from what
// of the document was read before it.
void Locate(const json& doc, const std::vector<JsonStep>& steps, bool isScene, const std::string& defaultName,
            std::string& objectPath, std::string& field) {
  // Follows the order BuildObject uses: the object's own name, then the last segment of its
  // template's name, then the fallback. A "name" that comes after the refused value in the text
  // has not been read yet and can't be used.
  auto nameOf = [](const json& o, const std::string& fallback) {
    if (!o.is_object()) return fallback;
    if (auto n = o.find("name"); n != o.end() && n->is_string()) return n->get<std::string>();
    if (auto t = o.find("template"); t != o.end() && t->is_string()) return BaseName(t->get<std::string>());
    return fallback;
  };
  auto childAt = [](const json* node, const std::string& key, std::size_t index) -> const json* {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    // The refused value was never stored, so when it is itself an array element its index equals
    // the array's size; the bounds test turns that into nullptr and the caller reports it as a
    // plain field.
    if (it == node->end() || !it->is_array() || index >= it->size()) return nullptr;
    return &(*it)[index];
  };
  std::size_t i = 0;
  const json* node = &doc;
  objectPath.clear();
  if (isScene) {
    // An error outside objects[i] belongs to no object, so the whole way becomes the field and the
    // object path stays empty.
    if (steps.size() < 2 || steps[0].key != "objects" || !steps[1].isIndex) {
      field = JoinSteps(steps, 0);
      return;
    }
    node = childAt(node, "objects", steps[1].index);
    if (!node || !node->is_object()) {
      field = JoinSteps(steps, 0);
      return;
    }
    objectPath = nameOf(*node, "Object");
    i = 2;
  } else {
    objectPath = nameOf(doc, defaultName);
  }
  // Walks down as long as the steps lead to a deeper object, adding each one's name to objectPath.
  // At the first step that leads nowhere further, the loop ends and the remaining steps become the
  // field.
  while (i < steps.size()) {
    const JsonStep& s = steps[i];
    const bool indexed = i + 1 < steps.size() && steps[i + 1].isIndex;
    if (s.key == "children" && indexed) {
      const json* child = childAt(node, "children", steps[i + 1].index);
      if (!child || !child->is_object()) break;
      objectPath = Join(objectPath, nameOf(*child, "Object"));
      node = child;
      // The key and the index were used together: for children[1].transform.scale the next step
      // looked at is "transform".
      i += 2;
      continue;
    }
    if (s.key == "overrides" && i + 1 < steps.size() && !steps[i + 1].isIndex && node->is_object()) {
      auto ov = node->find("overrides");
      if (ov == node->end() || !ov->is_object()) break;
      auto target = ov->find(steps[i + 1].key);
      if (target == ov->end()) break;
      // The override's key may itself be a path: under "Car", the key "Door/Handle" gives
      // "Car/Door/Handle", as ApplyOverride would name it.
      objectPath = Join(objectPath, steps[i + 1].key);
      node = &*target;
      i += 2;
      continue;
    }
    // Needs a step beyond the component itself. Both forms give the same name: components[0].speed
    // with the type "Spinner" and components.Spinner.speed each become "Spinner.speed".
    if (s.key == "components" && i + 2 < steps.size()) {
      // A component's fields are named by its type, as the loader names them.
      std::string type = steps[i + 1].key;
      if (steps[i + 1].isIndex) {
        const json* c = childAt(node, "components", steps[i + 1].index);
        // Where c is null or no object, t is only a placeholder; the condition below repeats those
        // tests first, so it is never compared with c->end() or read.
        auto t = c && c->is_object() ? c->find("type") : json::const_iterator();
        if (!c || !c->is_object() || t == c->end() || !t->is_string()) break;
        type = t->get<std::string>();
      }
      field = type + "." + JoinSteps(steps, i + 2);
      return;
    }
    break;
  }
  field = JoinSteps(steps, i);
}

// How many levels a prototype tree spans, itself included.
int TreeHeight(const Object& o) {
  // A leaf counts 1, and a root whose child has a child counts 3. BuildInstance uses this to apply
  // the depth limit to a template's tree before copying it.
  int below = 0;
  for (const Object* c : o.children()) below = std::max(below, TreeHeight(*c));
  return below + 1;
}

}  // namespace

std::string ContentError::ToString() const {
  std::string out;
  // Empty parts leave no stray separator: a file that can't be parsed has no object or field and
  // gives "file: message", while an unknown field gives "file: object path: field: message".
  for (const std::string* part : {&file, &objectPath, &field, &message}) {
    if (part->empty()) continue;
    if (!out.empty()) out += ": ";
    out += *part;
  }
  return out;
}

const std::string& Template::name() const {
  // An empty handle has no scene to go through, so it must be answered before root_ is followed.
  if (!root_) return kNoName;
  return root_->scene().engine().content().NameOf(root_);
}

// =============================================================================================
// Loader: reads one file into a prototype tree.

class Content::Loader : public ContentReader {
 public:
  Loader(Content& content, std::string file, bool isScene)
      : content_(content), file_(std::move(file)), isScene_(isScene) {}

  bool failed() const { return failed_; }
  const ContentError& error() const { return error_; }

  // ---- ContentReader ----
  void Fail(const std::string& message) override { FailAt(objectPath_, field_, message); }

  void DeferReference(const std::string& path, std::function<bool(Object*, std::string&)> resolve) override {
    // The reader's present place is stored along with the path, because objectPath_ and field_
    // will have moved on by the time ResolveReferences runs, and the target may be an object not
    // built yet.
    refs_.push_back({path, objectPath_, field_, std::move(resolve)});
  }

  Template LoadTemplate(const std::string& name) override {
    // Once this file has failed its tree will be destroyed, so there is no point in loading
    // another file for it.
    if (failed_) return {};
    return content_.LoadNamed(name, this, nullptr);
  }

  // Failure from a file this one pulled in: that file's error is the one worth reading.
  void Propagate(const ContentError& e) {
    // The first error wins, here and in FailAt. Later failures are often only results of it, so
    // failed_ and error_ are set once and not changed again.
    if (failed_) return;
    failed_ = true;
    error_ = e;
  }

  void FailAt(const std::string& objectPath, const std::string& field, const std::string& message) {
    if (failed_) return;
    failed_ = true;
    error_ = {file_, objectPath, field, message};
  }

  /// A template file: one object. Returns its root, or nullptr (everything built destroyed).
  Object* LoadTemplateFile(const std::string& text, const std::string& defaultName) {
    json doc;
    if (!Parse(text, doc, defaultName)) return nullptr;
    // BuildObject sets root_ as soon as the root exists, so a failure can still remove it.
    Guard([&] { BuildObject(doc, nullptr, "", "", defaultName, 1); });
    // Reached after a failure too, since Finish is what destroys a half-built tree.
    return Finish();
  }

  /// A scene file, {"objects": [...]}: a root named after the scene holds the scene's roots.
  Object* LoadSceneFile(const std::string& text, const std::string& sceneName) {
    json doc;
    if (!Parse(text, doc, sceneName)) return nullptr;
    if (!doc.is_object()) {
      FailAt("", "", "a scene file is an object with \"objects\"");
      return nullptr;
    }
    // The checks down to the "objects" test run before the root is made, so their early returns
    // leave nothing to clean up.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") {
        FailAt("", it.key(), "unknown key");
        return nullptr;
      }
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
      FailAt("", "objects", "expected an array of objects");
      return nullptr;
    }
    root_ = content_.prototypes_->CreateObject(sceneName);
    Guard([&] {
      // The roots get an empty parent path, so messages about them start at the root's own name,
      // not at the scene's. They count as level 1: the container takes no level of the depth
      // limit.
      for (std::size_t i = 0; i < objects->size() && !failed_; ++i)
        BuildObject((*objects)[i], root_, "", "objects[" + std::to_string(i) + "]", "Object", 1);
    });
    return Finish();
  }

 private:
  // A reference waiting for the finished tree: the path as written, where to report a failure, and
  // the callback that stores the target or says why it won't do.
  struct Ref {
    std::string path;
    std::string objectPath, field;
    std::function<bool(Object*, std::string&)> resolve;
  };

  bool Parse(const std::string& text, json& doc, const std::string& defaultName) {
    // The builder writes straight into `doc`, so after a refused value `doc` still holds all that
    // was read before it; Locate takes the object names from there.
    DocumentBuilder builder(doc);
    if (json::sax_parse(text, &builder)) return true;
    if (builder.overflow || builder.tooDeep) {
      std::string path, field;
      Locate(doc, builder.steps, isScene_, defaultName, path, field);
      FailAt(path, field,
             builder.overflow ? "number out of range"
                              : "nested deeper than " + std::to_string(Content::kMaxJsonDepth) + " levels");
    } else {
      FailAt("", "", builder.message);
    }
    return false;
  }

  // Field readers may throw nlohmann's type errors; they become content errors at the field
  // being read.
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const json::exception& e) {
      Fail(JsonMessage(e));
    }
  }

  Object* Finish() {
    // The order matters: references are resolved first, so that Validate sees them in place, and
    // the tree is destroyed last, so that a failure in either step removes it as well.
    if (!failed_) Guard([&] { ResolveReferences(); });
    if (!failed_ && root_) ValidateTree(*root_, root_->name());
    if (failed_) {
      if (root_) {
        Scene& protos = *content_.prototypes_;
        protos.Destroy(root_);
        // Flushed at once, so the failed tree is gone before the caller gets its nullptr and
        // nothing of it stays in the prototype scene that all files share.
        protos.FlushDestroys(0);
      }
      root_ = nullptr;
    }
    return root_;
  }

  // Behaviours check what they were given, once every reference is in place.
  void ValidateTree(Object& o, const std::string& path) {
    for (const auto& b : o.behaviours()) {
      std::string why;
      if (!b->Validate(why)) {
        // Validate speaks for the whole behaviour, so the field part of the error is its type name
        // alone.
        FailAt(path, BehaviourRegistry::Get().NameOf(*b), why);
        return;
      }
    }
    for (Object* c : o.children()) {
      if (failed_) return;
      ValidateTree(*c, path + "/" + c->name());
    }
  }

  void ResolveReferences() {
    for (Ref& r : refs_) {
      if (failed_) return;
      // Put back to where the reference was read, so that Fail names that field and not the last
      // one the file happened to read.
      objectPath_ = r.objectPath;
      field_ = r.field;
      std::string path = r.path;
      // The '@' is optional here: "@Door" and "Door" both look up "Door", and a lone "@" leaves an
      // empty path, which means the root.
      if (!path.empty() && path.front() == '@') path.erase(0, 1);
      std::string shown = "@" + path;
      Object* target = nullptr;
      if (!path.empty() && path.front() == '/') {
        if (!isScene_) {
          Fail("'" + shown +
               "' reaches into a scene; a template is shared by every scene, so only scene files may use "
               "'@/'");
          return;
        }
        // Without its leading slash the path is looked up from root_, in a scene file the
        // container of the scene's roots: "@/Car/Door" looks for "Car/Door" there.
        target = path.size() == 1 ? root_ : root_->Find(path.substr(1));
      } else {
        target = path.empty() ? root_ : root_->Find(path);
      }
      if (!target) {
        Fail("reference '" + shown + "' names no object");
        return;
      }
      if (isScene_ && target == root_) {
        // The container of a scene's roots is never instantiated.
        Fail("reference '" + shown + "' names the scene itself, not an object in it");
        return;
      }
      std::string why;
      if (!r.resolve(target, why)) {
        Fail("reference '" + shown + "': " + (why.empty() ? "cannot be used here" : why));
        return;
      }
    }
  }

  // ---- objects ----

  static bool IsKey(const std::string& k, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
      if (k == key) return true;
    return false;
  }

  bool ReadString(const json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    // A missing key is no error and leaves `out` alone, so callers put the default into it
    // beforehand. False means the failure has already been reported.
    if (it == j.end()) return true;
    if (!it->is_string()) {
      FailAt(objectPath_, key, "expected a string");
      return false;
    }
    out = it->get<std::string>();
    return true;
  }

  // `depth`: the level `j` lands on, 1 for a root.
  Object* BuildObject(const json& j, Object* parent, const std::string& parentPath, const std::string& where,
                      const std::string& defaultName, int depth) {
    if (failed_) return nullptr;
    if (!j.is_object()) {
      FailAt(parentPath, where, "expected an object");
      return nullptr;
    }
    // Refused before an object is created, which also bounds the recursion through BuildChildren.
    if (depth > Content::kMaxObjectDepth) {
      FailAt(parentPath, where,
             "objects nest deeper than " + std::to_string(Content::kMaxObjectDepth) + " levels");
      return nullptr;
    }
    std::string name = defaultName;
    // Until the template is copied its root's name is unknown; the file names it best.
    if (auto t = j.find("template"); t != j.end() && t->is_string()) name = BaseName(t->get<std::string>());
    // Until the name is read the object has no path of its own, so a bad "name" is reported at the
    // parent's.
    objectPath_ = parentPath;
    if (!ReadString(j, "name", name)) return nullptr;
    std::string path = Join(parentPath, name);
    objectPath_ = path;
    field_.clear();
    // Branches off before the key check, because an instance also allows "template" and
    // "overrides".
    if (j.contains("template")) return BuildInstance(j, parent, parentPath, path, depth);

    for (auto it = j.begin(); it != j.end(); ++it)
      if (!IsKey(it.key(), {"name", "tag", "active", "transform", "components", "children"})) {
        FailAt(path, it.key(), "unknown key");
        return nullptr;
      }
    Object* o = content_.prototypes_->CreateObject(name, parent);
    // Only a template file's root arrives without a parent here; in a scene file root_ is already
    // the container.
    if (!parent) root_ = o;
    if (!ApplyPlacement(*o, j, path)) return nullptr;
    if (auto comps = j.find("components"); comps != j.end()) {
      if (!comps->is_array()) {
        FailAt(path, "components", "expected an array of components");
        return nullptr;
      }
      if (!AddComponents(*o, *comps, path, "components")) return nullptr;
    }
    if (!BuildChildren(*o, j, path, depth)) return nullptr;
    return ApplyActive(*o, j, path) ? o : nullptr;
  }

  bool BuildChildren(Object& o, const json& j, const std::string& path, int depth) {
    auto children = j.find("children");
    if (children == j.end()) return true;
    if (!children->is_array()) {
      FailAt(path, "children", "expected an array of objects");
      return false;
    }
    // Stops at the first child that fails; the siblings already built go when Finish destroys the
    // root.
    for (std::size_t i = 0; i < children->size(); ++i)
      if (!BuildObject((*children)[i], &o, path, "children[" + std::to_string(i) + "]", "Object", depth + 1))
        return false;
    return true;
  }

  // {"template": "templates/x", name, tag, active, transform, "components": {Type: {fields}} or
  // [extra components], "overrides": {"Child/Path": {...}}, "children": [extra children]}.
  Object* BuildInstance(const json& j, Object* parent, const std::string& parentPath, const std::string& path,
                        int depth) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!IsKey(it.key(),
                 {"template", "name", "tag", "active", "transform", "components", "overrides", "children"})) {
        FailAt(path, it.key(), "unknown key");
        return nullptr;
      }
    const json& ref = j.at("template");
    if (!ref.is_string()) {
      FailAt(path, "template", "expected a template name");
      return nullptr;
    }
    objectPath_ = path;
    // LoadNamed reports a bad name, a missing file or a cycle through Fail, which uses these two
    // members, so they must point at this "template" key before the call. An error inside the
    // other file keeps its own place.
    field_ = "template";
    Template t = content_.LoadNamed(ref.get<std::string>(), this, nullptr);
    if (failed_ || !t) return nullptr;
    // Templates within templates stack up; the limit holds for the tree they make together.
    if (depth - 1 + TreeHeight(*t.root()) > Content::kMaxObjectDepth) {
      // The copied root lands on level `depth`, so the deepest object lands on depth - 1 + height:
      // a tree of height 4 put at level 3 reaches level 6.
      FailAt(path, "template",
             "objects nest deeper than " + std::to_string(Content::kMaxObjectDepth) + " levels with '" +
                 ref.get<std::string>() + "' here");
      return nullptr;
    }

    CloneMap map;
    std::vector<std::pair<Behaviour*, Behaviour*>> pairs;
    Object* o = CopyPrototypeTree(*content_.prototypes_, *t.root(), parent, map, pairs);
    if (!parent) root_ = o;
    // The template's values go in before anything from this file is applied, so whatever the
    // instance spells out below replaces them and the rest stays as the template has it.
    for (auto& [dst, src] : pairs) CopyFields(*dst, *src, map);
    std::string name = o->name();
    // The result can be ignored: BuildObject has already refused a "name" that is no string.
    // Without the key, the copy keeps the name of the template's root.
    ReadString(j, "name", name);
    o->SetName(name);
    // Keep the paths in messages as the file spells them.
    std::string shownPath = Join(parentPath, name);

    if (!ApplyPlacement(*o, j, shownPath)) return nullptr;
    if (auto comps = j.find("components"); comps != j.end())
      if (!ApplyComponents(*o, *comps, shownPath, "components")) return nullptr;
    if (auto ov = j.find("overrides"); ov != j.end()) {
      if (!ov->is_object()) {
        FailAt(shownPath, "overrides", "expected an object keyed by child path");
        return nullptr;
      }
      for (auto it = ov->begin(); it != ov->end(); ++it)
        if (!ApplyOverride(*o, it.key(), it.value(), shownPath)) return nullptr;
    }
    // Extra children come after the overrides, so an override key can only reach children that
    // came with the template.
    if (!BuildChildren(*o, j, shownPath, depth)) return nullptr;
    return ApplyActive(*o, j, shownPath) ? o : nullptr;
  }

  bool ApplyOverride(Object& instance, const std::string& childPath, const json& j,
                     const std::string& instancePath) {
    // An empty key means the instance itself; any other is a path below it, such as "Door/Handle".
    Object* target = childPath.empty() ? &instance : instance.Find(childPath);
    if (!target) {
      FailAt(instancePath, "overrides." + childPath, "the template has no child '" + childPath + "'");
      return false;
    }
    std::string path = Join(instancePath, childPath);
    if (!j.is_object()) {
      FailAt(path, "overrides." + childPath, "expected an object");
      return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!IsKey(it.key(), {"name", "tag", "active", "transform", "components"})) {
        FailAt(path, it.key(), "unknown key");
        return false;
      }
    objectPath_ = path;
    std::string name = target->name();
    if (!ReadString(j, "name", name)) return false;
    target->SetName(name);
    if (!ApplyPlacement(*target, j, path)) return false;
    if (auto comps = j.find("components"); comps != j.end())
      if (!ApplyComponents(*target, *comps, path, "components")) return false;
    return ApplyActive(*target, j, path);
  }

  bool ApplyPlacement(Object& o, const json& j, const std::string& path) {
    objectPath_ = path;
    // Starts from the tag the object has, so an instance or override without the key keeps the
    // template's tag.
    std::string tag = o.tag();
    if (!ReadString(j, "tag", tag)) return false;
    o.SetTag(tag);
    auto tr = j.find("transform");
    if (tr == j.end()) return true;
    if (!tr->is_object()) {
      FailAt(path, "transform", "expected an object");
      return false;
    }
    // Uses the same reader as a behaviour's Vec3 fields, so a vector is written alike in both
    // places. The reader returns nothing; it reports to this loader, hence the look at failed_
    // after each read.
    const FieldOps& vec3 = detail::OpsFor<Vec3>();
    for (auto it = tr->begin(); it != tr->end(); ++it) {
      const std::string& key = it.key();
      if (!IsKey(key, {"position", "euler", "scale"})) {
        FailAt(path, "transform." + key, "unknown field");
        return false;
      }
      field_ = "transform." + key;
      Vec3 v{0, 0, 0};
      vec3.read(&v, it.value(), *this);
      if (failed_) return false;
      if (key == "position")
        o.transform().SetLocalPosition(v);
      else if (key == "euler")
        o.transform().SetLocalEulerAngles(v);
      else
        o.transform().SetLocalScale(v);
    }
    field_.clear();
    return true;
  }

  bool ApplyActive(Object& o, const json& j, const std::string& path) {
    auto it = j.find("active");
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
      FailAt(path, "active", "expected true or false");
      return false;
    }
    // The callers do this last, after components and children are in place. Without the key the
    // state stays as it was, so a template saved inactive gives inactive instances.
    o.SetActive(it->get<bool>());
    return true;
  }

  // ---- components ----

  // Maps the keys of one JSON object to the fields a behaviour or record lists.
  class JsonFields : public FieldSet {
   public:
    JsonFields(Loader& loader, const json& j, std::string prefix)
        : loader_(loader), j_(j), prefix_(std::move(prefix)) {}
    void Visit(const char* name, void* field, const FieldOps& ops) override {
      // Fields can't be stopped halfway, so after a failure the remaining visits do nothing and
      // the first error keeps its place.
      if (loader_.failed_) return;
      auto it = j_.find(name);
      if (it == j_.end()) return;
      // Noted even if the read then fails: the key itself is known. ReadFields uses the set to
      // find keys that no field claimed.
      seen_.insert(name);
      loader_.field_ = prefix_ + name;
      ops.read(field, *it, loader_);
    }
    bool Seen(const std::string& key) const { return seen_.count(key) != 0; }

   private:
    Loader& loader_;
    const json& j_;
    std::string prefix_;
    std::set<std::string> seen_;
  };

  // Reads the designer fields of `b` from `j` (only the keys given; the rest keep their values).
  bool ReadFields(Behaviour& b, const std::string& type, const json& j, const std::string& path, bool typed) {
    objectPath_ = path;
    JsonFields fields(*this, j, type + ".");
    // The behaviour lists its fields and each Visit looks for its key in `j`. That finds known
    // fields only, so the loop below goes the other way, over the keys, to catch misspelt ones.
    b.Fields(fields);
    if (failed_) return false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      // In the array form "type" stands among the fields and chose the behaviour. In the object
      // form the type is the outer key, so a "type" inside must be a real field or it is unknown.
      if (typed && key == "type") continue;
      // Belongs to every behaviour, not to a type's field list, so it is handled here and not by
      // Visit.
      if (key == "enabled") {
        if (!it->is_boolean()) {
          FailAt(path, type + ".enabled", "expected true or false");
          return false;
        }
        b.SetEnabled(it->get<bool>());
        continue;
      }
      if (!fields.Seen(key)) {
        FailAt(path, Dotted(type, key), "unknown field");
        return false;
      }
    }
    field_.clear();
    return true;
  }

  bool AddComponents(Object& o, const json& comps, const std::string& path, const std::string& where) {
    for (std::size_t i = 0; i < comps.size(); ++i) {
      const json& c = comps[i];
      std::string at = where + "[" + std::to_string(i) + "]";
      if (!c.is_object()) {
        FailAt(path, at, "expected an object with a \"type\"");
        return false;
      }
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) {
        FailAt(path, at + ".type", "expected a component type name");
        return false;
      }
      std::string typeName = type->get<std::string>();
      const pool::FreshBlocks fresh(o.isPrototype());  // as Scene::CreateObject has it
      auto made = BehaviourRegistry::Get().Create(typeName);
      if (!made) {
        FailAt(path, at + ".type", "unknown component type '" + typeName + "'");
        return false;
      }
      // Attached before its fields are read, so the object owns it from here on and a failed read
      // needs no cleanup of its own.
      Behaviour* b = o.AddBehaviour(std::move(made));
      if (!ReadFields(*b, typeName, c, path, true)) return false;
    }
    return true;
  }

  // On a template instance: an object merges fields into the components of each type name, an
  // array adds components.
  bool ApplyComponents(Object& o, const json& comps, const std::string& path, const std::string& where) {
    if (comps.is_array()) return AddComponents(o, comps, path, where);
    if (!comps.is_object()) {
      FailAt(path, where, "expected an object keyed by component type, or an array of components");
      return false;
    }
    const BehaviourRegistry& reg = BehaviourRegistry::Get();
    for (auto it = comps.begin(); it != comps.end(); ++it) {
      const std::string& type = it.key();
      Behaviour* target = nullptr;
      // The first component of that type is taken; where an object has two of one type, this form
      // can't reach the second.
      for (const auto& b : o.behaviours())
        if (reg.NameOf(*b) == type) {
          target = b.get();
          break;
        }
      if (!target) {
        FailAt(path, Dotted(where, type), "the object has no " + type + " to override");
        return false;
      }
      if (!it->is_object()) {
        FailAt(path, Dotted(where, type), "expected an object of fields");
        return false;
      }
      if (!ReadFields(*target, type, it.value(), path, false)) return false;
    }
    return true;
  }

  Content& content_;
  std::string file_;
  bool isScene_;
  // The top of the tree being built, null until it exists. Finish destroys whatever is under it on
  // failure, so each object made must hang below it.
  Object* root_ = nullptr;
  std::vector<Ref> refs_;
  // Where reading is right now. Fail has only these to go by, so they must be set before anything
  // that may fail through it, field readers and nested loads included.
  std::string objectPath_, field_;
  bool failed_ = false;
  ContentError error_;
};

// =============================================================================================
// Scene::InstantiateRoots: the scene half of a load, kept here with the rest of loading.

std::vector<Object*> Scene::InstantiateRoots(const Template& container) {
  std::vector<Object*> made;
  if (!container) return made;
  // The container only holds the scene's roots together; its children are copied without a parent
  // and become roots of this scene.
  const std::vector<Object*>& sources = container.root()->children();
  made.reserve(sources.size());
  // One map for every root: a reference from one root to another lands on the copy. The
  // fields are copied by the first AwakeTree, after every root exists.
  CloneMap map;
  map.Reserve(256);
  for (Object* src : sources) made.push_back(CopyTree(*src, nullptr, map));
  // A second loop, so that no Awake runs before every root has been copied; game code may look for
  // objects of another root there.
  for (Object* o : made) AwakeTree(*o);
  return made;
}

// =============================================================================================
// Content

Content::Content(Engine& engine, std::string assetDir)
    : assetDir_(std::move(assetDir)), prototypes_(std::make_unique<Scene>(engine, true)) {}

Content::~Content() = default;

const std::string& Content::NameOf(const Object* root) const {
  // Clear leaves names_ alone, so a handle from before it still gets its name.
  auto it = names_.find(root);
  return it == names_.end() ? kNoName : it->second;
}

Template Content::LoadNamed(const std::string& name, Loader* parent, ContentError* error) {
  // Asked for by another file, the error belongs to the field there that named this one. Asked for
  // directly, it names the missing or wrongly named file itself, with no object or field.
  auto report = [&](const std::string& message) {
    ContentError e{name + ".json", "", "", message};
    if (parent)
      parent->Fail(message);
    else if (error)
      *error = e;
    return Template();
  };
  // Only loads that succeeded are kept here, so a broken file is read again at the next request.
  if (auto it = cache_.find(name); it != cache_.end()) return Template(it->second);
  if (!IsValidTemplateName(name))
    return report("invalid template name '" + name + "' (path segments of letters, digits, '_' and '-')");
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    std::string chain;
    // The chain starts where the repeated name entered: with x, a and b loading and b asking for
    // a, the message reads "a -> b -> a" and leaves x out.
    auto from = std::find(loading_.begin(), loading_.end(), name);
    for (auto it = from; it != loading_.end(); ++it) chain += *it + " -> ";
    return report("template cycle: " + chain + name);
  }
  std::string text;
  if (!ReadFile(assetDir_ + "/" + name + ".json", text))
    return report("missing template file '" + name + ".json'");
  ContentError local;
  Template t = LoadFromText(name, text, false, &local);
  if (!t) {
    // The file was found but is wrong inside, so its own error goes up unchanged, through every
    // file that pulled it in.
    if (parent)
      parent->Propagate(local);
    else if (error)
      *error = local;
  }
  return t;
}

Template Content::LoadFromText(const std::string& name, const std::string& text, bool isScene,
                               ContentError* error) {
  Loader loader(*this, name + ".json", isScene);
  // Must hold the name for as long as the file is being read, since nested loads look here for
  // cycles. JSON errors are caught inside the loader, so they can't skip the pop below.
  loading_.push_back(name);
  Object* root =
      isScene ? loader.LoadSceneFile(text, BaseName(name)) : loader.LoadTemplateFile(text, BaseName(name));
  loading_.pop_back();
  if (!root) {
    if (error) *error = loader.error();
    return {};
  }
  // Entered only once the whole tree is finished and valid, so LoadNamed can't hand out a
  // half-built one. Text loaded again under the same name replaces the entry, while the older
  // prototype keeps its place in names_.
  cache_[name] = root;
  names_[root] = name;
  return Template(root);
}

Template Content::LoadTemplate(const std::string& name, ContentError* error) {
  return LoadNamed(name, nullptr, error);
}

Template Content::LoadTemplateFromText(const std::string& file, const std::string& text,
                                       ContentError* error) {
  std::string name = file;
  // Takes off the ending, since LoadFromText adds it again for messages: "levels/one.json" becomes
  // "levels/one". The size test leaves a bare ".json" as it is, rather than making an empty name.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return LoadFromText(name, text, false, error);
}

Template Content::LoadSceneTemplateFromText(const std::string& file, const std::string& text,
                                            ContentError* error) {
  std::string name = file;
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return LoadFromText(name, text, true, error);
}

Template Content::LoadSceneTemplate(const std::string& name, ContentError* error) {
  // Scenes share the cache with templates; the prefix keeps the scene "intro" apart from a
  // template of that name.
  std::string key = "scenes/" + name;
  if (auto it = cache_.find(key); it != cache_.end()) return Template(it->second);
  if (!IsValidTemplateName(key)) {
    if (error) *error = {key + ".json", "", "", "invalid scene name '" + name + "'"};
    return {};
  }
  std::string text;
  if (!ReadFile(assetDir_ + "/" + key + ".json", text)) {
    if (error) *error = {key + ".json", "", "", "missing scene file"};
    return {};
  }
  return LoadFromText(key, text, true, error);
}

void Content::InstantiateScene(const Template& sceneTemplate, Scene& scene) {
  if (!sceneTemplate) return;
  scene.InstantiateRoots(sceneTemplate);
}

std::vector<ContentError> Content::ValidateAll() {
  std::vector<ContentError> errors;
  std::set<std::string> reported;
  auto add = [&](const ContentError& e) {
    // Many scenes may pull in the same broken template, and each load brings back that file's
    // error; one per file is enough.
    if (reported.insert(e.file).second) errors.push_back(e);
  };
  auto jsonFiles = [&](const std::string& dir, bool recursive) {
    std::vector<std::string> names;
    fs::path base = fs::path(assetDir_) / dir;
    std::error_code ec;
    // A content directory that doesn't exist counts as empty, not as an error.
    if (!fs::is_directory(base, ec)) return names;
    auto take = [&](const fs::directory_entry& e) {
      if (!e.is_regular_file() || e.path().extension() != ".json") return;
      // Turns a found file into the name a load expects, relative to the asset directory and
      // without its ending: "templates/props/door.json" there becomes "templates/props/door".
      fs::path rel = fs::relative(e.path(), assetDir_, ec);
      rel.replace_extension();
      // The generic form has forward slashes on every platform, the only separator
      // IsValidTemplateName accepts.
      names.push_back(rel.generic_string());
    };
    if (recursive)
      for (auto& e : fs::recursive_directory_iterator(base, ec)) take(e);
    else
      for (auto& e : fs::directory_iterator(base, ec)) take(e);
    // Directory order is unspecified; sorting gives the same list of errors on every machine.
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const std::string& s : jsonFiles("scenes", false)) {
    ContentError e;
    // LoadSceneTemplate puts "scenes/" in front itself, so it is taken off here.
    if (!LoadSceneTemplate(s.substr(std::string("scenes/").size()), &e)) add(e);
  }
  for (const char* dir : {"templates", "levels"})
    for (const std::string& t : jsonFiles(dir, true)) {
      ContentError e;
      if (!LoadTemplate(t, &e)) add(e);
    }
  for (const std::string& t : jsonFiles("resources", false)) {
    ContentError e;
    if (!LoadTemplate(t, &e)) add(e);
  }
  return errors;
}

// Forgets only which file made which prototype: the next request for a name reads its file again
// and builds a new tree, while handles given out earlier go on showing the old one.
void Content::Clear() {
  // Prototypes stay alive: live objects may still hold Template handles to them.
  cache_.clear();
}

}  // namespace stage
