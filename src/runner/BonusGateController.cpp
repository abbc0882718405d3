#include "runner/BonusGateController.h"

#include "core/GamePreferences.h"
#include "stage/fields.h"
#include "stage/tween.h"

namespace kicks {

void BonusGateController::Fields(stage::FieldSet& f) {
  f("textMPro", textMPro);
  f("isPool", isPool);
  f("splaash", splaash);
}

// The text is left where it faded out: a pool is entered once per run.
void BonusGateController::AnimText(float value) {
  if (!textMPro) return;
  stage::Object& text = textMPro->object();
  textMPro->text = "X" + GamePreferences::FloatText(value);
  text.SetActive(true);
  stage::LocalMoveAxis(text.transform(), 1, text.transform().localPosition().y + 3, 0.5f)
      .SetEase(stage::Ease::Linear);
  stage::FadeTo(*textMPro, 0, 0.5f).SetEase(stage::Ease::Linear).OnComplete([&text] {
    text.SetActive(false);
  });
}

}  // namespace kicks
