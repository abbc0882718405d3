// A steady frame allocates nothing: global operator new is replaced by a counting one for
// this test binary, counting only while a test asks it to.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../../bench/stage_bench_scene.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t n, std::size_t align = 0) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

TEST(SteadyFrame, AllocatesNothing) {
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine);
  // Warm-up: Starts, tween pools and contact lists reach their size.
  for (int i = 0; i < 200; ++i) engine.Step(1.0f / 60);
  ASSERT_GT(scene.shuttle->enters, 0) << "the moving volume crosses the gates";
  ASSERT_EQ(engine.tweens().activeCount(), stage_bench::SteadyScene::kTweens);

  const int entersBefore = scene.shuttle->enters;
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 100; ++i) engine.Step(1.0f / 60);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(scene.shuttle->enters, entersBefore) << "triggers fired during the measured frames";
}

}  // namespace
