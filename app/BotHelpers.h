// What the bot's files share (Bot.cpp, BotCards.cpp, BotWalker.cpp, BotMeta.cpp): small
// questions about what is on screen. Not for use outside the bot.
#pragma once

#include "stage/object.h"
#include "stage/physics.h"
#include "stage/ui.h"

namespace app::bot {

inline bool Shown(stage::Object* o) { return o && o->activeInHierarchy(); }

// The button an object is, or else the first one shown inside it (a bar holding its button).
inline stage::Button* ButtonIn(stage::Object* o) {
  if (auto* b = o->GetBehaviour<stage::Button>()) return b;
  for (stage::Object* c : o->children())
    if (c->activeSelf())
      if (stage::Button* b = ButtonIn(c)) return b;
  return nullptr;
}

inline bool ClickIfShown(stage::Object* o) {
  if (!Shown(o)) return false;
  auto* b = ButtonIn(o);
  if (!b || !b->interactable) return false;
  b->Click();
  return true;
}

inline stage::BoxVolume* LiveVolume(stage::Object* o) {
  auto* v = o->GetBehaviour<stage::BoxVolume>();
  return v && v->isActiveAndEnabled() ? v : nullptr;
}

}  // namespace app::bot
