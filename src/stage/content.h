// Content: scenes and templates as JSON under assets/. An object:
//   { "name": "Gate", "tag": "Gate", "active": true,
//     "transform": { "position": [0,0,5], "euler": [0,90,0], "scale": [1,1,1] },
//     "components": [ { "type": "GateController", "isAdderGate": true, "textMPro": "@Text" } ],
//     "children": [ ... ] }
// or { "template": "templates/gate_plus", "name": ..., "transform": ..., "overrides": {
//        "Text": { "components": { "TextMesh": { "text": "+5$" } } } } }.
// References: "@A/B" from the root of the file's template, "@/A/B" from the scene root, "@"
// the root itself. A scene file is { "objects": [ ... ] }. Every error names the file, the
// object path and the field, and stops the load; nothing half-loaded runs. A number beyond the
// double range is an error at its field; nesting is limited (kMaxObjectDepth, kMaxJsonDepth).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stage/fields.h"

namespace stage {

class Engine;
class Scene;

struct ContentError {
  std::string file;        // "templates/gate_plus.json"
  std::string objectPath;  // "Gate/Text"
  std::string field;       // "TextMesh.text"
  std::string message;
  /// "templates/gate_plus.json: Gate/Text: TextMesh.text: expected a string"
  std::string ToString() const;
};

class Content {
 public:
  /// Objects nest at most this deep, counting the trees of the templates they use; deeper
  /// content is an error (every walk of a tree recurses).
  static constexpr int kMaxObjectDepth = 64;
  /// A file's JSON nests at most this deep (objects, arrays and the values inside them).
  static constexpr std::size_t kMaxJsonDepth = 256;

  /// `prototypes` is the asset scene that holds loaded templates.
  Content(Engine& engine, std::string assetDir);
  ~Content();

  const std::string& assetDir() const { return assetDir_; }
  /// A template by name ("templates/gate_plus", without .json); loaded once and cached.
  /// Empty with `error` set on failure.
  Template LoadTemplate(const std::string& name, ContentError* error);
  /// Builds a template from JSON text (tests, fixtures); `file` names it in errors.
  Template LoadTemplateFromText(const std::string& file, const std::string& json, ContentError* error);
  /// The parsed scene assets/scenes/NAME.json: its root's children are the scene's roots.
  Template LoadSceneTemplate(const std::string& name, ContentError* error);
  /// Builds a scene from JSON text (tests, fuzzing); `file` ("scenes/town.json") names it.
  Template LoadSceneTemplateFromText(const std::string& file, const std::string& json, ContentError* error);
  /// Instantiates every root of a scene template into the live scene (with Awake).
  void InstantiateScene(const Template& sceneTemplate, Scene& scene);

  /// Loads every scene, template and level under assets/; returns every error found
  /// (one per file at most).
  std::vector<ContentError> ValidateAll();
  /// Drops the cache (a later load parses again).
  void Clear();
  Scene& prototypes() { return *prototypes_; }
  const std::string& NameOf(const Object* root) const;

 private:
  class Loader;
  Template LoadNamed(const std::string& name, Loader* parent, ContentError* error);
  Template LoadFromText(const std::string& name, const std::string& text, bool isScene, ContentError* error);
  std::string assetDir_;
  std::unique_ptr<Scene> prototypes_;
  std::map<std::string, Object*> cache_;
  std::map<const Object*, std::string> names_;
  std::vector<std::string> loading_;  // template cycle detection
};

}  // namespace stage
