// The bot's answers to the advertisement cards: a rewarded card watched to its end (or closed
// early by a player who gives up), an interstitial closed once it may be, consent given.
#include "Bot.h"
#include "stage/engine.h"
#include "stage/services_desktop.h"

namespace app {

void Bot::AnswerCards() {
  auto* pub = dynamic_cast<stage::DesktopPublisher*>(&engine_.publisher());
  if (!pub) return;
  switch (pub->card()) {
    case stage::DesktopPublisher::Card::None:
      return;
    case stage::DesktopPublisher::Card::Rewarded:
      if (closeAdsEarly || pub->cardRemaining() <= 0) {
        Record(closeAdsEarly ? "ad:closed-early" : "ad:watched");
        // A player who gave up on one advertisement does not ask for the next one.
        if (closeAdsEarly) gaveUpOnAd_ = true;
        pub->PressClose();
      }
      return;
    case stage::DesktopPublisher::Card::Interstitial:
      if (pub->cardRemaining() <= 0) {
        Record("interstitial");
        pub->PressClose();
      }
      return;
    case stage::DesktopPublisher::Card::Consent:
      pub->PressClose();
      return;
  }
}

}  // namespace app
