// The benchmarks' main: the types and button methods the content names are registered before
// any benchmark loads it, as the game's own main does.
#include <benchmark/benchmark.h>

#ifdef KICKS_TESTS_STAGE_ONLY
#include "stage/registry.h"
#else
#include "RegisterAppTypes.h"
#endif

int main(int argc, char** argv) {
#ifdef KICKS_TESTS_STAGE_ONLY
  stage::RegisterBuiltins();
#else
  app::RegisterAppTypes();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
