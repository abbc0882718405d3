#include "Cli.h"

int main(int argc, char** argv) {
  app::GameHooks hooks;
  return app::Main(argc, argv, hooks);
}
