// Memory for the engine's big dense stores (transforms, tween step records): whole runs of
// pages, asked to be backed by large pages where the system offers them, so a frame that walks
// many megabytes of them misses the address cache far less often (BM_BusyFrame/10 and /100
// keep this).
#pragma once

#include <cstddef>

namespace stage::pages {

/// The size of one run, and its alignment.
inline constexpr std::size_t kRun = std::size_t(2) << 20;

/// A run of `kRun` bytes aligned to `kRun`; throws std::bad_alloc when there is none.
void* TakeRun();
/// Gives back a run from TakeRun.
void GiveRun(void* run) noexcept;

}  // namespace stage::pages
