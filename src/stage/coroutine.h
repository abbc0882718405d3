// The coroutine names the engine uses. The browser build's standard library (libc++ 13) has no
// <coroutine>; its <experimental/coroutine> puts the traits where clang 14 finds them only with
// a deprecation warning. There this header gives the few standard names the engine needs, on
// clang's own coroutine built-ins (as the standard header does), so the compiler finds them
// where the standard puts them.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <cstddef>
#include <memory>

// NOLINTBEGIN(cert-dcl58-cpp): the standard's own names, which this library lacks
namespace std {

template <class Result, class... Args>
struct coroutine_traits {
  using promise_type = typename Result::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

template <>
struct coroutine_handle<void> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(nullptr_t) noexcept {}
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  void* address() const noexcept { return frame_; }
  explicit operator bool() const noexcept { return frame_ != nullptr; }
  bool done() const { return __builtin_coro_done(frame_); }
  void operator()() const { resume(); }
  void resume() const { __builtin_coro_resume(frame_); }
  void destroy() const { __builtin_coro_destroy(frame_); }

 protected:
  void* frame_ = nullptr;
};

template <class Promise>
struct coroutine_handle : coroutine_handle<> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(nullptr_t) noexcept {}
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  static coroutine_handle from_promise(Promise& promise) noexcept {
    coroutine_handle h;
    h.frame_ = __builtin_coro_promise(std::addressof(promise), alignof(Promise), true);
    return h;
  }
  Promise& promise() const {
    return *static_cast<Promise*>(__builtin_coro_promise(frame_, alignof(Promise), false));
  }
};

struct suspend_always {
  constexpr bool await_ready() const noexcept { return false; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

struct suspend_never {
  constexpr bool await_ready() const noexcept { return true; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

}  // namespace std
   // NOLINTEND(cert-dcl58-cpp)
#endif

namespace stage::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace stage::co
