// The game reaches its managers through their singletons and skips the call when the manager is
// not in the scene (a test scene, a scene without a showroom). One spelling for that, instead of
// `if (X::instance) X::instance->Method(...)` everywhere:
//   Send(&SoundManager::PlaySound, "Keep");
//   With<Analytics>([](Analytics& a) { a.TrackEvent("Shop_Clicked", 4); });   // overloads, results
// and one for a singleton's own pair, set as it wakes and cleared as it goes:
//   void SoundManager::Awake() { SetSingleton(this); }
//   void SoundManager::OnDestroy() { ClearSingleton(this); }
#pragma once

#include <utility>

namespace kicks {

/// The field holding T's singleton (the ad manager's is spelled Instance).
template <class T>
T*& SingletonField() {
  if constexpr (requires { T::Instance; })
    return T::Instance;
  else
    return T::instance;
}

/// T's singleton, or nullptr while none is alive.
template <class T>
T* Singleton() {
  return SingletonField<T>();
}

/// Awake's half of the pair: `self` is T's singleton from now on.
template <class T>
void SetSingleton(T* self) {
  SingletonField<T>() = self;
}

/// OnDestroy's half: T's singleton is cleared when it is still `self` (a newer one stays).
template <class T>
void ClearSingleton(T* self) {
  if (SingletonField<T>() == self) SingletonField<T>() = nullptr;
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
