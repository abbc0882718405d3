#include "Bot.h"
#include "Cli.h"

int main(int argc, char** argv) {
  app::GameHooks hooks;
  hooks.bot = app::RunAutoplay;
  return app::Main(argc, argv, hooks);
}
