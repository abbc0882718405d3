// The settings panel of the level interface: a cog folds it open and shut; its switches turn
// sound and haptics on and off and store the choice; a third button opens the publisher's
// privacy consent screen.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"

namespace stage {
class Image;
}

namespace kicks {

class SettingsUI : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Folds open and shut by its vertical scale.
  stage::Object* settingsHolder = nullptr;
  /// Index 0 is the off picture, index 1 the on picture.
  std::vector<std::string> vibrationSettingsSprites;
  std::vector<std::string> soundSettingsSprites;
  stage::Image* vibrationBtnImage = nullptr;
  stage::Image* soundBtnImage = nullptr;
  /// The consent button's object; not driven by code.
  stage::Object* gdprCog = nullptr;

  static inline SettingsUI* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
  void Start() override;

  /// Shows or hides the cog with its panel: modal cards and the meta places have no room for it.
  void ShowCog(bool on);

  void ToggleSettings();
  void ToggleVibration();
  void ToggleSound();
  void ShowGDPR();
  void CheckGDPR();

  bool isOpen() const { return isSettingsOpen; }

 private:
  void SetSwitchImage(stage::Image* image, const std::vector<std::string>& sprites, int index);

  bool isSettingsOpen = false;
};

}  // namespace kicks
