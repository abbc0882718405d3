#include "stage/pages.h"

#include <cstdlib>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace stage::pages {

void* TakeRun() {
  void* run = std::aligned_alloc(kRun, kRun);
  if (!run) throw std::bad_alloc();
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
  // Only advice: without large pages the run is ordinary memory.
  madvise(run, kRun, MADV_HUGEPAGE);
#endif
  return run;
}

void GiveRun(void* run) noexcept { std::free(run); }

}  // namespace stage::pages
