#include "LiveContent.h"

#include <algorithm>
#include <functional>

#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace app {

namespace {

// Above the game's canvases and the publisher's cards: an error must not hide behind an
// advertisement. It takes no presses, so the old level can still be played under it.
constexpr int kPanelSortOrder = 31000;
// The panel's height in canvas units: room for the title and the closing line, and for each
// error shown.
constexpr float kPanelBaseHeight = 260;
constexpr float kPanelHeightPerError = 100;
constexpr std::size_t kMaxShownErrors = 8;

// Tells the owner when the panel goes (the engine destroys kept objects when it ends).
class PanelGone : public stage::Behaviour {
 public:
  std::function<void()> onGone;
  void OnDestroy() override {
    if (onGone) onGone();
  }
};

stage::UiRect* AddRect(stage::Object* o, stage::Vec2 anchorMin, stage::Vec2 anchorMax, stage::Vec2 offsetMin,
                       stage::Vec2 offsetMax) {
  auto* r = o->AddBehaviour<stage::UiRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->sizeDelta = offsetMax - offsetMin;
  r->anchoredPosition = offsetMin + r->sizeDelta * r->pivot;
  return r;
}

}  // namespace

LiveContent::LiveContent(stage::Engine& engine) : engine_(engine) {}

LiveContent::~LiveContent() {
  if (panel_)
    if (auto* gone = panel_->GetBehaviour<PanelGone>()) gone->onGone = nullptr;
}

bool LiveContent::Watch(std::string& error) {
  watching_ = watcher_.Start(engine_.content().assetDir(), error);
  if (watching_)
    engine_.log().Write(stage::Log::Level::Info, "[Watch] watching " + engine_.content().assetDir());
  return watching_;
}

bool LiveContent::Tick(double now) {
  if (!watching_) return false;
  const std::vector<std::string> changed = watcher_.Poll(now);
  return !changed.empty() && Apply(changed);
}

bool LiveContent::Apply(const std::vector<std::string>& changed) {
  // Checked apart from the engine's own content, whose cache keeps serving the running game
  // (and the next level load) until the new content is known to be whole.
  stage::Content probe(engine_, engine_.content().assetDir());
  const std::vector<stage::ContentError> found = probe.ValidateAll();
  stage::Log& log = engine_.log();
  errors_.clear();
  for (const stage::ContentError& e : found) errors_.push_back(e.ToString());
  if (!errors_.empty()) {
    for (const std::string& file : changed)
      log.Write(stage::Log::Level::Warning, "[Watch] refused " + file + ": the old content plays on");
    for (const std::string& e : errors_) log.Write(stage::Log::Level::Warning, "[Watch] " + e);
    ShowErrors();
    return false;
  }
  HideErrors();
  engine_.content().Clear();
  const std::string scene = engine_.sceneName();
  if (!engine_.LoadSceneNow(scene)) {
    // Changed again between the check and the load; the next save settles it.
    log.Write(stage::Log::Level::Warning, "[Watch] the scene " + scene + " did not reload");
    return false;
  }
  ++reloads_;
  for (const std::string& file : changed) log.Write(stage::Log::Level::Info, "[Watch] reloaded " + file);
  return true;
}

void LiveContent::ShowErrors() {
  stage::Scene& scene = engine_.scene();
  if (!panel_) {
    panel_ = scene.CreateObject("ContentErrors");
    panel_->AddBehaviour<PanelGone>()->onGone = [this] { panel_ = nullptr, text_ = nullptr, box_ = nullptr; };
    panel_->AddBehaviour<stage::Canvas>()->sortOrder = kPanelSortOrder;
    engine_.KeepAcrossLoads(panel_);
    box_ = scene.CreateObject("Box", panel_);
    AddRect(box_, {0, 1}, {1, 1}, {24, -kPanelBaseHeight - 24}, {-24, -24});
    auto* back = box_->AddBehaviour<stage::Image>();
    back->sprite = "rounded";
    back->color = {0.42f, 0.03f, 0.07f, 0.97f};
    stage::Object* title = scene.CreateObject("Title", box_);
    AddRect(title, {0, 1}, {1, 1}, {36, -110}, {-36, -24});
    auto* titleText = title->AddBehaviour<stage::Text>();
    titleText->text = "CONTENT ERROR";
    titleText->fontSize = 54;
    titleText->bold = true;
    stage::Object* text = scene.CreateObject("Text", box_);
    AddRect(text, {0, 0}, {1, 1}, {36, 24}, {-36, -120});
    text_ = text->AddBehaviour<stage::Text>();
    text_->fontSize = 36;
    text_->alignment = stage::Text::Align::Left;
  }
  // About two lines of text an error; the list is cut where the panel would leave the screen.
  const std::size_t shownErrors = std::min(errors_.size(), kMaxShownErrors);
  const float height = kPanelBaseHeight + kPanelHeightPerError * float(shownErrors);
  auto* rect = box_->GetBehaviour<stage::UiRect>();
  rect->SetOffsetMin({24, -height - 24});
  rect->SetOffsetMax({-24, -24});
  std::string shown;
  for (std::size_t i = 0; i < shownErrors; ++i) shown += errors_[i] + "\n";
  if (errors_.size() > shownErrors)
    shown += "... and " + std::to_string(errors_.size() - shownErrors) + " more\n";
  shown += "\nThe old content plays on. Fix the file and save it again.";
  text_->text = shown;
  panel_->SetActive(true);
}

void LiveContent::HideErrors() {
  if (panel_) panel_->SetActive(false);
}

}  // namespace app
