// Feeds arbitrary bytes to the content loader, as a template and as a scene, over the game's
// real assets (so an input may pull in any real template). Whatever the bytes, a load either
// builds a tree or returns an error naming the file; it never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/RegisterGameTypes.h"
#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kicks::RegisterGameTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A fresh engine for every input: what one load cached never changes what the next one does,
  // so every crash reproduces from its input alone.
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Content& content = engine.content();
  stage::ContentError error;
  if (!content.LoadTemplateFromText("templates/fuzz_input.json", text, &error) && error.file.empty())
    std::abort();
  error = {};
  if (!content.LoadSceneTemplateFromText("scenes/fuzz_input.json", text, &error) && error.file.empty())
    std::abort();
  return 0;
}
