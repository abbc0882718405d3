#include "meta/GalleryController.h"

#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>

#include <fmt/format.h>

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "services/PexaAdsManager.h"
#include "services/RewardId.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/ui.h"

namespace kicks {

namespace {

stage::Text* EntryText(const stage::Object* entry) {
  const stage::Object* label = entry ? entry->child(0) : nullptr;
  return label ? label->GetBehaviour<stage::Text>() : nullptr;
}

// [+-] digits [. digits] [(e|E) [+-] digits], with digits on at least one side of the point.
// Checked by hand so that both standard libraries accept the same texts (one of them would
// otherwise also read "inf", "nan" and hexadecimal).
bool IsPlainDecimal(const std::string& s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

}  // namespace

void GalleryController::Fields(stage::FieldSet& f) {
  f("text_Input", text_Input);
  f("sizes_Current", sizes_Current);
  f("sizes_US", sizes_US);
  f("sizes_UK", sizes_UK);
  f("us_Button", us_Button);
  f("uk_Button", uk_Button);
  f("selected", selected);
  f("unselected", unselected);
}

// Each wheel entry shows one value of each table, so both tables need a value per entry.
bool GalleryController::Validate(std::string& why) const {
  const std::size_t entries = sizes_Current.size();
  if (sizes_US.size() < entries || sizes_UK.size() < entries) {
    why = "sizes_US has " + std::to_string(sizes_US.size()) + " and sizes_UK " +
          std::to_string(sizes_UK.size()) + " values for " + std::to_string(entries) +
          " entries of sizes_Current";
    return false;
  }
  for (std::size_t i = 0; i < entries; ++i)
    if (!EntryText(sizes_Current[i])) {
      why = "sizes_Current[" + std::to_string(i) + "] has no first child carrying a Text";
      return false;
    }
  return true;
}

void GalleryController::Awake() { SetSingleton(this); }

void GalleryController::Start() {
  CheckSizeType();
  if (text_Input) text_Input->text = SizeText(GamePreferences::GetShoeSize());
}

void GalleryController::OnDestroy() { ClearSingleton(this); }

void GalleryController::CheckSizeType() {
  const bool uk = GamePreferences::IsUKSizes();
  if (us_Button) us_Button->sprite = uk ? unselected : selected;
  if (uk_Button) uk_Button->sprite = uk ? selected : unselected;
  const std::vector<float>& table = uk ? sizes_UK : sizes_US;
  for (std::size_t i = 0; i < sizes_Current.size() && i < table.size(); ++i)
    if (stage::Text* label = EntryText(sizes_Current[i])) label->text = SizeText(table[i]);
}

void GalleryController::ChangeToUS() {
  GamePreferences::SetUKSizes(false);
  CheckSizeType();
}

void GalleryController::ChangeToUK() {
  GamePreferences::SetUKSizes(true);
  CheckSizeType();
}

void GalleryController::Save() {
  // Storing a label that is no size would show garbage on the runner from the next start on,
  // so such a label leaves the stored size alone and the advertisement unasked.
  float size = 0;
  if (!text_Input || !ParseSize(text_Input->text, size)) {
    stage::Debug::LogWarning("Shoe size '" + (text_Input ? text_Input->text : std::string()) +
                             "' is not a number; nothing saved");
    return;
  }
  GamePreferences::SetShoeSize(size);
  With<PexaAdsManager>([](PexaAdsManager& ads) {
    ads.ShowRewardedAd(Reward::ShoeSize, "SizeChange_LEVEL_" + std::to_string(GamePreferences::GetLevel()));
  });
}

bool GalleryController::ParseSize(const std::string& text, float& size) {
  if (!IsPlainDecimal(text)) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  float value = 0;
  in >> value;
  // Out of range fails the read; the whole text was checked above.
  if (in.fail() || !std::isfinite(value)) return false;
  size = value;
  return true;
}

// The shortest text that reads back as the same float, with no locale in the way.
std::string GalleryController::SizeText(float size) { return fmt::format("{}", size); }

}  // namespace kicks
