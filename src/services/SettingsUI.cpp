#include "services/SettingsUI.h"

#include "core/Instance.h"

#include "core/GamePreferences.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/services.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

void SettingsUI::Fields(stage::FieldSet& f) {
  f("settingsHolder", settingsHolder);
  f("vibrationSettingsSprites", vibrationSettingsSprites);
  f("soundSettingsSprites", soundSettingsSprites);
  f("vibrationBtnImage", vibrationBtnImage);
  f("soundBtnImage", soundBtnImage);
  f("gdprCog", gdprCog);
}

// The stored switch applies from the scene's start, whether or not the panel is ever opened.
void SettingsUI::Awake() { instance = this; }

void SettingsUI::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SettingsUI::ShowCog(bool on) {
  stage::Object* cog = settingsHolder ? settingsHolder->parent() : nullptr;
  if (cog && cog->activeSelf() != on) cog->SetActive(on);
}

// The stored switch applies from the scene's start, whether or not the panel is ever opened.
void SettingsUI::Start() {
  if (!SoundManager::instance) return;
  if (GamePreferences::IsSoundOn())
    SoundManager::instance->UnmuteAllSound();
  else
    SoundManager::instance->MuteAllSound();
}

// The picture says the state by its colour, and the switch's "State" text says it in words.
void SettingsUI::SetSwitchImage(stage::Image* image, const std::vector<std::string>& sprites, int index) {
  if (!image) return;
  if (index >= 0 && index < static_cast<int>(sprites.size()))
    image->sprite = sprites[static_cast<std::size_t>(index)];
  if (stage::Object* state = image->object().Find("State"))
    if (auto* text = state->GetBehaviour<stage::Text>()) text->text = index == 1 ? "ON" : "OFF";
}

void SettingsUI::ToggleSettings() {
  SetSwitchImage(vibrationBtnImage, vibrationSettingsSprites, GamePreferences::IsVibrationOn() ? 1 : 0);
  SetSwitchImage(soundBtnImage, soundSettingsSprites, GamePreferences::IsSoundOn() ? 1 : 0);
  if (settingsHolder) {
    // The completion callback captures this local pointer, not the component.
    stage::Object* holder = settingsHolder;
    // An earlier fold must end before a new one drives the same scale. Ended before the panel is
    // shown, it cannot hide it again afterwards.
    stage::Kill(holder, true);
    // A folded panel is hidden as well, so none of its labels or switches linger at zero height.
    if (!isSettingsOpen) holder->SetActive(true);
    // Real time: the panel also folds while an advertisement has stopped the game.
    stage::Tween fold = stage::ScaleAxis(holder->transform(), 1, isSettingsOpen ? 0.0f : 1.0f, 0.25f)
                            .SetEase(isSettingsOpen ? stage::Ease::InBack : stage::Ease::OutBack)
                            .SetUpdate(true);
    if (isSettingsOpen) fold.OnComplete([holder] { holder->SetActive(false); });
  }
  // Flipped last, because the lines above read it as the state being left.
  isSettingsOpen = !isSettingsOpen;
}

void SettingsUI::ToggleVibration() {
  if (GamePreferences::IsVibrationOn()) {
    GamePreferences::SetVibration(false);
    SetSwitchImage(vibrationBtnImage, vibrationSettingsSprites, 0);
  } else {
    GamePreferences::SetVibration(true);
    SetSwitchImage(vibrationBtnImage, vibrationSettingsSprites, 1);
  }
}

void SettingsUI::ToggleSound() {
  if (GamePreferences::IsSoundOn()) {
    GamePreferences::SetSounds(false);
    Send(&SoundManager::MuteAllSound);
    SetSwitchImage(soundBtnImage, soundSettingsSprites, 0);
  } else {
    GamePreferences::SetSounds(true);
    Send(&SoundManager::UnmuteAllSound);
    SetSwitchImage(soundBtnImage, soundSettingsSprites, 1);
  }
}

void SettingsUI::ShowGDPR() { engine().publisher().ShowConsent(); }

void SettingsUI::CheckGDPR() {}

}  // namespace kicks
