// The benchmarks' main: the types and button methods the content names are registered before
// any benchmark loads it, as the game's own main does.
#include <benchmark/benchmark.h>

#include "register_types.h"

int main(int argc, char** argv) {
  kicks_test::RegisterTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
