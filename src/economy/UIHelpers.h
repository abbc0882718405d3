// Small steps the level interface's files share (UIController.cpp, UIFinishPanel.cpp,
// UIControllerActions.cpp, meta/UINavigation.cpp): showing an element that may be missing from
// the scene, sounds, advertisement requests and design events.
#pragma once

#include <string>

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/RewardId.h"
#include "services/SoundManager.h"
#include "stage/object.h"
#include "stage/ui.h"

namespace kicks::ui {

inline void Show(stage::Object* o, bool on) {
  if (o) o->SetActive(on);
}
inline void SetText(stage::Text* t, const std::string& s) {
  if (t) t->text = s;
}
inline int StoredLevel() { return GamePreferences::GetLevel(); }

inline void PlaySound(const std::string& name) { Send(&SoundManager::PlaySound, name); }
inline void StopSound(const std::string& name) { Send(&SoundManager::StopSound, name); }

inline bool RewardedAdReady() {
  return PexaAdsManager::Instance && PexaAdsManager::Instance->IsRewardedAdReady();
}
inline void RequestRewardedAd(Reward::Id reward, const std::string& placement) {
  Send(&PexaAdsManager::ShowRewardedAd, int(reward), placement);
}
inline void ShowInterstitialAd(const std::string& placement) {
  Send(&PexaAdsManager::ShowInterstitialAd, placement);
}

inline void TrackEvent(const std::string& name, float value) {
  With<Analytics>([&](Analytics& a) { a.TrackEvent(name, value); });
}
/// A design event whose value is the stored level.
inline void TrackLevelEvent(const std::string& name) { TrackEvent(name, static_cast<float>(StoredLevel())); }

}  // namespace kicks::ui
