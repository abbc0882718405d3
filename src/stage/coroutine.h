// The coroutine names the engine uses, from whichever header the standard library has: libc++ 13
// (the browser build's) still keeps them in <experimental/coroutine>, where clang 14 also
// looks for its coroutine traits.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace stage::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace stage::co
#else
#include <experimental/coroutine>
namespace stage::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace stage::co
#endif
