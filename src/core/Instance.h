// The game reaches its managers through their singletons and skips the call when the manager is
// not in the scene (a test scene, a scene without a showroom). One spelling for that, instead of
// `if (X::instance) X::instance->Method(...)` everywhere:
//   Send(&SoundManager::PlaySound, "Keep");
//   With<Analytics>([](Analytics& a) { a.TrackEvent("Shop_Clicked", 4); });   // overloads, results
#pragma once

#include <utility>

namespace kicks {

/// T's singleton, or nullptr while none is alive (the ad manager's field is spelled Instance).
template <class T>
T* Singleton() {
  if constexpr (requires { T::Instance; })
    return T::Instance;
  else
    return T::instance;
}

/// Calls `method` on T's singleton with `args` when it exists.
template <class T, class R, class... P, class... A>
void Send(R (T::*method)(P...), A&&... args) {
  if (T* t = Singleton<T>()) (t->*method)(std::forward<A>(args)...);
}

/// Runs `f` on T's singleton when it exists; true when it ran.
template <class T, class F>
bool With(F&& f) {
  T* t = Singleton<T>();
  if (t) std::forward<F>(f)(*t);
  return t != nullptr;
}

}  // namespace kicks
