/*
 * Registers the app's types before app::Main runs, and passes it the bot, screenshot, simulation
 * and settings entry points as hooks.
 */
#include "Bot.h"
#include "Cli.h"
#include "RegisterAppTypes.h"
#include "Simulate.h"
#include "services/SettingsUI.h"
#include "stage/engine.h"
#include "stage/scene.h"

int main(int argc, char** argv) {
  app::RegisterAppTypes();
  app::GameHooks hooks;
  hooks.bot = app::RunAutoplay;
  hooks.drive = app::DriveForScreenshot;
  hooks.simulate = app::RunSimulate;
  // Escape works the settings cog, where the cog is on screen.
  hooks.openSettings = [](stage::Engine& engine) {
    // Looked up afresh on each call, so a scene without a SettingsUI simply ignores the request.
    if (auto* settings = engine.scene().FindBehaviour<kicks::SettingsUI>()) settings->ToggleSettings();
  };
  return app::Main(argc, argv, hooks);
}
